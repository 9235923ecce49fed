/*
 * Each button handler follows one pattern: it opens a TPageBracket, takes the bracket's driver,
 * copies the relevant edits and combos into driver properties, calls one driver method and writes
 * any result to memResult. Both item buttons share SetItemProperties, and the agent variant then
 * forwards agent and supplier data that the Agent page holds. The extended close takes sums 3 to
 * 13 from the additional payments dialog and the other payment and VAT sums from this page's
 * edits. UpdateControls, run after construction, on every show and on two control events, keeps
 * the quantity fields and the product status combo enabled to match the checkbox and the payment
 * item sign.
 */
#include "fmuFNOperation.h"

#include "common/numbers/IntText.h"
#include "common/numbers/Money.h"
#include "common/numbers/NumberTexts.h"
#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"
#include "fmuFNAgent.h"
#include "pages/fiscal/fmuExpayments.h"
#include "shell/FNVocabulary.h"
#include "shell/ReportMemo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace Layouting;

namespace {

constexpr int AmountLength = 16;
constexpr int TextLength = 4096;
constexpr int QuantityLength = 25;

// Each item carries a code, and FNCloseCheckEx sends the selected code through ComboCode to
// setTaxType. The codes are single bits (1, 2, 4, 16, 32), and 8 is not among them.
std::vector<TComboItem> TaxSystems()
{
    return {{GetRes("ОСН"), 1}, {GetRes("УСНД"), 2}, {GetRes("УСНДМР"), 4}, {GetRes("ЕСХН"), 16}, {GetRes("ПСН"), 32}};
}

// The numbers have gaps (0, 10, 11 … 83, 255), so they differ from the item indexes. Kilogram is
// the third item but is numbered 11, which is why SetItemProperties reads this combo with
// ComboCode and not currentIndex.
std::vector<TComboItem> MeasureUnits()
{
    return NumberedItems({"0. шт. или ед.", "10. Грамм", "11. Килограмм", "12. Тонна", "20. Сантиметр", "21. Дециметр",
        "22. Метр", "30. Квадратный сантиметр", "31. Квадратный дециметр", "32. Квадратный метр", "40. Миллилитр",
        "41. Литр", "42. Кубический метр", "50. Киловатт час", "51. Гигакалория", "70. Сутки", "71. Час", "72. Минута",
        "73. Секунда", "80. Килобайт", "81. Мегабайт", "82. Гигабайт", "83. Терабайт", "255. Иное"});
}

std::vector<TComboItem> ProductAssignedStatuses()
{
    return NumberedItems({"0. Автоматический выбор", "1. Штучный товар реализован",
        "2. Мерный товар в стадии реализации", "3. Штучный товар возвращен", "4. Часть товара возвращена",
        "5. Штучный товар, в стадии реализации", "6. Мерный товар, реализован", "255. Статус товара не изменился"});
}

// Seventeen items, departments 0 to 16. The item index equals the department number, so
// SetItemProperties sends currentIndex unchanged.
QStringList Departments()
{
    QStringList items;
    for (int i = 0; i <= 16; ++i)
        items << QString::number(i) + GetRes(" отдел");
    return items;
}

// Uses the first character of the default locale's decimal point, which FNGetNonClearableSumm
// passes when it formats its four sums.
QChar DecimalSeparator() { return QLocale().decimalPoint().at(0); }

} // namespace

TfmFNOperation::TfmFNOperation(QWidget* parent) : TPage(parent)
{
    setWindowTitle(GetRes("Операции ФН"));

    // Every amount edit gets AmountLength and a default of "0" unless a text is given, as the
    // price edit's "100" is.
    auto amount = [this](const char* name, const char* text = "0") {
        return NewEdit(this, name, QString::fromUtf8(text), AmountLength);
    };
    edtName = NewEdit(this, "edtName", GetRes("Товар"), TextLength);
    edtName->setFont(QFont(QStringLiteral("Courier New")));
    edtPrice = amount("edtPrice", "100");
    edtQuantity = NewEdit(this, "edtQuantity", QStringLiteral("1"), QuantityLength);
    chkDivisionalQuantity = NewCheckBox(this, "chkDivisionalQuantity", GetRes("Дробное кол-во (ФФД 1.2):"));
    edtNumerator = NewEdit(this, "edtNumerator", QStringLiteral("1"), QuantityLength);
    edtDenominator = NewEdit(this, "edtDenominator", QStringLiteral("1"), QuantityLength);
    SetDigitKeyFilter(edtNumerator);
    SetDigitKeyFilter(edtDenominator);
    cbCheckType = NewCombo(this, "cbCheckType",
        QStringList {GetRes("Приход"), GetRes("Возврат прихода"), GetRes("Расход"), GetRes("Возврат расхода")});
    chkSumm1EnabledPosition = NewCheckBox(this, "chkSumm1EnabledPosition", GetRes("Сумма:"));
    edtSumm1Position = amount("edtSumm1Position");
    chbTaxValue = NewCheckBox(this, "chbTaxValue", GetRes("Налог:"));
    edtTaxValue = amount("edtTaxValue");
    cbPaymentTypeSign = NewCombo(this, "cbPaymentTypeSign",
        QStringList {GetRes("1. Предоплата 100%"), GetRes("2. Частичная предоплата"), GetRes("3. Аванс"),
            GetRes("4. Полный расчет"), GetRes("5. Частичный расчет и кредит"), GetRes("6. Передача в кредит"),
            GetRes("7. Оплата кредита")});
    cbPaymentItemSign = NewCombo(this, "cbPaymentItemSign", PaymentItemSigns());
    cbMeasureUnit = NewCombo(this, "cbMeasureUnit", MeasureUnits());
    cbTax1 = NewCombo(this, "cbTax1",
        QStringList {GetRes("1. НДС 22%"), GetRes("2. НДС 10%"), GetRes("3. НДС 0%"), GetRes("4. БЕЗ НДС"),
            GetRes("5. НДС 22/122"), GetRes("6. НДС 10/110"), GetRes("7. НДС 5%"), GetRes("8. НДС 7%"),
            GetRes("9. НДС 5/105"), GetRes("10.НДС 7/107")});
    cbDepartment = NewCombo(this, "cbDepartment", Departments());
    cbProductAssignedStatus = NewCombo(this, "cbProductAssignedStatus", ProductAssignedStatuses());
    // Starts disabled. UpdateProductAssignedStatus enables it only for payment item signs 30 to
    // 33, and while it is disabled SetItemProperties sends status 0.
    cbProductAssignedStatus->setEnabled(false);
    // Ticking the fractional quantity box switches between the plain quantity and the numerator
    // and denominator pair.
    Bind(chkDivisionalQuantity, &QCheckBox::clicked, this, [this] { UpdateControls(); });
    Bind(cbPaymentItemSign, &QComboBox::activated, this, [this] { UpdateProductAssignedStatus(); });

    edtStringForPrint = NewEdit(this, "edtStringForPrint", GetRes("Строка для печати"), TextLength);
    edtSumm1 = amount("edtSumm1");
    edtSumm2 = amount("edtSumm2");
    edtSumm14 = amount("edtSumm14");
    edtSumm15 = amount("edtSumm15");
    edtSumm16 = amount("edtSumm16");
    cbTaxSystem = NewCombo(this, "cbTaxSystem", TaxSystems());
    // The names are in the same order as edtTaxValues, so entry i becomes the edit that
    // FNCloseCheckEx sends as TaxValue i+1. The table must keep as many entries as the array has
    // slots.
    static const char* const taxNames[] = {"edtTaxValue1", "edtTaxValue2", "edtTaxValue3", "edtTaxValue4",
        "edtTaxValue5", "edtTaxValue6", "edtTaxValue7", "edtTaxValue8", "edtTaxValue9", "edtTaxValue10"};
    for (size_t i = 0; i < edtTaxValues.size(); ++i)
        edtTaxValues[i] = amount(taxNames[i]);
    chkAddTaxes = NewCheckBox(this, "chkAddTaxes", GetRes("Передавать НДС: 5%, 7%, 5/105, 7/107  "));
    edtRoundingSumm = NewEdit(this, "edtRoundingSumm", QStringLiteral("0"), 100);
    memResult = NewReportMemo(this, "memResult");

    // The four opening buttons share OpenReceipt and differ only in the driver member passed to
    // it.
    QPushButton* btnOpenCheck = Button("btnOpenCheck", "Открыть чек", [this] { OpenReceipt(&TDriver::OpenCheck); });
    QPushButton* btnOpenCheckNDS20
        = Button("btnOpenCheckNDS20", "Открыть чек с НДС 20", [this] { OpenReceipt(&TDriver::OpenCheckNDS20); });
    QPushButton* btnFNOpenCorrectionReceipt = Button("btnFNOpenCorrectionReceipt", "Открыть чек коррекции",
        [this] { OpenReceipt(&TDriver::FNOpenCheckCorrection); });
    QPushButton* btnFNOpenCorrectionReceiptNDS20 = Button("btnFNOpenCorrectionReceiptNDS20",
        "Открыть чек коррекции с НДС 20", [this] { OpenReceipt(&TDriver::FNOpenCheckCorrectionNDS20); });
    QPushButton* btnFNOperation = Button("btnFNOperation", "Добавить позицию v2", [this] { FNOperation(); });
    QPushButton* btnFNOperationAgent
        = Button("btnFNOperationAgent", "Добавить позицию v2 + Агент*", [this] { FNOperationAgent(); });
    QPushButton* btnFNCloseCheckEx
        = Button("btnFNCloseCheckEx", "Закрытие чека расширенное v2", [this] { FNCloseCheckEx(); });
    QPushButton* btnFNGetClearableSumm
        = Button("btnFNGetClearableSumm", "Запрос необнуляемых сумм", [this] { FNGetNonClearableSumm(); });
    QPushButton* btnCancelCheck = Button("btnCancelCheck", "Адм. отмена чека", [this] { CancelCheck(); });
    // Cash in and cash out share CashInOut, which sends the "Наличн." edit of the close group as
    // Summ1.
    QPushButton* btnCashIncome = Button("btnCashIncome", "Внесение", [this] { CashInOut(&TDriver::CashIncome); });
    QPushButton* btnCashOutcome = Button("btnCashOutcome", "Выплата", [this] { CashInOut(&TDriver::CashOutcome); });
    QPushButton* btnContinuePrint = Button("btnContinuePrint", "Продолжить печать", [this] { ContinuePrint(); });
    QPushButton* btnSubtotal = Button("btnSubtotal", "Подытог чека", [this] { Subtotal(); });
    QPushButton* btnRepeatDocument
        = Button("btnRepeatDocument", "Печать копии последнего документа", [this] { RepeatDocument(); });
    QPushButton* btnSummEx = Button("btnSummEx", "Расширен. типы оплат...", [this] { ShowExPayments(); });
    QLabel* lbl11 = NewLabel(this, "lbl11", GetRes("* Данные агента вводятся на странице \"Агент\""));

    // The captions are in the same order as edtTaxValues, so caption i labels the edit for
    // TaxValue i+1.
    static const char* const taxCaptions[]
        = {"НДС 22%, сумма:", "НДС 10%, сумма:", "НДС 0%, сумма:", "БЕЗ НДС, сумма:", "НДС 22/122, сумма:",
            "НДС 10/110, сумма:", "НДС 5%, сумма:", "НДС 7%, сумма:", "НДС 5/105, сумма:", "НДС 7/107, сумма:"};
    std::vector<TRowItems> taxes; // two to a row
    // Steps by two and reads i+1, so the ten tax edits fill five rows. The count has to stay even
    // or the last row would read one past the end.
    for (size_t i = 0; i < edtTaxValues.size(); i += 2)
        taxes.push_back({GetRes(taxCaptions[i]), edtTaxValues[i], GetRes(taxCaptions[i + 1]), edtTaxValues[i + 1]});

    Column {
        Row {
            Group(GetRes("Позиция"),
                Form {
                    {GetRes("Наименов.:"), edtName},
                    {GetRes("Цена:"), edtPrice},
                    {GetRes("Кол-во:"), edtQuantity},
                    {chkDivisionalQuantity},
                    {GetRes("Числитель:"), edtNumerator},
                    {GetRes("Знаменатель:"), edtDenominator},
                    {GetRes("Тип:"), cbCheckType},
                    {chkSumm1EnabledPosition, edtSumm1Position},
                    {chbTaxValue, edtTaxValue},
                    {GetRes("Призн. способа расч.:"), cbPaymentTypeSign},
                    {GetRes("Призн. предм. расч.:"), cbPaymentItemSign},
                    {GetRes("Мера кол-ва (ФФД 1.2):"), cbMeasureUnit},
                    {GetRes("Налог:"), cbTax1},
                    {GetRes("Отдел:"), cbDepartment},
                    {GetRes("Присв. статус товара:"), cbProductAssignedStatus},
                }),
            Group(GetRes("Закрытие чека"),
                Column {
                    Form {
                        {GetRes("Текст:"), edtStringForPrint},
                        {GetRes("Наличн.:"), edtSumm1},
                        {GetRes("Безнал.:"), edtSumm2},
                        {GetRes("Аванс:"), edtSumm14},
                        {GetRes("Кредит:"), edtSumm15},
                        {GetRes("ВП:"), edtSumm16},
                        {GetRes("СНО:"), cbTaxSystem},
                        {btnSummEx},
                        {GetRes("Округление до рубля, коп.:"), edtRoundingSumm},
                    },
                    Grid(taxes),
                    chkAddTaxes,
                }),
        },
        Grid {
            {btnOpenCheck, btnOpenCheckNDS20, btnFNOpenCorrectionReceipt, btnFNOpenCorrectionReceiptNDS20},
            {btnFNOperation, btnFNOperationAgent, btnSubtotal, btnFNCloseCheckEx},
            {btnCancelCheck, btnCashIncome, btnCashOutcome, btnContinuePrint},
            {btnRepeatDocument, btnFNGetClearableSumm},
        },
        lbl11,
        memResult,
    }
        .attachTo(this);
    // Called after the layout is built so that the enable states match the unticked fractional
    // checkbox and the initial payment item sign from the start.
    UpdateControls();
}

// Reapplies the enable rules each time the page becomes visible, after the base class has handled
// the event.
void TfmFNOperation::showEvent(QShowEvent* event)
{
    TPage::showEvent(event);
    UpdateControls();
}

// Exactly one way of giving the quantity is editable: the plain quantity, or the numerator and
// denominator when the fractional box is ticked.
void TfmFNOperation::UpdateControls()
{
    const bool divisional = chkDivisionalQuantity->isChecked();
    edtQuantity->setEnabled(!divisional);
    edtNumerator->setEnabled(divisional);
    edtDenominator->setEnabled(divisional);
    UpdateProductAssignedStatus();
}

// Example: a sign with code 31 enables the status combo, while code 1 or 34 disables it.
void TfmFNOperation::UpdateProductAssignedStatus()
{
    const int code = ComboCode(cbPaymentItemSign);
    cbProductAssignedStatus->setEnabled(code >= 30 && code <= 33);
}

// Maps the combo index to the type used by the opening calls: Приход 0, Возврат прихода 2, Расход
// 1, Возврат расхода 3. Any index outside 0..3, such as -1 with nothing selected, gives 0.
int TfmFNOperation::GetCheckType() const
{
    static const int types[] = {0, 2, 1, 3};
    const int index = cbCheckType->currentIndex();
    return index >= 0 && index < 4 ? types[index] : 0;
}

// The receipt type is set on the driver before the chosen opening method is called through the
// member pointer.
void TfmFNOperation::OpenReceipt(int (TDriver::*open)())
{
    const TPageBracket bracket(*this);
    memResult->clear();
    TDriver& driver = bracket.driver();
    driver.setCheckType(GetCheckType());
    (driver.*open)();
}

// Copies the item fields into the driver for FNOperation. Unlike OpenReceipt, the receipt type
// here is the combo index plus one, so Возврат прихода (index 1) is sent as 2 and Расход (index 2)
// as 3.
void TfmFNOperation::SetItemProperties(TDriver& driver)
{
    memResult->clear();
    driver.setTaxValueEnabled(chbTaxValue->isChecked());
    driver.setSumm1Enabled(chkSumm1EnabledPosition->isChecked());
    driver.setCheckType(cbCheckType->currentIndex() + 1);
    CheckIntStr(edtQuantity->text(), GetRes("Количество"));
    driver.setTaxValue(GetSumm(edtTaxValue->text(), QStringLiteral("TaxValue")));
    driver.setTax1(cbTax1->currentIndex() + 1);
    driver.setSumm1(GetSumm(edtSumm1Position->text(), QStringLiteral("Summ1")));
    driver.setPaymentTypeSign(cbPaymentTypeSign->currentIndex() + 1);
    driver.setPaymentItemSign(ComboCode(cbPaymentItemSign));
    // The status is sent only while the combo is enabled, that is for payment item signs 30 to 33,
    // and otherwise 0.
    driver.setProductAssignedStatus(cbProductAssignedStatus->isEnabled() ? ComboCode(cbProductAssignedStatus) : 0);
    driver.setDepartment(cbDepartment->currentIndex());
    driver.setPrice(GetSumm(edtPrice->text(), QStringLiteral("Price")));
    driver.setQuantity(StrToFloat(edtQuantity->text()));
    driver.setStringForPrinting(edtName->text());
    driver.setMeasureUnit(ComboCode(cbMeasureUnit));
    driver.setDivisionalQuantity(chkDivisionalQuantity->isChecked());
    driver.setNumerator(edtNumerator->text());
    driver.setDenominator(edtDenominator->text());
}

// The result of FNOperation is not passed to Check, so nothing further happens after the call.
void TfmFNOperation::FNOperation()
{
    const TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    SetItemProperties(driver);
    driver.FNOperation();
}

// The position goes through Check first, so the agent and supplier data are sent only after the
// position was added. The Agent page is looked up through the page owner, and an error is raised
// when there is no owner or no such page. The four sends then go out in the order shown.
void TfmFNOperation::FNOperationAgent()
{
    const TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    SetItemProperties(driver);
    Check(driver.FNOperation());
    TfmFNAgent* agent = PagesOwner() ? PagesOwner()->PageByClass<TfmFNAgent>() : nullptr;
    if (!agent)
        RaiseError(QStringLiteral("Cannot find Agent page"));
    agent->SendAgentSignPosition(driver);
    agent->SendAgentDataPosition(driver);
    agent->SendSupplierINN(driver);
    agent->SendSupplierDataPosition(driver);
}

void TfmFNOperation::FNCloseCheckEx()
{
    const TPageBracket bracket(*this);
    memResult->clear();
    // Copies sums 3 to 13 from the dialog into FExSumm on each close. When the dialog is absent,
    // the values from an earlier close, or zeros at first, are sent instead.
    if (fmExPayments)
        for (int n = 3; n <= 13; ++n)
            FExSumm[n] = fmExPayments->Summ[n];

    TDriver& driver = bracket.driver();
    driver.setSumm1(GetSumm(edtSumm1->text(), QStringLiteral("Summ1")));
    driver.setSumm2(GetSumm(edtSumm2->text(), QStringLiteral("Summ2")));
    driver.setSumm3(FExSumm[3]);
    driver.setSumm4(FExSumm[4]);
    driver.setSumm5(FExSumm[5]);
    driver.setSumm6(FExSumm[6]);
    driver.setSumm7(FExSumm[7]);
    driver.setSumm8(FExSumm[8]);
    driver.setSumm9(FExSumm[9]);
    driver.setSumm10(FExSumm[10]);
    driver.setSumm11(FExSumm[11]);
    driver.setSumm12(FExSumm[12]);
    driver.setSumm13(FExSumm[13]);
    driver.setSumm14(GetSumm(edtSumm14->text(), QStringLiteral("Summ14")));
    driver.setSumm15(GetSumm(edtSumm15->text(), QStringLiteral("Summ15")));
    driver.setSumm16(GetSumm(edtSumm16->text(), QStringLiteral("Summ16")));

    // n is one-based: tax(1) reads edtTaxValues[0] and names it "TaxValue1" for GetSumm.
    auto tax = [this](int n) { return GetSumm(edtTaxValues[n - 1]->text(), QStringLiteral("TaxValue%1").arg(n)); };
    driver.setTaxValue1(tax(1));
    driver.setTaxValue2(tax(2));
    driver.setTaxValue3(tax(3));
    driver.setTaxValue4(tax(4));
    driver.setTaxValue5(tax(5));
    driver.setTaxValue6(tax(6));
    driver.setTaxValue7(tax(7));
    driver.setTaxValue8(tax(8));
    driver.setTaxValue9(tax(9));
    driver.setTaxValue10(tax(10));
    driver.setAddTaxesEnabled(chkAddTaxes->isChecked());
    driver.setRoundingSumm(StrToInt(edtRoundingSumm->text()));
    driver.setTaxType(ComboCode(cbTaxSystem));
    driver.setStringForPrinting(edtStringForPrint->text());
    // A nonzero result ends the handler here. Only a zero result lists the change, the document
    // number and the fiscal sign.
    if (driver.FNCloseCheckEx() != 0)
        return;
    memResult->appendPlainText(GetRes("Сдача: ") + driver.AmountToStr(driver.Change()));
    memResult->appendPlainText(GetRes("№ ФД : ") + UInt32Str(driver.DocumentNumber()));
    memResult->appendPlainText(GetRes("ФП   : ") + UInt32Str(driver.FiscalSign()));
}

// Shows the driver's Summ1 to Summ4 after the request, each formatted with the locale's decimal
// separator.
void TfmFNOperation::FNGetNonClearableSumm()
{
    const TPageBracket bracket(*this);
    memResult->clear();
    TDriver& driver = bracket.driver();
    driver.FNGetNonClearableSumm();
    const QChar separator = DecimalSeparator();
    memResult->appendPlainText(GetRes("Сумма 1: ") + driver.Summ1().toString(separator));
    memResult->appendPlainText(GetRes("Сумма 2: ") + driver.Summ2().toString(separator));
    memResult->appendPlainText(GetRes("Сумма 3: ") + driver.Summ3().toString(separator));
    memResult->appendPlainText(GetRes("Сумма 4: ") + driver.Summ4().toString(separator));
}

// After the administrative cancel, OperationBlockFirstString on the driver is reset to 0.
void TfmFNOperation::CancelCheck()
{
    const TPageBracket bracket(*this);
    memResult->clear();
    TDriver& driver = bracket.driver();
    driver.SysAdminCancelCheck();
    driver.setOperationBlockFirstString(0);
}

// The Summ1 text is checked with CheckIntStr under the caption "Сумма 1" before it is converted
// and before the driver is taken from the bracket.
void TfmFNOperation::CashInOut(int (TDriver::*method)())
{
    const TPageBracket bracket(*this);
    CheckIntStr(edtSumm1->text(), GetRes("Сумма 1"));
    TDriver& driver = bracket.driver();
    driver.setSumm1(GetSumm(edtSumm1->text(), QStringLiteral("Summ1")));
    (driver.*method)();
}

void TfmFNOperation::ContinuePrint()
{
    const TPageBracket bracket(*this);
    bracket.driver().ContinuePrint();
}

// The subtotal call goes through Check, and the subtotal is then read from the driver's Summ1.
void TfmFNOperation::Subtotal()
{
    const TPageBracket bracket(*this);
    memResult->clear();
    TDriver& driver = bracket.driver();
    Check(driver.CheckSubTotal());
    memResult->appendPlainText(GetRes("Подытог чека: ") + driver.AmountToStr(driver.Summ1()));
}

void TfmFNOperation::RepeatDocument()
{
    const TPageBracket bracket(*this);
    bracket.driver().RepeatDocument();
}

// Does nothing without the dialog. The sums entered there are read at the next FNCloseCheckEx.
void TfmFNOperation::ShowExPayments()
{
    if (fmExPayments)
        fmExPayments->ShowModal();
}
