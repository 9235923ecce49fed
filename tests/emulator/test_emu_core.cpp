/*
 * Exercises the register emulator's core through the driver object `TFendrix`. Unmodelled methods
 * answer a fixed code and journal only the call, and the system clock follows `TZ`. The journal
 * records each object's writes and calls and drops its oldest entries past a limit, and scripted
 * answers come before normal running. Serial and TCP links resolve to in-process devices, chosen
 * connection settings are stored and kept in a file that is written whole, and the properties
 * dialog fills itself from the devices and fits a small screen. Each test begins with
 * `ResetEmuWorld`, whose result gives the world, its test clock and the scripted UI answers.
 */
#include "ScriptedDialogs.h"
#include "WholeTexts.h"
#include "driver/Fendrix.h"
#include "emulator/EmuClock.h"
#include "emulator/EmuErrors.h"
#include "emulator/EmuMethods.h"
#include "emulator/EmuTesting.h"
#include "emulator/dialogs/EmuPropertiesDialog.h"
#ifndef Q_OS_WIN
#include "FileSizeLimit.h"
#endif

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using enum TFendrixMember;

TEST(EmuCallFrame, EveryMethodIsModelledOrRefusedNeverAnsweredWithZeroUnmodelled)
{
    // Only members that are methods and have no entry in `EmuMethods()` are checked; modelled
    // methods and plain properties are skipped by the `continue` below.
    auto setup = ResetEmuWorld();
    for (int i = 0; i < FendrixMemberCount; ++i) {
        const auto member = TFendrixMember(i);
        if (!IsFendrixMethod(member) || EmuMethods().method(member))
            continue;
        TFendrix driver;
        driver.setPassword(3);
        // The mark is taken after the password write, so the journal text from it holds the call
        // alone and not the `Password` setter.
        const quint64 start = setup.world.journal().mark();
        EXPECT_EQ(driver.call(member), EmuCode::NotModelled) << FendrixMemberName(member).toStdString();
        EXPECT_EQ(driver.ResultCode(), EmuCode::NotModelled);
        EXPECT_EQ(driver.ResultCodeDescription(), QStringLiteral("Команда не поддерживается эмулятором ККТ"));
        EXPECT_TRUE(driver.ECRInput().isEmpty());
        // An unmodelled call leaves one journal entry in the form "Name→code"; the `112` here is
        // the code the same call just returned as `EmuCode::NotModelled`.
        EXPECT_EQ(setup.world.journal().text({EmuObjectId(driver), start}),
            FendrixMemberName(member) + QStringLiteral("→112"));
    }
}

// The system clock reads the time zone once, yet a zone TZ names takes effect at the next
// reading, and with none named the time is the system zone's.
TEST(EmuSystemClock, TakesTheZoneTzNamesAtTheNextReadingAndTheSystemsOtherwise)
{
    // The environment's `TZ` is saved, unset or not, so the end of the test can restore exactly
    // what the other tests see.
    const bool had = qEnvironmentVariableIsSet("TZ");
    const QByteArray old = qgetenv("TZ");
    TEmuSystemClock clock;
    // A lambda, so the system offset is read at each use; the last check needs the offset after
    // `TZ` has been restored.
    const auto systemOffset = [] { return QTimeZone::systemTimeZone().offsetFromUtc(QDateTime::currentDateTimeUtc()); };
    EXPECT_EQ(clock.now().offsetFromUtc(), systemOffset());
    const struct {
        const char* tz;
        int offset;
    } zones[] = {{"MSK-3", 3 * 3600}, {"EST+5", -5 * 3600}, {"UTC0", 0}, {"VLAT-10", 10 * 3600}, {"MSK-3", 3 * 3600}};
    for (const auto& zone : zones) {
        qputenv("TZ", zone.tz);
        const QDateTime now = clock.now();
        EXPECT_EQ(now.offsetFromUtc(), zone.offset) << zone.tz;
        // A time the register keeps converts in the same zone.
        EXPECT_EQ(now.addSecs(60).toMSecsSinceEpoch() - now.toMSecsSinceEpoch(), 60000) << zone.tz;
        // The epoch in Qt's local time shows that Qt follows the same zone. For "EST+5", (24 + -5)
        // % 24 = 19; for "VLAT-10", (24 + 10) % 24 = 10.
        EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(0).time().hour(), (24 + zone.offset / 3600) % 24) << zone.tz;
    }
    // Restores `TZ`, or removes it if it was not set before, so later tests run in the system
    // zone.
    if (had)
        qputenv("TZ", old);
    else
        qunsetenv("TZ");
    // With `TZ` back as it was, the same clock object returns to the system zone's offset.
    EXPECT_EQ(clock.now().offsetFromUtc(), systemOffset());
}

TEST(EmuJournal, QueriesByObjectCallAndInput)
{
    auto setup = ResetEmuWorld();
    auto& journal = setup.world.journal();
    TFendrix a;
    TFendrix b;
    const quint64 start = journal.mark();
    a.setTableNumber(17);
    b.setTableNumber(5);
    a.setRowNumber(1);
    a.VornixCreateCashRegisterCode();
    a.setTableNumber(18);
    a.VornixCreateCashRegisterCode();

    // Object `b` made only one write after the mark, so its text holds that write and nothing of
    // `a`.
    EXPECT_EQ(journal.text({EmuObjectId(b), start}), QStringLiteral("TableNumber=5"));
    const auto calls = journal.calls(EmuObjectId(a));
    ASSERT_EQ(calls.size(), 2);
    // `inputAt` gives the value a member held when a call ran: the first call saw table 17 and the
    // second saw 18.
    EXPECT_EQ(journal.inputAt(calls[0].seq, TableNumber).toInt(), 17);
    EXPECT_EQ(journal.inputAt(calls[1].seq, TableNumber).toInt(), 18);
    // `RowNumber` was written once, before the first call, and it still shows at the second call,
    // so inputs persist between calls.
    EXPECT_EQ(journal.inputAt(calls[1].seq, RowNumber).toInt(), 1);
    // `FieldNumber` was never written, so the journal answers with an invalid value rather than
    // zero.
    EXPECT_FALSE(journal.inputAt(calls[1].seq, FieldNumber).isValid());
    // Only `a`'s write of 18 falls between the two calls; `b`'s write came before the first call.
    const auto between = journal.writesBetween(calls[0].seq, calls[1].seq);
    ASSERT_EQ(between.size(), 1);
    EXPECT_EQ(between[0].text(), QStringLiteral("TableNumber=18"));
    EXPECT_EQ(journal.callsText({EmuObjectId(a)}),
        QStringLiteral("VornixCreateCashRegisterCode→0; VornixCreateCashRegisterCode→0"));
    // Values are shown by type.
    a.setSumm1(Currency::fromRaw(-123450));
    a.setUseJournalRibbon(true);
    a.setLineData(QByteArray("\x01\xAB", 2));
    // Text from the second call's sequence number lists only the three writes made after it, each
    // shown in the form of its type: decimal, True/False, and bytes as spaced hex.
    EXPECT_EQ(journal.text({EmuObjectId(a), calls[1].seq}),
        QStringLiteral("Summ1=-12.345; UseJournalRibbon=True; LineData=01 AB"));
}

TEST(EmuJournal, OldestEntriesAreDroppedBeyondTheLimit)
{
    TEmuWorldConfig config;
    // With a limit of three, five writes keep only the last three, 3 to 5.
    config.journalLimit = 3;
    auto setup = ResetEmuWorld(config);
    TFendrix driver;
    for (int i = 1; i <= 5; ++i)
        driver.setTableNumber(i);
    EXPECT_EQ(setup.world.journal().text(), QStringLiteral("TableNumber=3; TableNumber=4; TableNumber=5"));
}

TEST(EmuScripts, QueueThenAlwaysThenNormalRunningWithScopesAndDelay)
{
    auto setup = ResetEmuWorld();
    auto& scripts = setup.world.scripts();
    TFendrix driver;
    TFendrix other;
    // An unscoped queue of three answers: code 80, then a pass to normal running, then code 2 with
    // its own description.
    scripts.next(VornixCreateCashRegisterCode,
        {TEmuAnswer::Code(80), TEmuAnswer::Pass(), TEmuAnswer::Code(2, QStringLiteral("Своё"))});
    // A standing answer of 75 for `other` alone; a script scoped to an object wins over the
    // unscoped queue, so `other`'s calls leave the queue untouched.
    scripts.always(VornixCreateCashRegisterCode, 75, {.object = EmuObjectId(other)});
    EXPECT_EQ(driver.VornixCreateCashRegisterCode(), 80);
    EXPECT_EQ(driver.ResultCode(), 80);
    // A queued code with no text takes the emulator's standard description for that code.
    EXPECT_EQ(driver.ResultCodeDescription(), EmuErrorDescription(80));
    EXPECT_EQ(other.VornixCreateCashRegisterCode(), 75) << "the object's own script is more specific";
    EXPECT_EQ(driver.VornixCreateCashRegisterCode(), 0) << "pass";
    EXPECT_EQ(driver.VornixCreateCashRegisterCode(), 2);
    EXPECT_EQ(driver.ResultCodeDescription(), QStringLiteral("Своё"));
    // The queue is used up, so `driver` runs normally, while `other`'s standing answer still
    // holds.
    EXPECT_EQ(driver.VornixCreateCashRegisterCode(), 0);
    EXPECT_EQ(other.VornixCreateCashRegisterCode(), 75);

    // A delay sleeps on the test clock: the call waits 250 ms and the clock's current time moves
    // on by the same amount.
    scripts.delay(VornixCreateCashRegisterCode, 250);
    const QDateTime before = setup.clock.now();
    driver.VornixCreateCashRegisterCode();
    EXPECT_EQ(setup.clock.slept(), 250);
    EXPECT_EQ(before.msecsTo(setup.clock.now()), 250);
    // `clear` removes standing answers as well, so `other` runs normally again.
    scripts.clear();
    EXPECT_EQ(other.VornixCreateCashRegisterCode(), 0);
}

TEST(EmuConnection, SerialAndTcpLinksResolveInProcess)
{
    auto setup = ResetEmuWorld();
    TFendrix driver;
    // The default object reaches the default device on COM1 at code 6.
    EXPECT_FALSE(driver.Connected());
    // The default object connects on COM1 with baud code 6, which is the default device's link.
    EXPECT_EQ(driver.Connect(), 0);
    EXPECT_TRUE(driver.Connected());
    EXPECT_EQ(driver.UDescription(), setup.world.device().config().uDescription);
    EXPECT_NE(driver.ModelIndex(), 0);
    EXPECT_FALSE(driver.ECRInput().isEmpty());

    struct Case {
        int type;
        int com;
        int baud;
        QString host;
        int port;
        int code;
    };
    const Case cases[] = {
        {0, 1, 6, {}, 0, 0},
        {0, 1, 5, {}, 0, -1}, // wrong baud rate
        {0, 2, 6, {}, 0, -1}, // unknown port
        {6, 1, 6, QStringLiteral("localhost"), 7779, 0},
        {6, 1, 6, QStringLiteral("127.0.0.1"), 7779, 0},
        {6, 1, 6, QStringLiteral("127.0.0.1"), 7780, -1},
        {1, 1, 6, QStringLiteral("."), 0, 0}, // print server on this computer
        {2, 1, 6, QStringLiteral("far-away"), 0, -1},
    };
    for (const auto& c : cases) {
        driver.setConnectionType(c.type);
        driver.setComNumber(c.com);
        driver.setBaudRate(c.baud);
        driver.setComputerName(c.host);
        driver.setTCPPort(c.port);
        EXPECT_EQ(driver.Connect(), c.code) << c.type << " " << c.com << " " << c.baud << " " << c.port;
        // A failed `Connect` also drops the link the previous case left open, because `Connected`
        // must follow each result.
        EXPECT_EQ(driver.Connected(), c.code == 0);
        if (c.code != 0) {
            EXPECT_TRUE(driver.ECRInput().isEmpty());
            EXPECT_EQ(driver.ResultCodeDescription(), QStringLiteral("Нет связи"));
        }
    }
    driver.setConnectionType(6);
    driver.setComputerName(QStringLiteral("localhost"));
    driver.setTCPPort(7779);
    // Setting `Connected` connects as `Connect` does, and `IPAddress` then shows "localhost"
    // resolved.
    driver.setConnected(true);
    EXPECT_TRUE(driver.Connected());
    EXPECT_EQ(driver.IPAddress(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(driver.Disconnect(), 0);
    EXPECT_FALSE(driver.Connected());
}

TEST(EmuConnection, ResetDropsLinksAndOfflineDevicesDoNotAnswer)
{
    auto setup = ResetEmuWorld();
    TFendrix driver;
    ASSERT_EQ(driver.Connect(), 0);
    // A second reset drops the links of objects that already exist.
    ResetEmuWorld();
    EXPECT_FALSE(driver.Connected());
    setup.world.device().setOffline(true);
    EXPECT_EQ(driver.Connect(), -1);
    setup.world.device().setOffline(false);
    // The device is set to reboot with a count of two: the next two connections fail and the third
    // succeeds.
    setup.world.device().startReboot(2);
    EXPECT_EQ(driver.Connect(), -1);
    EXPECT_EQ(driver.Connect(), -1);
    EXPECT_EQ(driver.Connect(), 0);
}

TEST(EmuShowProperties, OkStoresTheChosenSettingsCancelChangesNothing)
{
    auto setup = ResetEmuWorld();
    TFendrix driver;
    TEmuConnectionSettings chosen;
    chosen.connectionType = 6;
    chosen.computerName = QStringLiteral("localhost");
    chosen.tcpPort = 7779;
    chosen.timeout = 5000;
    // A queued settings answer stands for the user pressing OK; `propertiesShown` records the
    // settings the dialog was opened with.
    setup.ui.propertiesAnswers.enqueue(chosen);
    EXPECT_EQ(driver.ShowProperties(), 0);
    ASSERT_EQ(setup.ui.propertiesShown.size(), 1);
    EXPECT_EQ(setup.ui.propertiesShown[0].comNumber, 1);
    EXPECT_EQ(driver.ConnectionType(), 6);
    EXPECT_EQ(driver.Timeout(), 5000);
    EXPECT_EQ(setup.world.storedSettings(), chosen);
    // An object created after the change starts from the stored settings and can connect at once.
    TFendrix later;
    EXPECT_EQ(later.ConnectionType(), 6);
    EXPECT_EQ(later.ComputerName(), QStringLiteral("localhost"));
    EXPECT_EQ(later.Connect(), 0);

    // Cancel (the queue is empty).
    EXPECT_EQ(driver.ShowProperties(), 0);
    EXPECT_EQ(driver.ConnectionType(), 6);
    EXPECT_EQ(setup.world.storedSettings(), chosen);
}

TEST(EmuShowProperties, ChosenSettingsAreKeptForTheNextRunAndTheAddressIsKnownAtOnce)
{
    QTemporaryDir folder;
    // The file sits in a subfolder that does not exist yet; the read in the next world shows that
    // the save creates it.
    const QString file = folder.filePath(QStringLiteral("settings/Driver.ini"));
    auto setup = ResetEmuWorld();
    setup.world.keepSettingsIn(file);
    TEmuConnectionSettings chosen;
    chosen.connectionType = 6;
    chosen.computerName = QStringLiteral("localhost");
    chosen.tcpPort = 7780;
    setup.ui.propertiesAnswers.enqueue(chosen);
    {
        TFendrix driver;
        EXPECT_EQ(driver.ShowProperties(), 0);
        EXPECT_EQ(driver.IPAddress(), QStringLiteral("127.0.0.1")) << "known before any connection";
    }
    // The world is detached from the file, so the save below cannot come from this world's memory.
    setup.world.keepSettingsIn(QString());

    // The next run: a fresh world reads the settings kept in the file.
    TEmuWorld next;
    // A world that is not attached to the file starts from default settings, which differ from
    // those chosen.
    EXPECT_NE(next.storedSettings(), chosen) << "without the file a world has the default settings";
    next.keepSettingsIn(file);
    EXPECT_EQ(next.storedSettings(), chosen);
    next.reset();
    EXPECT_EQ(next.storedSettings(), chosen) << "a reset keeps what the file holds";
}

#ifndef Q_OS_WIN
// The driver's settings file is written as every settings file is: whole or not at all, a failed
// write told once, a damaged file kept beside itself and written whole again.
TEST(EmuShowProperties, TheSettingsFileIsWrittenWholeOrNotAtAllAndAFailureIsTold)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("Driver.ini"));
    auto setup = ResetEmuWorld();
    auto& dialogs = InstallScriptedDialogs();
    setup.world.keepSettingsIn(file);
    TFendrix driver;
    driver.setComputerName(QStringLiteral("localhost"));
    EXPECT_EQ(driver.SaveParams(), 0);
    ASSERT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('\n').toStdString();
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray old = written.readAll();
    written.close();

    // A disk that takes no longer file: the old file stays byte for byte, and the user is told.
    driver.setComputerName(QString(200, u'x'));
    {
        // The size limit lets a file grow only to its old size, so the longer name cannot be
        // written; `SaveParams` still answers 0.
        const TFileSizeLimit limit(rlim_t(old.size()));
        EXPECT_EQ(driver.SaveParams(), 0);
    }
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), old);
    written.close();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].startsWith("Не удалось сохранить настройки в файл \"" + file + "\""))
        << dialogs.messages()[0].toStdString();

    // A line the reader does not take: kept beside the file once, the file written whole.
    ASSERT_TRUE(written.open(QIODevice::Append));
    // The appended "cut" leaves a last line that the reader rejects, which makes the file count as
    // damaged.
    written.write("cut");
    written.close();
    dialogs.clear();
    EXPECT_EQ(driver.SaveParams(), 0);
    EXPECT_EQ(dialogs.messages().size(), 1) << "the damaged file is told about once";
    EXPECT_TRUE(QFile::exists(file + ".damaged"));
    setup.world.keepSettingsIn(QString());
    TEmuWorld next;
    next.keepSettingsIn(file);
    // The limit is gone, so this save writes the 200-character name whole.
    EXPECT_EQ(next.storedSettings().computerName, QString(200, u'x'));
    QSettings reread(file, QSettings::IniFormat);
    // `QSettings` sets its status only after it has loaded the file, so the keys are read before
    // the status is checked.
    reread.allKeys();
    EXPECT_EQ(reread.status(), QSettings::NoError);
}
#endif

TEST(EmuShowProperties, DialogFillsFieldsFromAPickedDeviceAndChecksTheLink)
{
    TEmuWorldConfig config;
    auto second = TEmuDeviceConfig::make(TEmuPreset::T);
    second.comNumber = 4;
    second.baudCode = 3;
    second.serial = QStringLiteral("0000000042");
    second.endpoints = {{QStringLiteral("127.0.0.1"), 7790}};
    config.devices.append(second);
    // The world's own device plus the second one, so the list shows two rows.
    auto setup = ResetEmuWorld(config);
    TEmuPropertiesDialog dialog(setup.world.storedSettings());
    auto* devices = dialog.findChild<QListWidget*>(QStringLiteral("lbDevices"));
    ASSERT_NE(devices, nullptr);
    ASSERT_EQ(devices->count(), 2);
    EXPECT_TRUE(devices->item(1)->text().contains(QStringLiteral("0000000042")));
    // Picking the second row fills the fields from that device, with COM4 and baud code 3.
    devices->setCurrentRow(1);
    EXPECT_EQ(dialog.settings().comNumber, 4);
    EXPECT_EQ(dialog.settings().baudRate, 3);
    dialog.checkConnection();
    EXPECT_TRUE(dialog.checkResult().startsWith(QStringLiteral("(0)"))) << dialog.checkResult().toStdString();
    EXPECT_TRUE(dialog.checkResult().contains(QStringLiteral("0000000042")));
    // The first baud entry does not match the device's baud code, so the same check now fails.
    dialog.findChild<QComboBox*>(QStringLiteral("cbBaudRate"))->setCurrentIndex(0);
    dialog.checkConnection();
    EXPECT_TRUE(dialog.checkResult().startsWith(QStringLiteral("(-1) Нет связи")));
    // The probe is a private object: journaled as a dialog, hidden by default.
    EXPECT_TRUE(setup.world.journal().text().isEmpty());
    // The dialog's probe runs as its own object, and its calls show only when dialogs are asked
    // for.
    EXPECT_FALSE(setup.world.journal().text({.dialogs = true}).isEmpty());

    // Every device's line shows whole, its links included.
    dialog.show();
    QApplication::processEvents();
    // The device lines are measured only after the dialog is shown and its layout has run.
    EXPECT_TRUE(ColumnShowsWhole(devices, 0, devices->viewport()->width())) << devices->viewport()->width();
}

TEST(EmuShowProperties, DialogFitsA1024By768ScreenWithSeveralDevicesAndAStoreDeepInFolders)
{
    QTemporaryDir folder;
    // A deep store path makes the store text long, so it is a test of the dialog's width.
    const QString deep = folder.filePath(QStringLiteral("technician/.local/share/Lumidor/Emulator/registers"));
    ASSERT_TRUE(QDir().mkpath(deep));
    TEmuWorldConfig config;
    config.storeFile = deep + QStringLiteral("/registers.db");
    for (int i = 0; i < 3; ++i) {
        auto device = TEmuDeviceConfig::make(TEmuPreset::T);
        device.comNumber = 10 + i;
        device.serial = QStringLiteral("00000000%1").arg(40 + i);
        device.endpoints
            = {{QStringLiteral("192.168.100.%1").arg(200 + i), 7790 + i}, {QStringLiteral("127.0.0.1"), 7800 + i}};
        config.devices.append(device);
    }
    auto setup = ResetEmuWorld(config);
    TEmuPropertiesDialog dialog(setup.world.storedSettings());
    ASSERT_TRUE(dialog.storeText().contains(QStringLiteral("registers.db")));
    // 1024x768 less a title bar and a task bar.
    const QSize screen(1014, 728);
    // The least size the dialog can take is the larger of its size hint and its set minimum;
    // bounding it by the screen must change nothing.
    const QSize least = dialog.minimumSizeHint().expandedTo(dialog.minimumSize());
    EXPECT_EQ(least.boundedTo(screen), least) << least.width() << "x" << least.height();
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(dialog.size().boundedTo(screen), dialog.size()) << dialog.width() << "x" << dialog.height();
    // Every device's lines and the paper show whole even so.
    auto* devices = dialog.findChild<QListWidget*>(QStringLiteral("lbDevices"));
    ASSERT_NE(devices, nullptr);
    EXPECT_TRUE(ColumnShowsWhole(devices, 0, devices->viewport()->width())) << devices->viewport()->width();
    // There are four rows because the world's own device comes first, so the added devices start
    // at row 1.
    ASSERT_EQ(devices->count(), 4); // the world's own device and the three
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(
            devices->item(i + 1)->text().contains(QStringLiteral("COM%1, 115200\n192.168.100.%2:%3; 127.0.0.1:%4")
                                                      .arg(10 + i)
                                                      .arg(200 + i)
                                                      .arg(7790 + i)
                                                      .arg(7800 + i)));
    }
    auto* paper = dialog.findChild<QWidget*>(QStringLiteral("lvPaper"));
    ASSERT_NE(paper, nullptr);
    // The paper view must be at least 576 wide even in the reduced dialog.
    EXPECT_GE(paper->width(), 576);
}
