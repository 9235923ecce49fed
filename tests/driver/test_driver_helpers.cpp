/*
 * Drives the driver's helper methods against an emulated register and checks two things: the
 * register's resulting state, and the journal of what the driver wrote and called. Each test
 * starts a fresh emulated world with one device preset and makes a new driver over it. The fixture
 * keeps a journal mark, so each journal() call returns only what this driver logged since the
 * previous call. Scripts make chosen methods answer chosen result codes, to force refusals, busy
 * answers and failures. The stepped retry timer collects the pauses a busy retry asks for, so
 * tests can compare them.
 */
#include "SteppedRetryTimer.h"
#include "common/errors/Errors.h"
#include "driver/Driver.h"
#include "emulator/EmuTesting.h"
#include "emulator/families/emuPaper.h"
#include "emulator/families/emuRaw.h"
#include "emulator/families/emuTables.h"

#include <QLocale>

#include <gtest/gtest.h>
#include <limits>

using enum TFendrixMember;

namespace {

// A driver object over a fresh world of the given preset; the journal text of what follows.
class DriverHelpers : public ::testing::Test {
protected:
    // Any devices in the passed config are replaced by one device of the preset. Custom fonts go
    // onto it only when a test filled the list first. The mark is taken after the driver exists,
    // so entries from its construction are never seen by journal().
    void start(TEmuPreset preset = TEmuPreset::Base, TEmuWorldConfig config = {})
    {
        config.devices = {TEmuDeviceConfig::make(preset)};
        if (!fonts.isEmpty())
            config.devices[0].fonts = fonts;
        ResetEmuWorld(config);
        driver = std::make_unique<TDriver>();
        mark = EmuWorld().journal().mark();
    }
    // Reads the entries logged under this driver's object id since the mark, then moves the mark
    // forward. Calling it and ignoring the text, as some tests do, discards everything logged so
    // far.
    QString journal()
    {
        const QString text = EmuWorld().journal().text({EmuObjectId(*driver), mark});
        mark = EmuWorld().journal().mark();
        return text;
    }
    TEmuDevice& device() { return EmuWorld().device(); }

    std::unique_ptr<TDriver> driver;
    QList<TEmuFontMetrics> fonts;
    quint64 mark = 0;
};

} // namespace

TEST_F(DriverHelpers, TableReadsMapLogicalTablesWhileWritesAndTolerantReadsDoNot)
{
    // On the T family, table 18 is table 13 and table 19 is table 15 (parameters 72 and 73).
    start(TEmuPreset::T);
    EmuTables::SetField(device(), 13, 1, 2, QStringLiteral("7701234567"));
    // The driver first reads model parameter 72 to learn the physical table, then reads table 13.
    // The journal shows the inputs being set in row, table, field order.
    EXPECT_EQ(driver->ReadTableStr(18, 1, 2), QStringLiteral("7701234567"));
    EXPECT_EQ(journal(),
        QStringLiteral("ModelParamNumber=72; ReadModelParamValue→0; "
                       "RowNumber=1; TableNumber=13; FieldNumber=2; ReadTable→0"));
    EXPECT_EQ(driver->ReadTableInt(19, 1, 2), 7777);
    EXPECT_EQ(journal(),
        QStringLiteral("ModelParamNumber=73; ReadModelParamValue→0; "
                       "RowNumber=1; TableNumber=15; FieldNumber=2; ReadTable→0"));
    // Table 17 has no mapping, so no model parameter is read before the table read.
    EXPECT_EQ(driver->ReadTableInt(17, 1, 17), 4);
    EXPECT_EQ(journal(), QStringLiteral("RowNumber=1; TableNumber=17; FieldNumber=17; ReadTable→0"));

    // The tolerant read and the write use 18 itself, which the T family does not have.
    EXPECT_EQ(driver->ReadTableDef(18, 1, 2, 77), 77);
    // ReadTableDef sends 18 unchanged, gets 93 and returns the default 77 instead of throwing.
    EXPECT_EQ(journal(), QStringLiteral("RowNumber=1; TableNumber=18; FieldNumber=2; ReadTable→93"));
    // A non-zero write result aborts. Note that writes set table, row, field and value, in that
    // order, unlike the reads.
    EXPECT_THROW(driver->WriteTableInt(18, 1, 16, 1), EAbort);
    EXPECT_EQ(
        journal(), QStringLiteral("TableNumber=18; RowNumber=1; FieldNumber=16; ValueOfFieldInteger=1; WriteTable→93"));
    driver->WriteTableInt(17, 1, 66, 3);
    EXPECT_EQ(
        journal(), QStringLiteral("TableNumber=17; RowNumber=1; FieldNumber=66; ValueOfFieldInteger=3; WriteTable→0"));
    EXPECT_EQ(EmuTables::FieldInt(device(), 17, 1, 66), 3);
}

// Every scripted code is non-zero, including a negative one and a busy 80, and each gives back the
// default -5. ResultCode still reports the code the register gave.
TEST_F(DriverHelpers, ReadTableDefNeverAbortsAndCheckedReadsDo)
{
    start();
    EXPECT_EQ(driver->ReadTableDef(17, 1, 17, -5), 4);
    for (int code : {93, -1, 80}) {
        // Makes only the next ReadTable call answer the given code; the call after it behaves
        // normally again.
        EmuWorld().scripts().next(ReadTable, code);
        EXPECT_EQ(driver->ReadTableDef(17, 1, 17, -5), -5) << code;
        EXPECT_EQ(driver->ResultCode(), code);
    }
    EmuWorld().scripts().next(ReadTable, 93);
    EXPECT_THROW(driver->ReadTableInt(17, 1, 17), EAbort);
    // The failed parameter read aborts before any ReadTable call, so the journal ends with that
    // read.
    EmuWorld().scripts().next(ReadModelParamValue, 55);
    EXPECT_THROW(driver->ReadTableInt(18, 1, 2), EAbort) << "the mapping's parameter read is checked";
    EXPECT_TRUE(journal().endsWith(QStringLiteral("ReadModelParamValue→55")));
}

TEST_F(DriverHelpers, ModelParametersAndCapabilities)
{
    start(TEmuPreset::T);
    EXPECT_EQ(driver->GetModelID(), 19);
    EXPECT_TRUE(driver->IsModelType2());
    EXPECT_TRUE(driver->CapTrevalt());
    // Each getter reads its parameter afresh: GetModelID and IsModelType2 both read parameter 32,
    // and nothing is cached between them.
    EXPECT_EQ(journal(),
        QStringLiteral("ModelParamNumber=32; ReadModelParamValue→0; ModelParamNumber=32; "
                       "ReadModelParamValue→0; ModelParamNumber=28; ReadModelParamValue→0"));
    EXPECT_EQ(driver->FSTableNumber(), 13);
    EXPECT_EQ(driver->MaxCmdLength(), 250);
    EXPECT_TRUE(driver->CapCutterPresent());
    // A Boolean parameter is no integer: the conversion error.
    try {
        // Parameter 28 holds a Boolean. Reading it as an integer raises an EError whose message
        // contains the value's text.
        driver->ReadIntParam(28);
        FAIL() << "a Boolean parameter read as an integer must fail";
    } catch (const EError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("true"))) << e.message().toStdString();
    }
    EmuWorld().scripts().next(ReadModelParamValue, 51);
    EXPECT_THROW(driver->CapFN(), EAbort);

    // start again replaces both the world and the driver, so the T preset's scripts and state are
    // gone.
    start(TEmuPreset::Base);
    EXPECT_FALSE(driver->IsModelType2());
    EXPECT_FALSE(driver->CapTrevalt());
    EXPECT_TRUE(driver->CapFN());
    start(TEmuPreset::Legacy);
    EXPECT_FALSE(driver->CapFN());
    EXPECT_TRUE(driver->CapTaxPasswordLock());
    EXPECT_EQ(driver->MaxLineWidth(), 0);
}

// The model parameters are one list: the emulated register serves exactly the parameters the
// driver names, each as the kind the list gives, and every getter reads its own without a
// conversion error.
TEST_F(DriverHelpers, TheRegisterServesTheDriversListOfModelParameters)
{
    for (const TEmuPreset preset : {TEmuPreset::Base, TEmuPreset::T, TEmuPreset::Legacy}) {
        SCOPED_TRACE(int(preset));
        start(preset);
        int named = 0;
        // Scans parameter numbers 0 to 100. The register must answer 0 exactly for the numbers
        // ModelParamKind knows, and the value type must match the listed kind.
        for (int number = 0; number <= 100; ++number) {
            const std::optional<TModelParamKind> kind = ModelParamKind(number);
            driver->setModelParamNumber(number);
            const int code = driver->ReadModelParamValue();
            EXPECT_EQ(code == 0, kind.has_value()) << number;
            if (code != 0 || !kind)
                continue;
            ++named;
            const QVariant value = driver->ModelParamValue();
            EXPECT_EQ(value.typeId(), *kind == TModelParamKind::Bool ? QMetaType::Bool : QMetaType::Int) << number;
        }
        ASSERT_EQ(driver->GetDeviceMetrics(), 0);
        // The count reported after GetDeviceMetrics must equal the number of parameters the scan
        // found served.
        EXPECT_EQ(driver->ModelParamCount(), named);
        const std::pair<const char*, std::function<void()>> getters[] = {
#define GETTER(Name, Number, Kind) {#Name, [this] { driver->Name(); }},
            MODEL_PARAMS_WITH_GETTER(GETTER)
#undef GETTER
        };
        for (const auto& [name, read] : getters)
            EXPECT_NO_THROW(read()) << name;
    }
}

TEST_F(DriverHelpers, TagHelpersWriteNumberTypeValueThenCall)
{
    start();
    const QDateTime when(QDate(2024, 5, 6), QTime(7, 8, 9));
    struct Case {
        std::function<void(TDriver&)> call;
        QString journal;
    };
    // Each helper writes TagNumber, TagType and the value before calling the method. The types
    // seen here are byte 0, VLN 3, time 6 and string 7. AddTagByte keeps only the low byte, so
    // 0x102 goes out as 2. The STLV calls set only the number.
    const Case cases[] = {
        {[](TDriver& d) { d.AddTagByte(1057, 0x102); }, "TagNumber=1057; TagType=0; TagValueInt=2; FNAddTag→0"},
        {[](TDriver& d) { d.AddTagVLN(1191, "12.5"); }, "TagNumber=1191; TagType=3; TagValueVLN=12.5; FNAddTag→0"},
        {[&](TDriver& d) { d.AddTagUnixTime(1273, when); },
            "TagNumber=1273; TagType=6; TagValueDateTime=06.05.2024 07:08:09; FNAddTag→0"},
        {[](TDriver& d) { d.AddTagStr(1262, "030"); }, "TagNumber=1262; TagType=7; TagValueStr=030; FNAddTag→0"},
        {[](TDriver& d) { d.SendTagStr(1203, "123456789012"); },
            "TagNumber=1203; TagType=7; TagValueStr=123456789012; FNSendTag→0"},
        {[](TDriver& d) { d.SendTagStrOperation(1191, "x"); },
            "TagNumber=1191; TagType=7; TagValueStr=x; FNSendTagOperation→0"},
        {[&](TDriver& d) { d.SendTagUnixTime(1273, when); },
            "TagNumber=1273; TagType=6; TagValueDateTime=06.05.2024 07:08:09; FNSendTag→0"},
        {[&](TDriver& d) { d.SendTagUnixTimeOperation(1273, when); },
            "TagNumber=1273; TagType=6; TagValueDateTime=06.05.2024 07:08:09; FNSendTagOperation→0"},
        {[](TDriver& d) { d.BeginSTLVTag(1260); }, "TagNumber=1260; FNBeginSTLVTag→0"},
        {[](TDriver& d) { d.SendSTLVTag(1260); }, "TagNumber=1260; FNSendSTLVTag→0"},
        {[](TDriver& d) { d.SendSTLVTagOperation(1260); }, "TagNumber=1260; FNSendSTLVTagOperation→0"},
    };
    // The register refuses tags without an open document or composite; the order of the inputs
    // is what counts here, so the tag calls answer 0.
    for (const auto method : {FNSendTag, FNSendTagOperation, FNAddTag, FNSendSTLVTag, FNSendSTLVTagOperation})
        EmuWorld().scripts().always(method, 0);
    for (const auto& c : cases) {
        c.call(*driver);
        EXPECT_EQ(journal(), c.journal);
    }
    // A non-zero result from the tag call aborts.
    EmuWorld().scripts().next(FNSendTag, 2);
    EXPECT_THROW(driver->SendTagStr(1008, "a@b.c"), EAbort);
}

TEST_F(DriverHelpers, PrintStringWidthRestoresThePasswordOnEveryWayOut)
{
    fonts = EmuPaper::PresetFonts();
    // The list is zero-based while font numbers start at 1, so index 1 is font 2. Each entry gives
    // print width, character width and a third value.
    fonts[1] = {576, 0, 24}; // CharWidth 0
    fonts[2] = {10, 12, 24}; // print width below the character width
    start();
    driver->setPassword(5);
    driver->setSysAdminPassword(29);
    journal();
    // Journal at 309: the driver switches Password to the system administrator's 29 for
    // GetFontMetrics, then writes the operator's 5 back.
    EXPECT_EQ(driver->GetPrintStringWidth(1), 48);
    EXPECT_EQ(journal(), QStringLiteral("Password=29; FontType=1; GetFontMetrics→0; Password=5"));
    // Fonts 2 and 3 have no usable character width, so both give a width of 40.
    EXPECT_EQ(driver->GetPrintStringWidth(2), 40);
    EXPECT_EQ(driver->GetPrintStringWidth(3), 40);
    EXPECT_EQ(driver->Password(), 5);
    // A font the register lacks aborts, yet the password is still put back.
    EXPECT_THROW(driver->GetPrintStringWidth(11), EAbort) << "no font 11";
    EXPECT_EQ(driver->Password(), 5);
    EmuWorld().scripts().next(GetFontMetrics, -1);
    journal();
    // A failed GetFontMetrics, answering -1, still ends with Password=5 in the journal.
    EXPECT_THROW(driver->GetPrintStringWidth(1), EAbort);
    EXPECT_EQ(journal(), QStringLiteral("Password=29; FontType=1; GetFontMetrics→-1; Password=5"));
}

TEST_F(DriverHelpers, PrintTextCutsLinesToTheFontWidth)
{
    fonts = EmuPaper::PresetFonts();
    // Font 4 is 480 wide with 12 per character: 480 / 12 = 40 characters per line.
    fonts[3] = {480, 12, 24}; // font 4: 40 characters
    fonts[4] = {11, 12, 24}; // font 5: no usable width, so 40 characters
    start();
    const QString long95 = QString(95, u'x').replace(40, 1, u'A').replace(80, 1, u'B');
    driver->PrintText(long95 + QStringLiteral("\r\n\r\nend\n"), 4);
    const QStringList lines = EmuPaper::Lines(device());
    ASSERT_EQ(lines.size(), 5) << lines.join('|').toStdString();
    EXPECT_EQ(lines[0].size(), 40);
    EXPECT_TRUE(lines[1].startsWith(u'A'));
    EXPECT_EQ(lines[1].size(), 40);
    EXPECT_TRUE(lines[2].startsWith(u'B'));
    EXPECT_EQ(lines[2].size(), 15);
    EXPECT_EQ(lines[3], QString()) << "an empty line prints once";
    EXPECT_EQ(lines[4], QStringLiteral("end")) << "and a final break adds nothing";
    // No passwords were set, so both the switch to the administrator password and the restore
    // write 30.
    EXPECT_TRUE(journal().startsWith(QStringLiteral("Password=30; FontType=4; GetFontMetrics→0; Password=30; "
                                                    "StringForPrinting=xxxx")));

    EmuPaper::Clear(device());
    // Font 5 falls back to 40, so 45 characters print as 40 and then 5.
    driver->PrintText(QString(45, u'y'), 5);
    EXPECT_EQ(EmuPaper::Lines(device()), (QStringList {QString(40, u'y'), QString(5, u'y')}));

    // Font 0: the driver wraps.
    EmuPaper::Clear(device());
    journal();
    // For font 0 the driver reads no metrics and hands the whole text to PrintStringWithWrap.
    driver->PrintText(QStringLiteral("abc"), 0);
    EXPECT_EQ(journal(), QStringLiteral("StringForPrinting=abc; PrintStringWithWrap→0"));
}

TEST_F(DriverHelpers, PrintTextRetriesBusyAnswersFiveTimesAtMost)
{
    start();
    TSteppedRetryTimer timer;
    auto& scripts = EmuWorld().scripts();
    // Four busy answers, then success: five PrintStringWithFont calls, with one 50 ms pause after
    // each of the four busy ones.
    scripts.next(
        PrintStringWithFont, {TEmuAnswer::Code(80), TEmuAnswer::Code(75), TEmuAnswer::Code(80), TEmuAnswer::Code(80)});
    driver->PrintText(QStringLiteral("ok"), 1);
    EXPECT_EQ(timer.sleeps, QList<int>(4, 50)) << "a 50 ms pause after each busy answer";
    EXPECT_EQ(EmuPaper::Lines(device()), QStringList {QStringLiteral("ok")});
    EXPECT_EQ(EmuWorld().journal().callsText({EmuObjectId(*driver), mark}),
        QStringLiteral("GetFontMetrics→0; PrintStringWithFont→80; PrintStringWithFont→75; PrintStringWithFont→80; "
                       "PrintStringWithFont→80; PrintStringWithFont→0"));

    mark = EmuWorld().journal().mark();
    // Five busy answers in a row use up the five tries. The pause after the last busy answer also
    // counts, giving 4 + 5 pauses in total, and "second" is never sent.
    scripts.next(PrintStringWithFont, 80, 5);
    EXPECT_THROW(driver->PrintText(QStringLiteral("first\nsecond"), 1), EAbort);
    EXPECT_EQ(EmuWorld().journal().callsText({EmuObjectId(*driver), mark}),
        QStringLiteral("GetFontMetrics→0; PrintStringWithFont→80; PrintStringWithFont→80; PrintStringWithFont→80; "
                       "PrintStringWithFont→80; PrintStringWithFont→80"))
        << "the fifth busy answer ends the whole print";
    EXPECT_EQ(timer.sleeps, QList<int>(4 + 5, 50));

    // Another refusal is not retried.
    mark = EmuWorld().journal().mark();
    // 101 is not a busy code, so it gets one call and then an abort.
    scripts.next(PrintStringWithFont, 101);
    EXPECT_THROW(driver->PrintText(QStringLiteral("x"), 1), EAbort);
    EXPECT_EQ(EmuWorld().journal().callsText({EmuObjectId(*driver), mark}),
        QStringLiteral("GetFontMetrics→0; PrintStringWithFont→101"));
}

TEST_F(DriverHelpers, SendCommandReturnsTheResultUncheckedAndTheAnswerBytes)
{
    TEmuWorldConfig config;
    start(TEmuPreset::Base, config);
    QByteArray answer;
    // The command goes out with BinaryConversion=1 as spaced hex TransferBytes through
    // ExchangeBytes. The answer starts with EB 00, followed by the board version text.
    EXPECT_EQ(driver->SendCommand(QByteArray::fromHex("FEEB00000000"), answer), 0);
    EXPECT_EQ(journal(), QStringLiteral("BinaryConversion=1; TransferBytes=FE EB 00 00 00 00; ExchangeBytes→0"));
    EXPECT_EQ(answer.left(2), QByteArray::fromHex("EB00"));
    EXPECT_EQ(QString::fromLatin1(answer.mid(2)).trimmed(), EmuRaw::BoardVersion());
    EXPECT_EQ(driver->ECRInput(), QStringLiteral("FE EB 00 00 00 00"));

    // With raw code FEE1 unsupported, the register answers 55. SendCommand returns that code
    // rather than aborting, and ResultCode agrees.
    EmuWorld().device().config().unsupportedRawCodes.insert(0xFEE1);
    EXPECT_EQ(driver->SendCommand(QByteArray::fromHex("FEE100000000")), 55);
    EXPECT_EQ(driver->ResultCode(), 55);
}

TEST_F(DriverHelpers, AmountToStrFollowsPointPosition)
{
    start();
    // The expected text uses the current locale's decimal point, so the cases hold in any locale.
    const QString sep = QLocale().decimalPoint();
    struct Case {
        qint64 raw;
        bool point;
        QString text;
    };
    const Case cases[] = {
        {123456, true, "12" + sep + "35"},
        {123456, false, "12"},
        {-129999, false, "-12"},
        {-129999, true, "-13" + sep + "00"},
        {-5000, true, "-0" + sep + "50"},
        {0, true, "0" + sep + "00"},
        {1000000000, false, "100000"},
        // The ends of the amount range round without overflow.
        {std::numeric_limits<qint64>::max(), true, "922337203685477" + sep + "58"},
        {std::numeric_limits<qint64>::min(), true, "-922337203685477" + sep + "58"},
        {std::numeric_limits<qint64>::min(), false, "-922337203685477"},
    };
    // Raw amounts are ten-thousandths of a unit. With the point on, the amount is rounded to
    // hundredths: 123456 becomes 12.35, and -129999 (-12.9999) becomes -13.00. With the point off,
    // the fraction is dropped: -12.9999 becomes -12. A minimum amount of -922337203685477.5808
    // rounds to .58 without overflowing.
    for (const auto& c : cases) {
        driver->setPointPosition(c.point);
        EXPECT_EQ(driver->AmountToStr(Currency::fromRaw(c.raw)), c.text) << c.raw << " " << c.point;
    }
}
