// The status family: GetECRStatus, GetShortECRStatus, GetDeviceMetrics, ReadSerialNumber,
// ReadErrorDescription, ReadLoaderVersion and ResetECR.
#include "emulator/families/emuStatus.h"

#include "common/text/CodePage.h"
#include "driver/FiscalTable.h"
#include "driver/ModelParams.h"
#include "driver/RegisterMode.h"
#include "emulator/EmuCall.h"
#include "emulator/EmuMethods.h"
#include "emulator/EmuRecordFields.h"
#include "emulator/families/emuDateTime.h"
#include "emulator/families/emuFN.h"
#include "emulator/families/emuModelParams.h"
#include "emulator/families/emuPaper.h"
#include "emulator/families/emuTables.h"

using enum TFendrixMember;

namespace {

// Precedence: a test run wins over an open non-fiscal document, which wins over the session state.
// An open session reports SessionOver24h once EmuFN says 24 hours have passed.
int Mode(TEmuDevice& device)
{
    const auto& paper = device.state<TEmuPaperState>();
    if (paper.testRunning)
        return RegisterMode::TestRun;
    if (paper.nonfiscalOpen)
        return RegisterMode::OpenDocument;
    if (EmuFN::SessionOpen(device))
        return EmuFN::SessionOver24h(device) ? RegisterMode::SessionOver24h : RegisterMode::SessionOpen;
    return RegisterMode::SessionClosed;
}

int AdvancedMode(TEmuDevice& device)
{
    // Only two sub-modes are ever produced: paper out (active) or paper present.
    return device.state<TEmuPaperState>().paperOut ? RegisterSubmode::PaperOutActive : RegisterSubmode::PaperPresent;
}

// The SKNO module, when the model has one (CapSKNO): working, its crypto unit and the
// server link up, identified, and the session flag following the register's session.
int SKNOStatusWord(TEmuDevice& device)
{
    // Without CapSKNO the word is 0. With it, bits 1, 2, 6 and 11 are always set, and bit 7
    // follows the session. An open session gives 2246 (0x8C6), a closed one gives 2118 (0x846).
    if (!EmuModelParams::BoolValue(device, ModelParam::CapSKNO))
        return 0;
    constexpr int Crypto = 1 << 1, Server = 1 << 2, Identified = 1 << 6, SessionOpen = 1 << 7, Sound = 1 << 11;
    return Crypto | Server | Identified | Sound | (EmuFN::SessionOpen(device) ? SessionOpen : 0);
}

void FillModes(TEmuCall& call)
{
    TEmuDevice& device = call.device();
    const int mode = Mode(device);
    const int advanced = AdvancedMode(device);
    // The answer carries the mode and then the sub-mode, each as one element of EmuBytes.
    call.out(ECRMode, mode);
    call.out(ECRModeDescription, EmuStatus::ModeDescription(mode));
    call.out(ECRAdvancedMode, advanced);
    call.out(ECRAdvancedModeDescription, EmuStatus::AdvancedModeDescription(advanced));
    call.out(ECRModeStatus, 0);
    call.answer(EmuBytes({mode, advanced}));
}

// The flag properties and the flag word made of them (bit 0 first).
void FillFlags(TEmuCall& call)
{
    TEmuDevice& device = call.device();
    const auto& status = device.state<TEmuStatusState>();
    // The journal flags need both the CapJournal model parameter and paper. The receipt ribbon
    // flags follow paper alone.
    const bool paper = !device.state<TEmuPaperState>().paperOut;
    const bool legacy = device.config().preset == TEmuPreset::Legacy;
    const bool journal = EmuModelParams::BoolValue(device, ModelParam::CapJournal);
    const std::pair<TFendrixMember, bool> flags[] = {
        {JournalRibbonIsPresent, journal && paper},
        {ReceiptRibbonIsPresent, paper},
        {SlipDocumentIsPresent, false},
        {SlipDocumentIsMoving, false},
        {PointPosition, status.pointPosition},
        {EKLZIsPresent, legacy},
        {JournalRibbonOpticalSensor, journal && paper},
        {ReceiptRibbonOpticalSensor, paper},
        {JournalRibbonLever, journal},
        {ReceiptRibbonLever, true},
        {LidPositionSensor, status.lidOpen},
        {IsDrawerOpen, status.drawerOpen},
        {IsEKLZOverflow, false},
        {QuantityPointPosition, false},
    };
    // Bits 12 and 13 (the slip's right and left sensors) stay clear.
    const int bits[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15};
    quint32 word = 0;
    // Entry i is written as its property and, when true, sets bit bits[i]. The last two entries
    // therefore land on bits 14 and 15. For example, with paper, no journal, two-decimal point and
    // closed lid and drawer, the set bits are 1, 4, 7 and 9: word 658.
    for (size_t i = 0; i < std::size(flags); ++i) {
        call.out(flags[i].first, flags[i].second);
        if (flags[i].second)
            word |= 1u << bits[i];
    }
    // The 32-bit word is passed as int, so a set bit 31 would read as negative.
    call.out(ECRFlags, int(word));
}

int DoGetECRStatus(TEmuCall& call)
{
    TEmuDevice& device = call.device();
    const TEmuDeviceConfig& config = device.config();
    FillModes(call);
    call.out(ECRSoftVersion, config.softVersion);
    call.out(ECRBuild, config.softBuild);
    // Software dates have no time, so they are reported at midnight.
    call.out(ECRSoftDate, QDateTime(config.softDate, QTime(0, 0)));
    call.out(FMSoftVersion, config.fmSoftVersion);
    call.out(FMBuild, config.fmBuild);
    call.out(FMSoftDate, QDateTime(config.fmSoftDate, QTime(0, 0)));
    // The register's clock as the driver gives it: the date at midnight and the time of day
    // on the zero date.
    const QDateTime now = EmuDateTime::Now(device);
    call.out(Date, QDateTime(now.date(), QTime(0, 0)));
    call.out(Time, QDateTime(FendrixZeroDateTime().date(), now.time()));
    call.out(SerialNumber, config.serial);
    const int fsTable = EmuModelParams::IntValue(device, ModelParam::FSTableNumber);
    // The INN is read only when the model names a positive table number. Otherwise an empty string
    // is reported.
    call.out(INN, fsTable > 0 ? EmuTables::FieldText(device, fsTable, FiscalTable::Row, FiscalTable::INN) : QString());
    call.out(LogicalNumber, 1);
    call.out(OpenDocumentNumber, device.state<TEmuPaperState>().documentNumber);
    // A ConnectionType input of 6 reports port 2. Any other value reports the configured register
    // interface.
    call.out(PortNumber, call.inInt(ConnectionType) == 6 ? 2 : config.registerInterface);
    // The last closed session.
    call.out(SessionNumber, EmuFN::SessionNumber(device) - (EmuFN::SessionOpen(device) ? 1 : 0));
    call.out(RegistrationNumber, 0);
    call.out(FreeRegistration, 0);
    call.out(FreeRecordInFM, 0);
    call.out(LastFMRecordType, 0);
    call.out(SKNOStatus, SKNOStatusWord(device));
    FillFlags(call);
    // The answer is the serial number encoded in Windows-1251.
    call.answer(StringToWin1251(config.serial));
    return EmuCode::Ok;
}

int DoGetShortECRStatus(TEmuCall& call)
{
    TEmuDevice& device = call.device();
    auto& status = device.state<TEmuStatusState>();
    FillModes(call);
    call.out(QuantityOfOperations, 0);
    call.out(BatteryVoltage, 3.1);
    call.out(PowerSourceVoltage, 24.2);
    // Reports the mode stored by the previous call, then stores the current one, so the next
    // call's PreviousECRMode is the mode at this call.
    call.out(PreviousECRMode, status.previousMode);
    status.previousMode = Mode(device);
    // Voltages, temperature and result codes are fixed values; only the modes and flags vary.
    call.out(PrinterHeadTemperature, 28);
    call.out(UpdateKeysResultCode, 254);
    call.out(UpdateKeysStatus, 0);
    call.out(LastPrintResult, 0);
    call.out(FMResultCode, 0);
    call.out(EKLZResultCode, 0);
    FillFlags(call);
    return EmuCode::Ok;
}

int DoGetDeviceMetrics(TEmuCall& call)
{
    TEmuDevice& device = call.device();
    const TEmuDeviceConfig& config = device.config();
    call.out(UCodePage, 1251);
    call.out(UCodePageText, QStringLiteral("Русский (Windows-1251)"));
    call.out(UDescription, config.uDescription);
    call.out(UMajorProtocolVersion, config.majorProtocolVersion);
    call.out(UMinorProtocolVersion, config.minorProtocolVersion);
    call.out(UMajorType, config.majorType);
    call.out(UMinorType, config.minorType);
    call.out(UModel, config.uModel);
    call.out(ModelParamCount, EmuModelParams::Count(device));
    // Answer layout: major type, minor type, protocol major, protocol minor, model, the byte 1,
    // then the description in Windows-1251.
    call.answer(EmuBytes({config.majorType, config.minorType, config.majorProtocolVersion, config.minorProtocolVersion,
                    config.uModel, 1})
        + StringToWin1251(config.uDescription));
    return EmuCode::Ok;
}

int DoReadSerialNumber(TEmuCall& call)
{
    const QString serial = call.device().config().serial;
    call.out(SerialNumber, serial);
    call.answer(StringToWin1251(serial));
    return EmuCode::Ok;
}

int DoReadErrorDescription(TEmuCall& call)
{
    // The code is recorded as a one-byte input before its range is checked. Codes outside 0..255
    // return OutOfRange and set no description.
    const int code = call.inInt(ErrorCode);
    call.inputInt(quint32(code), 1);
    if (code < 0 || code > 255)
        return EmuCode::OutOfRange;
    call.out(ErrorDescription, EmuErrorDescription(code));
    return EmuCode::Ok;
}

int DoReadLoaderVersion(TEmuCall& call)
{
    call.out(LoaderVersion, call.device().config().loaderVersion);
    return EmuCode::Ok;
}

int DoResetECR(TEmuCall& call)
{
    // Clears only an interrupted print and a running test. Sessions, documents and paper state are
    // left as they are.
    auto& paper = call.device().state<TEmuPaperState>();
    paper.interrupted.reset();
    paper.testRunning = false;
    return EmuCode::Ok;
}

} // namespace

namespace EmuStatus {

QString ModeDescription(int mode)
{
    static const QStringList texts = {
        QStringLiteral("Принтер в рабочем режиме"),
        QStringLiteral("Выдача данных"),
        QStringLiteral("Открытая смена, 24 часа не кончились"),
        QStringLiteral("Открытая смена, 24 часа кончились"),
        QStringLiteral("Закрытая смена"),
        QStringLiteral("Блокировка по неправильному паролю налогового инспектора"),
        QStringLiteral("Ожидание подтверждения ввода даты"),
        QStringLiteral("Разрешение изменения положения десятичной точки"),
        QStringLiteral("Открытый документ"),
        QStringLiteral("Режим разрешения технологического обнуления"),
        QStringLiteral("Тестовый прогон"),
        QStringLiteral("Печать полного фискального отчета"),
        QStringLiteral("Печать длинного отчета ЭКЛЗ"),
        QStringLiteral("Работа с фискальным подкладным документом"),
        QStringLiteral("Печать подкладного документа"),
        QStringLiteral("Фискальный подкладной документ сформирован"),
    };
    // The mode is an index into the list above. Any index outside it gives the unknown-mode text.
    return mode >= 0 && mode < texts.size() ? texts[mode] : QStringLiteral("Неизвестный режим");
}

QString AdvancedModeDescription(int mode)
{
    static const QStringList texts = {
        QStringLiteral("Бумага есть"),
        QStringLiteral("Пассивное отсутствие бумаги"),
        QStringLiteral("Активное отсутствие бумаги"),
        QStringLiteral("После активного отсутствия бумаги"),
        QStringLiteral("Фаза печати операции полных фискальных отчетов"),
        QStringLiteral("Фаза печати операции"),
    };
    // Sub-modes work the same way as modes, with their own unknown text.
    return mode >= 0 && mode < texts.size() ? texts[mode] : QStringLiteral("Неизвестный подрежим");
}

} // namespace EmuStatus

// ---- Saved fields (EmuRecordFields.h) ----

template <typename Io> void Fields(Io& io, TEmuStatusState& x)
{
    // These four members are what the "status" state codec registered below reads and writes.
    // previousMode is among them, so PreviousECRMode carries over too.
    io(x.pointPosition, x.drawerOpen, x.lidOpen, x.previousMode);
}

void RegisterEmuStatus(TEmuMethodTable& table)
{
    EmuAddStateCodec<TEmuStatusState>(table, "status");
    constexpr const char* family = "status";
    table.addRegister(family, GetECRStatus, DoGetECRStatus, 0x11);
    table.addRegister(family, GetShortECRStatus, DoGetShortECRStatus, 0x10);
    table.addRegister(family, GetDeviceMetrics, DoGetDeviceMetrics, 0xFC);
    table.addRegister(family, ReadSerialNumber, DoReadSerialNumber, 0x0F);
    table.addRegister(family, ReadErrorDescription, DoReadErrorDescription, 0xFF9F);
    table.addRegister(family, ReadLoaderVersion, DoReadLoaderVersion, 0xFF90);
    table.addRegister(family, ResetECR, DoResetECR, 0x16);
    // A driver learns the register's decimal point when it connects, so amounts keep their
    // kopecks before any status has been asked for.
    table.addConnectHook([](TEmuBackend& object, TEmuDevice& device) {
        // Stores the current decimal point into the connecting backend object when a driver
        // connects.
        object.store(PointPosition, device.state<TEmuStatusState>().pointPosition);
    });
}
