/*
 * Tests TRegParams::RegisterKKT against an emulated register. StartWorld resets the emulator with
 * one device of a chosen family and fiscal-storage phase, then recreates the global wizard driver.
 * A journal mark is taken, the registration runs, and RegistrationSteps turns the driver's journal
 * since the mark into readable steps that are compared with expected lists. Scripted answers make
 * one call fail, so the tests can check the raised message and whether the open report is
 * cancelled. The mark is always taken after StartWorld, so the setup's calls stay out of the
 * compared steps.
 */
#include "QtPrinters.h"
#include "SampleRegParams.h"
#include "common/errors/Errors.h"
#include "driver/Fendrix.h"
#include "emulator/EmuErrors.h"
#include "emulator/EmuTesting.h"
#include "emulator/families/emuFN.h"
#include "emulator/families/emuTables.h"
#include "wizard/driver/WizardDriver.h"
#include "wizard/registration/RegParams.h"

#include <gtest/gtest.h>

using enum TFendrixMember;

namespace {

// The journal of the global driver object as the steps of the registration: table writes as
// "W table.field=value" (physical table numbers), tags as "Tag number=value", the report's
// properties as "Name=value" and the other calls as "Name→result". The model-parameter and
// field-structure queries of the table helpers are left out.
QStringList RegistrationSteps(quint64 since)
{
    // The WriteTable and FNSendTag steps are built from the properties written before the call, so
    // inputs keeps the last value written to each property.
    QStringList steps;
    QMap<TFendrixMember, QVariant> inputs;
    // Tracks whether the next table write's value went through the integer or the string property;
    // the integer one is assumed until either is written.
    TFendrixMember lastValue = ValueOfFieldInteger;
    // Only writes of these properties appear as steps; every other write only updates inputs.
    const QSet<TFendrixMember> shown
        = {Timeout, ReportTypeInt, INN, KKTRegistrationNumber, TaxType, WorkMode, RegistrationReasonCode};
    // Entries are read only for the driver object and only from the mark on, in journal order.
    for (const TEmuJournalEntry& e : EmuWorld().journal().entries({EmuObjectId(wizard::Driver()), since})) {
        if (e.kind == TEmuJournalKind::Write) {
            inputs[e.member] = e.value;
            if (e.member == ValueOfFieldInteger || e.member == ValueOfFieldString)
                lastValue = e.member;
            if (shown.contains(e.member))
                steps << e.text();
            // Property writes never reach the switch below.
            continue;
        }
        switch (e.member) {
        case ReadModelParamValue:
        case GetFieldStruct: break;
        case WriteTable:
            // A nonzero result is appended: table 17, field 17, value 2 and result 105 give "W
            // 17.17=2→105"; a zero result adds nothing.
            steps << QStringLiteral("W %1.%2=%3")
                         .arg(inputs[TableNumber].toInt())
                         .arg(inputs[FieldNumber].toInt())
                         .arg(inputs[lastValue].toString())
                    + (e.result ? QStringLiteral("→%1").arg(e.result) : QString());
            break;
        case FNSendTag:
            steps << QStringLiteral("Tag %1=%2→%3")
                         .arg(inputs[TagNumber].toInt())
                         .arg(inputs[inputs[TagType].toInt() == 7 ? TagValueStr : TagValueInt].toString())
                         .arg(e.result);
            break;
        default: steps << e.text();
        }
    }
    return steps;
}

// Each job chooses the storage phase in StartWorld, the parameters in Params and the expected
// report type.
enum class TJob { First, NewFN, Reregistration };

// One table row: name feeds SCOPED_TRACE, ffd goes into TRegParams::FFD, and expected is the whole
// step list.
struct TCase {
    const char* name;
    TEmuPreset preset;
    TJob job;
    int ffd;
    QStringList expected;
};

// Varies the sample parameters by job; the expected lists in Cases depend on each value set here.
TRegParams Params(TJob job, int ffd)
{
    TRegParams p = SampleRegParams();
    p.FirstTime = job == TJob::First;
    p.NewFN = job == TJob::NewFN;
    p.OFDEnabled = job != TJob::Reregistration;
    p.FFD = ffd;
    p.OFDUrl = "www.ofd.ru";
    // Agent 4 on a first registration with FFD 2 on the T family is what yields tag 1057 in the
    // expected steps.
    p.Agent = job == TJob::Reregistration ? 0 : 0x04;
    p.WorkMode = job == TJob::First ? 0x24 : 0x20; // automatic mode only on the first registration
    p.AutomatNumber = "A-17";
    // Re-registration leaves the extended mode NotSet, and the test expects 0 in the stored
    // registration; the other jobs expect 0x11.
    p.WorkModeEx = job == TJob::Reregistration ? quint8(TRegParams::NotSet) : quint8(0x11);
    p.ReasonCode = job == TJob::Reregistration ? 3 : 2;
    // Bits 31 and 2 are set; written as a signed 32-bit integer, 0x80000004 appears as -2147483644
    // in the expected table writes.
    p.ReasonCodesEx = 0x80000004u;
    // An empty cashier INN means no tag 1203 is expected on a first registration; the other jobs
    // expect Tag1203.
    p.CashierINN = job == TJob::First ? "" : "500100732259";
    p.ServerKM = "km.example.ru";
    p.PortKM = 7791;
    return p;
}

// The table writes of the user's data into the FS table.
QStringList UserData(int fs)
{
    // The nine values go into fields 7 to 15 in this order: the first into field 7, the last into
    // field 15.
    QStringList w;
    const QStringList values = {"ООО Ромашка", "Иванов", "г. Москва", "ОФД", "www.ofd.ru", "7736207543",
        "www.nalog.gov.ru", "Магазин", "kkt@example.ru"};
    for (int i = 0; i < values.size(); ++i)
        w << QStringLiteral("W %1.%2=%3").arg(fs).arg(7 + i).arg(values[i]);
    return w;
}

QStringList Report(int reportType, int reason, const char* build)
{
    // Report type 0 expects WorkMode 36 (0x24, the first-registration mode from Params) and other
    // types expect 32 (0x20); the build call with a zero result closes the list.
    return {QStringLiteral("INN=7707083893"), QStringLiteral("KKTRegistrationNumber=0000000001010091"),
        QStringLiteral("TaxType=3"), QStringLiteral("WorkMode=%1").arg(reportType == 0 ? 36 : 32),
        QStringLiteral("RegistrationReasonCode=%1").arg(reason), QStringLiteral("WaitForPrinting→0"),
        QString::fromLatin1(build) + QStringLiteral("→0")};
}

const QStringList Tag1203 = {"Tag 1203=500100732259→0"};

QList<TCase> Cases()
{
    // Every case starts with the timeout and a metrics query. Base then writes tables 17, 18, 19
    // and 24, and T writes tables 10, 13, 15 and 16, with its second metrics query after W 10.32.
    const QStringList start = {"Timeout=10000", "GetDeviceMetrics→0"};
    // Report types 0, 1 and 2 are expected for a first registration, a new fiscal storage and a
    // re-registration, in that order.
    const QStringList begin0 = {"ReportTypeInt=0", "FNBeginRegistrationReport→0"};
    const QStringList begin1 = {"ReportTypeInt=1", "FNBeginRegistrationReport→0"};
    const QStringList begin2 = {"ReportTypeInt=2", "FNBeginRegistrationReport→0"};
    // In these lists, OFD server writes appear only when OFDEnabled is set and the automat number
    // only on a first registration. KM server writes and extended reasons appear only with FFD 4,
    // whose build call is FNBuildReregistrationReport even for a new fiscal storage. A new fiscal
    // storage expects reason 1, although Params sets 2.
    return {
        {"base, first registration, format 1.05", TEmuPreset::Base, TJob::First, 2,
            start + QStringList {"GetDeviceMetrics→0", "W 17.17=2", "W 17.3=2"} + UserData(18)
                + QStringList {"W 18.16=4", "W 18.21=17", "W 24.1=A-17", "W 19.1=ofd.example.ru", "W 19.2=7777"}
                + begin0 + Report(0, 2, "FNBuildRegistrationReport")},
        {"base, new fiscal storage, format 1.05", TEmuPreset::Base, TJob::NewFN, 2,
            start + QStringList {"GetDeviceMetrics→0", "W 17.17=2", "W 17.3=2"} + UserData(18)
                + QStringList {"W 18.16=4", "W 18.21=17", "W 19.1=ofd.example.ru", "W 19.2=7777"} + begin1 + Tag1203
                + Report(1, 1, "FNBuildRegistrationReport")},
        {"base, re-registration, format 1.2", TEmuPreset::Base, TJob::Reregistration, 4,
            start + QStringList {"GetDeviceMetrics→0", "W 17.17=4", "W 17.3=2"} + UserData(18)
                + QStringList {"W 18.21=0", "W 19.5=km.example.ru", "W 19.6=7791"} + begin2 + Tag1203
                + QStringList {"W 18.22=-2147483644"} + Report(2, 3, "FNBuildReregistrationReport")},
        {"T, first registration, format 1.05", TEmuPreset::T, TJob::First, 2,
            start + QStringList {"W 10.32=1", "GetDeviceMetrics→0", "W 10.29=2"} + UserData(13)
                + QStringList {"W 13.21=17", "W 16.1=A-17", "W 15.1=ofd.example.ru", "W 15.2=7777"} + begin0
                + QStringList {"Tag 1057=4→0"} + Report(0, 2, "FNBuildRegistrationReport")},
        {"T, new fiscal storage, format 1.2", TEmuPreset::T, TJob::NewFN, 4,
            start + QStringList {"W 10.32=1", "GetDeviceMetrics→0", "W 10.29=4"} + UserData(13)
                + QStringList {"W 13.21=17", "W 15.1=ofd.example.ru", "W 15.2=7777", "W 15.5=km.example.ru",
                    "W 15.6=7791"}
                + begin1 + Tag1203 + QStringList {"W 13.22=-2147483644"} + Report(1, 1, "FNBuildReregistrationReport")},
        {"T, re-registration, format 1.2", TEmuPreset::T, TJob::Reregistration, 4,
            start + QStringList {"W 10.32=1", "GetDeviceMetrics→0", "W 10.29=4"} + UserData(13)
                + QStringList {"W 13.21=0", "W 15.5=km.example.ru", "W 15.6=7791"} + begin2 + Tag1203
                + QStringList {"W 13.22=-2147483644"} + Report(2, 3, "FNBuildReregistrationReport")},
    };
}

// A world whose register suits the job: a fresh fiscal storage for a first registration,
// a fiscalised one for a re-registration, a replaced one for a new fiscal storage.
void StartWorld(TEmuPreset preset, TJob job)
{
    TEmuWorldConfig config;
    config.devices = {TEmuDeviceConfig::make(preset)};
    // Only a first registration starts on a fresh storage.
    config.devices[0].fnPhase = job == TJob::First ? TEmuFNPhase::Fresh : TEmuFNPhase::Fiscalised;
    ResetEmuWorld(config);
    // A new fiscal storage starts from a fiscalised storage that is then replaced.
    if (job == TJob::NewFN)
        EmuFN::ReplaceFN(EmuWorld().device());
    // The driver is freed and recreated after the reset, so each run starts with a new driver
    // object.
    wizard::FreeDriver();
    wizard::CreateDriver();
}

QString ErrorOf(const TRegParams& p)
{
    // Returns "(no error)" when the registration completes, so a missed failure shows up in the
    // compared message.
    try {
        p.RegisterKKT();
    } catch (const EError& e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

class RegisterKKT : public ::testing::Test {
protected:
    // Frees the global driver after each test, including one left by an ASSERT that stopped a
    // loop.
    void TearDown() override { wizard::FreeDriver(); }
};

} // namespace

TEST_F(RegisterKKT, CallSequenceOfEveryJobOnBothFamilies)
{
    for (const TCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        StartWorld(c.preset, c.job);
        TEmuDevice& device = EmuWorld().device();
        // Counted before the run, so the check after it requires exactly one new registration
        // document.
        const int registrations = EmuFN::RegistrationCount(device);
        const quint64 mark = EmuWorld().journal().mark();
        const TRegParams p = Params(c.job, c.ffd);
        ASSERT_NO_THROW(p.RegisterKKT());
        EXPECT_EQ(RegistrationSteps(mark), c.expected);
        // The register holds the new registration with the tags sent.
        const auto docs = EmuFN::Registrations(device);
        ASSERT_EQ(docs.size(), registrations + 1);
        EXPECT_EQ(docs.last().registration.inn, QStringLiteral("7707083893"));
        EXPECT_EQ(docs.last().registration.workModeEx, c.job == TJob::Reregistration ? 0 : 0x11);
        // Only Base's first registration expects no tags: its cashier INN is empty and its
        // expected steps send no tag 1057.
        EXPECT_EQ(docs.last().tags.isEmpty(), c.job == TJob::First && c.preset == TEmuPreset::Base);
        EXPECT_EQ(EmuFN::OpenDocument(device), 0);
        // The timeout written at the start is still in effect.
        EXPECT_EQ(wizard::Driver().Timeout(), 10000);
    }
}

TEST_F(RegisterKKT, FailureFromTheOpeningOnCancelsTheDocument)
{
    const TRegParams p = Params(TJob::Reregistration, 4);
    // The opening itself fails.
    StartWorld(TEmuPreset::Base, TJob::Reregistration);
    // The next FNBeginRegistrationReport answers with code 2; the raised message combines that
    // code with the answer's text.
    EmuWorld().scripts().next(FNBeginRegistrationReport, {TEmuAnswer::Code(2, QStringLiteral("Другое состояние ФН"))});
    quint64 mark = EmuWorld().journal().mark();
    EXPECT_EQ(ErrorOf(p), QStringLiteral("Ошибка 2, Другое состояние ФН"));
    // Steps are compared from the report type on, so earlier table writes don't matter; the failed
    // opening is still followed by FNCancelDocument.
    EXPECT_EQ(RegistrationSteps(mark).mid(RegistrationSteps(mark).indexOf("ReportTypeInt=2")),
        QStringList({"ReportTypeInt=2", "FNBeginRegistrationReport→2", "FNCancelDocument→0"}));

    // A tag fails after the report was opened: the open report is dropped.
    StartWorld(TEmuPreset::Base, TJob::Reregistration);
    // In this job tag 1203 is the first FNSendTag after the opening, so it takes the scripted
    // failure.
    EmuWorld().scripts().next(FNSendTag, {TEmuAnswer::Code(12, QStringLiteral("Дублирование данных"))});
    mark = EmuWorld().journal().mark();
    EXPECT_EQ(ErrorOf(p), QStringLiteral("Ошибка 12, Дублирование данных"));
    EXPECT_EQ(RegistrationSteps(mark).mid(RegistrationSteps(mark).indexOf("FNBeginRegistrationReport→0")),
        QStringList({"FNBeginRegistrationReport→0", "Tag 1203=500100732259→12", "FNCancelDocument→0"}));
    // The cancel leaves no open document, and the count stays at the fiscalised storage's one
    // registration.
    EXPECT_EQ(EmuFN::OpenDocument(EmuWorld().device()), 0);
    EXPECT_EQ(EmuFN::RegistrationCount(EmuWorld().device()), 1);
}

// A first registration on a register that is registered already (the one Zelvik's first start
// makes) stops at the report's opening, and the error says why and what to do.
TEST_F(RegisterKKT, AFirstRegistrationOnARegisteredStorageSaysSoAndTheWayOut)
{
    // The storage is fiscalised but the parameters are for a first registration, so the opening
    // uses report type 0.
    StartWorld(TEmuPreset::Base, TJob::Reregistration);
    const quint64 mark = EmuWorld().journal().mark();
    EXPECT_EQ(ErrorOf(Params(TJob::First, 2)),
        QStringLiteral("Ошибка 2, Неверное состояние ФН: ФН уже зарегистрирован (фаза 03h); для регистрации новой "
                       "ККТ верните ККТ к заводскому состоянию в свойствах драйвера"));
    const QStringList steps = RegistrationSteps(mark);
    EXPECT_EQ(steps.mid(steps.indexOf("ReportTypeInt=0")),
        QStringList({"ReportTypeInt=0", "FNBeginRegistrationReport→2", "FNCancelDocument→0"}));
    // The failed opening is cancelled and no registration is added.
    EXPECT_EQ(EmuFN::RegistrationCount(EmuWorld().device()), 1);
}

TEST_F(RegisterKKT, FailingTableWriteRaisesAtOnceWithoutCancelling)
{
    StartWorld(TEmuPreset::Base, TJob::First);
    // Only the next WriteTable fails, and that is the first table write, W 17.17.
    EmuWorld().scripts().next(WriteTable, {TEmuAnswer::Code(105, QStringLiteral("Значение вне диапазона"))});
    const quint64 mark = EmuWorld().journal().mark();
    EXPECT_EQ(ErrorOf(Params(TJob::First, 2)), QStringLiteral("Ошибка 105, Значение вне диапазона"));
    // The list ends at the failed write: no report is opened and no FNCancelDocument follows.
    EXPECT_EQ(RegistrationSteps(mark),
        QStringList({"Timeout=10000", "GetDeviceMetrics→0", "GetDeviceMetrics→0", "W 17.17=2→105"}));
}

TEST_F(RegisterKKT, AgentTagOnlyForFormat105WithAnAgentOnTheTFamily)
{
    // On the T family with FFD 2, agent 0 must send no tag 1057 and agent 4 exactly one.
    for (const int agent : {0, 4}) {
        StartWorld(TEmuPreset::T, TJob::First);
        TRegParams p = Params(TJob::First, 2);
        p.Agent = quint8(agent);
        const quint64 mark = EmuWorld().journal().mark();
        // Not wrapped in ASSERT_NO_THROW; an exception would still fail the test through gtest.
        p.RegisterKKT();
        EXPECT_EQ(RegistrationSteps(mark).filter("Tag 1057").size(), agent ? 1 : 0) << agent;
    }
}
