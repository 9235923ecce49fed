/*
 * The status page turns the driver's status queries into text reports in one memo. Most buttons
 * open a page bracket, clear the memo through a TMemoWriter and wrap its sink in TReportLines with
 * this page's widths. They then call one driver query and pass its result to Check before writing
 * the sections. The non-static section and decoder functions take only the lines and the driver,
 * and the withFN flag, read from the driver's CapFN, leaves out fiscal memory and ЭКЛЗ lines.
 */
#include "pages/device/fmuDeviceStatus.h"

#include "common/numbers/Bits.h"
#include "common/text/ReportLines.h"
#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"
#include "shell/FNVocabulary.h"
#include "shell/ReportMemo.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include <span>

using namespace Layouting;

namespace {
// Widths of this page's report lines: AddLine, AddBool and the separator.
constexpr int LineWidth = 26;
constexpr int FlagWidth = 33;
constexpr int SeparatorWidth = 40;

QString Num(qint64 value) { return QString::number(value); }

// "%d, %s"
QString NumText(int value, const QString& text) { return QStringLiteral("%1, %2").arg(Num(value), text); }

// Upper-case hex padded with zeros: Hex(0x1A, 4) gives "001A". A value with more digits than asked
// is not cut.
QString Hex(quint32 value, int digits) { return QString::number(value, 16).toUpper().rightJustified(digits, u'0'); }

// The three lines that open a report: an empty line, the title between separators.
void AddTitle(TReportLines& lines, const QString& title)
{
    lines.Add(QString());
    lines.AddSeparator();
    lines.Add(title);
    lines.AddSeparator();
}

// The SKNO status word: its value and one line per bit 0 to 11.
void AddSKNOStatus(TReportLines& lines, int status)
{
    // The index of each caption is its bit number, so the table must keep its twelve entries in
    // bit order.
    static const char* const Captions[] = {
        "Занят",
        "СКЗИ",
        "Соединение с сервером",
        "Запрет обслуживания по окончанию сертификата СКЗИ",
        "Запрет обслуживания по не переданным суточным (сменным) отчетам (Z-отчетам)",
        "Запрет обслуживания по переполнению памяти СКНО",
        "Идентификация прошла успешно",
        "Смена открыта",
        "Не завершена процедура по переданному документу",
        "Наличие в памяти СКНО не переданных документов",
        "Превышен максимальный размер электронного кассового документа",
        "СКНО исправно",
    };
    // The word is shown as four hex digits with an "h" after them, for example 2049 as "0801h".
    lines.Add(GetRes("Статус СКНО:") + QStringLiteral(" %1h").arg(Hex(quint32(status), 4)));
    for (int bit = 0; bit < 12; ++bit)
        lines.Add(GetRes(Captions[bit]) + QStringLiteral(": ") + GetBitStr(quint32(status), bit));
}

QString ModelParamText(const QVariant& value)
{
    // Boolean parameters read as yes or no text; every other type uses QVariant's own string
    // conversion.
    return value.typeId() == QMetaType::Bool ? BoolToYesNo(value.toBool()) : value.toString();
}
} // namespace

// ---- Decoders -------------------------------------------------------------------------------

QString PortNumToStr(int value)
{
    // Values 0 to 3 name an interface; any other value, negatives included, reads as unknown.
    switch (value) {
    case 0: return QStringLiteral("RS-232");
    case 1: return QStringLiteral("USB vCOM");
    case 2: return GetRes("TCP сокет (RNDIS, Ethernet, WI-FI, ppp)");
    case 3: return GetRes("I2C (Основная плата)");
    default: return GetRes("неизвестный тип");
    }
}

// Only 0 is the fiscalisation record; every other value reads as a session total.
QString FMRecordTypeToStr(int value) { return value == 0 ? GetRes("Фиск./активиз. ЭКЛЗ") : GetRes("Сменный итог"); }

QString UpdateKeysStatusToStr(int status)
{
    // Bit 1 is tested first, so status 3, with both bits set, gives the urgent text. Status 0
    // gives an empty string.
    if (TestBit(quint32(status), 1))
        return GetRes("Требуется срочное обновление");
    if (TestBit(quint32(status), 0))
        return GetRes("Требуется обновление");
    return {};
}

QString UpdateKeysErrorCodeToStr(int code, int status)
{
    // Codes 0, 254 and 255 are the update's own outcomes. Any other code is described as a fiscal
    // storage error. The key count for 0 is taken from the status word.
    switch (code) {
    case 0: return GetRes("ОБНОВЛЕНО КЛЮЧЕЙ: %1, ОШИБОК НЕТ").arg(GetKeysCount(status));
    case 254: return GetRes("Обновление не производилось, потому что не требуется");
    case 255: return GetRes("Нет связи с сервером АС ОКП");
    default: return GetFNErrorDescription(code);
    }
}

QString FlagsToStr(int value, int digits)
{
    // FlagsToStr(26, 2) gives "1Ah, 26".
    return QStringLiteral("%1h, %2").arg(Hex(quint32(value), digits), Num(value));
}

// ---- Shared report sections -----------------------------------------------------------------

namespace {
// A flag line: its caption, the driver's flag, and whether it is shown only on registers
// without a fiscal storage.
struct TFlagLine {
    const char* caption;
    TFendrixMember flag;
    // True marks a line that is dropped when the register has a fiscal storage.
    bool withoutFNOnly = false;
};

// The order of this table is the order of the report lines.
const TFlagLine DeviceFlagLines[] = {
    {"Увеличенная точность количества", TFendrixMember::QuantityPointPosition},
    {"Бумага на выходе из накопителя", TFendrixMember::PresenterOut},
    {"Бумага на входе в накопитель", TFendrixMember::PresenterIn},
    {"ЭКЛЗ почти заполнена", TFendrixMember::IsEKLZOverflow, true},
    {"Денежный ящик открыт", TFendrixMember::IsDrawerOpen},
    {"Крышка корпуса поднята", TFendrixMember::LidPositionSensor},
    {"Рычаг термоголовки чека опущен", TFendrixMember::ReceiptRibbonLever},
    {"Рычаг термоголовки журнала опущен", TFendrixMember::JournalRibbonLever},
    {"Оптический датчик чека", TFendrixMember::ReceiptRibbonOpticalSensor},
    {"Оптический датчик журнала", TFendrixMember::JournalRibbonOpticalSensor},
    {"ЭКЛЗ есть", TFendrixMember::EKLZIsPresent, true},
    {"2 знака после запятой в цене", TFendrixMember::PointPosition},
    {"Нижний датчик ПД", TFendrixMember::SlipDocumentIsPresent},
    {"Верхний датчик ПД", TFendrixMember::SlipDocumentIsMoving},
    {"Рулон чековой ленты", TFendrixMember::ReceiptRibbonIsPresent},
    {"Рулон контрольной ленты", TFendrixMember::JournalRibbonIsPresent},
};

void AddFlagLines(TReportLines& lines, TDriver& d, std::span<const TFlagLine> flags, bool withFN)
{
    for (const TFlagLine& line : flags)
        if (!(withFN && line.withoutFNOnly))
            lines.AddBool(GetRes(line.caption), d.get(line.flag).toBool());
}

// "Версия ПО", "Сборка ПО" and "Дата ПО" with the suffix (" ФП" for the fiscal memory's).
void AddSoftware(TReportLines& lines, const QString& suffix, const QString& version, int build, const QString& date)
{
    lines.AddLine(GetRes("Версия ПО") + suffix, version);
    lines.AddLine(GetRes("Сборка ПО") + suffix, Num(build));
    lines.AddLine(GetRes("Дата ПО") + suffix, date);
}
} // namespace

void AddDeviceFlags(TReportLines& lines, TDriver& d, bool withFN, const QString& caption)
{
    lines.AddSeparator();
    // The header shows ECRFlags as four hex digits and in decimal, between separators, before the
    // individual flags.
    lines.AddLine(caption, FlagsToStr(d.ECRFlags(), 4));
    lines.AddSeparator();
    AddFlagLines(lines, d, DeviceFlagLines, withFN);
}

// A fixed set of seven lines; the long status report writes it only for registers without a fiscal
// storage.
void AddFMFlags(TReportLines& lines, TDriver& d)
{
    lines.AddBool(GetRes("24 часа в ФП кончились"), d.IsFM24HoursOver());
    lines.AddBool(GetRes("Смена в ФП открыта"), d.IsFMSessionOpen());
    lines.AddBool(GetRes("Последняя запись в ФП повреждена"), d.IsLastFMRecordCorrupted());
    // The caption asks whether the battery is charged: the negation of "battery low".
    lines.AddBool(GetRes("Батарея ФП заряжена более 80 %"), !d.IsBatteryLow());
    lines.AddBool(GetRes("Переполнение ФП"), d.FMOverflow());
    lines.AddBool(GetRes("ФП2 есть"), d.FM2IsPresent());
    lines.AddBool(GetRes("ФП1 есть"), d.FM1IsPresent());
}

// The date format is passed in, so each caller chooses its own. Without FN the fiscal memory's
// version, build and date follow after a separator, and a closing separator always ends the
// section.
void AddFirmware(TReportLines& lines, TDriver& d, bool withFN, QString (*date)(const QDateTime&))
{
    AddSoftware(lines, QString(), d.ECRSoftVersion(), d.ECRBuild(), date(d.ECRSoftDate()));
    if (!withFN) {
        lines.AddSeparator();
        AddSoftware(lines, GetRes(" ФП"), d.FMSoftVersion(), d.FMBuild(), date(d.FMSoftDate()));
    }
    lines.AddSeparator();
}

// The port text is built by the caller. The fiscalisation counters and the free fiscal memory
// records appear only without FN.
void AddModeAndCounters(TReportLines& lines, TDriver& d, bool withFN, const QString& portText)
{
    lines.AddLine(GetRes("Подрежим"), NumText(d.ECRAdvancedMode(), d.ECRAdvancedModeDescription()));
    lines.AddLine(GetRes("Статус режима"), Num(d.ECRModeStatus()));
    lines.AddLine(GetRes("Номер ККМ в зале"), Num(d.LogicalNumber()));
    lines.AddLine(GetRes("Номер документа"), Num(d.OpenDocumentNumber()));
    lines.AddLine(GetRes("Интерфейс подключения"), portText);
    if (!withFN) {
        lines.AddLine(GetRes("Количество фискализаций"), Num(d.RegistrationNumber()));
        lines.AddLine(GetRes("Осталось фискализаций"), Num(d.FreeRegistration()));
    }
    lines.AddLine(GetRes("Последняя закрытая смена"), Num(d.SessionNumber()));
    if (!withFN)
        lines.AddLine(GetRes("Свободных записей в ФП"), Num(d.FreeRecordInFM()));
}

void AddShortStatusHead(TReportLines& lines, TDriver& d)
{
    AddTitle(lines, GetRes(" Краткий запрос состояния:"));
    lines.Add(GetRes(" Режим: "));
    // The mode goes on its own line under the "Режим:" caption, indented by one space; the long
    // report indents it by two.
    lines.Add(u' ' + NumText(d.ECRMode(), d.ECRModeDescription()));
    lines.AddSeparator();
    lines.AddLine(GetRes("Подрежим"), NumText(d.ECRAdvancedMode(), d.ECRAdvancedModeDescription()));
    lines.AddLine(GetRes("Статус режима"), Num(d.ECRModeStatus()));
    lines.AddLine(GetRes("Количество операций в чеке"), Num(d.QuantityOfOperations()));
}

// withCodePageText appends the driver's name for the code page after its number, for example "866,
// " followed by that name.
void AddPrinterParams(TReportLines& lines, TDriver& d, bool withCodePageText)
{
    AddTitle(lines, GetRes(" Параметры принтера:"));
    QString codePage = Num(d.UCodePage());
    if (withCodePageText)
        codePage += QStringLiteral(", ") + d.UCodePageText();
    lines.Add(GetRes(" Кодовая страница    : ") + codePage);
    lines.Add(GetRes(" Описание устройства : ") + d.UDescription());
    lines.Add(GetRes(" Версия протокола    : ") + Num(d.UMajorProtocolVersion()));
    lines.Add(GetRes(" Подверсия протокола : ") + Num(d.UMinorProtocolVersion()));
    lines.Add(GetRes(" Тип устройства      : ") + Num(d.UMajorType()));
    lines.Add(GetRes(" Подтип устройства   : ") + Num(d.UMinorType()));
    lines.Add(GetRes(" Модель устройства   : ") + Num(d.UModel()));
}

// ---- The page -------------------------------------------------------------------------------

namespace {
// The hint becomes the tooltip as Latin-1 text. On this page it is the name of the driver method
// the button calls, and a null hint leaves the button without a tooltip.
QPushButton* HintedButton(
    QWidget* parent, const char* name, const QString& caption, const char* hint, std::function<void()> handler)
{
    QPushButton* button = NewButton(parent, name, caption, std::move(handler));
    if (hint)
        button->setToolTip(QString::fromLatin1(hint));
    return button;
}
} // namespace

TfmDeviceStatus::TfmDeviceStatus(QWidget* parent)
    : TPage(parent), Memo(NewReportMemo(this, "Memo")),
      btnEcrStatus(HintedButton(
          this, "btnEcrStatus", GetRes("Длинный запрос"), "GetECRStatus", [this] { btnEcrStatusClick(); })),
      btnShortEcrStatus(HintedButton(this, "btnShortEcrStatus", GetRes("Краткий запрос"), "GetShortECRStatus",
          [this] { btnShortEcrStatusClick(); })),
      btnDeviceMetrics(HintedButton(this, "btnDeviceMetrics", GetRes("Параметры устройства"), "GetDeviceMetrics",
          [this] { btnDeviceMetricsClick(); })),
      btnGetModelParams(HintedButton(
          this, "btnGetModelParams", GetRes("Параметры модели"), nullptr, [this] { btnGetModelParamsClick(); })),
      btnErrorList(
          HintedButton(this, "btnErrorList", GetRes("Описания ошибок"), nullptr, [this] { btnErrorListClick(); })),
      btnDriverVersion(HintedButton(
          this, "btnDriverVersion", GetRes("Версия драйвера"), nullptr, [this] { btnDriverVersionClick(); })),
      btnResetPrinter(HintedButton(
          this, "btnResetPrinter", GetRes("Сбросить состояние"), "ResetECR", [this] { btnResetPrinterClick(); })),
      btnTables(HintedButton(this, "btnTables", GetRes("Таблицы..."), "ShowTablesDlg", [this] { btnTablesClick(); })),
      btnSerial(
          HintedButton(this, "btnSerial", GetRes("Заводской номер"), "ReadSerialNumber", [this] { btnSerialClick(); }))
{
    setWindowTitle(GetRes("Запросы"));
    Row {
        Memo,
        Column {
            btnEcrStatus,
            btnShortEcrStatus,
            btnDeviceMetrics,
            btnGetModelParams,
            btnErrorList,
            btnDriverVersion,
            btnResetPrinter,
            btnTables,
            btnSerial,
            st,
        },
    }
        .attachTo(this);
}

void TfmDeviceStatus::btnEcrStatusClick()
{
    TPageBracket bracket(*this);
    TMemoWriter memo(Memo);
    memo.Clear();
    TReportLines lines(memo.Sink(), LineWidth, FlagWidth, SeparatorWidth);
    TDriver& d = bracket.driver();
    Check(d.GetECRStatus());
    // Read after the status query and used by every section below to choose which lines appear.
    const bool withFN = d.CapFN();

    AddTitle(lines, GetRes(" Запрос состояния:"));
    lines.Add(GetRes(" Режим: "));
    lines.Add(QStringLiteral("  ") + NumText(d.ECRMode(), d.ECRModeDescription()));
    lines.AddSeparator();
    // This report shows only the date part of the software dates.
    AddFirmware(lines, d, withFN, [](const QDateTime& date) { return ShortDateStr(date.date()); });
    AddModeAndCounters(lines, d, withFN, NumText(d.PortNumber(), PortNumToStr(d.PortNumber())));
    lines.AddLine(GetRes("Дата"), ShortDateStr(d.Date().date()));
    lines.AddLine(GetRes("Время"), LongTimeStr(d.Time().time()));
    lines.AddLine(GetRes("Заводской номер"), GetSerialNumber(d.SerialNumber()));
    lines.AddLine(GetRes("ИНН"), GetINN(d.INN()));
    // The caption is joined from two resource strings with a space between them.
    AddDeviceFlags(lines, d, withFN, GetRes("Флаги") + u' ' + GetRes("кассовой техники"));
    if (!withFN) {
        lines.AddSeparator();
        lines.AddLine(GetRes("Флаги ФП"), FlagsToStr(d.FMFlags(), 2));
        lines.AddSeparator();
        AddFMFlags(lines, d);
    }
    // The extra block appears only when the driver reports the capability. Its fiscal memory lines
    // are further limited to registers without a fiscal storage.
    if (d.CapTrevalt()) {
        lines.AddSeparator();
        lines.AddBool(GetRes("Режим АСПД"), d.IsASPDMode());
        lines.AddBool(GetRes("Блокировка ККТ по неверному паролю НИ"), d.IsBlockedByWrongTaxPassword());
        if (!withFN) {
            lines.AddBool(GetRes("Повреждены 3 или более записей"), d.IsCorruptedFMRecords());
            lines.AddBool(GetRes("Повреждена запись фискализации"), d.IsCorruptedFiscalizationInfo());
            lines.AddLine(GetRes("Тип последней записи ФП"), FMRecordTypeToStr(d.LastFMRecordType()));
        }
    }
    // The separator is written whether or not the SKNO block follows.
    lines.AddSeparator();
    if (d.CapSKNO())
        AddSKNOStatus(lines, d.SKNOStatus());
    // Moves the caret back so the memo shows the report from its top line.
    memo.CaretToStart();
}

void TfmDeviceStatus::btnShortEcrStatusClick()
{
    TPageBracket bracket(*this);
    TMemoWriter memo(Memo);
    memo.Clear();
    TReportLines lines(memo.Sink(), LineWidth, FlagWidth, SeparatorWidth);
    TDriver& d = bracket.driver();
    Check(d.GetShortECRStatus());
    const bool withFN = d.CapFN();

    AddShortStatusHead(lines, d);
    lines.AddLine(GetRes("Напряжение батареи, В"), FixedToStr(d.BatteryVoltage()));
    lines.AddLine(GetRes("Напряжение источника, В"), FixedToStr(d.PowerSourceVoltage()));
    lines.AddLine(GetRes("Предыдущий режим ККТ"), Num(d.PreviousECRMode()));
    lines.AddLine(GetRes("Температура ТПГ"), Num(d.PrinterHeadTemperature()));
    // Only model 254 reports key updates. The count line and the text for code 0 both take the
    // count from the same status word.
    if (d.GetModelID() == 254) {
        const int code = d.UpdateKeysResultCode();
        const int status = d.UpdateKeysStatus();
        lines.AddLine(
            GetRes("Код ошибки при обновлении ключей"), NumText(code, UpdateKeysErrorCodeToStr(code, status)));
        lines.AddLine(GetRes("Статус обновления ключей"), NumText(status, UpdateKeysStatusToStr(status)));
        lines.AddLine(GetRes("Кол-во обновленных ключей"), Num(GetKeysCount(status)));
    }
    // The last print result appears only when the driver reports that capability.
    if (d.CapLastPrintResult())
        lines.AddLine(GetRes("Результат последней печати"), Num(d.LastPrintResult()));
    AddDeviceFlags(lines, d, withFN, GetRes("Флаги") + u' ' + GetRes("кассовой техники"));
    lines.AddSeparator();
    memo.CaretToStart();
}

void TfmDeviceStatus::btnDeviceMetricsClick()
{
    TPageBracket bracket(*this);
    TMemoWriter memo(Memo);
    memo.Clear();
    TReportLines lines(memo.Sink(), LineWidth, FlagWidth, SeparatorWidth);
    TDriver& d = bracket.driver();
    Check(d.GetDeviceMetrics());
    AddPrinterParams(lines, d, true);
}

void TfmDeviceStatus::btnGetModelParamsClick()
{
    TPageBracket bracket(*this);
    TMemoWriter memo(Memo);
    memo.Clear();
    TReportLines lines(memo.Sink(), LineWidth, FlagWidth, SeparatorWidth);
    TDriver& d = bracket.driver();
    // The model parameters are listed only after GetDeviceMetrics has passed Check.
    Check(d.GetDeviceMetrics());
    AddTitle(lines, GetRes(" Параметры Модели:"));
    const int count = d.ModelParamCount();
    // The first failing read ends the loop; parameters after it are not listed, but the lines
    // written so far stay.
    for (int index = 0; index < count; ++index) {
        d.setModelParamIndex(index);
        if (d.ReadModelParam() != 0)
            break;
        // The parameter number is right-aligned in four places, as in "   7. " followed by the
        // description, and the value is aligned at column 44.
        const QString caption = QStringLiteral("%1. %2").arg(d.ModelParamNumber(), 4).arg(d.ModelParamDescription());
        lines.AddLineWidth(caption, ModelParamText(d.ModelParamValue()), 44);
    }
}

void TfmDeviceStatus::btnErrorListClick()
{
    TPageBracket bracket(*this);
    TMemoWriter memo(Memo);
    memo.Clear();
    TReportLines lines(memo.Sink(), LineWidth, FlagWidth, SeparatorWidth);
    TDriver& d = bracket.driver();
    Check(d.GetDeviceMetrics());
    AddTitle(lines, u' ' + GetRes("Описания ошибок"));
    // All 256 codes are tried in order. The first failing read stops the list, so codes after it
    // are not shown even if they have descriptions. Each line reads like " 1A: " followed by the
    // text.
    for (int code = 0; code <= 255; ++code) {
        d.setErrorCode(code);
        if (d.ReadErrorDescription() != 0)
            break;
        lines.Add(QStringLiteral(" %1: %2").arg(Hex(quint32(code), 2), d.ErrorDescription()));
    }
}

// No status query is made here, so there is no Check. The values describe the driver itself.
void TfmDeviceStatus::btnDriverVersionClick()
{
    TPageBracket bracket(*this);
    TMemoWriter memo(Memo);
    memo.Clear();
    TReportLines lines(memo.Sink(), LineWidth, FlagWidth, SeparatorWidth);
    TDriver& d = bracket.driver();
    AddTitle(lines, GetRes(" Версия драйвера:"));
    lines.AddLineWidth(GetRes("Версия"), Num(d.DriverMajorVersion()), 14);
    lines.AddLineWidth(GetRes("Подверсия"), Num(d.DriverMinorVersion()), 14);
    lines.AddLineWidth(GetRes("Релиз"), Num(d.DriverRelease()), 14);
    lines.AddLineWidth(GetRes("Сборка"), Num(d.DriverBuild()), 14);
    lines.AddLineWidth(GetRes("Полная версия"), d.DriverVersion(), 14);
}

void TfmDeviceStatus::btnResetPrinterClick()
{
    TPageBracket bracket(*this);
    bracket.driver().ResetECR();
}

void TfmDeviceStatus::btnTablesClick()
{
    TPageBracket bracket(*this);
    TDriver& d = bracket.driver();
    // Hands the driver the page window's native handle as an int, to serve as the dialog's parent
    // window.
    d.setParentWnd(int(window()->winId()));
    d.ShowTablesDlg();
}

void TfmDeviceStatus::btnSerialClick()
{
    TPageBracket bracket(*this);
    TMemoWriter memo(Memo);
    memo.Clear();
    TReportLines lines(memo.Sink(), LineWidth, FlagWidth, SeparatorWidth);
    TDriver& d = bracket.driver();
    // The result of the read is not passed to Check; the line shows whatever SerialNumber holds
    // afterwards.
    d.ReadSerialNumber();
    lines.AddLine(GetRes("Заводской номер"), GetSerialNumber(d.SerialNumber()));
}
