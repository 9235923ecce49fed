/*
 * These tests drive the wizard's global driver object against an emulated device world. They cover
 * its creation and release, turning result codes into errors, the mapping of logical tables,
 * tolerant reads, format version rules for two presets, reading registration texts, the Trevalt
 * flag and busy retries. The fixture's start resets the world with one device preset, recreates
 * the global object and sets a journal mark. journal() returns the global object's entries since
 * the mark and then moves the mark, so each check sees only the calls made by the step just before
 * it. Scripts queue answers for a member's next calls, which lets a test make a chosen call fail.
 */
#include "QtPrinters.h"
#include "SteppedRetryTimer.h"
#include "common/errors/Errors.h"
#include "driver/BusyRetry.h"
#include "driver/Fendrix.h"
#include "driver/FiscalTable.h"
#include "emulator/EmuErrors.h"
#include "emulator/EmuTesting.h"
#include "emulator/families/emuTables.h"
#include "wizard/driver/WizardDriver.h"

#include <gtest/gtest.h>

using enum TFendrixMember;

namespace {

// The wizard's global driver object over a fresh world of the given preset.
class WizardDriver : public ::testing::Test {
protected:
    // The object is freed before it is created, because CreateDriver keeps an existing object (as
    // the first test shows). The mark is set after creation, so creation's own entry
    // (OFDExchangeSuspended=True) is left out of journal().
    void start(TEmuPreset preset = TEmuPreset::Base)
    {
        TEmuWorldConfig config;
        config.devices = {TEmuDeviceConfig::make(preset)};
        ResetEmuWorld(config);
        wizard::FreeDriver();
        wizard::CreateDriver();
        mark = EmuWorld().journal().mark();
    }
    void TearDown() override { wizard::FreeDriver(); }
    // The journal of the global object since the last look.
    QString journal()
    {
        // Entries are filtered both by the global object's id and by the mark, so the calls of
        // other objects never show.
        const QString text = EmuWorld().journal().text({EmuObjectId(wizard::Driver()), mark});
        mark = EmuWorld().journal().mark();
        return text;
    }
    static QString ErrorOf(const std::function<void()>& fn)
    {
        try {
            fn();
        } catch (const EError& e) {
            return e.message();
        }
        return QStringLiteral("(no error)");
    }
    TEmuDevice& device() { return EmuWorld().device(); }
    TEmuScripts& scripts() { return EmuWorld().scripts(); }

    quint64 mark = 0;
};

} // namespace

// A second CreateDriver leaves the same object in place. Creating it writes exactly one journal
// entry, which sets the exchange-suspended property to true.
TEST_F(WizardDriver, OneGlobalObjectWithTheOperatorExchangeSuspended)
{
    ResetEmuWorld();
    wizard::FreeDriver();
    EXPECT_FALSE(wizard::DriverExists());
    wizard::CreateDriver();
    TFendrix* first = &wizard::Driver();
    wizard::CreateDriver();
    EXPECT_EQ(&wizard::Driver(), first);
    EXPECT_EQ(EmuWorld().journal().text({EmuObjectId(*first)}), QStringLiteral("OFDExchangeSuspended=True"));
    wizard::FreeDriver();
    EXPECT_FALSE(wizard::DriverExists());
}

// CheckResult takes its description from the driver's last answer, here the scripted ReadTable
// failure, and formats it as "Ошибка N, description".
TEST_F(WizardDriver, CheckResultRaisesTheCodeAndTheDriversDescription)
{
    start();
    EXPECT_NO_THROW(wizard::CheckResult(0));
    scripts().next(ReadTable, {TEmuAnswer::Code(2, QStringLiteral("Другое состояние ФН"))});
    wizard::Driver().ReadTable();
    EXPECT_EQ(ErrorOf([] { wizard::CheckResult(2); }), QStringLiteral("Ошибка 2, Другое состояние ФН"));
}

// Each access to a logical table first reads a model parameter to find the physical number: 72 for
// table 18, 73 for 19 and 75 for 24.
TEST_F(WizardDriver, LogicalTablesAreMappedForReadsAndWrites)
{
    start(TEmuPreset::T); // 18 -> 13, 19 -> 15, 24 -> 16
    EmuTables::SetField(device(), 13, 1, 7, QStringLiteral("ООО Ромашка"));
    EXPECT_EQ(wizard::ReadTableStr(18, 1, 7), QStringLiteral("ООО Ромашка"));
    EXPECT_EQ(journal(),
        QStringLiteral("ModelParamNumber=72; ReadModelParamValue→0; "
                       "TableNumber=13; RowNumber=1; FieldNumber=7; ReadTable→0"));
    wizard::WriteTableStr(19, 1, 1, QStringLiteral("ofd.example.ru"));
    EXPECT_EQ(journal(),
        QStringLiteral("ModelParamNumber=73; ReadModelParamValue→0; "
                       "TableNumber=15; RowNumber=1; FieldNumber=1; ValueOfFieldString=ofd.example.ru; WriteTable→0"));
    EXPECT_EQ(EmuTables::FieldText(device(), 15, 1, 1), QStringLiteral("ofd.example.ru"));
    // A number into a text field goes as its decimal text (the automatic device number).
    wizard::WriteTableInt(24, 1, 1, 42);
    EXPECT_EQ(journal(),
        QStringLiteral(
            "ModelParamNumber=75; ReadModelParamValue→0; "
            "TableNumber=16; RowNumber=1; FieldNumber=1; GetFieldStruct→0; ValueOfFieldString=42; WriteTable→0"));
    EXPECT_EQ(EmuTables::FieldText(device(), 16, 1, 1), QStringLiteral("42"));
    // Table 17 is not mapped, so no parameter is read. The field structure shows an integer field,
    // and the value goes as an integer.
    wizard::WriteTableInt(17, 1, 17, 2);
    EXPECT_EQ(journal(),
        QStringLiteral(
            "TableNumber=17; RowNumber=1; FieldNumber=17; GetFieldStruct→0; ValueOfFieldInteger=2; WriteTable→0"));
    // The row is fixed at 1, and the integer is written without asking for the field structure.
    wizard::WriteTableRow1Int(18, 22, 5);
    EXPECT_EQ(journal(),
        QStringLiteral("ModelParamNumber=72; ReadModelParamValue→0; "
                       "TableNumber=13; RowNumber=1; FieldNumber=22; ValueOfFieldInteger=5; WriteTable→0"));
    EXPECT_EQ(wizard::ReadTableInt(18, 1, 22), 5);
    // A table with no logical mapping keeps its own number.
    EXPECT_EQ(wizard::GetTableNumber(10), 10);
}

// A missing field answers code 93, as the last check shows, and the tolerant reads turn that into
// an empty text or zero. Any other code, such as 2 or -1, still raises with its description.
TEST_F(WizardDriver, TolerantReadsGiveEmptyOrZeroForAMissingTableOrField)
{
    start();
    EXPECT_EQ(wizard::ReadTableStrSafe(18, 1, 99), QString());
    EXPECT_EQ(wizard::ReadTableIntSafe(99, 1, 1), 0);
    EXPECT_EQ(wizard::ReadTableStrSafe(18, 1, 7), EmuTables::FieldText(device(), 18, 1, 7));
    // Any other failure raises.
    scripts().next(ReadTable, {TEmuAnswer::Code(2, QStringLiteral("Другое состояние ФН"))});
    EXPECT_EQ(ErrorOf([] { wizard::ReadTableStrSafe(18, 1, 7); }), QStringLiteral("Ошибка 2, Другое состояние ФН"));
    scripts().next(ReadTable, {TEmuAnswer::Code(-1, QStringLiteral("Нет связи"))});
    EXPECT_EQ(ErrorOf([] { wizard::ReadTableIntSafe(18, 1, 16); }), QStringLiteral("Ошибка -1, Нет связи"));
    // The plain reads raise on 93 too.
    EXPECT_EQ(
        ErrorOf([] { wizard::ReadTableStr(18, 1, 99); }), QStringLiteral("Ошибка 93, ") + EmuErrorDescription(93));
}

// With the Base preset, the version goes into table 17, row 1, field 17. Writing 4 also sets field
// 3 to 2, while writing 0 writes field 17 alone. With the T preset, the version goes into table
// 10, row 1, field 29. Code 1 is written there as 0, and the version read back comes from field 4
// rather than the field written.
TEST_F(WizardDriver, FormatVersionRulesOfBothFamilies)
{
    start(TEmuPreset::Base);
    wizard::WriteFFDVersion(4);
    EXPECT_EQ(EmuTables::FieldInt(device(), 17, 1, 17), 4);
    EXPECT_EQ(EmuTables::FieldInt(device(), 17, 1, 3), 2);
    EXPECT_EQ(wizard::ReadFFDVersion(), 4);
    // Field 3 is reset and the mark moved, so the checks below see only what the write of 0
    // changes and calls.
    EmuTables::SetField(device(), 17, 1, 3, 0);
    mark = EmuWorld().journal().mark();
    wizard::WriteFFDVersion(0);
    EXPECT_EQ(EmuTables::FieldInt(device(), 17, 1, 17), 0);
    EXPECT_EQ(EmuTables::FieldInt(device(), 17, 1, 3), 0); // only field 17 written
    EXPECT_EQ(EmuWorld().journal().callsText({EmuObjectId(wizard::Driver()), mark}),
        QStringLiteral("GetDeviceMetrics→0; ReadModelParamValue→0; GetFieldStruct→0; WriteTable→0"));
    EXPECT_FALSE(wizard::IsUModel19());

    start(TEmuPreset::T);
    EXPECT_TRUE(wizard::IsTrevalt());
    EXPECT_TRUE(wizard::IsUModel19());
    EmuTables::SetField(device(), 10, 1, 29, 4);
    wizard::WriteFFDVersion(1); // this family has no code 1
    EXPECT_EQ(EmuTables::FieldInt(device(), 10, 1, 29), 0);
    wizard::WriteFFDVersion(2);
    EXPECT_EQ(EmuTables::FieldInt(device(), 10, 1, 29), 2);
    EXPECT_EQ(wizard::ReadFFDVersion(), EmuTables::FieldInt(device(), 10, 1, 4));
}

// With the T preset, fields are read from physical table 13 in the order they are asked for, with
// spaces trimmed. Fields not asked for are neither read nor filled.
TEST_F(WizardDriver, RegistrationTextsAreReadTrimmedInTheOrderAsked)
{
    start(TEmuPreset::T); // the fiscal table is physical table 13 here
    EmuTables::SetField(device(), 13, 1, 8, QStringLiteral("  Иванов И.И.  "));
    EmuTables::SetField(device(), 13, 1, 14, QStringLiteral("Магазин 2 "));
    const wizard::TRegistrationTexts texts
        = wizard::ReadRegistrationTexts({FiscalTable::Cashier, FiscalTable::PayPlace, FiscalTable::KKTSerial});
    EXPECT_EQ(texts.Cashier, QStringLiteral("Иванов И.И."));
    EXPECT_EQ(texts.PayPlace, QStringLiteral("Магазин 2"));
    EXPECT_EQ(texts.KKTSerial, EmuTables::FieldText(device(), 13, 1, 1).trimmed());
    EXPECT_FALSE(texts.KKTSerial.isEmpty());
    EXPECT_TRUE(texts.User.isEmpty()) << "a field not asked for is not read";
    // Splitting the journal on "; " and keeping the FieldNumber entries shows the order of the
    // reads: 8, 14, 1.
    const QStringList fields = journal().split(QStringLiteral("; ")).filter(QStringLiteral("FieldNumber="));
    EXPECT_EQ(fields, (QStringList {"FieldNumber=8", "FieldNumber=14", "FieldNumber=1"}));

    // Each read is checked: a failure raises and stops the reading there.
    scripts().next(ReadTable, {TEmuAnswer::Code(0), TEmuAnswer::Code(2, QStringLiteral("Другое состояние ФН"))});
    EXPECT_EQ(ErrorOf([] {
        wizard::ReadRegistrationTexts({FiscalTable::INN, FiscalTable::RNM, FiscalTable::User});
    }),
        QStringLiteral("Ошибка 2, Другое состояние ФН"));
    // The scripted answers are 0 and then 2, so the second read fails and the third is never made,
    // leaving two ReadTable calls.
    EXPECT_EQ(journal().count(QStringLiteral("ReadTable→")), 2);
}

// GetTableNumber(18) leaves a table number as the last parameter value. ReadTrevaltParam does not
// check its own parameter read, so when that read fails it reads the leftover value and gives
// false. The next unscripted read gives true. IsTrevalt, by contrast, raises when GetDeviceMetrics
// fails.
TEST_F(WizardDriver, TrevaltFlagIsReadWithoutCheckingTheParameterRead)
{
    start(TEmuPreset::T);
    // A failing read leaves the value of the previous parameter read (18 is no "true").
    wizard::GetTableNumber(18);
    scripts().next(ReadModelParamValue, 2);
    EXPECT_FALSE(wizard::ReadTrevaltParam());
    EXPECT_TRUE(wizard::ReadTrevaltParam());
    scripts().next(GetDeviceMetrics, 2);
    EXPECT_THROW(wizard::IsTrevalt(), EError);
}

TEST_F(WizardDriver, BusyCallsAreRepeatedUpToTheBound)
{
    start();
    // Opening a re-registration report is what lets the tags below be sent.
    wizard::Driver().setReportTypeInt(2); // a re-registration report takes the tags
    ASSERT_EQ(wizard::Driver().FNBeginRegistrationReport(), 0);

    // The timer's sleeps list records each wait between repeats, and it stays empty when the
    // repeats come at once.
    TSteppedRetryTimer timer;
    // Three busy answers, then the tag goes through.
    scripts().next(FNSendTag, {TEmuAnswer::Code(80), TEmuAnswer::Code(75), TEmuAnswer::Code(80)});
    mark = EmuWorld().journal().mark();
    wizard::SendTagStr(1203, QStringLiteral("500100732259"));
    EXPECT_EQ(journal(),
        QStringLiteral("TagNumber=1203; TagValueStr=500100732259; TagType=7; "
                       "FNSendTag→80; FNSendTag→75; FNSendTag→80; FNSendTag→0"));
    // Only the low byte of 0x144 (324) is sent: 0x44, which is 68, with tag type 0.
    wizard::SendTagByte(1057, 0x144);
    EXPECT_EQ(journal(), QStringLiteral("TagNumber=1057; TagValueInt=68; TagType=0; FNSendTag→0"));

    // A register that stays busy: the bound of tries, then its last answer as the error.
    scripts().always(FNBuildRegistrationReport, 80);
    EXPECT_EQ(
        ErrorOf([] { wizard::FNBuildRegistrationReport(); }), QStringLiteral("Ошибка 80, ") + EmuErrorDescription(80));
    const QStringList calls = EmuWorld().journal().callsText({EmuObjectId(wizard::Driver()), mark}).split("; ");
    // The number of calls equals maxTries, and every one of them is the busy report call, so
    // nothing else is tried.
    EXPECT_EQ(calls.size(), RetryPolicies::RegistrationCall.maxTries);
    EXPECT_EQ(calls.count(QStringLiteral("FNBuildRegistrationReport→80")), RetryPolicies::RegistrationCall.maxTries);
    EXPECT_TRUE(timer.sleeps.isEmpty()) << "repeated at once";
    // A register slow to answer and busy: the time limit ends the repeats (2.5 s a call here).
    {
        // At 2.5 s a call, the time limit stops the repeats after the fourth call.
        TSteppedRetryTimer slow(2500);
        mark = EmuWorld().journal().mark();
        EXPECT_THROW(wizard::FNBuildRegistrationReport(), EError);
        EXPECT_EQ(EmuWorld().journal().callsText({EmuObjectId(wizard::Driver()), mark}),
            QStringLiteral("FNBuildRegistrationReport→80; FNBuildRegistrationReport→80; "
                           "FNBuildRegistrationReport→80; FNBuildRegistrationReport→80"));
    }
    // Any other failure is not repeated.
    scripts().clear();
    // The always-busy script was cleared first, so code 2 is the only queued answer and one call
    // is made.
    scripts().next(FNBuildRegistrationReport, 2);
    mark = EmuWorld().journal().mark();
    EXPECT_THROW(wizard::FNBuildRegistrationReport(), EError);
    EXPECT_EQ(EmuWorld().journal().callsText({EmuObjectId(wizard::Driver()), mark}),
        QStringLiteral("FNBuildRegistrationReport→2"));
}
