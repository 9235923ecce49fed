// The device status page on registers with and without a fiscal storage: whole reports
// against golden files, the decoders, failing calls and the loops' ends.
#include "StatusPageFixture.h"
#include "emulator/EmuErrors.h"
#include "emulator/EmuUi.h"
#include "emulator/families/emuFiscalMemory.h"
#include "emulator/families/emuModelParams.h"

namespace {
// A legacy register (fiscal memory, EKLZ) whose model also has the Trevalt extensions and SKNO.
void LegacyWithExtensions(TEmuDeviceConfig& c) { c.modelParams = {{28, true}, {57, true}}; }

// A legacy register of model 254 that reports the result of its last print.
void LegacyKeyUpdateModel(TEmuDeviceConfig& c)
{
    // Model 254 together with parameter 50 set to true gives the short status the extra lines that
    // device_short_legacy254.txt expects.
    c.modelId = 254;
    c.modelParams = {{50, true}};
}
} // namespace

// The decoders are plain functions of their numbers, so this test starts no world and needs no
// fixture.
TEST(DeviceStatusDecoders, InterfaceRecordTypeAndKeyUpdateTexts)
{
    // Port 7 and port -1 both give the unknown-type text, so out-of-range values on either side
    // fall back the same way.
    const struct {
        int port;
        const char* text;
    } ports[] = {
        {0, "RS-232"},
        {1, "USB vCOM"},
        {2, "TCP сокет (RNDIS, Ethernet, WI-FI, ppp)"},
        {3, "I2C (Основная плата)"},
        {7, "неизвестный тип"},
        {-1, "неизвестный тип"},
    };
    // The port number is streamed into the failure message so that a mismatch names its row.
    for (const auto& c : ports)
        EXPECT_EQ(PortNumToStr(c.port), QString::fromUtf8(c.text)) << c.port;
    // Record type 0 has its own text, while types 1 and 5 both give the shift total text.
    EXPECT_EQ(FMRecordTypeToStr(0), "Фиск./активиз. ЭКЛЗ");
    EXPECT_EQ(FMRecordTypeToStr(1), "Сменный итог");
    EXPECT_EQ(FMRecordTypeToStr(5), "Сменный итог");

    // Status 9 means an update is needed, 2 and 3 share the urgent text, and 4 gives an empty
    // string rather than a fallback text.
    EXPECT_EQ(UpdateKeysStatusToStr(9), "Требуется обновление");
    EXPECT_EQ(UpdateKeysStatusToStr(2), "Требуется срочное обновление");
    EXPECT_EQ(UpdateKeysStatusToStr(3), "Требуется срочное обновление");
    EXPECT_EQ(UpdateKeysStatusToStr(4), QString());
    // The first argument picks the text. Code 0 yields a text with a key count, and 254 has its
    // own text with the same second argument. Codes 255 and 8 have texts of their own, and 15
    // falls back to the unknown-code text.
    EXPECT_EQ(UpdateKeysErrorCodeToStr(0, 9), "ОБНОВЛЕНО КЛЮЧЕЙ: 2, ОШИБОК НЕТ");
    EXPECT_EQ(UpdateKeysErrorCodeToStr(254, 9), "Обновление не производилось, потому что не требуется");
    EXPECT_EQ(UpdateKeysErrorCodeToStr(255, 0), "Нет связи с сервером АС ОКП");
    EXPECT_EQ(UpdateKeysErrorCodeToStr(8, 0), "Нет запрошенных данных");
    EXPECT_EQ(UpdateKeysErrorCodeToStr(15, 0), "Неизвестный код ошибки");

    // The second argument is the hex digit count, zero-padded, followed by the decimal value.
    // 0x1A2 padded to four digits is 01A2 and equals 418; 5 padded to two digits gives "05h, 5".
    EXPECT_EQ(FlagsToStr(0x1A2, 4), "01A2h, 418");
    EXPECT_EQ(FlagsToStr(5, 2), "05h, 5");
}

// The Base preset is the register with a fiscal storage. The whole long report is compared line by
// line, and the caret check shows the memo is left scrolled to its top.
TEST_F(TStatusPagesTest, LongStatusOfARegisterWithAFiscalStorage)
{
    Start(TEmuPreset::Base);
    status.btnEcrStatus->click();
    ExpectGolden(lines(status), "device_long_fn.txt");
    EXPECT_EQ(status.Memo->textCursor().position(), 0) << "caret at the start";
}

// The Legacy preset tuned by LegacyWithExtensions covers the fiscal-memory branch of the long
// report.
TEST_F(TStatusPagesTest, LongStatusOfARegisterWithFiscalMemoryTrevaltAndSKNO)
{
    Start(TEmuPreset::Legacy, LegacyWithExtensions);
    status.btnEcrStatus->click();
    ExpectGolden(lines(status), "device_long_legacy.txt");
}

// The short status has its own golden file per register kind.
TEST_F(TStatusPagesTest, ShortStatusOfARegisterWithAFiscalStorage)
{
    Start(TEmuPreset::Base);
    status.btnShortEcrStatus->click();
    ExpectGolden(lines(status), "device_short_fn.txt");
}

TEST_F(TStatusPagesTest, ShortStatusWithKeyUpdateAndLastPrintLines)
{
    Start(TEmuPreset::Legacy, LegacyKeyUpdateModel);
    status.btnShortEcrStatus->click();
    ExpectGolden(lines(status), "device_short_legacy254.txt");
}

// Each pass calls Start again, which resets the world, so the battery flag set after Start is the
// only difference between the two passes.
TEST_F(TStatusPagesTest, BatteryLineSaysWhetherTheBatteryIsCharged)
{
    for (const bool low : {false, true}) {
        Start(TEmuPreset::Legacy);
        // The fiscal memory state is changed after the world reset and before any click, so the
        // next read sees it.
        EmuFiscalMemory::Change(device(), [low](TEmuFiscalMemoryState& s) { s.batteryLow = low; });
        const QString expected
            = low ? " Батарея ФП заряжена более 80 %   : [нет]" : " Батарея ФП заряжена более 80 %   : [да]";
        // The same expected line is looked for in both the status page and the full report page.
        status.btnEcrStatus->click();
        EXPECT_TRUE(lines(status).contains(expected)) << low;
        full.btnFullEcrStatus->click();
        EXPECT_TRUE(lines(full).contains(expected)) << "the full report says the same, " << low;
    }
}

TEST_F(TStatusPagesTest, PrinterParametersDriverVersionAndSerialNumber)
{
    Start(TEmuPreset::Base);
    const TEmuDeviceConfig& config = device().config();
    // This is a space followed by 40 dashes; it frames each section's caption. Each section also
    // starts with an empty line.
    const QString separator = " " + QString(40, u'-');
    status.btnDeviceMetrics->click();
    EXPECT_EQ(lines(status),
        QStringList({
            QString(),
            separator,
            " Параметры принтера:",
            separator,
            " Кодовая страница    : 1251, Русский (Windows-1251)",
            " Описание устройства : " + config.uDescription,
            " Версия протокола    : " + QString::number(config.majorProtocolVersion),
            " Подверсия протокола : " + QString::number(config.minorProtocolVersion),
            " Тип устройства      : " + QString::number(config.majorType),
            " Подтип устройства   : " + QString::number(config.minorType),
            " Модель устройства   : " + QString::number(config.uModel),
        }));

    // A copy of the world configuration supplies the expected driver version numbers.
    const TEmuWorldConfig world = EmuWorld().config();
    status.btnDriverVersion->click();
    EXPECT_EQ(lines(status),
        QStringList({
            QString(),
            separator,
            " Версия драйвера:",
            separator,
            " Версия        : " + QString::number(world.driverMajorVersion),
            " Подверсия     : " + QString::number(world.driverMinorVersion),
            " Релиз         : " + QString::number(world.driverRelease),
            " Сборка        : " + QString::number(world.driverBuild),
            " Полная версия : " + Driver()->DriverVersion(),
        }));
    // Start cleared the journal, so the metrics click is the only call it may hold.
    EXPECT_EQ(calls(), "GetDeviceMetrics→0") << "the version needs no call";

    // Each button replaces the memo, so the serial output is the single line built from the
    // configured serial.
    status.btnSerial->click();
    EXPECT_EQ(lines(status), QStringList({" Заводской номер           : " + config.serial}));
}

TEST_F(TStatusPagesTest, SerialNumberIsShownWhateverTheReadAnswers)
{
    // An empty configured serial is shown as "не введен".
    Start(TEmuPreset::Base, [](TEmuDeviceConfig& c) { c.serial.clear(); });
    status.btnSerial->click();
    EXPECT_EQ(lines(status), QStringList({" Заводской номер           : не введен"}));
    // The next ReadSerialNumber returns -1. The page then shows whatever the driver's serial
    // property holds, here the preset "left over", and it shows no dialog.
    EmuWorld().scripts().next(TFendrixMember::ReadSerialNumber, -1);
    Driver()->setSerialNumber(QStringLiteral("left over"));
    status.btnSerial->click();
    EXPECT_EQ(lines(status), QStringList({" Заводской номер           : left over"}));
    EXPECT_TRUE(dialogs->shown.isEmpty());
}

// The memo is four header lines (empty, separator, caption, separator) followed by one line per
// parameter, in the emulator's numbering order.
TEST_F(TStatusPagesTest, ModelParametersListEveryParameterWithItsValue)
{
    Start(TEmuPreset::Base);
    status.btnGetModelParams->click();
    const QStringList memo = lines(status);
    const int count = EmuModelParams::Count(device());
    ASSERT_EQ(memo.size(), 4 + count);
    EXPECT_EQ(memo[2], " Параметры Модели:");
    const QList<int> numbers = EmuModelParams::Numbers(device());
    for (int i = 0; i < count; ++i) {
        const int number = numbers[i];
        const QVariant value = EmuModelParams::Value(device(), number);
        // Boolean values print as [да] or [нет], and all others as their text. For example,
        // parameter 7 prints its number right-aligned to four characters, then a dot, with the
        // caption padded to 44.
        const QString text = value.typeId() == QMetaType::Bool ? (value.toBool() ? "[да]" : "[нет]") : value.toString();
        const QString caption = QString::number(number).rightJustified(4) + ". " + EmuModelParams::Description(number);
        EXPECT_EQ(memo[4 + i], " " + caption.leftJustified(44) + ": " + text) << number;
    }

    // A failing read ends the list; the lines so far stay.
    EmuWorld().scripts().pass(TFendrixMember::ReadModelParam, 2);
    // Two reads pass and the third fails with 105, so the list stops after two parameter lines
    // under the header.
    EmuWorld().scripts().next(TFendrixMember::ReadModelParam, 105);
    status.btnGetModelParams->click();
    EXPECT_EQ(lines(status).size(), 4 + 2);
}

// The error list asks for every code from 00 to FF, which gives 256 lines after the same four-line
// header.
TEST_F(TStatusPagesTest, ErrorListDescribesCodes00ToFFUntilTheFirstFailure)
{
    Start(TEmuPreset::Base);
    status.btnErrorList->click();
    QStringList memo = lines(status);
    ASSERT_EQ(memo.size(), 4 + 256);
    EXPECT_EQ(memo[2], " Описания ошибок");
    EXPECT_EQ(memo[4], " 00: " + EmuErrorDescription(0));
    // Codes appear as two uppercase hex digits, so code 93 is at index 4 + 0x5D and is written as
    // "5D".
    EXPECT_EQ(memo[4 + 0x5D], " 5D: " + EmuErrorDescription(93));
    EXPECT_EQ(memo.last(), " FF: " + EmuErrorDescription(255));

    // Five reads pass (codes 00 to 04) and the sixth fails with -1, so the list ends at code 04.
    EmuWorld().scripts().pass(TFendrixMember::ReadErrorDescription, 5);
    EmuWorld().scripts().next(TFendrixMember::ReadErrorDescription, -1);
    status.btnErrorList->click();
    memo = lines(status);
    EXPECT_EQ(memo.size(), 4 + 5);
    EXPECT_EQ(memo.last(), " 04: " + EmuErrorDescription(4));
}

// A first call that fails must clear the memo, leave the button enabled and keep the driver's
// result code, all without a message box.
TEST_F(TStatusPagesTest, AFailingFirstCallLeavesTheMemoEmptyWithoutAMessage)
{
    Start(TEmuPreset::Base);
    const struct {
        QPushButton* button;
        // The model parameter and error list buttons begin with GetDeviceMetrics, so failing that
        // call fails them at their first step.
        TFendrixMember method;
    } cases[] = {
        {status.btnEcrStatus, TFendrixMember::GetECRStatus},
        {status.btnShortEcrStatus, TFendrixMember::GetShortECRStatus},
        {status.btnDeviceMetrics, TFendrixMember::GetDeviceMetrics},
        {status.btnGetModelParams, TFendrixMember::GetDeviceMetrics},
        {status.btnErrorList, TFendrixMember::GetDeviceMetrics},
    };
    for (const auto& c : cases) {
        // Filling the memo first shows that the failing button clears it, rather than it merely
        // staying empty.
        status.btnSerial->click(); // something in the memo first
        EmuWorld().scripts().next(c.method, 100);
        c.button->click();
        EXPECT_TRUE(lines(status).isEmpty()) << c.button->objectName().toStdString();
        EXPECT_TRUE(c.button->isEnabled());
        // The scripted code 100 stays as the driver's result, so the page does not overwrite it
        // afterwards.
        EXPECT_EQ(Driver()->ResultCode(), 100);
    }
    EXPECT_TRUE(dialogs->shown.isEmpty());
}

TEST_F(TStatusPagesTest, ResetAndTheDriversTablesDialog)
{
    Start(TEmuPreset::Base);
    status.btnResetPrinter->click();
    // Reset is a single driver call with result 0.
    EXPECT_EQ(calls(), "ResetECR→0");

    // The scripted emulator UI records the tables dialog instead of opening one. The journal is
    // cleared again so that only the dialog call is compared.
    TEmuScriptedUi& ui = InstallScriptedEmuUi();
    EmuWorld().journal().clear();
    status.btnTables->click();
    // The page passes its window handle as ParentWnd before calling ShowTablesDlg, and the journal
    // prints that handle as an int.
    EXPECT_EQ(EmuWorld().journal().text(),
        QStringLiteral("ParentWnd=%1; ShowTablesDlg→0").arg(int(status.window()->winId())));
    EXPECT_EQ(ui.tablesShown.size(), 1);
}
