#include "pages/device/fmuDeviceStatus.h"

#include "common/Bits.h"
#include "common/FormBuilder.h"
#include "common/ReportLines.h"
#include "common/Texts.h"
#include "driver/Driver.h"
#include "shell/FNVocabulary.h"
#include "shell/ReportMemo.h"

#include <QPlainTextEdit>
#include <QPushButton>

using namespace Layouting;

namespace {
// Widths of this page's report lines: AddLine, AddBool and the separator.
constexpr int LineWidth = 26;
constexpr int FlagWidth = 33;
constexpr int SeparatorWidth = 40;

QString Num(qint64 value) { return QString::number(value); }

// "%d, %s"
QString NumText(int value, const QString& text) { return QStringLiteral("%1, %2").arg(Num(value), text); }

QString Hex(quint32 value, int digits)
{
    return QString::number(value, 16).toUpper().rightJustified(digits, u'0');
}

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
    lines.Add(GetRes(QStringLiteral("Статус СКНО:")) + QStringLiteral(" %1h").arg(Hex(quint32(status), 4)));
    for (int bit = 0; bit < 12; ++bit)
        lines.Add(GetRes(QString::fromUtf8(Captions[bit])) + QStringLiteral(": ") + GetBitStr(quint32(status), bit));
}

QString ModelParamText(const QVariant& value)
{
    return value.typeId() == QMetaType::Bool ? BoolToYesNo(value.toBool()) : value.toString();
}
} // namespace

// ---- Decoders -------------------------------------------------------------------------------

QString PortNumToStr(int value)
{
    switch (value) {
    case 0: return QStringLiteral("RS-232");
    case 1: return QStringLiteral("USB vCOM");
    case 2: return GetRes(QStringLiteral("TCP сокет (RNDIS, Ethernet, WI-FI, ppp)"));
    case 3: return GetRes(QStringLiteral("I2C (Основная плата)"));
    default: return GetRes(QStringLiteral("неизвестный тип"));
    }
}

QString FMRecordTypeToStr(int value)
{
    return value == 0 ? GetRes(QStringLiteral("Фиск./активиз. ЭКЛЗ")) : GetRes(QStringLiteral("Сменный итог"));
}

QString UpdateKeysStatusToStr(int status)
{
    if (TestBit(quint32(status), 1))
        return GetRes(QStringLiteral("Требуется срочное обновление"));
    if (TestBit(quint32(status), 0))
        return GetRes(QStringLiteral("Требуется обновление"));
    return {};
}

QString UpdateKeysErrorCodeToStr(int code, int status)
{
    switch (code) {
    case 0: return GetRes(QStringLiteral("ОБНОВЛЕНО КЛЮЧЕЙ: %1, ОШИБОК НЕТ")).arg(GetKeysCount(status));
    case 254: return GetRes(QStringLiteral("Обновление не производилось, потому что не требуется"));
    case 255: return GetRes(QStringLiteral("Нет связи с сервером АС ОКП"));
    default: return GetFNErrorDescription(code);
    }
}

QString FlagsToStr(int value, int digits)
{
    return QStringLiteral("%1h, %2").arg(Hex(quint32(value), digits), Num(value));
}

// ---- Shared report sections -----------------------------------------------------------------

void AddDeviceFlags(TReportLines& lines, TDriver& d, bool withFN, const QString& caption)
{
    lines.AddSeparator();
    lines.AddLine(caption, FlagsToStr(d.ECRFlags(), 4));
    lines.AddSeparator();
    lines.AddBool(GetRes(QStringLiteral("Увеличенная точность количества")), d.QuantityPointPosition());
    lines.AddBool(GetRes(QStringLiteral("Бумага на выходе из накопителя")), d.PresenterOut());
    lines.AddBool(GetRes(QStringLiteral("Бумага на входе в накопитель")), d.PresenterIn());
    if (!withFN)
        lines.AddBool(GetRes(QStringLiteral("ЭКЛЗ почти заполнена")), d.IsEKLZOverflow());
    lines.AddBool(GetRes(QStringLiteral("Денежный ящик открыт")), d.IsDrawerOpen());
    lines.AddBool(GetRes(QStringLiteral("Крышка корпуса поднята")), d.LidPositionSensor());
    lines.AddBool(GetRes(QStringLiteral("Рычаг термоголовки чека опущен")), d.ReceiptRibbonLever());
    lines.AddBool(GetRes(QStringLiteral("Рычаг термоголовки журнала опущен")), d.JournalRibbonLever());
    lines.AddBool(GetRes(QStringLiteral("Оптический датчик чека")), d.ReceiptRibbonOpticalSensor());
    lines.AddBool(GetRes(QStringLiteral("Оптический датчик журнала")), d.JournalRibbonOpticalSensor());
    if (!withFN)
        lines.AddBool(GetRes(QStringLiteral("ЭКЛЗ есть")), d.EKLZIsPresent());
    lines.AddBool(GetRes(QStringLiteral("2 знака после запятой в цене")), d.PointPosition());
    lines.AddBool(GetRes(QStringLiteral("Нижний датчик ПД")), d.SlipDocumentIsPresent());
    lines.AddBool(GetRes(QStringLiteral("Верхний датчик ПД")), d.SlipDocumentIsMoving());
    lines.AddBool(GetRes(QStringLiteral("Рулон чековой ленты")), d.ReceiptRibbonIsPresent());
    lines.AddBool(GetRes(QStringLiteral("Рулон контрольной ленты")), d.JournalRibbonIsPresent());
}

void AddFMFlags(TReportLines& lines, TDriver& d)
{
    lines.AddBool(GetRes(QStringLiteral("24 часа в ФП кончились")), d.IsFM24HoursOver());
    lines.AddBool(GetRes(QStringLiteral("Смена в ФП открыта")), d.IsFMSessionOpen());
    lines.AddBool(GetRes(QStringLiteral("Последняя запись в ФП повреждена")), d.IsLastFMRecordCorrupted());
    // The caption asks whether the battery is charged: the negation of "battery low".
    lines.AddBool(GetRes(QStringLiteral("Батарея ФП заряжена более 80 %")), !d.IsBatteryLow());
    lines.AddBool(GetRes(QStringLiteral("Переполнение ФП")), d.FMOverflow());
    lines.AddBool(GetRes(QStringLiteral("ФП2 есть")), d.FM2IsPresent());
    lines.AddBool(GetRes(QStringLiteral("ФП1 есть")), d.FM1IsPresent());
}

void AddShortStatusHead(TReportLines& lines, TDriver& d)
{
    AddTitle(lines, GetRes(QStringLiteral(" Краткий запрос состояния:")));
    lines.Add(GetRes(QStringLiteral(" Режим: ")));
    lines.Add(u' ' + NumText(d.ECRMode(), d.ECRModeDescription()));
    lines.AddSeparator();
    lines.AddLine(GetRes(QStringLiteral("Подрежим")), NumText(d.ECRAdvancedMode(), d.ECRAdvancedModeDescription()));
    lines.AddLine(GetRes(QStringLiteral("Статус режима")), Num(d.ECRModeStatus()));
    lines.AddLine(GetRes(QStringLiteral("Количество операций в чеке")), Num(d.QuantityOfOperations()));
}

void AddPrinterParams(TReportLines& lines, TDriver& d, bool withCodePageText)
{
    AddTitle(lines, GetRes(QStringLiteral(" Параметры принтера:")));
    QString codePage = Num(d.UCodePage());
    if (withCodePageText)
        codePage += QStringLiteral(", ") + d.UCodePageText();
    lines.Add(GetRes(QStringLiteral(" Кодовая страница    : ")) + codePage);
    lines.Add(GetRes(QStringLiteral(" Описание устройства : ")) + d.UDescription());
    lines.Add(GetRes(QStringLiteral(" Версия протокола    : ")) + Num(d.UMajorProtocolVersion()));
    lines.Add(GetRes(QStringLiteral(" Подверсия протокола : ")) + Num(d.UMinorProtocolVersion()));
    lines.Add(GetRes(QStringLiteral(" Тип устройства      : ")) + Num(d.UMajorType()));
    lines.Add(GetRes(QStringLiteral(" Подтип устройства   : ")) + Num(d.UMinorType()));
    lines.Add(GetRes(QStringLiteral(" Модель устройства   : ")) + Num(d.UModel()));
}

// ---- The page -------------------------------------------------------------------------------

namespace {
QPushButton* HintedButton(QWidget* parent, const char* name, const QString& caption, const char* hint,
    std::function<void()> handler)
{
    QPushButton* button = NewButton(parent, name, caption, std::move(handler));
    if (hint)
        button->setToolTip(QString::fromLatin1(hint));
    return button;
}
} // namespace

TfmDeviceStatus::TfmDeviceStatus(QWidget* parent)
    : TPage(parent)
    , Memo(NewReportMemo(this, "Memo"))
    , btnEcrStatus(HintedButton(this, "btnEcrStatus", GetRes(QStringLiteral("Длинный запрос")), "GetECRStatus",
          [this] { btnEcrStatusClick(); }))
    , btnShortEcrStatus(HintedButton(this, "btnShortEcrStatus", GetRes(QStringLiteral("Краткий запрос")),
          "GetShortECRStatus", [this] { btnShortEcrStatusClick(); }))
    , btnDeviceMetrics(HintedButton(this, "btnDeviceMetrics", GetRes(QStringLiteral("Параметры устройства")),
          "GetDeviceMetrics", [this] { btnDeviceMetricsClick(); }))
    , btnGetModelParams(HintedButton(this, "btnGetModelParams", GetRes(QStringLiteral("Параметры модели")), nullptr,
          [this] { btnGetModelParamsClick(); }))
    , btnErrorList(HintedButton(this, "btnErrorList", GetRes(QStringLiteral("Описания ошибок")), nullptr,
          [this] { btnErrorListClick(); }))
    , btnDriverVersion(HintedButton(this, "btnDriverVersion", GetRes(QStringLiteral("Версия драйвера")), nullptr,
          [this] { btnDriverVersionClick(); }))
    , btnResetPrinter(HintedButton(this, "btnResetPrinter", GetRes(QStringLiteral("Сбросить состояние")), "ResetECR",
          [this] { btnResetPrinterClick(); }))
    , btnTables(HintedButton(this, "btnTables", GetRes(QStringLiteral("Таблицы...")), "ShowTablesDlg",
          [this] { btnTablesClick(); }))
    , btnSerial(HintedButton(this, "btnSerial", GetRes(QStringLiteral("Заводской номер")), "ReadSerialNumber",
          [this] { btnSerialClick(); }))
{
    setWindowTitle(GetRes(QStringLiteral("Запросы")));
    Row {
        Memo,
        Column {
            btnEcrStatus, btnShortEcrStatus, btnDeviceMetrics, btnGetModelParams, btnErrorList,
            btnDriverVersion, btnResetPrinter, btnTables, btnSerial, st,
        },
    }.attachTo(this);
}

void TfmDeviceStatus::btnEcrStatusClick()
{
    TPageBracket bracket(*this);
    TMemoWriter memo(Memo);
    memo.Clear();
    TReportLines lines(memo.Sink(), LineWidth, FlagWidth, SeparatorWidth);
    TDriver& d = Driver();
    Check(d.GetECRStatus());
    const bool withFN = d.CapFN();

    AddTitle(lines, GetRes(QStringLiteral(" Запрос состояния:")));
    lines.Add(GetRes(QStringLiteral(" Режим: ")));
    lines.Add(QStringLiteral("  ") + NumText(d.ECRMode(), d.ECRModeDescription()));
    lines.AddSeparator();
    lines.AddLine(GetRes(QStringLiteral("Версия ПО")), d.ECRSoftVersion());
    lines.AddLine(GetRes(QStringLiteral("Сборка ПО")), Num(d.ECRBuild()));
    lines.AddLine(GetRes(QStringLiteral("Дата ПО")), ShortDateStr(d.ECRSoftDate().date()));
    if (!withFN) {
        lines.AddSeparator();
        lines.AddLine(GetRes(QStringLiteral("Версия ПО ФП")), d.FMSoftVersion());
        lines.AddLine(GetRes(QStringLiteral("Сборка ПО ФП")), Num(d.FMBuild()));
        lines.AddLine(GetRes(QStringLiteral("Дата ПО ФП")), ShortDateStr(d.FMSoftDate().date()));
    }
    lines.AddSeparator();
    lines.AddLine(GetRes(QStringLiteral("Подрежим")), NumText(d.ECRAdvancedMode(), d.ECRAdvancedModeDescription()));
    lines.AddLine(GetRes(QStringLiteral("Статус режима")), Num(d.ECRModeStatus()));
    lines.AddLine(GetRes(QStringLiteral("Номер ККМ в зале")), Num(d.LogicalNumber()));
    lines.AddLine(GetRes(QStringLiteral("Номер документа")), Num(d.OpenDocumentNumber()));
    lines.AddLine(GetRes(QStringLiteral("Интерфейс подключения")), NumText(d.PortNumber(), PortNumToStr(d.PortNumber())));
    if (!withFN) {
        lines.AddLine(GetRes(QStringLiteral("Количество фискализаций")), Num(d.RegistrationNumber()));
        lines.AddLine(GetRes(QStringLiteral("Осталось фискализаций")), Num(d.FreeRegistration()));
    }
    lines.AddLine(GetRes(QStringLiteral("Последняя закрытая смена")), Num(d.SessionNumber()));
    if (!withFN)
        lines.AddLine(GetRes(QStringLiteral("Свободных записей в ФП")), Num(d.FreeRecordInFM()));
    lines.AddLine(GetRes(QStringLiteral("Дата")), ShortDateStr(d.Date().date()));
    lines.AddLine(GetRes(QStringLiteral("Время")), LongTimeStr(d.Time().time()));
    lines.AddLine(GetRes(QStringLiteral("Заводской номер")), GetSerialNumber(d.SerialNumber()));
    lines.AddLine(GetRes(QStringLiteral("ИНН")), GetINN(d.INN()));
    AddDeviceFlags(lines, d, withFN, GetRes(QStringLiteral("Флаги")) + u' ' + GetRes(QStringLiteral("кассовой техники")));
    if (!withFN) {
        lines.AddSeparator();
        lines.AddLine(GetRes(QStringLiteral("Флаги ФП")), FlagsToStr(d.FMFlags(), 2));
        lines.AddSeparator();
        AddFMFlags(lines, d);
    }
    if (d.CapTrevalt()) {
        lines.AddSeparator();
        lines.AddBool(GetRes(QStringLiteral("Режим АСПД")), d.IsASPDMode());
        lines.AddBool(GetRes(QStringLiteral("Блокировка ККТ по неверному паролю НИ")), d.IsBlockedByWrongTaxPassword());
        if (!withFN) {
            lines.AddBool(GetRes(QStringLiteral("Повреждены 3 или более записей")), d.IsCorruptedFMRecords());
            lines.AddBool(GetRes(QStringLiteral("Повреждена запись фискализации")), d.IsCorruptedFiscalizationInfo());
            lines.AddLine(GetRes(QStringLiteral("Тип последней записи ФП")), FMRecordTypeToStr(d.LastFMRecordType()));
        }
    }
    lines.AddSeparator();
    if (d.CapSKNO())
        AddSKNOStatus(lines, d.SKNOStatus());
    memo.CaretToStart();
}

void TfmDeviceStatus::btnShortEcrStatusClick()
{
    TPageBracket bracket(*this);
    TMemoWriter memo(Memo);
    memo.Clear();
    TReportLines lines(memo.Sink(), LineWidth, FlagWidth, SeparatorWidth);
    TDriver& d = Driver();
    Check(d.GetShortECRStatus());
    const bool withFN = d.CapFN();

    AddShortStatusHead(lines, d);
    lines.AddLine(GetRes(QStringLiteral("Напряжение батареи, В")), FixedToStr(d.BatteryVoltage()));
    lines.AddLine(GetRes(QStringLiteral("Напряжение источника, В")), FixedToStr(d.PowerSourceVoltage()));
    lines.AddLine(GetRes(QStringLiteral("Предыдущий режим ККТ")), Num(d.PreviousECRMode()));
    lines.AddLine(GetRes(QStringLiteral("Температура ТПГ")), Num(d.PrinterHeadTemperature()));
    if (d.GetModelID() == 254) {
        const int code = d.UpdateKeysResultCode();
        const int status = d.UpdateKeysStatus();
        lines.AddLine(GetRes(QStringLiteral("Код ошибки при обновлении ключей")),
            NumText(code, UpdateKeysErrorCodeToStr(code, status)));
        lines.AddLine(GetRes(QStringLiteral("Статус обновления ключей")), NumText(status, UpdateKeysStatusToStr(status)));
        lines.AddLine(GetRes(QStringLiteral("Кол-во обновленных ключей")), Num(GetKeysCount(status)));
    }
    if (d.CapLastPrintResult())
        lines.AddLine(GetRes(QStringLiteral("Результат последней печати")), Num(d.LastPrintResult()));
    AddDeviceFlags(lines, d, withFN, GetRes(QStringLiteral("Флаги")) + u' ' + GetRes(QStringLiteral("кассовой техники")));
    lines.AddSeparator();
    memo.CaretToStart();
}

void TfmDeviceStatus::btnDeviceMetricsClick()
{
    TPageBracket bracket(*this);
    TMemoWriter memo(Memo);
    memo.Clear();
    TReportLines lines(memo.Sink(), LineWidth, FlagWidth, SeparatorWidth);
    TDriver& d = Driver();
    Check(d.GetDeviceMetrics());
    AddPrinterParams(lines, d, true);
}

void TfmDeviceStatus::btnGetModelParamsClick()
{
    TPageBracket bracket(*this);
    TMemoWriter memo(Memo);
    memo.Clear();
    TReportLines lines(memo.Sink(), LineWidth, FlagWidth, SeparatorWidth);
    TDriver& d = Driver();
    Check(d.GetDeviceMetrics());
    AddTitle(lines, GetRes(QStringLiteral(" Параметры Модели:")));
    const int count = d.ModelParamCount();
    for (int index = 0; index < count; ++index) {
        d.setModelParamIndex(index);
        if (d.ReadModelParam() != 0)
            break;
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
    TDriver& d = Driver();
    Check(d.GetDeviceMetrics());
    AddTitle(lines, u' ' + GetRes(QStringLiteral("Описания ошибок")));
    for (int code = 0; code <= 255; ++code) {
        d.setErrorCode(code);
        if (d.ReadErrorDescription() != 0)
            break;
        lines.Add(QStringLiteral(" %1: %2").arg(Hex(quint32(code), 2), d.ErrorDescription()));
    }
}

void TfmDeviceStatus::btnDriverVersionClick()
{
    TPageBracket bracket(*this);
    TMemoWriter memo(Memo);
    memo.Clear();
    TReportLines lines(memo.Sink(), LineWidth, FlagWidth, SeparatorWidth);
    TDriver& d = Driver();
    AddTitle(lines, GetRes(QStringLiteral(" Версия драйвера:")));
    lines.AddLineWidth(GetRes(QStringLiteral("Версия")), Num(d.DriverMajorVersion()), 14);
    lines.AddLineWidth(GetRes(QStringLiteral("Подверсия")), Num(d.DriverMinorVersion()), 14);
    lines.AddLineWidth(GetRes(QStringLiteral("Релиз")), Num(d.DriverRelease()), 14);
    lines.AddLineWidth(GetRes(QStringLiteral("Сборка")), Num(d.DriverBuild()), 14);
    lines.AddLineWidth(GetRes(QStringLiteral("Полная версия")), d.DriverVersion(), 14);
}

void TfmDeviceStatus::btnResetPrinterClick()
{
    TPageBracket bracket(*this);
    Driver().ResetECR();
}

void TfmDeviceStatus::btnTablesClick()
{
    TPageBracket bracket(*this);
    TDriver& d = Driver();
    d.setParentWnd(int(window()->winId()));
    d.ShowTablesDlg();
}

void TfmDeviceStatus::btnSerialClick()
{
    TPageBracket bracket(*this);
    TMemoWriter memo(Memo);
    memo.Clear();
    TReportLines lines(memo.Sink(), LineWidth, FlagWidth, SeparatorWidth);
    TDriver& d = Driver();
    d.ReadSerialNumber();
    lines.AddLine(GetRes(QStringLiteral("Заводской номер")), GetSerialNumber(d.SerialNumber()));
}
