/*
 * A page for registering the fiscal storage and reading its registration data. The tax system,
 * work mode and extended mode boxes are bits of three numbers: ticking a box recomputes the number
 * in its read-only edit, and a query result sets the edits and boxes back from the driver's
 * numbers. Building a report first reads and checks the input, then asks about OSU-only features,
 * then sets driver properties and table values, and finally sends the build command under a raised
 * answer time-out. Each device action runs inside a TPageBracket and writes its output to Memo.
 */
#include "fmuFNFiscalization.h"

#include "FNTexts.h"
#include "common/errors/Dialogs.h"
#include "common/numbers/Bits.h"
#include "common/numbers/Hex.h"
#include "common/numbers/IntText.h"
#include "common/text/ReportLines.h"
#include "common/text/Texts.h"
#include "common/text/ValueTexts.h"
#include "common/widgets/FormBuilder.h"
#include "common/widgets/WideListCombo.h"
#include "driver/Driver.h"
#include "driver/FiscalTable.h"
#include "driver/FormatVersion.h"
#include "driver/ResultCodes.h"
#include "driver/TableAccess.h"
#include "fmuReasonCodes.h"
#include "shell/ReportMemo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace Layouting;

// Limits how many characters can be typed into an edit, leaving a longer text that is already
// there as it is (the INN field's limit follows the INN type).
class TTypedLengthLimit final : public QObject {
public:
    // The edit is the Qt parent, so the filter is deleted together with the edit. Installing it as
    // the edit's event filter lets it see key presses before the edit handles them.
    TTypedLengthLimit(QLineEdit* edit, int limit) : QObject(edit), FEdit(edit), FLimit(limit)
    {
        edit->installEventFilter(this);
    }
    // Called from UpdateForm when the INN type changes; text already longer than the new limit is
    // kept as it is.
    void SetLimit(int limit) { FLimit = limit; }

protected:
    // Only key presses are filtered, so pasting or setText can still put a longer text into the
    // edit.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const QString text = static_cast<QKeyEvent*>(event)->text();
            // Counts the characters left once the selection is replaced. With limit 10 and 10
            // characters typed, an empty selection gives 10 >= 10 and the key is swallowed; with 2
            // characters selected, 8 < 10 and the key passes. Backspace and arrows give no
            // printable character, so they always pass.
            if (text.size() == 1 && text[0].isPrint() && FEdit->text().size() - FEdit->selectedText().size() >= FLimit)
                return true;
        }
        // Events that are not swallowed get the default handling.
        return QObject::eventFilter(watched, event);
    }

private:
    QLineEdit* FEdit;
    int FLimit;
};

namespace {

// The tooltip for the three boxes that need OSU support, the same boxes that CheckAndQueryforOSU
// asks about.
const char* const OSUHint = "Требуется ФФД 1.2 и ФН с поддержкой ОСУ";

// Table 17, row 1: the time zone of the place of settlement and the register's FFD version code.
constexpr int TimeZoneTable = 17;
// Written in BuildReport as the combo index plus one, only for a first registration.
constexpr int TimeZoneField = 66;
// Read in WriteRegistrationTables to decide whether the extended reason codes are written.
constexpr int FFDVersionField = 17;
// The least answer time-out while the register builds a report, ms.
constexpr int ReportTimeout = 10000;

// Raises the driver's answer time-out to at least the given value and restores it when the
// scope ends, also when the call fails.
class TTimeoutAtLeast {
public:
    // The old value is saved before any change, so the destructor restores it exactly. The
    // time-out is only raised, never lowered: a saved 20000 stays 20000 against a requested 10000,
    // while a saved 3000 becomes 10000.
    TTimeoutAtLeast(TDriver& driver, int timeout) : FDriver(driver), FSaved(driver.Timeout())
    {
        if (FSaved < timeout)
            FDriver.setTimeout(timeout);
    }
    ~TTimeoutAtLeast()
    {
        // The destructor also runs while an exception leaves the scope, so the saved value comes
        // back even when the build command fails.
        RunGuarded([this] { FDriver.setTimeout(FSaved); });
    }
    // Copying is disabled so that one saved value is restored only once.
    TTimeoutAtLeast(const TTimeoutAtLeast&) = delete;
    TTimeoutAtLeast& operator=(const TTimeoutAtLeast&) = delete;

private:
    TDriver& FDriver;
    int FSaved;
};

// A mask field: the text parsed as a 64-bit integer and cut to its low 32 bits.
quint32 MaskOf(const QLineEdit* edit) { return static_cast<quint32>(StrToInt64(edit->text())); }

// The byte of the ticked boxes, each box standing for its bit.
template <size_t N> int BitsOf(const std::array<QCheckBox*, N>& boxes)
{
    // Null entries add no bit. The constructor never fills chbTax[3], so no box ever stands for
    // bit 3 of the tax code.
    quint8 value = 0;
    for (size_t bit = 0; bit < N; ++bit)
        if (boxes[bit] && boxes[bit]->isChecked())
            SetBit(value, static_cast<int>(bit));
    // Every box array has at most 8 entries, so the byte holds all the bits.
    return value;
}

// The reverse of BitsOf: each non-null box is ticked exactly when its bit is set, and bits above N
// are ignored. A box whose state changes emits toggled, which runs that box's click handler.
template <size_t N> void SetBoxes(const std::array<QCheckBox*, N>& boxes, int value)
{
    // The array index is the bit number, the same mapping BitsOf uses.
    for (size_t bit = 0; bit < N; ++bit)
        if (boxes[bit])
            boxes[bit]->setChecked(TestBit(static_cast<quint32>(value), static_cast<int>(bit)));
}

} // namespace

// Values read from the form before any question or device command; ReadRegistrationInput fills
// them.
struct TfmFNFiscalization::TRegistrationInput {
    // Parsed from the read-only edit that TaxSystemClick keeps in step with the tax boxes.
    int taxType = 0;
    int workMode = 0;
    // Cut to 32 bits by MaskOf and written to the fiscal table only when the register's format
    // version allows it.
    quint32 reasonCodeEx = 0;
};

// The position in this array is the combo index; BuildReport sends index + 1, so the first zone is
// written as 1 and the eleventh as 11.
const std::array<TfmFNFiscalization::TTimeZone, 11>& TfmFNFiscalization::TimeZones()
{
    // Each entry holds a short text for the combo item and a long hint for the tooltip. The hints
    // use \r\n breaks, which TimeZoneChange turns into \n. The array is a function-local static
    // and is built on the first call.
    static const std::array<TTimeZone, 11> zones = {{
        {"1-я часовая зона (МСК-1, UTC+2)",
            "1-я часовая зона (МСК-1, московское время минус 1 час, UTC+2):\r\n"
            "Калининградская область"},
        {"2-я часовая зона (МСК, UTC+3)",
            "2-я часовая зона (МСК, московское время, UTC+3):\r\n"
            "Республика Адыгея (Адыгея), Республика Дагестан, Донецкая Народная Республика, Республика Ингушетия,\r\n"
            "Кабардино-Балкарская Республика, Республика Калмыкия, Карачаево-Черкесская Республика\r\n"
            "Республика Карелия, Республика Коми, Республика Крым, Луганская Народная Республика,\r\n"
            "Республика Марий Эл, Республика Мордовия, Республика Северная Осетия - Алания,\r\n"
            "Республика Татарстан (Татарстан), Чеченская Республика, Чувашская Республика - Чувашия,\r\n"
            "Краснодарский край, Ставропольский край, Архангельская область, Белгородская область,\r\n"
            "Брянская область, Владимирская область, Волгоградская область, Вологодская область,\r\n"
            "Воронежская область, Запорожская область, Ивановская область, Калужская область,\r\n"
            "Кировская область, Костромская область, Курская область, Ленинградская область,\r\n"
            "Липецкая область, Московская область, Мурманская область, Нижегородская область,\r\n"
            "Новгородская область, Орловская область, Пензенская область, Псковская область,\r\n"
            "Ростовская область, Рязанская область, Смоленская область, Тамбовская область,\r\n"
            "Тверская область, Тульская область, Херсонская область, Ярославская область,\r\n"
            "города федерального значения Москва, Санкт-Петербург, Севастополь и Ненецкий автономный округ"},
        {"3-я часовая зона (МСК+1, UTC+4)",
            "3-я часовая зона (МСК+1, московское время плюс 1 час, UTC+4):\r\n"
            "Удмуртская Республика, Астраханская область, Самарская область, Саратовская область и Ульяновская "
            "область"},
        {"4-я часовая зона (МСК+2, UTC+5)",
            "4-я часовая зона (МСК+2, московское время плюс 2 часа, UTC+5):\r\n"
            "Республика Башкортостан, Пермский край, Курганская область,\r\n"
            "Оренбургская область, Свердловская область, Тюменская область,\r\n"
            "Челябинская область, Ханты-Мансийский автономный округ - Югра и Ямало-Ненецкий автономный округ"},
        {"5-я часовая зона (МСК+3, UTC+6)",
            "5-я часовая зона (МСК+3, московское время плюс 3 часа, UTC+6): Омская область"},
        {"6-я часовая зона (МСК+4, UTC+7)",
            "6-я часовая зона (МСК+4, московское время плюс 4 часа, UTC+7):\r\n"
            "Республика Алтай, Республика Тыва, Республика Хакасия, Алтайский край,\r\n"
            "Красноярский край, Кемеровская область, Новосибирская область и Томская область"},
        {"7-я часовая зона (МСК+5, UTC+8)",
            "7-я часовая зона (МСК+5, московское время плюс 5 часов, UTC+8): Республика Бурятия и Иркутская область"},
        {"8-я часовая зона (МСК+6, UTC+9)",
            "8-я часовая зона (МСК+6, московское время плюс 6 часов, UTC+9):\r\n"
            "Республика Саха (Якутия) (Алданский, Амгинский, Анабарский,\r\n"
            "Булунский, Верхневилюйский, Вилюйский, Горный, Жиганский национальный эвенкийский,\r\n"
            "Кобяйский, Ленский, Мегино-Кангаласский, Мирнинский, Намский, Нерюнгринский,\r\n"
            "Нюрбинский, Олекминский, Оленекский эвенкийский национальный, Сунтарский,\r\n"
            "Таттинский, Томпонский, Усть-Алданский, Усть-Майский, Хангаласский,\r\n"
            "Чурапчинский и Эвено-Бытантайский улусы (районы), город республиканского значения Якутск), Забайкальский "
            "край и Амурская область"},
        {"9-я часовая зона (МСК+7, UTC+10)",
            "9-я часовая зона (МСК+7, московское время плюс 7 часов, UTC+10):\r\n"
            "Республика Саха (Якутия) (Верхоянский, Оймяконский и Усть-Янский улусы (районы),\r\n"
            "Приморский край, Хабаровский край и Еврейская автономная область"},
        {"10-я часовая зона (МСК+8, UTC+11)",
            "10-я часовая зона (МСК+8, московское время плюс 8 часов, UTC+11):\r\n"
            "Республика Саха (Якутия) (Абыйский, Аллаиховский, Верхнеколымский,\r\n"
            "Момский, Нижнеколымский и Среднеколымский улусы (районы),\r\n"
            "Магаданская область, Сахалинская область"},
        {"11-я часовая зона (МСК+9, UTC+12)",
            "11-я часовая зона (МСК+9, московское время плюс 9 часов, UTC+12): Камчатский край и Чукотский автономный "
            "округ"},
    }};
    // Callers get a reference to the one static array, never a copy.
    return zones;
}

TfmFNFiscalization::TfmFNFiscalization(QWidget* parent) : TPage(parent)
{
    setWindowTitle(GetRes("Фискализация ФН"));

    // A helper for the action buttons; the optional hint becomes the tooltip and names the driver
    // command the button runs.
    auto button = [this](const char* name, const char* caption, auto handler, const char* hint = nullptr) {
        QPushButton* b = Button(name, caption, handler);
        if (hint)
            b->setToolTip(QString::fromUtf8(hint));
        return b;
    };
    // Each check box calls its handler on toggled, so the handler runs both for a click and for
    // SetBoxes.
    auto box = [this](const char* name, const char* caption, auto handler) {
        QCheckBox* b = NewCheckBox(this, name, GetRes(caption));
        Bind(b, &QCheckBox::toggled, this, handler);
        return b;
    };
    auto taxBox
        = [&](const char* name, const char* caption) { return box(name, caption, [this] { TaxSystemClick(); }); };
    auto modeBox
        = [&](const char* name, const char* caption) { return box(name, caption, [this] { WorkModeClick(); }); };
    // The edits that show a computed byte: they start at "0", are read-only and accept digits.
    auto readOnlyNumber = [this](const char* name) {
        QLineEdit* edit = NewEdit(this, name, QStringLiteral("0"));
        SetReadOnlyLook(edit);
        SetNumberKeyFilter(edit);
        return edit;
    };

    // The item index is passed unchanged to setReportTypeInt in BeginFiscalization.
    cbReportTypeInt = NewWideListCombo(this, "cbReportTypeInt",
        QStringList {GetRes("Отчет о регистрации ККТ"),
            GetRes("Отчет об изменении параметров регистрации ККТ в связи с заменой ФН"),
            GetRes("Отчет об изменении параметров регистрации ККТ без замены ФН")});
    edtINN = NewEdit(this, "edtINN", QStringLiteral("123456789012"));
    // The starting limit of 12 matches item 0 of cbINNType, the 12-digit type; UpdateForm switches
    // it to 10 for item 1. The edit owns the filter.
    FINNLimit = new TTypedLengthLimit(edtINN, 12);
    edtINN->setToolTip(QStringLiteral("INN"));
    SetNumberKeyFilter(edtINN);
    cbINNType = NewCombo(this, "cbINNType", QStringList {GetRes("ИП (12 цифр)"), GetRes("ЮР. лицо (10 цифр)")});
    // A new INN type reapplies the typing limit through UpdateForm.
    Bind(cbINNType, &QComboBox::currentIndexChanged, this, [this] { UpdateForm(); });
    edtKKTRegistrationNumber = NewEdit(this, "edtKKTRegistrationNumber");
    edtKKTRegistrationNumber->setToolTip(QStringLiteral("KKTRegistrationNumber"));
    QStringList zones;
    for (const TTimeZone& zone : TimeZones())
        zones << GetRes(zone.text);
    // The start index of -1 means no zone is chosen, and BuildReport then writes no time zone.
    cbTimeZone = NewCombo(this, "cbTimeZone", zones, -1);
    cbTimeZone->setToolTip(GetRes("Часовая зона места (адреса) расчетов"));
    // activated fires only on a user's choice, so the setCurrentIndex(-1) in UpdateForm does not
    // update the tooltip.
    Bind(cbTimeZone, &QComboBox::activated, this, [this] { TimeZoneChange(); });

    edtTaxType = readOnlyNumber("edtTaxType");
    // The array index is the bit number in the tax code; index 3 is left without a box.
    chbTax[0] = taxBox("chbTax0", "ОСН");
    chbTax[1] = taxBox("chbTax1", "УСН доход");
    chbTax[2] = taxBox("chbTax2", "УСН доход минус расход");
    chbTax[4] = taxBox("chbTax4", "ЕСХН");
    chbTax[5] = taxBox("chbTax5", "ПСН");

    edtWorkMode = readOnlyNumber("edtWorkMode");
    // The position in these name and caption arrays is the bit number in the work mode byte.
    const char* const modeNames[] = {"chbWorkmode0", "chbWorkMode1", "chbWorkMode2", "chbWorkMode3", "chbWorkMode4",
        "chbWorkMode5", "chbWorkMode6", "chbWorkMode7"};
    const char* const modeCaptions[]
        = {"Шифрование", "Автономный режим", "Автоматический режим", "Применение в сфере услуг", "Режим БСО",
            "Применение в Интернет ", "ККТ в обществ. питании*", "Опт. торговля с организациями и ИП*"};
    // Bit 2 of this byte also decides whether the automat number can be edited and written.
    for (int bit = 0; bit < 8; ++bit)
        chbWorkMode[bit] = modeBox(modeNames[bit], modeCaptions[bit]);
    // Bits 6 and 7 are two of the boxes that make CheckAndQueryforOSU ask the register.
    chbWorkMode[6]->setToolTip(GetRes(OSUHint));
    chbWorkMode[7]->setToolTip(GetRes(OSUHint));

    edtWorkModeEx = readOnlyNumber("edtWorkModeEx");
    const char* const exNames[] = {"chkWorkModeEx0", "chkWorkModeEx1", "chkWorkModeEx2", "chkWorkModeEx3",
        "chkWorkModeEx4", "chkWorkModeEx5", "chkWorkModeEx6", "chkWorkModeEx7"};
    const char* const exCaptions[] = {"Продажа подакцизн. товара", "Проведение азартных игр", "Проведение лотереи",
        "Призн. устан. принтера в автомате", "Торговля маркиров. товарами (1.2)", "Ломбардная деятельность (1.2)",
        "Страховая деятельность (1.2)", "ККТ с торговым автоматом (1.2) *"};
    // Toggling one of these runs WorkModeClick too, which recomputes both mode edits.
    for (int bit = 0; bit < 8; ++bit)
        chkWorkModeEx[bit] = modeBox(exNames[bit], exCaptions[bit]);
    // Bit 7 of the extended mode is the third box that makes CheckAndQueryforOSU ask the register.
    chkWorkModeEx[7]->setToolTip(GetRes(OSUHint));

    edtAutomatNumber = NewEdit(this, "edtAutomatNumber");
    // The combo index plus one is sent as the reregistration reason code: index 0 gives code 1.
    // The page starts on index 1.
    cbReasonCode = NewCombo(this, "cbReasonCode",
        QStringList {GetRes("1. Замена ФН"), GetRes("2. Замена ОФД"), GetRes("3. Изменение реквизитов"),
            GetRes("4. Изменение настроек ККТ")},
        1);
    // A 32-bit mask of reason codes, typed or set by the reason-code dialog.
    edtReasonCodeEx = NewEdit(this, "edtReasonCodeEx", QStringLiteral("0"));
    edtRegistrationNumber = NewEdit(this, "edtRegistrationNumber", QStringLiteral("1"));
    edtRegistrationNumber->setToolTip(QStringLiteral("RegistrationNumber"));
    edtTagNumber = NewEdit(this, "edtTagNumber", QStringLiteral("0"));
    edtTagNumber->setToolTip(QStringLiteral("TagNumber"));
    Memo = NewReportMemo(this, "Memo");

    // Long item texts do not widen the page; the list of report types is as wide as its longest item.
    for (QComboBox* combo : {cbReportTypeInt, cbTimeZone, cbReasonCode}) {
        // The combos keep a width of about 24 characters whatever their items, so long texts
        // neither widen nor collapse the page.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(24);
    }

    Row {
        Column {
            Form {
                {GetRes("Тип отчета:"), cbReportTypeInt},
                {GetRes("ИНН:"), edtINN},
                {GetRes("Тип ИНН:"), cbINNType},
                {GetRes("РНМ ККТ:"), edtKKTRegistrationNumber},
                {GetRes("Час. зона расчета:"), cbTimeZone},
                {GetRes("Код налогообложения:"), edtTaxType},
            },
            Grid {
                {chbTax[0], chbTax[1], chbTax[2]},
                {chbTax[4], chbTax[5]},
            },
            Form {{GetRes("Режим работы:"), edtWorkMode}},
            Grid {
                {chbWorkMode[0], chbWorkMode[1]},
                {chbWorkMode[2], chbWorkMode[3]},
                {chbWorkMode[4], chbWorkMode[5]},
                {chbWorkMode[6], chbWorkMode[7]},
            },
            Form {{GetRes("Расш. режим работы:"), edtWorkModeEx}},
            Grid {
                {chkWorkModeEx[0], chkWorkModeEx[1]},
                {chkWorkModeEx[2], chkWorkModeEx[3]},
                {chkWorkModeEx[4], chkWorkModeEx[5]},
                {chkWorkModeEx[6], chkWorkModeEx[7]},
            },
            Form {
                {GetRes("Номер автомата:"), edtAutomatNumber},
                {GetRes("Код причины перерегистрации:"), cbReasonCode},
                {GetRes("Коды причин изм. сведений о ККТ (ФФД 1.2):"), edtReasonCodeEx,
                    button("btn1", "...", [this] { EditReasonCodes(); })},
            },
            NewLabel(this, "lblInfosupport", GetRes("* Требуется ФФД 1.2 и ФН с поддержкой ОСУ")),
            st,
        },
        Column {
            button(
                "btnFNBeginFiscalization", "Начать отчет о регистрации ККТ", [this] { BeginFiscalization(); },
                "FNBeginRegistrationReport"),
            button(
                "btnFNFiscalization", "Сформировать отчет о регистрации ККТ", [this] { Fiscalization(); },
                "FNBuildRegistrationReport"),
            button(
                "btnFNBuildReregistrationReport", "Сформ. отчет о перерегистрации ККТ",
                [this] { BuildReregistrationReport(); }, "FNBuildReregistrationReport"),
            button(
                "btnFNGetFiscalizationResult", "Запрос итогов фискализации", [this] { GetFiscalizationResult(); },
                "FNGetFiscalizationResult"),
            Form {
                {GetRes("Номер фискализации:"), edtRegistrationNumber},
                {GetRes("Номер тега:"), edtTagNumber},
            },
            button(
                "btnFNGetFiscalizationResultByNumber", "Запрос итогов фискализ. по номеру",
                [this] { GetFiscalizationResultByNumber(); }, "FNGetFiscalizationResultByNumber"),
            button("btnReadRegistrationDoc", "Запрос документа о регистрации", [this] { ReadRegistrationDoc(); }),
            button("btnReadRegistrationTag", "Запрос тега документа о регистрации", [this] { ReadRegistrationTag(); }),
            Memo,
        },
    }
        .attachTo(this);
    // Applies the starting INN limit and the enabled state of the automat number edit once the
    // widgets exist.
    UpdateForm();
}

void TfmFNFiscalization::showEvent(QShowEvent* event)
{
    TPage::showEvent(event);
    // Each time the page is shown, the INN limit and the automat edit follow the current boxes,
    // and the zone choice is cleared.
    UpdateForm();
}

// ---- Fields and boxes -------------------------------------------------------------------------

void TfmFNFiscalization::TaxSystemClick() { edtTaxType->setText(QString::number(BitsOf(chbTax))); }

// Shared by WorkModeClick for the edit and by WriteRegistrationTables for the table value, so both
// use the same boxes.
int TfmFNFiscalization::WorkModeExByte() const { return BitsOf(chkWorkModeEx); }

void TfmFNFiscalization::WorkModeClick()
{
    // Both mode edits are recomputed because the boxes of both groups call this handler.
    edtWorkMode->setText(QString::number(BitsOf(chbWorkMode)));
    edtWorkModeEx->setText(QString::number(WorkModeExByte()));
    UpdateForm();
}

void TfmFNFiscalization::UpdateForm()
{
    // Each call clears the chosen time zone, so changing the INN type, toggling a mode box or
    // showing the page again means the zone must be chosen anew.
    cbTimeZone->setCurrentIndex(-1);
    // The automat number is editable only while bit 2 is ticked; WriteRegistrationTables writes it
    // under the same condition.
    const bool automat = chbWorkMode[2]->isChecked();
    edtAutomatNumber->setEnabled(automat);
    // Item 1, the 10-digit legal entity type, gets limit 10; any other index gets 12.
    FINNLimit->SetLimit(cbINNType->currentIndex() == 1 ? 10 : 12);
}

void TfmFNFiscalization::TimeZoneChange()
{
    const int index = cbTimeZone->currentIndex();
    // The bounds check covers index -1, which gets the general hint instead of a zone's hint.
    const QString hint = index >= 0 && index < int(TimeZones().size())
        ? GetRes(TimeZones()[index].hint)
        : GetRes("Выберите часовой пояс, если необходимо");
    // replace works in place, so the hint is copied first.
    cbTimeZone->setToolTip(QString(hint).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void TfmFNFiscalization::EditReasonCodes()
{
    // Nothing happens when no reason-code form exists.
    if (!fmReasonCodes)
        return;
    // The dialog opens with the current mask, and only OK writes its code back.
    fmReasonCodes->SetCode(MaskOf(edtReasonCodeEx));
    if (fmReasonCodes->ShowModal() == TModalResult::Ok)
        edtReasonCodeEx->setText(QString::number(fmReasonCodes->GetCode()));
}

// ---- Checks before anything is sent ---------------------------------------------------------------

bool TfmFNFiscalization::CheckAndQueryforOSU(TDriver& driver)
{
    // Only the three OSU-only boxes need the question; with none of them ticked nothing is sent to
    // the register.
    if (!chkWorkModeEx[7]->isChecked() && !chbWorkMode[6]->isChecked() && !chbWorkMode[7]->isChecked())
        return true;
    // Two cases warn: the firmware cannot answer the query, or the storage's status is 255. Any
    // other answer goes on without a question.
    const int result = driver.FNGetOSUSupportStatus();
    QString warning;
    if (IsOSUQueryMissing(result))
        warning = GetRes(
            "Текущая прошивка ККТ \r\nне поддерживает следующие параметры: \r\n ККТ в обществ. питании,\r\n"
            " Опт. торговля с организациями и ИП,\r\n ККТ с торговым автоматом.\r\nПродолжить в любом случае?");
    else if (driver.FNOSUSupportStatus() == 255)
        warning = GetRes(
            "ФН не поддерживает ОСУ.\r\nСледующие параметры не поддерживаются:\r\n ККТ в обществ. питании,\r\n"
            " Опт. торговля с организациями и ИП,\r\n ККТ с торговым автоматом.\r\nПродолжить в любом случае?");
    if (warning.isEmpty())
        return true;
    // Cancel is the default button, and only an answer other than Cancel lets the caller continue.
    return Dialogs().message(TMsgIcon::Warning, GetRes("Внимание"), warning, TMsgButtons::OkCancel, TMsgResult::Cancel)
        != TMsgResult::Cancel;
}

void TfmFNFiscalization::CheckINNLength()
{
    // The length follows the INN type combo: 10 for item 1, 12 otherwise. Only the character count
    // is checked.
    const bool legalEntity = cbINNType->currentIndex() == 1;
    const int length = legalEntity ? 10 : 12;
    // For example, a legal entity with the 12-character default INN gives 12 != 10, so RaiseError
    // is called.
    if (edtINN->text().size() != length)
        RaiseError(
            legalEntity ? GetRes("Длина ИНН должна быть 10 символов") : GetRes("Длина ИНН должна быть 12 символов"));
}

TfmFNFiscalization::TRegistrationInput TfmFNFiscalization::ReadRegistrationInput()
{
    // The INN check runs first, so a wrong length reads no further field.
    CheckINNLength();
    TRegistrationInput input;
    input.taxType = StrToInt(edtTaxType->text());
    input.workMode = StrToInt(edtWorkMode->text());
    // A typed value above 32 bits keeps only its low 32 bits.
    input.reasonCodeEx = MaskOf(edtReasonCodeEx);
    return input;
}

// ---- Registration -----------------------------------------------------------------------------

void TfmFNFiscalization::BeginFiscalization()
{
    // The OSU question comes before the bracket opens, so Cancel leaves the memo and the register
    // untouched.
    if (!CheckAndQueryforOSU(*Driver()))
        return;
    TPageBracket bracket(*this);
    Memo->clear();
    TDriver& driver = bracket.driver();
    // The report type must be set before the begin command, which uses it.
    driver.setReportTypeInt(cbReportTypeInt->currentIndex());
    Check(driver.FNBeginRegistrationReport());
}

void TfmFNFiscalization::Fiscalization() { BuildReport(false); }

void TfmFNFiscalization::BuildReregistrationReport() { BuildReport(true); }

// One routine serves both buttons; the flag picks the time zone write, the reason code and the
// build command.
void TfmFNFiscalization::BuildReport(bool reregistration)
{
    // Every field is read before the first question or command, so that wrong input sends nothing.
    const TRegistrationInput input = ReadRegistrationInput();
    if (!CheckAndQueryforOSU(*Driver()))
        return;
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    // The time zone is written only for a first registration and only when a zone is chosen: index
    // 0 is written as 1.
    if (!reregistration && cbTimeZone->currentIndex() >= 0)
        driver.WriteTableInt(TimeZoneTable, 1, TimeZoneField, cbTimeZone->currentIndex() + 1);

    Memo->clear();
    TReportLines report(Memo);
    report.AddMemoLine(reregistration ? GetRes("Сформировать отчет о перерегистрации")
                                      : GetRes("Сформировать отчет о регистрации ККТ"));
    report.AddSeparator();
    // Combo index 0 becomes reason code 1, matching the "1." in the item text.
    if (reregistration)
        driver.setRegistrationReasonCode(cbReasonCode->currentIndex() + 1);
    driver.setINN(edtINN->text());
    // The RNM is trimmed before sending, while the INN is sent as typed.
    driver.setKKTRegistrationNumber(edtKKTRegistrationNumber->text().trimmed());
    driver.setTaxType(input.taxType);
    driver.setWorkMode(input.workMode);
    // Tables are written after the properties are set and before the build command.
    WriteRegistrationTables(driver, input);
    {
        // The raised time-out covers only the build command and is restored as the inner block
        // ends.
        TTimeoutAtLeast timeout(driver, ReportTimeout);
        Check(reregistration ? driver.FNBuildReregistrationReport() : driver.FNBuildRegistrationReport());
    }
    // The document number and fiscal sign are shown only after Check has passed.
    report.AddLine(GetRes("Номер ФД"), UnsignedText(driver.DocumentNumber()));
    report.AddLine(GetRes("Фискальный признак"), UnsignedText(driver.FiscalSign()));
}

void TfmFNFiscalization::WriteRegistrationTables(TDriver& driver, const TRegistrationInput& input)
{
    // The automat number is written only when bit 2 of the work mode is ticked.
    if (chbWorkMode[2]->isChecked()) {
        Check(TableAccess::WriteText(driver, {AutomatTable::Number, AutomatTable::Row, AutomatTable::AutomatNumber},
            TableAccess::TMapping::All, edtAutomatNumber->text()));
    }
    const int fsTable = driver.FSTableNumber();
    // For model type 2 the extended mode and reason codes are not written to the fiscal table.
    if (driver.IsModelType2())
        return;
    driver.WriteTableInt(fsTable, FiscalTable::Row, FiscalTable::WorkModeEx, WorkModeExByte());
    // The extended reason codes are written only when the format version read from table 17 passes
    // IsFFD11OrLater.
    if (IsFFD11OrLater(driver.ReadTableInt(TimeZoneTable, 1, FFDVersionField)))
        driver.WriteTableInt(
            fsTable, FiscalTable::Row, FiscalTable::ReasonCodesEx, static_cast<int>(input.reasonCodeEx));
}

// ---- Results ----------------------------------------------------------------------------------

void TfmFNFiscalization::GetFiscalizationResult()
{
    TPageBracket bracket(*this);
    Memo->clear();
    TDriver& driver = bracket.driver();
    // The table number is read before the query so that the fallback reads below can use it.
    const int fsTable = driver.FSTableNumber();
    Check(driver.FNGetFiscalizationResult());
    QString innOFD = driver.INNOFD();
    // An empty INN of the OFD from the query is read from the fiscal table instead, except on
    // model type 2.
    if (innOFD.isEmpty() && !driver.IsModelType2())
        innOFD = driver.ReadTableStr(fsTable, FiscalTable::Row, FiscalTable::OFDINN);
    int workModeEx = driver.WorkModeEx();
    // A zero extended mode is likewise read from the table, with 0 as the default when the read
    // fails.
    if (workModeEx == 0 && !driver.IsModelType2())
        workModeEx = driver.ReadTableDef(fsTable, FiscalTable::Row, FiscalTable::WorkModeEx, 0);
    TReportLines report(Memo);
    report.AddMemoLine(GetRes("Запрос итогов фискализации ФН"));
    report.AddSeparator();
    AddFiscalizationResult(driver, report, innOFD, workModeEx, false);
}

void TfmFNFiscalization::GetFiscalizationResultByNumber()
{
    TPageBracket bracket(*this);
    Memo->clear();
    TDriver& driver = bracket.driver();
    // The fiscalization number comes from the edit; StrToInt parses the text.
    driver.setRegistrationNumber(StrToInt(edtRegistrationNumber->text()));
    Check(driver.FNGetFiscalizationResultByNumber());
    TReportLines report(Memo);
    report.AddMemoLine(GetRes("Запрос итогов фискализации ФН по номеру"));
    report.AddSeparator();
    // The driver's values are used as they come, with no table fallback, and the INN is trimmed.
    AddFiscalizationResult(driver, report, driver.INNOFD(), driver.WorkModeEx(), true);
}

// Besides the report lines, this fills the INN, RNM, tax, mode edits and boxes from the result, so
// the form then holds the registered values.
void TfmFNFiscalization::AddFiscalizationResult(
    TDriver& driver, TReportLines& report, const QString& innOFD, int workModeEx, bool trimINN)
{
    const QString inn = driver.INN();
    report.AddLine(GetRes("ИНН"), inn);
    report.AddLine(GetRes("ИНН ОФД"), innOFD);
    // Only the by-number query trims the INN before it goes into the edit.
    edtINN->setText(trimINN ? inn.trimmed() : inn);
    const QString rnm = driver.KKTRegistrationNumber();
    report.AddLine(GetRes("Рег. номер ККТ"), rnm);
    edtKKTRegistrationNumber->setText(rnm.trimmed());
    AddTaxSystem(report, driver.TaxType());
    AddWorkMode(report, driver.WorkMode());
    AddWorkModeEx(report, workModeEx);
    report.AddLine(GetRes("Дата"), ShortDateStr(driver.Date().date()));
    report.AddLine(GetRes("Время"), LongTimeStr(driver.Time().time()));
    // The code is shown as its number followed by ReasonCodeToStr's text.
    const int reason = driver.RegistrationReasonCode();
    report.AddLine(GetRes("Код причины перерегистрации"),
        QString::number(reason) + QStringLiteral(", ") + ReasonCodeToStr(reason));
    // The extended reason codes are treated as an unsigned 32-bit mask.
    AddRegistrationReasonLines(report, static_cast<quint32>(driver.RegistrationReasonCodeEx()));
    report.AddLine(GetRes("Номер ФД"), UnsignedText(driver.DocumentNumber()));
    report.AddLine(GetRes("Фискальный признак"), UnsignedText(driver.FiscalSign()));
}

void TfmFNFiscalization::AddTaxSystem(TReportLines& report, int value)
{
    edtTaxType->setText(QString::number(value));
    // The tax code is shown over 6 bits, the two mode bytes over 8.
    AddBitLines(report, GetRes("Код сист. налогообложения"), value, TaxSystemBitTexts(), 6);
    // Setting the boxes may fire TaxSystemClick, which recomputes the edit from the boxes.
    SetBoxes(chbTax, value);
}

void TfmFNFiscalization::AddWorkMode(TReportLines& report, int value)
{
    edtWorkMode->setText(QString::number(value));
    AddBitLines(report, GetRes("Режим работы"), value, WorkModeBitTexts(), 8);
    SetBoxes(chbWorkMode, value);
}

void TfmFNFiscalization::AddWorkModeEx(TReportLines& report, int value)
{
    AddBitLines(report, GetRes("Расширенные признаки работы ККТ"), value, WorkModeExBitTexts(), 8);
    // The extended mode edit is not set here directly; only the boxes are.
    SetBoxes(chkWorkModeEx, value);
}

// ---- Registration documents -------------------------------------------------------------------

void TfmFNFiscalization::ReadRegistrationDoc()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    // Asks for document type 1 with tag numbers shown, for the fiscalization number in the edit.
    driver.setRequestDocumentType(1);
    driver.setShowTagNumber(true);
    driver.setRegistrationNumber(StrToInt(edtRegistrationNumber->text()));
    driver.FNGetDocumentAsString();
    // The document text is taken from StringForPrinting after the request.
    Memo->setPlainText(driver.StringForPrinting());
}

void TfmFNFiscalization::ReadRegistrationTag()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    // Both the tag and the fiscalization number come from the edits before the TLV request.
    driver.setTagNumber(StrToInt(edtTagNumber->text()));
    driver.setRegistrationNumber(StrToInt(edtRegistrationNumber->text()));
    driver.FNRequestRegistrationTLV();
    // The raw TLV bytes are shown as hexadecimal text.
    Memo->setPlainText(StrToHex(driver.TLVData()));
}
