/*
 * Builds the receipt attributes page, where each group of fields is sent to the driver as fiscal
 * tags by its own button. Single values go through dedicated driver methods such as
 * FNSendCustomerEmail. Grouped values become composite tags: BeginSTLVTag opens one, AddTagStr,
 * AddTagByte or AddTagUnixTime add the selected children, and SendSTLVTag, or SendSTLVTagOperation
 * for an item, closes and sends it. The box beside a field decides whether that child is added,
 * and the correction type combo enables the basis number field. Each click runs inside a
 * TPageBracket that supplies the driver, and the whole form sits in a scroll area whose wheel
 * steps are made smaller.
 */
#include "fmuFNCheckAttributes.h"

#include "common/numbers/IntText.h"
#include "common/numbers/Money.h"
#include "common/numbers/NumberTexts.h"
#include "common/text/Texts.h"
#include "common/widgets/FocusWheel.h"
#include "common/widgets/FormBuilder.h"
#include "common/widgets/WideListCombo.h"
#include "driver/Driver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimeEdit>
#include <QWheelEvent>

#include <cmath>

using namespace Layouting;

namespace {

// These are the tags of the correction data: the correction type, the basis document number and
// the basis document date.
constexpr int TagCorrectionType = 1173;
constexpr int TagBasisNumber = 1179;
constexpr int TagBasisDate = 1178;

// A scroll box that moves by a tenth of the wheel delta per wheel event.
class TWheelScrollArea final : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    void wheelEvent(QWheelEvent* event) override
    {
        QScrollBar* bar = verticalScrollBar();
        // For a wheel delta of 120 the bar moves 12 units. For example, moving up from value 50
        // gives 38.
        const int position = bar->value() - event->angleDelta().y() / 10;
        // The value is kept between 0 and the bar's maximum.
        bar->setValue(qBound(0, position, bar->maximum()));
        // Accepting the event stops it from passing on to the parent widgets.
        event->accept();
    }
};

void DigitsOnly(QLineEdit* edit)
{
    // The pattern \d* accepts an empty text or digits only, so letters cannot be typed. The
    // validator is a child of the edit and is freed with it.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), edit));
}

// For example, 12 March 2019 becomes "12.03.2019". Both the birthday and the industry document
// date are sent as this text.
QString DateText(const QDate& date) { return date.toString(QStringLiteral("dd.MM.yyyy")); }

// The items run in code order from 21 to 40, each caption beginning with its code.
std::vector<TComboItem> DocumentTypes()
{
    return NumberedItems({
        "21. Паспорт гражданина Российской Федерации",
        "22. Паспорт гражданина Российской Федерации, дипломатический паспорт, служебный паспорт, удостоверяющие "
        "личность гражданина Российской Федерации за пределами Российской Федерации",
        "26. Временное удостоверение личности гражданина Российской Федерации, выдаваемое на период оформления "
        "паспорта гражданина Российской Федерации",
        "27. Свидетельство о рождении гражданина Российской Федерации (для граждан Российской Федерации в возрасте "
        "до 14 лет)",
        "28. Иные документы, признаваемые документами, удостоверяющими личность гражданина Российской Федерации в "
        "соответствии с законодательством Российской Федерации",
        "31. Паспорт иностранного гражданина",
        "32. Иные документы, признаваемые документами, удостоверяющими личность иностранного гражданина в "
        "соответствии с законодательством Российской Федерации и международным договором Российской Федерации",
        "33. Документ, выданный иностранным государством и признаваемый в соответствии с международным договором "
        "Российской Федерации в качестве документа, удостоверяющего личность лица без гражданства.",
        "34. Вид на жительство (для лиц без гражданства)",
        "35. Разрешение на временное проживание (для лиц без гражданства)",
        "36. Свидетельство о рассмотрении ходатайства о признании лица без гражданства беженцем на территории "
        "Российской Федерации по существу",
        "37. Удостоверение беженца",
        "38. Иные документы, признаваемые документами, удостоверяющими личность лиц без гражданства в соответствии "
        "с законодательством Российской Федерации и международным договором Российской Федерации",
        "40. Документ, удостоверяющий личность лица, не имеющего действительного документа, удостоверяющего "
        "личность, на период рассмотрения заявления о признании гражданином Российской Федерации или о приеме в "
        "гражданство Российской Федерации",
    });
}

// The amount text (either decimal separator) in kopecks, halves to even, as decimal text.
// An amount beyond what a money field takes ("1e300", "nan") is refused.
QString KopecksText(const QString& text, const QString& fieldName)
{
    // Either a comma or a dot is accepted as the decimal separator, because commas are turned into
    // dots before the text is parsed.
    const double value = StrToFloatPoint(QString(text).replace(u',', u'.'));
    // An amount that is not finite or whose absolute value is above MaxFieldSumm is refused with
    // the field's name.
    if (!std::isfinite(value) || std::fabs(value) > MaxFieldSumm)
        RaiseInvalidField(fieldName);
    // For example, "0,125" gives 12.5 kopecks, which rounds to "12", and "12,5" gives "1250".
    return QString::number(static_cast<qint64>(std::nearbyint(value * 100)));
}

} // namespace

TfmFNCheckAttributes::TfmFNCheckAttributes(QWidget* parent) : TPage(parent)
{
    setWindowTitle(GetRes("Атрибуты чека"));
    // Optional fields get a box without a caption, checked by default unless the caller passes
    // false.
    auto box = [this](const char* name, bool checked = true) { return NewCheckBox(this, name, QString(), checked); };
    // Every date edit starts from this one date.
    const QDate designDate(2019, 3, 12);

    edtCustomerEmail = NewEdit(this, "edtCustomerEmail", QStringLiteral("+71234567890"));
    edtSenderEmail = NewEdit(this, "edtSenderEmail", QStringLiteral("sender@example.com"));
    edtUserAttributeName = NewEdit(this, "edtUserAttributeName", {}, 64);
    edtUserAttributeValue = NewEdit(this, "edtUserAttributeValue", {}, 256);
    // The combo index is itself the correction type value that is sent, 0 or 1.
    cbCorrectionType
        = NewCombo(this, "cbCorrectionType", QStringList {GetRes("0. Cамостоятельно "), GetRes("1. По предписанию")});
    edtDocNumber = NewEdit(this, "edtDocNumber", QStringLiteral("0"), 32);
    dtpDate = NewDateEdit(this, "dtpDate", designDate);
    // Changing the correction type enables or disables the basis number field.
    Bind(cbCorrectionType, &QComboBox::currentIndexChanged, this, [this] { UpdateDocNumber(); });

    edtCustomer = NewEdit(this, "edtCustomer", {}, 256);
    chkCustomer = box("chkCustomer");
    edtCustomerINN = NewEdit(this, "edtCustomerINN", {}, 12);
    // The INN field accepts digits only, and its length is limited by the edit.
    DigitsOnly(edtCustomerINN);
    chkCustomerINN = box("chkCustomerINN");
    edtCustomerAddress = NewEdit(this, "edtCustomerAddress", {}, 256);
    chkCustomerAddress = box("chkCustomerAddress");
    dtCustomerBirthday = NewDateEdit(this, "dtCustomerBirthday", designDate);
    chkCustomerBirthday = box("chkCustomerBirthday");
    // Citizenship is entered as up to three digits and limited to digits only.
    edtCustomerOrigin = NewEdit(this, "edtCustomerOrigin", QStringLiteral("643"), 3);
    DigitsOnly(edtCustomerOrigin);
    chkCustomerOrigin = box("chkCustomerOrigin");
    // The long document names are read in the list, wrapped where they are wider than the
    // screen; the closed box shows the chosen name whole where the screen holds it.
    auto* documentTypes = NewWideListCombo(this, "cbCustomerDocumentType", DocumentTypes());
    // A minimum of 24 characters stops the long document names from widening the box to the
    // longest one.
    documentTypes->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    documentTypes->setMinimumContentsLength(24);
    documentTypes->KeepCurrentTextWhole();
    cbCustomerDocumentType = documentTypes;
    chkCustomerDocumentType = box("chkCustomerDocumentType");
    edtCustomerDocumentData = NewEdit(this, "edtCustomerDocumentData", {}, 64);
    chkCustomerDocumentData = box("chkCustomerDocumentData");

    edtOperationID = NewEdit(this, "edtOperationID", QStringLiteral("0"), 3);
    DigitsOnly(edtOperationID);
    chkOperationID = box("chkOperationID");
    edtOperationData = NewEdit(this, "edtOperationData", {}, 64);
    chkOperationData = box("chkOperationData");
    dtOperationDate = NewDateEdit(this, "dtOperationDate", designDate);
    dtOperationTime = NewTimeEdit(this, "dtOperationTime", QTime(12, 0));
    chkOperationDateTime = box("chkOperationDateTime");

    edtFOIV = NewEdit(this, "edtFOIV", QStringLiteral("001"), 3);
    chkFOIV = box("chkFOIV");
    dtIndustryDocDate = NewDateEdit(this, "dtIndustryDocDate", designDate);
    chkIndustryDocDate = box("chkIndustryDocDate");
    edtIndustryDocNumber = NewEdit(this, "edtIndustryDocNumber", {}, 32);
    chkIndustryDocNumber = box("chkIndustryDocNumber");
    edtIndustryReqValue = NewEdit(this, "edtIndustryReqValue", {}, 256);
    chkIndustryReqValue = box("chkIndustryReqValue");

    edtCashlessSumm = NewEdit(this, "edtCashlessSumm");
    edtCashlessPaymentSign = NewEdit(this, "edtCashlessPaymentSign");
    edtCashlessID = NewEdit(this, "edtCashlessID");
    edtCashlessDet = NewEdit(this, "edtCashlessDet");
    // This is the only optional field in the cashless group, and unlike the other boxes it starts
    // unchecked. The amount, payment sign and identifiers are always sent.
    chCashlessDet = box("chCashlessDet", false);

    QPushButton* btnSendCustomerEmail
        = Button("btnSendCustomerEmail", "Передать e-mail (тел.) покупателя", [this] { SendCustomerEmail(); });
    QPushButton* btnSendSenderEmail
        = Button("btnSendSenderEmail", "Передать e-mail отправителя", [this] { SendSenderEmail(); });
    QPushButton* btnSendUserAttribute
        = Button("btnSendUserAttribute", "Передать доп. реквизит пользователя", [this] { SendUserAttribute(); });
    QPushButton* btnSendCorrectionData
        = Button("btnSendCorrectionData", "Передать данные коррекции", [this] { SendCorrectionData(); });
    QPushButton* btnSendCustomerInfo
        = Button("btnSendCustomerInfo", "Передать сведения о покупателе", [this] { SendCustomerInfo(); });
    QPushButton* btnSendOperationRequisite
        = Button("btnSendOperationRequisite", "Передать операционный реквизит", [this] { SendOperationRequisite(); });
    QPushButton* btnSendCheckRequisite
        = Button("btnSendCheckRequisite", "Передать рекв. чека", [this] { SendCheckRequisite(); });
    QPushButton* btnSendItemRequisite
        = Button("btnSendItemRequisite", "Передать рекв. предмета расчета", [this] { SendItemRequisite(); });
    QPushButton* btnSendCashlessInfo
        = Button("btnSendCashlessInfo", "Передать сведения безнал. оплаты", [this] { SendCashlessInfo(); });

    // The scroll area holds the whole form, so the page still works in a small window.
    auto* scroll = new TWheelScrollArea(this);
    scroll->setObjectName(QStringLiteral("ScrollBox"));
    scroll->setWidgetResizable(true);
    // The single fields across the page; the composite tags' groups in two columns below, so
    // the page fits a window maximised on a 1280-pixel screen.
    Column layout {
        Form {
            {GetRes("E-mail или Тел. покупателя:"), edtCustomerEmail, btnSendCustomerEmail},
            {GetRes("E-mail отправителя:"), edtSenderEmail, btnSendSenderEmail},
            {GetRes("Имя доп. реквизита пользователя:"), edtUserAttributeName},
            {GetRes("Значение доп. реквизита пользователя:"), edtUserAttributeValue, btnSendUserAttribute},
        },
        Row {
            Column {
                Group(GetRes("Данные коррекции"),
                    Form {
                        {GetRes("Тип коррекции:"), cbCorrectionType},
                        {GetRes("Номер предписания налог. органа:"), edtDocNumber},
                        {GetRes("Дата док-та основания корр.:"), dtpDate},
                        {Row {btnSendCorrectionData, st}},
                    }),
                Group(GetRes("Сведения о покупателе"),
                    Form {
                        {GetRes("Покупатель:"), edtCustomer, chkCustomer},
                        {GetRes("ИНН покупателя:"), edtCustomerINN, chkCustomerINN},
                        {GetRes("Адрес покупателя:"), edtCustomerAddress, chkCustomerAddress},
                        {GetRes("Д.р.. покупателя:"), dtCustomerBirthday, chkCustomerBirthday},
                        {GetRes("Гражданство:"), edtCustomerOrigin, chkCustomerOrigin},
                        {GetRes("Вид док-та, удост. личность:"), cbCustomerDocumentType, chkCustomerDocumentType},
                        {GetRes("Данные док-та, удост. личность:"), edtCustomerDocumentData, chkCustomerDocumentData},
                        {Row {btnSendCustomerInfo, st}},
                    }),
                st,
            },
            Column {
                Group(GetRes("Операционный реквизит"),
                    Form {
                        {GetRes("Ид. операции:"), edtOperationID, chkOperationID},
                        {GetRes("Данные операции:"), edtOperationData, chkOperationData},
                        {GetRes("Дата, время операции:"), dtOperationDate, dtOperationTime, chkOperationDateTime},
                        {Row {btnSendOperationRequisite, st}},
                    }),
                Group(GetRes("Отраслевой реквизит"),
                    Form {
                        {GetRes("Ид. ФОИВ:"), edtFOIV, chkFOIV},
                        {GetRes("Дата док-та основан.:"), dtIndustryDocDate, chkIndustryDocDate},
                        {GetRes("№ док-та основания:"), edtIndustryDocNumber, chkIndustryDocNumber},
                        {GetRes("Значение отрасл. рекв:"), edtIndustryReqValue, chkIndustryReqValue},
                        {Row {btnSendCheckRequisite, btnSendItemRequisite, st}},
                    }),
                Group(GetRes("Сведения о безналичной оплате"),
                    Form {
                        {GetRes("Сумма оплаты безнал.:"), edtCashlessSumm},
                        {GetRes("Признак способа оплаты безнал.:"), edtCashlessPaymentSign},
                        {GetRes("Индентификаторы безнал. оплаты:"), edtCashlessID},
                        {GetRes("Доп. сведения о безнал. оплате:"), edtCashlessDet, chCashlessDet},
                        {Row {btnSendCashlessInfo, st}},
                    }),
                st,
            },
        },
        st,
    };
    // The layout is built into a content widget, which the scroll area then resizes to fit.
    QWidget* content = layout.emerge();
    scroll->setWidget(content);
    WheelOnlyWhenFocused(content);
    Column {scroll}.margins(0).attachTo(this);
    // Sets the first enabled state of the basis number field.
    UpdateDocNumber();
}

// Only the second type, by order, needs the number of the tax authority's order, so the field is
// editable only then.
void TfmFNCheckAttributes::UpdateDocNumber() { edtDocNumber->setEnabled(cbCorrectionType->currentIndex() == 1); }

void TfmFNCheckAttributes::SendCustomerEmail()
{
    const TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    // The driver takes the address from its property, so it is set before the send call.
    driver.setCustomerEmail(edtCustomerEmail->text());
    Check(driver.FNSendCustomerEmail());
}

void TfmFNCheckAttributes::SendSenderEmail()
{
    const TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    driver.setEmailAddress(edtSenderEmail->text());
    Check(driver.FNSendSenderEmail());
}

void TfmFNCheckAttributes::SendUserAttribute()
{
    const TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    driver.setUserAttributeName(edtUserAttributeName->text());
    driver.setUserAttributeValue(edtUserAttributeValue->text());
    Check(driver.FNSendUserAttribute());
}

void TfmFNCheckAttributes::SendCorrectionData()
{
    const TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    driver.setTagNumber(TagCorrectionType);
    // Type 0 sends the value as one byte.
    driver.setTagType(0);
    driver.setTagValueInt(cbCorrectionType->currentIndex());
    Check(driver.FNSendTag());
    // The basis number is sent only for a correction by order.
    if (cbCorrectionType->currentIndex() == 1)
        driver.SendTagStr(TagBasisNumber, edtDocNumber->text());
    // The basis date is always sent, as the chosen day at midnight.
    driver.SendTagUnixTime(TagBasisDate, QDateTime(dtpDate->date(), QTime(0, 0)));
}

void TfmFNCheckAttributes::SendCustomerInfo()
{
    const TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    // Opens the customer composite tag. Its children are added in ascending tag order, whatever
    // their order on the form.
    driver.BeginSTLVTag(1256);
    if (chkCustomer->isChecked())
        driver.AddTagStr(1227, edtCustomer->text());
    if (chkCustomerINN->isChecked())
        driver.AddTagStr(1228, edtCustomerINN->text());
    if (chkCustomerBirthday->isChecked())
        driver.AddTagStr(1243, DateText(dtCustomerBirthday->date()));
    if (chkCustomerOrigin->isChecked())
        driver.AddTagStr(1244, edtCustomerOrigin->text());
    // The value sent is the code of the chosen combo item, as decimal text.
    if (chkCustomerDocumentType->isChecked())
        driver.AddTagStr(1245, QString::number(ComboCode(cbCustomerDocumentType)));
    if (chkCustomerDocumentData->isChecked())
        driver.AddTagStr(1246, edtCustomerDocumentData->text());
    if (chkCustomerAddress->isChecked())
        driver.AddTagStr(1254, edtCustomerAddress->text());
    driver.SendSTLVTag(1256);
}

void TfmFNCheckAttributes::SendOperationRequisite()
{
    const TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    driver.BeginSTLVTag(1270);
    // The operation ID goes as a one-byte tag made from the digit-only field.
    if (chkOperationID->isChecked())
        driver.AddTagByte(1271, StrToInt(edtOperationID->text()));
    if (chkOperationData->isChecked())
        driver.AddTagStr(1272, edtOperationData->text());
    // The date and time edits are joined into one moment and sent as Unix time.
    if (chkOperationDateTime->isChecked())
        driver.AddTagUnixTime(1273, QDateTime(dtOperationDate->date(), dtOperationTime->time()));
    driver.SendSTLVTag(1270);
}

// Both industry buttons share this one choice of fields. The callback decides whether each value
// is added to an open composite or sent on its own.
void TfmFNCheckAttributes::ForEachIndustryTag(const std::function<void(int, const QString&)>& send)
{
    if (chkFOIV->isChecked())
        send(1262, edtFOIV->text());
    if (chkIndustryDocDate->isChecked())
        send(1263, DateText(dtIndustryDocDate->date()));
    if (chkIndustryDocNumber->isChecked())
        send(1264, edtIndustryDocNumber->text());
    if (chkIndustryReqValue->isChecked())
        send(1265, edtIndustryReqValue->text());
}

void TfmFNCheckAttributes::AddIndustryTags(TDriver& driver)
{
    ForEachIndustryTag([&driver](int tag, const QString& value) { driver.AddTagStr(tag, value); });
}

void TfmFNCheckAttributes::SendCheckRequisite()
{
    const TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    // At receipt level the industry tags always go inside one composite tag.
    driver.BeginSTLVTag(1261);
    AddIndustryTags(driver);
    driver.SendSTLVTag(1261);
}

void TfmFNCheckAttributes::SendItemRequisite()
{
    const TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    // When CapTrevalt is true, the item-level industry tags are wrapped in one composite tag sent
    // with the item.
    if (driver.CapTrevalt()) {
        driver.BeginSTLVTag(1260);
        AddIndustryTags(driver);
        driver.SendSTLVTagOperation(1260);
        return;
    }
    // Otherwise each selected industry tag is sent separately as an item tag, with no composite
    // around them.
    ForEachIndustryTag([&driver](int tag, const QString& value) { driver.SendTagStrOperation(tag, value); });
}

void TfmFNCheckAttributes::SendCashlessInfo()
{
    const TPageBracket bracket(*this);
    // The amount is read before anything is sent, so a refused one leaves nothing begun.
    const QString kopecks = KopecksText(edtCashlessSumm->text(), GetRes("Сумма оплаты безнал."));
    TDriver& driver = bracket.driver();
    driver.BeginSTLVTag(1235);
    // The amount goes as a six-byte VLN value built from the kopeck text, so 12.50 is sent as
    // 1250.
    driver.setTagNumber(1082);
    driver.setTagType(3);
    driver.setTagValueLength(6);
    driver.setTagValueVLN(kopecks);
    Check(driver.FNAddTag());
    // The payment sign goes as one byte, and the identifiers are always added, even when empty.
    driver.AddTagByte(1236, StrToInt(edtCashlessPaymentSign->text()));
    driver.AddTagStr(1237, edtCashlessID->text());
    if (chCashlessDet->isChecked())
        driver.AddTagStr(1238, edtCashlessDet->text());
    // Closes the cashless composite tag and sends it with the receipt.
    driver.SendSTLVTag(1235);
}
