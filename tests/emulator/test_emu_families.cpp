/*
 * Drives the emulated register through the TFendrix driver object, one device family at a time:
 * model parameters, status, passwords, clock, paper and printing, raw commands, ports and the
 * tables dialog. Each test first rebuilds the emulated world with Reset or ResetEmuWorld, so any
 * driver made afterwards talks to a fresh device of a known preset. The test then sets driver
 * properties, calls a method and checks its result code. It reads the outputs back from the
 * driver, or straight from the device through the Emu* family helpers. The returned setup gives
 * access to the world, its fake clock and the recorded dialog calls.
 */
#include "WholeTexts.h"
#include "driver/Fendrix.h"
#include "emulator/EmuErrors.h"
#include "emulator/EmuTesting.h"
#include "emulator/dialogs/EmuTablesDialog.h"
#include "emulator/families/emuConnection.h"
#include "emulator/families/emuDateTime.h"
#include "emulator/families/emuModelParams.h"
#include "emulator/families/emuPaper.h"
#include "emulator/families/emuRaw.h"
#include "emulator/families/emuTables.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QLockFile>
#include <QTableWidget>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <limits>
#include <thread>

using enum TFendrixMember;

namespace {

// Builds a world holding one device of the given preset and resets the emulator to it; the
// optional tune callback edits that device's config before the reset, so overrides such as model
// parameters, paper or password checking are in place before any driver connects.
TEmuTestSetup Reset(TEmuPreset preset = TEmuPreset::Base, std::function<void(TEmuDeviceConfig&)> tune = {})
{
    TEmuWorldConfig config;
    config.devices = {TEmuDeviceConfig::make(preset)};
    if (tune)
        tune(config.devices[0]);
    return ResetEmuWorld(config);
}

} // namespace

TEST(EmuModelParams, PresetValuesTypesAndListing)
{
    struct Case {
        TEmuPreset preset;
        int number;
        QVariant value;
    };
    // Each case pairs a preset and a parameter number with the expected value, and the QVariant's
    // type is compared as well, so false and 0 are different answers and a bool parameter must not
    // come back as an int.
    const Case cases[] = {
        {TEmuPreset::Base, 28, false},
        {TEmuPreset::T, 28, true},
        {TEmuPreset::Base, 72, 18},
        {TEmuPreset::T, 72, 13},
        {TEmuPreset::T, 73, 15},
        {TEmuPreset::T, 75, 16},
        {TEmuPreset::Legacy, 73, 0},
        {TEmuPreset::Legacy, 40, true},
        {TEmuPreset::Base, 53, 250},
        {TEmuPreset::Legacy, 55, 0},
        {TEmuPreset::Base, 35, true},
        {TEmuPreset::Base, 31, 0},
        {TEmuPreset::Legacy, 71, false},
    };
    for (const auto& c : cases) {
        Reset(c.preset);
        TFendrix driver;
        driver.setModelParamNumber(c.number);
        ASSERT_EQ(driver.ReadModelParamValue(), 0) << c.number;
        EXPECT_EQ(driver.ModelParamValue(), c.value) << int(c.preset) << " " << c.number;
        EXPECT_EQ(driver.ModelParamValue().typeId(), c.value.typeId()) << c.number;
    }
    // The override replaces the preset's value for 55; the entry for 33 does not make that number
    // readable, as the loop below shows.
    Reset(TEmuPreset::Base, [](TEmuDeviceConfig& c) { c.modelParams = {{55, 64}, {33, 1}}; });
    TFendrix driver;
    // Numbers absent from the model's list give 105, both gaps inside the range (33, 43, 56, 74)
    // and numbers outside it (0, 76), and 33 stays unknown even with an override configured for
    // it.
    for (int unknown : {0, 33, 43, 56, 74, 76}) {
        driver.setModelParamNumber(unknown);
        EXPECT_EQ(driver.ReadModelParamValue(), 105) << unknown;
    }
    driver.setModelParamNumber(55);
    driver.ReadModelParamValue();
    EXPECT_EQ(driver.ModelParamValue(), QVariant(64)) << "configured override";

    ASSERT_EQ(driver.GetDeviceMetrics(), 0);
    const int count = driver.ModelParamCount();
    // 58 listed parameters: the last valid index is 57, which holds number 75, and index 58 is one
    // past the end and is refused with 105.
    EXPECT_EQ(count, 58);
    driver.setModelParamIndex(count - 1);
    ASSERT_EQ(driver.ReadModelParam(), 0);
    EXPECT_EQ(driver.ModelParamNumber(), 75);
    EXPECT_FALSE(driver.ModelParamDescription().isEmpty());
    driver.setModelParamIndex(count);
    EXPECT_EQ(driver.ReadModelParam(), 105);
}

TEST(EmuStatus, LongStatusShortStatusAndMetrics)
{
    // registerInterface comes back from GetECRStatus as PortNumber, 3 here, while the default link
    // is used; a TCP link reports 2 instead, as checked further down.
    auto setup = Reset(TEmuPreset::Base, [](TEmuDeviceConfig& c) { c.registerInterface = 3; });
    TFendrix driver;
    ASSERT_EQ(driver.GetECRStatus(), 0);
    const auto& config = setup.world.device().config();
    EXPECT_EQ(driver.ECRMode(), 4);
    EXPECT_EQ(driver.ECRModeDescription(), QStringLiteral("Закрытая смена"));
    EXPECT_EQ(driver.ECRAdvancedMode(), 0);
    EXPECT_EQ(driver.SerialNumber(), config.serial);
    EXPECT_EQ(driver.ECRSoftVersion(), config.softVersion);
    EXPECT_EQ(driver.ECRSoftDate().date(), config.softDate);
    const QDateTime now = setup.clock.now();
    EXPECT_EQ(driver.Date(), QDateTime(now.date(), QTime(0, 0))) << "register time is the clock's";
    EXPECT_EQ(driver.Time(), QDateTime(QDate(1899, 12, 30), now.time())) << "the time on the zero date";
    EXPECT_EQ(driver.PortNumber(), 3);
    EXPECT_TRUE(driver.PointPosition());
    EXPECT_TRUE(driver.ReceiptRibbonIsPresent());
    // The flag word is made of the flags.
    EXPECT_EQ(driver.ECRFlags() & 0x12, 0x12);
    EXPECT_EQ(driver.OperatorNumber(), 30);
    // ECRInput is the request and ECROutput the answer of the last exchange (the raw command test
    // checks ECROutput against the answer too); the request carries 1E, which is 30, the number
    // OperatorNumber shows.
    EXPECT_TRUE(driver.ECROutput().startsWith(QStringLiteral("11 00 04 00")));
    EXPECT_EQ(driver.ECRInput(), QStringLiteral("11 1E 00 00 00"));

    // Taking the paper away changes what the short status reports: advanced mode 2, no receipt
    // ribbon and bit 0x2 of the flag word cleared.
    EmuPaper::SetPaperOut(setup.world.device(), true);
    ASSERT_EQ(driver.GetShortECRStatus(), 0);
    EXPECT_EQ(driver.ECRAdvancedMode(), 2);
    EXPECT_FALSE(driver.ReceiptRibbonIsPresent());
    EXPECT_EQ(driver.ECRFlags() & 0x2, 0);
    EXPECT_EQ(driver.UpdateKeysResultCode(), 254);

    // Switching to a TCP connection makes the next status read go over the network link, after
    // which PortNumber is 2 rather than the configured 3.
    driver.setConnectionType(6);
    driver.setComputerName(QStringLiteral("localhost"));
    driver.setTCPPort(7779);
    ASSERT_EQ(driver.GetECRStatus(), 0);
    EXPECT_EQ(driver.PortNumber(), 2) << "TCP link";

    ASSERT_EQ(driver.GetDeviceMetrics(), 0);
    EXPECT_EQ(driver.UCodePage(), 1251);
    EXPECT_EQ(driver.UModel(), config.uModel);
    ASSERT_EQ(driver.ReadSerialNumber(), 0);
    EXPECT_EQ(driver.SerialNumber(), config.serial);
    driver.setErrorCode(93);
    ASSERT_EQ(driver.ReadErrorDescription(), 0);
    EXPECT_EQ(driver.ErrorDescription(), EmuErrorDescription(93));
    // Code 200 is checked only for a zero result and a nonempty text, not against
    // EmuErrorDescription as 93 is.
    driver.setErrorCode(200);
    ASSERT_EQ(driver.ReadErrorDescription(), 0);
    EXPECT_FALSE(driver.ErrorDescription().isEmpty());
    ASSERT_EQ(driver.ReadLoaderVersion(), 0);
    EXPECT_EQ(driver.LoaderVersion(), config.loaderVersion);
}

TEST(EmuStatus, ADriverLearnsTheDecimalPointWhenItConnects)
{
    auto setup = Reset();
    TFendrix first;
    // Any call that opens the link, Beep here, is enough for the driver to pick up the register's
    // decimal point setting.
    ASSERT_EQ(first.Beep(), 0);
    EXPECT_TRUE(first.PointPosition()) << "from the first call of the link on";
    first.setPointPosition(false);
    // SetPointPosition writes the driver's property to the register, so the setting now lives on
    // the device and the objects made below read false from it.
    ASSERT_EQ(first.SetPointPosition(), 0);

    // New objects learn the register's setting however they connect, with no status read.
    TFendrix second;
    second.setConnected(true);
    EXPECT_FALSE(second.PointPosition());
    TFendrix third;
    third.setPointPosition(true);
    // ReadWare opens the link as a side effect; the true set by the caller is replaced by the
    // register's false on connecting.
    third.setWareCode(1);
    third.ReadWare();
    EXPECT_FALSE(third.PointPosition()) << "the register's setting, not the caller's guess";
    // The journal records the calls made against the world; no GetECRStatus among them shows the
    // setting came with the connection and not from a status read.
    EXPECT_FALSE(setup.world.journal().callsText().contains(QStringLiteral("GetECRStatus")));
}

TEST(EmuPasswords, OperatorNumberFollowsThePasswordAndCheckingRefusesUnknownOnes)
{
    Reset(TEmuPreset::Base, [](TEmuDeviceConfig& c) { c.passwordChecking = true; });
    TFendrix driver;
    struct Case {
        int password, code, operatorNumber;
    };
    // Passwords 1 to 30 are accepted and become the operator number; 31 and 0 are refused with 100
    // and OperatorNumber drops to 0, even right after an accepted password.
    for (const Case& c : {Case {1, 0, 1}, Case {29, 0, 29}, Case {30, 0, 30}, Case {31, 100, 0}, Case {0, 100, 0}}) {
        driver.setPassword(c.password);
        EXPECT_EQ(driver.GetShortECRStatus(), c.code) << c.password;
        EXPECT_EQ(driver.OperatorNumber(), c.operatorNumber) << c.password;
    }
}

TEST(EmuClockFamily, DateNeedsConfirmationTimeIsSetAtOnce)
{
    auto setup = Reset();
    TFendrix driver;
    TEmuDevice& device = setup.world.device();
    const QDate target(2025, 1, 31);
    // SetDate only stages a date; ConfirmDate must then be given the same date before the register
    // date changes.
    driver.setDate(QDateTime(target, QTime(0, 0)));
    EXPECT_EQ(driver.ConfirmDate(), 110) << "no date pending";
    ASSERT_EQ(driver.SetDate(), 0);
    EXPECT_NE(EmuDateTime::Now(device).date(), target);
    // A different date neither confirms nor clears the staged one: the retry with the original
    // date still succeeds.
    driver.setDate(QDateTime(target.addDays(1), QTime(0, 0)));
    EXPECT_EQ(driver.ConfirmDate(), 110) << "another date";
    driver.setDate(QDateTime(target, QTime(0, 0)));
    ASSERT_EQ(driver.ConfirmDate(), 0);
    EXPECT_EQ(EmuDateTime::Now(device).date(), target);
    // Only the time part is used; the date 2000-01-01 is ignored and the register keeps the
    // confirmed date.
    driver.setTime(QDateTime(QDate(2000, 1, 1), QTime(23, 59, 30)));
    ASSERT_EQ(driver.SetTime(), 0);
    EXPECT_EQ(EmuDateTime::Now(device), QDateTime(target, QTime(23, 59, 30)));
    // Sixty seconds on from 23:59:30 crosses midnight, so the register reads 00:00:30 on the next
    // day: the register clock advances with the fake clock after being set.
    setup.clock.advance(60000);
    ASSERT_EQ(driver.GetECRStatus(), 0);
    EXPECT_EQ(driver.Date(), QDateTime(target.addDays(1), QTime(0, 0))) << "the register clock runs on";
    EXPECT_EQ(driver.Time().time(), QTime(0, 0, 30));
}

TEST(EmuPaperFamily, TextPrintingCutsWrapsAndChoosesStations)
{
    auto setup = Reset();
    TEmuDevice& device = setup.world.device();
    TFendrix driver;
    // 52 characters, 50 a then bc. A line holds 48 characters, 576 dots at the 12 dots a character
    // of font 1: PrintString keeps the first 48, PrintStringWithWrap splits into 48 plus aabc, and
    // the wide and font 2 prints keep 24 each, font 2 being 24 dots a character.
    const QString text = QString(50, u'a') + QStringLiteral("bc");
    driver.setStringForPrinting(text);
    ASSERT_EQ(driver.PrintString(), 0);
    ASSERT_EQ(driver.PrintStringWithWrap(), 0);
    ASSERT_EQ(driver.PrintWideString(), 0);
    driver.setFontType(2);
    ASSERT_EQ(driver.PrintStringWithFont(), 0);
    EXPECT_EQ(EmuPaper::Lines(device),
        (QStringList {
            QString(48, u'a'), QString(48, u'a'), QStringLiteral("aabc"), QString(24, u'a'), QString(24, u'a')}));
    // FontCount is 10, so 11 is beyond the fonts and refused with 105.
    driver.setFontType(11);
    EXPECT_EQ(driver.PrintStringWithFont(), 105);

    EmuPaper::Clear(device);
    // With both stations selected one PrintString puts the line on the journal and on the receipt.
    driver.setUseJournalRibbon(true);
    driver.setStringForPrinting(QStringLiteral("оба"));
    driver.setUseReceiptRibbon(true);
    ASSERT_EQ(driver.PrintString(), 0);
    EXPECT_EQ(EmuPaper::Lines(device, TEmuStation::Journal), QStringList {QStringLiteral("оба")});
    EXPECT_EQ(EmuPaper::Lines(device, TEmuStation::Receipt), QStringList {QStringLiteral("оба")});
    ASSERT_EQ(driver.JournalOperation(), 0); // print the journal copy
    // With no operation type set, JournalOperation prints the journal on the receipt under a
    // heading; mid(1) skips the receipt's own earlier copy of the line.
    EXPECT_EQ(
        EmuPaper::Lines(device).mid(1), (QStringList {QStringLiteral("КОНТРОЛЬНАЯ ЛЕНТА"), QStringLiteral("оба")}));
    driver.setOperationType(1);
    ASSERT_EQ(driver.JournalOperation(), 0); // clear it
    EXPECT_TRUE(EmuPaper::Lines(device, TEmuStation::Journal).isEmpty());
    // An operation type outside the accepted ones returns 105.
    driver.setOperationType(5);
    EXPECT_EQ(driver.JournalOperation(), 105);

    driver.setStringQuantity(3);
    ASSERT_EQ(driver.FeedDocument(), 0);
    // CutType true asks for a partial cut, which is the last paper item with partial set.
    driver.setCutType(true);
    ASSERT_EQ(driver.CutCheck(), 0);
    const auto items = EmuPaper::Items(device);
    EXPECT_EQ(items.last().kind, TEmuPaperItem::TKind::Cut);
    EXPECT_TRUE(items.last().partial);
    ASSERT_EQ(driver.Beep(), 0);
    EXPECT_EQ(EmuPaper::Beeps(device), 1);

    // The paper so far can be rendered to an image; the file must load back as a non-null QImage.
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("paper.png"));
    ASSERT_TRUE(EmuPaper::SavePng(device, png));
    EXPECT_FALSE(QImage(png).isNull());

    // Clearing model parameter 35 leaves the register without a cutter, and CutCheck then returns
    // 107.
    EmuModelParams::Set(device, 35, false);
    EXPECT_EQ(driver.CutCheck(), 107) << "no cutter";
}

TEST(EmuPaperFamily, PaperOutRefusesPrintingAndContinuePrintResumes)
{
    // Starting without paper, printing, waiting and feeding all return 101 and nothing reaches the
    // paper.
    auto setup = Reset(TEmuPreset::Base, [](TEmuDeviceConfig& c) { c.paperPresent = false; });
    TEmuDevice& device = setup.world.device();
    TFendrix driver;
    driver.setStringForPrinting(QStringLiteral("строка"));
    EXPECT_EQ(driver.PrintString(), 101);
    EXPECT_EQ(driver.WaitForPrinting(), 101);
    EXPECT_EQ(driver.FeedDocument(), 101);
    EXPECT_TRUE(EmuPaper::Items(device).isEmpty());
    EmuPaper::SetPaperOut(device, false);
    // Once paper is back, WaitForPrinting succeeds and ContinuePrint prints the line refused
    // earlier; a second ContinuePrint has nothing left to resume.
    ASSERT_EQ(driver.WaitForPrinting(), 0);
    ASSERT_EQ(driver.ContinuePrint(), 0);
    EXPECT_EQ(EmuPaper::Lines(device), QStringList {QStringLiteral("строка")});
    ASSERT_EQ(driver.ContinuePrint(), 0);
    EXPECT_EQ(EmuPaper::Lines(device).size(), 1) << "resumed once";
}

TEST(EmuPaperFamily, DocumentsPrintBufferAndRepeat)
{
    auto setup = Reset();
    TEmuDevice& device = setup.world.device();
    TFendrix driver;
    // Before any document RepeatDocument returns 111, closing a non-fiscal document that is not
    // open returns 104, and opening one twice is refused with 104 too.
    EXPECT_EQ(driver.RepeatDocument(), 111) << "nothing printed yet";
    EXPECT_EQ(driver.CloseNonFiscalDocument(), 104);
    ASSERT_EQ(driver.OpenNonfiscalDocument(), 0);
    EXPECT_EQ(driver.OpenNonfiscalDocument(), 104);
    ASSERT_EQ(driver.GetShortECRStatus(), 0);
    // An open non-fiscal document puts the register in mode 8.
    EXPECT_EQ(driver.ECRMode(), 8);
    driver.setDocumentName(QStringLiteral("СЧЕТ"));
    driver.setDocumentNumber(12);
    // The title joins DocumentName and DocumentNumber into one line, "СЧЕТ № 12", and the open
    // document is numbered 1.
    ASSERT_EQ(driver.PrintDocumentTitle(), 0);
    EXPECT_EQ(driver.OpenDocumentNumber(), 1);
    driver.setAttributeNumber(200);
    driver.setAttributeValue(QStringLiteral("реквизит"));
    ASSERT_EQ(driver.PrintAttribute(), 0);
    ASSERT_EQ(driver.CloseNonFiscalDocument(), 0);
    // Finish mode 1 adds the advertising text after the document; RepeatDocument then prints КОПИЯ
    // and the document's own lines again, without that text.
    driver.setFinishDocumentMode(1);
    ASSERT_EQ(driver.FinishDocument(), 0);
    ASSERT_EQ(driver.RepeatDocument(), 0);
    EXPECT_EQ(EmuPaper::Lines(device),
        (QStringList {QStringLiteral("СЧЕТ № 12"), QStringLiteral("реквизит"), QStringLiteral("РЕКЛАМНЫЙ ТЕКСТ"),
            QStringLiteral("КОПИЯ"), QStringLiteral("СЧЕТ № 12"), QStringLiteral("реквизит")}));

    // Six lines are buffered, so line numbers 0 to 5 are valid and 6 is refused with 105. Format 1
    // returns the text, format 0 puts the line number and a semicolon before it, format 2 gives
    // its bytes as spaced hex.
    ASSERT_EQ(driver.ReadPrintBufferLineNumber(), 0);
    EXPECT_EQ(driver.PrintBufferLineNumber(), 6);
    EXPECT_EQ(driver.LineNumber(), 6);
    struct Case {
        int line, format;
        QString text;
    };
    for (const Case& c : {Case {0, 1, "СЧЕТ № 12"}, Case {1, 0, "1;реквизит"}, Case {3, 2, "CA CE CF C8 DF"}}) {
        driver.setLineNumber(c.line);
        driver.setPrintBufferFormat(c.format);
        ASSERT_EQ(driver.ReadPrintBufferLine(), 0);
        EXPECT_EQ(driver.StringForPrinting(), c.text);
    }
    driver.setLineNumber(6);
    EXPECT_EQ(driver.ReadPrintBufferLine(), 105);
    // Clearing the buffer empties it but leaves LineNumber, the count of printed lines, at 6.
    ASSERT_EQ(driver.ClearPrintBuffer(), 0);
    ASSERT_EQ(driver.ReadPrintBufferLineNumber(), 0);
    EXPECT_EQ(driver.PrintBufferLineNumber(), 0);
    EXPECT_EQ(driver.LineNumber(), 6) << "the printed-line count goes on";

    // The test run shows as mode 10 until InterruptTest returns the register to mode 4.
    ASSERT_EQ(driver.Test(), 0);
    ASSERT_EQ(driver.GetShortECRStatus(), 0);
    EXPECT_EQ(driver.ECRMode(), 10);
    ASSERT_EQ(driver.InterruptTest(), 0);
    ASSERT_EQ(driver.GetShortECRStatus(), 0);
    EXPECT_EQ(driver.ECRMode(), 4);
}

TEST(EmuPaperFamily, FontsMetricsFileAndHash)
{
    auto setup = Reset();
    TFendrix driver;
    driver.setFontType(2);
    ASSERT_EQ(driver.GetFontMetrics(), 0);
    // Font 2 gives 24 characters on a 576-dot line; of the 10 fonts, 0 and 11 fall outside 1 to 10
    // and are refused.
    EXPECT_EQ(driver.PrintWidth(), 576);
    EXPECT_EQ(driver.CharWidth(), 24);
    EXPECT_EQ(driver.FontCount(), 10);
    for (int font : {0, 11}) {
        driver.setFontType(font);
        EXPECT_EQ(driver.GetFontMetrics(), 105) << font;
    }
    ASSERT_EQ(driver.ReadFontHash(), 0);
    // With no font loaded the hash reads all zeros.
    EXPECT_EQ(driver.FontHashHex(), QStringLiteral("00000000"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("font.bin"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("123456789");
    file.close();
    driver.setFileName(path);
    // LoadFont reads the file named by FileName, after which ReadFontHash gives that file's
    // CRC-32.
    ASSERT_EQ(driver.LoadFont(), 0);
    ASSERT_EQ(driver.ReadFontHash(), 0);
    EXPECT_EQ(driver.FontHashHex(), QStringLiteral("CBF43926")) << "CRC-32 check value";
    driver.setFileName(dir.filePath(QStringLiteral("missing.bin")));
    EXPECT_EQ(driver.LoadFont(), -3);
    // SetFont changes font 1's metrics on the device; ResetFont brings them back to 12 dots a
    // character and zeros the hash of the loaded font.
    EmuPaper::SetFont(setup.world.device(), 1, {576, 0, 24});
    ASSERT_EQ(driver.ResetFont(), 0);
    driver.setFontType(1);
    driver.GetFontMetrics();
    EXPECT_EQ(driver.CharWidth(), 12);
    ASSERT_EQ(driver.ReadFontHash(), 0);
    EXPECT_EQ(driver.FontHashHex(), QStringLiteral("00000000"));
}

TEST(EmuRawCommands, CommandTable)
{
    auto setup = Reset(TEmuPreset::Base, [](TEmuDeviceConfig& c) {
        c.okpAnswer = 2;
        // okpAnswer is the byte FE E1 answers with; the codes listed as unsupported answer with
        // error 55, which is 37 in hex, after the command bytes.
        c.unsupportedRawCodes = {0x8D, 0xFE04};
    });
    TFendrix driver;
    driver.setBinaryConversion(1);
    struct Case {
        QString command;
        int code;
        QString answer;
    };
    // Commands are hex text and spaces between bytes are optional, as the 10 1E000000 case shows;
    // text that is not hex, or no text, returns -3.
    const Case cases[] = {
        {"13 1E 00 00 00", 0, "13 00 1E"},
        {"13 05 00 00 00", 0, "13 00 05"},
        {"FE E1 00 00 00 00", 0, "02"},
        {"FE E2 01 02 03 04", 0, "FE E2 00"},
        {"FE 0E 01 01 00 00", 0, "FE 0E 00"},
        {"FE 04 00 00 00 00", 55, "FE 04 37"},
        {"8D", 55, "8D 37"},
        {"10 1E000000", 0, "10 00"},
        {"zz", -3, ""},
        {"", -3, ""},
    };
    for (const auto& c : cases) {
        driver.setTransferBytes(c.command);
        EXPECT_EQ(driver.ExchangeBytes(), c.code) << c.command.toStdString();
        // On failure nothing is sent, so ECRInput stays empty; on success the answer is both in
        // TransferBytes and in ECROutput.
        if (c.code >= 0) {
            EXPECT_EQ(driver.TransferBytes(), c.answer) << c.command.toStdString();
            EXPECT_EQ(driver.ECROutput(), c.answer);
        } else {
            EXPECT_TRUE(driver.ECRInput().isEmpty());
        }
    }
    TEmuDevice& device = setup.world.device();
    // The commands act on the device and do not only answer: two beeps, the date bytes carried by
    // FE E2 and the ethernet100 flag set by FE 0E.
    EXPECT_EQ(EmuPaper::Beeps(device), 2);
    EXPECT_EQ(device.state<TEmuRawState>().lastDocumentDate, QByteArray::fromHex("01020304"));
    EXPECT_TRUE(device.state<TEmuRawState>().ethernet100);
    // DFU mode drops the link as a reboot does.
    driver.setTransferBytes(QStringLiteral("FE ED 00 00 00 00"));
    ASSERT_EQ(driver.ExchangeBytes(), 0);
    // Once the link is dropped, the next call fails with -1 instead of reconnecting.
    EXPECT_FALSE(driver.Connected());
    EXPECT_EQ(driver.GetShortECRStatus(), -1);
}

TEST(EmuPorts, LocksExchangeParametersPingAndWaits)
{
    auto setup = Reset();
    TFendrix a;
    TFendrix b;
    a.setComNumber(3);
    b.setComNumber(3);
    // b's UnlockPort returns 0 even though b holds nothing, and the port stays a's.
    EXPECT_EQ(a.LockPort(), 0);
    EXPECT_EQ(a.LockPort(), 0) << "already this object's";
    EXPECT_EQ(b.LockPort(), -2);
    EXPECT_EQ(b.UnlockPort(), 0);
    EXPECT_EQ(b.LockPort(), -2) << "only the owner unlocks";
    EXPECT_EQ(a.UnlockPort(), 0);
    EXPECT_EQ(b.LockPort(), 0);
    // AdminUnlockPorts frees locks held by other objects, so a takes port 3 back from b.
    EXPECT_EQ(a.AdminUnlockPorts(), 0);
    EXPECT_EQ(a.LockPort(), 0);
    {
        // A driver that goes out of scope gives up its locks; portOwner 0 means the port has no
        // owner.
        TFendrix c;
        c.setComNumber(4);
        EXPECT_EQ(c.LockPort(), 0);
    }
    EXPECT_EQ(setup.world.portOwner(4), 0) << "a freed object releases its ports";
    // A port marked busy in the world counts as held by another process, and LockPort returns -2.
    setup.world.setPortBusy(5, true);
    a.setComNumber(5);
    EXPECT_EQ(a.LockPort(), -2);

    TFendrix driver;
    // Port 128 has exchange parameters with TCP port 7779; writing them stores 8080 on the device
    // for that port, while port 7 is refused with 105.
    driver.setPortNumber(128);
    ASSERT_EQ(driver.GetExchangeParam(), 0);
    EXPECT_EQ(driver.TCPPort(), 7779);
    driver.setTimeout(250);
    driver.setBaudRate(6);
    driver.setTCPPort(8080);
    ASSERT_EQ(driver.SetExchangeParam(), 0);
    EXPECT_EQ(EmuConnection::ExchangeParams(setup.world.device(), 128).tcpPort, 8080);
    driver.setPortNumber(7);
    EXPECT_EQ(driver.GetExchangeParam(), 105);

    struct PingCase {
        QString url;
        int result;
    };
    // Ping returns 0 even for a name that does not resolve; the outcome is in PingResult, 0 for
    // the loopback names and 11003 for the .invalid name.
    for (const PingCase& c :
        {PingCase {"localhost", 0}, PingCase {"127.0.0.5", 0}, PingCase {"example.invalid", 11003}}) {
        driver.setURL(c.url);
        ASSERT_EQ(driver.Ping(), 0);
        EXPECT_EQ(driver.PingResult(), c.result) << c.url.toStdString();
    }

    // The reboot leaves the device silent for three polls; WaitConnection sleeps 100 ms between
    // polls on the fake clock, 300 ms in all, and succeeds once it answers.
    setup.world.device().startReboot(3);
    driver.setConnectionTimeout(1000);
    EXPECT_EQ(driver.WaitConnection(), 0);
    EXPECT_EQ(setup.clock.slept(), 300) << "three unanswered polls, 100 ms apart";
    // An offline device never answers, so the wait uses the whole 1000 ms timeout: slept goes from
    // 300 to 1300 and the result is -1.
    setup.world.device().setOffline(true);
    EXPECT_EQ(driver.WaitConnection(), -1);
    EXPECT_EQ(setup.clock.slept(), 1300);
}

TEST(EmuConnection, WaitsAtTheLongestTimeoutEndWhenItHasPassed)
{
    auto setup = Reset();
    TFendrix driver;
    // The timeout is the largest int, 2147483647 ms.
    driver.setConnectionTimeout(std::numeric_limits<int>::max());
    ASSERT_EQ(driver.WaitConnection(), 0) << "an answering device is not waited for";
    ASSERT_EQ(driver.WaitForPrinting(), 0);

    // Another thread moves the clock a day on at a time, so the 24.8 days pass in moments;
    // the waits must then end with their time-out results.
    std::atomic<bool> done = false;
    // Advances the fake clock by 86400000 ms per real millisecond until done is set, so the
    // longest timeout, about 24.86 days, passes after some 25 steps.
    std::thread days([&] {
        while (!done) {
            setup.clock.advance(24LL * 3600 * 1000);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    ASSERT_EQ(driver.OpenNonfiscalDocument(), 0);
    const int checkClose = driver.WaitForCheckClose();
    setup.world.device().setOffline(true);
    const int connection = driver.WaitConnection();
    // done must be set before join, or the thread never leaves its loop; both results are checked
    // only after the join, so a failed check cannot leave the thread running.
    done = true;
    days.join();
    EXPECT_EQ(checkClose, 104) << "the document stays open";
    EXPECT_EQ(connection, -1);
}

TEST(EmuPorts, ListerShowsTheDevicesPortsAndDecoys)
{
    auto setup = Reset();
    const auto ports = setup.world.serialPorts();
    // The lister returns the device's ports and decoys, at least five entries, with COM1 first and
    // its friendly name ending in (COM1).
    ASSERT_GE(ports.size(), 5);
    EXPECT_EQ(ports[0].port, QStringLiteral("COM1"));
    EXPECT_TRUE(ports[0].friendlyName.endsWith(QStringLiteral("(COM1)")));
    EXPECT_TRUE(ports[0].hardwareId.contains(QStringLiteral("VID_")));
    // Each counter adds one for every port whose text matches; between them the LPT name, the
    // vendor ID and the product ID must match three times across the list.
    int lpt = 0, vendor = 0, product = 0;
    for (const auto& p : ports) {
        lpt += p.friendlyName.contains(QStringLiteral("(LPT"));
        vendor += p.hardwareId.contains(QStringLiteral("VID_0E8D"));
        product += p.hardwareId.contains(QStringLiteral("PID_2012"));
    }
    EXPECT_EQ(lpt + vendor + product, 3);
    TFendrix driver;
    // busyPort in the world's config is a port held outside this process.
    driver.setComNumber(setup.world.config().busyPort);
    EXPECT_EQ(driver.LockPort(), -2) << "held by another process";
}

TEST(EmuPorts, LockFilesMakeTwoInstancesTakeTurns)
{
    TEmuWorldConfig config;
    config.portLockFiles = true;
    ResetEmuWorld(config);
    // A QLockFile on the same path plays the other instance; tryLock(0) takes the lock without
    // waiting.
    QLockFile other(TEmuWorld::lockFilePath(6));
    other.setStaleLockTime(0);
    ASSERT_TRUE(other.tryLock(0));
    TFendrix driver;
    driver.setComNumber(6);
    EXPECT_EQ(driver.LockPort(), -2) << "the other instance holds the port";
    other.unlock();
    EXPECT_EQ(driver.LockPort(), 0);
    // While the driver holds port 6 its lock file exists; UnlockPort removes it.
    EXPECT_TRUE(QFile::exists(TEmuWorld::lockFilePath(6)));
    EXPECT_EQ(driver.UnlockPort(), 0);
    EXPECT_FALSE(QFile::exists(TEmuWorld::lockFilePath(6)));
}

TEST(EmuTablesDialog, BrowsesTablesAndWritesAnEditedCellAtOnce)
{
    auto setup = Reset();
    TFendrix driver;
    // ShowTablesDlg records the dialog it opens in setup.ui; the second value, 30, is the number
    // the dialog below is built with.
    EXPECT_EQ(driver.ShowTablesDlg(), 0);
    ASSERT_EQ(setup.ui.tablesShown.size(), 1);
    EXPECT_EQ(setup.ui.tablesShown[0].second, 30);
    driver.setComNumber(9);
    // No device answers on COM 9, so the call returns -1 and no dialog is recorded.
    EXPECT_EQ(driver.ShowTablesDlg(), -1) << "no device: the dialog does not open";
    EXPECT_EQ(setup.ui.tablesShown.size(), 1);

    TEmuTablesDialog dialog(setup.world.storedSettings(), 30);
    auto* tables = dialog.findChild<QListWidget*>(QStringLiteral("lbTables"));
    auto* grid = dialog.findChild<QTableWidget*>(QStringLiteral("gridFields"));
    ASSERT_TRUE(tables && grid);
    // 24 tables, listed with their numbers in the text: row 16 is table 17, whose 66 fields become
    // the grid's columns, so column 65 is field 66.
    EXPECT_EQ(tables->count(), 24);
    EXPECT_EQ(tables->item(16)->text(), QStringLiteral("17. Региональные настройки"));
    tables->setCurrentRow(16);
    EXPECT_EQ(grid->columnCount(), 66);
    EXPECT_EQ(grid->horizontalHeaderItem(65)->text(), QStringLiteral("Часовая зона"));
    // Editing a cell writes the field to the device at once: FieldInt reads 3 straight after, and
    // the status line stays empty.
    grid->item(0, 65)->setText(QStringLiteral("3"));
    EXPECT_EQ(EmuTables::FieldInt(setup.world.device(), 17, 1, 66), 3);
    EXPECT_TRUE(dialog.status().isEmpty());
    // 99 is refused: the status shows the code in parentheses with its description, and the cell
    // goes back to the value the field holds.
    grid->item(0, 65)->setText(QStringLiteral("99"));
    EXPECT_EQ(dialog.status(), QStringLiteral("(105) ") + EmuErrorDescription(105));
    EXPECT_EQ(grid->item(0, 65)->text(), QStringLiteral("3")) << "the cell shows what the field holds";

    // The table names show whole.
    dialog.show();
    // processEvents lets the shown dialog lay out its widgets, so the viewport has its real width
    // before the check.
    QApplication::processEvents();
    EXPECT_TRUE(ColumnShowsWhole(tables, 0, tables->viewport()->width())) << tables->viewport()->width();
}
