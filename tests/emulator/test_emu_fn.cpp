/*
 * Runs the emulator's fiscal storage registration flow through the driver. A report is begun with
 * a type, tags may be sent to it while it is open, and a build call closes it, archives it and
 * moves the storage to its next phase. Helpers build a one-device world at a chosen phase, begin a
 * report, and fill the inputs read by both build calls. Results are checked in the driver's
 * outputs and in the device's tables, archive, paper and phase through EmuFN, EmuTables and
 * EmuPaper. The storage phase decides which report types are accepted, and one report can be open
 * at a time.
 */
#include "SaleLine.h"
#include "StoreScenario.h"
#include "common/numbers/RNM.h"
#include "driver/Fendrix.h"
#include "emulator/EmuErrors.h"
#include "emulator/EmuTesting.h"
#include "emulator/families/emuFN.h"
#include "emulator/families/emuPaper.h"
#include "emulator/families/emuTables.h"

#include <gtest/gtest.h>

using enum TFendrixMember;

namespace {

// Makes a world config of one device of the preset whose fiscal storage starts in the given phase.
TEmuWorldConfig WorldOf(TEmuPreset preset, TEmuFNPhase phase)
{
    TEmuWorldConfig config;
    config.devices = {TEmuDeviceConfig::make(preset)};
    config.devices[0].fnPhase = phase;
    return config;
}

// Sets the report type and begins the registration report, returning the result code; as the tests
// show, type 0 is a first registration, 1 follows a replaced storage and 2 is a re-registration.
int Begin(TFendrix& driver, int type)
{
    driver.setReportTypeInt(type);
    return driver.FNBeginRegistrationReport();
}

// Fills the INN, registration number, tax type, work mode and reason code read by both build
// calls; a first registration reports reason code 0 whatever is set here.
void SetRegistrationInputs(TFendrix& driver, const QString& inn, const QString& rnm)
{
    driver.setINN(inn);
    driver.setKKTRegistrationNumber(rnm);
    driver.setTaxType(0x03);
    driver.setWorkMode(0x21);
    driver.setRegistrationReasonCode(3);
}

} // namespace

TEST(EmuFN, FirstRegistrationRecordsTheReportAndEntersFiscalMode)
{
    auto setup = ResetEmuWorld(WorldOf(TEmuPreset::Base, TEmuFNPhase::Fresh));
    TEmuDevice& device = setup.world.device();
    // Fields 12 and 21 of table 18 hold the OFD INN and the extended work mode, which the
    // fiscalisation result later reports.
    EmuTables::SetField(device, 18, 1, 12, QStringLiteral("7736207543"));
    EmuTables::SetField(device, 18, 1, 21, 0x11);
    TFendrix driver;
    EXPECT_EQ(driver.FNGetFiscalizationResult(), EmuCode::FNNoData); // nothing registered yet
    EXPECT_EQ(Begin(driver, 1), EmuCode::FNWrongState); // re-registrations need fiscal mode
    EXPECT_EQ(Begin(driver, 2), EmuCode::FNWrongState);
    // Type 3 is no report type and is refused with FNBadParameter rather than FNWrongState.
    EXPECT_EQ(Begin(driver, 3), EmuCode::FNBadParameter);
    driver.setTagNumber(1203);
    driver.setTagValueStr(QStringLiteral("500100732259"));
    driver.setTagType(7);
    EXPECT_EQ(driver.FNSendTag(), EmuCode::FNWrongState); // no open document

    ASSERT_EQ(Begin(driver, 0), 0);
    // Type 0 on a fresh storage opens a registration document, which FNSendTag needs before it
    // accepts tags.
    EXPECT_EQ(EmuFN::OpenDocument(device), EmuFN::DocRegistration);
    EXPECT_EQ(driver.FNSendTag(), 0);
    driver.setTagNumber(1057);
    driver.setTagValueInt(0x44);
    driver.setTagType(0);
    EXPECT_EQ(driver.FNSendTag(), 0);
    // The refused build leaves the document open, since the registration build after it succeeds.
    EXPECT_EQ(driver.FNBuildReregistrationReport(), EmuCode::FNWrongState); // does not fit a first registration
    SetRegistrationInputs(driver, QStringLiteral("7707083893"), QStringLiteral("0000000001010091"));
    ASSERT_EQ(driver.FNBuildRegistrationReport(), 0);

    // The build closes the document, moves the storage to Fiscalised and writes INN and RNM into
    // fields 2 and 3 of table 18.
    EXPECT_EQ(EmuFN::Phase(device), TEmuFNPhase::Fiscalised);
    EXPECT_EQ(EmuFN::OpenDocument(device), 0);
    EXPECT_EQ(EmuTables::FieldText(device, 18, 1, 2), QStringLiteral("7707083893"));
    EXPECT_EQ(EmuTables::FieldText(device, 18, 1, 3), QStringLiteral("0000000001010091"));
    const auto docs = EmuFN::Registrations(device);
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs[0].number, 1);
    EXPECT_EQ(docs[0].type, EmuFN::FindRegistration);
    // Tags are kept in the order sent, each with its type and value.
    EXPECT_EQ(docs[0].tags, QList<TEmuFNTag>({{1203, 7, QStringLiteral("500100732259")}, {1057, 0, 0x44}}));
    EXPECT_EQ(docs[0].dateTime, setup.clock.now());
    EXPECT_EQ(driver.DocumentNumber(), 1);
    // The driver shows the fiscal sign as its decimal text.
    EXPECT_EQ(driver.FiscalSignAsString(), QString::number(docs[0].fiscalSign));

    ASSERT_EQ(driver.FNGetFiscalizationResult(), 0);
    EXPECT_EQ(driver.INN(), QStringLiteral("7707083893"));
    EXPECT_EQ(driver.KKTRegistrationNumber(), QStringLiteral("0000000001010091"));
    EXPECT_EQ(driver.TaxType(), 0x03);
    EXPECT_EQ(driver.WorkMode(), 0x21);
    EXPECT_EQ(driver.WorkModeEx(), 0x11); // from the FS table
    EXPECT_EQ(driver.INNOFD(), QStringLiteral("7736207543"));
    EXPECT_EQ(driver.RegistrationReasonCode(), 0);
    EXPECT_EQ(driver.DocumentNumber(), 1);
    EXPECT_EQ(driver.Date().date(), docs[0].dateTime.date());
    EXPECT_EQ(driver.Time().time(), docs[0].dateTime.time());
    // A fiscalised storage refuses another first registration.
    EXPECT_EQ(Begin(driver, 0), EmuCode::FNWrongState); // registered once
}

TEST(EmuFN, ReregistrationRecordsReasonsAndCancelDropsTheOpenReport)
{
    auto setup = ResetEmuWorld(WorldOf(TEmuPreset::Base, TEmuFNPhase::Fiscalised));
    TEmuDevice& device = setup.world.device();
    // A fiscalised preset storage already holds one registration, so the next one gets number 2.
    ASSERT_EQ(EmuFN::RegistrationCount(device), 1); // the registration that fiscalised it
    TFendrix driver;
    EmuFN::SetSessionOpen(device, true);
    // A re-registration needs the session closed.
    EXPECT_EQ(Begin(driver, 2), EmuCode::SessionMustBeClosed);
    EmuFN::SetSessionOpen(device, false);

    ASSERT_EQ(Begin(driver, 2), 0);
    EXPECT_EQ(Begin(driver, 2), EmuCode::FNWrongState); // one open document at a time
    // FNCancelDocument drops the open report, and returns 0 also when nothing is open.
    EXPECT_EQ(driver.FNCancelDocument(), 0);
    EXPECT_EQ(EmuFN::OpenDocument(device), 0);
    EXPECT_EQ(driver.FNCancelDocument(), 0); // nothing open: still 0

    // Field 22 of table 18 is the extended reason code; with its high bit set, the int output
    // reads back the same bits as a negative number.
    EmuTables::SetField(device, 18, 1, 22, 0x80000001u);
    ASSERT_EQ(Begin(driver, 2), 0);
    EXPECT_EQ(EmuFN::OpenDocument(device), EmuFN::DocReregistration);
    EXPECT_EQ(driver.FNBuildRegistrationReport(), EmuCode::FNWrongState);
    SetRegistrationInputs(driver, QStringLiteral("7707083893"), QStringLiteral("0000000002048575"));
    ASSERT_EQ(driver.FNBuildReregistrationReport(), 0);
    const auto docs = EmuFN::Registrations(device);
    ASSERT_EQ(docs.size(), 2);
    EXPECT_EQ(driver.DocumentNumber(), docs[1].number);
    // The re-registration is the last document in the archive, and its number is what
    // DocumentNumber reports.
    EXPECT_EQ(docs[1].number, EmuFN::Archive(device).last().number);
    EXPECT_EQ(docs[1].type, EmuFN::FindReregistration);
    EXPECT_EQ(docs[1].registration.reasonCode, 3);
    EXPECT_EQ(docs[1].registration.reasonCodeEx, 0x80000001u);
    ASSERT_EQ(driver.FNGetFiscalizationResult(), 0);
    EXPECT_EQ(driver.RegistrationReasonCodeEx(), int(0x80000001u));
    // Registrations are looked up by their own number: 1 and 2 exist, 3 does not.
    driver.setRegistrationNumber(1);
    ASSERT_EQ(driver.FNGetFiscalizationResultByNumber(), 0);
    EXPECT_EQ(driver.DocumentNumber(), 1);
    driver.setRegistrationNumber(3);
    EXPECT_EQ(driver.FNGetFiscalizationResultByNumber(), EmuCode::FNNoData);
}

// A registration the fiscal storage cannot take is refused at its first call, the report it
// would open, with the reason and the way out, and nothing is opened.
TEST(EmuFN, ARegistrationTheStorageCannotTakeIsRefusedAtOnceSayingWhyAndTheWayOut)
{
    struct TCase {
        TEmuFNPhase phase;
        bool replaced; // a new storage put in after the registration
        int type;
        const char* reason;
        const char* wayOut;
    };
    // Each case gives the storage phase, whether it was replaced, the report type, and the reason
    // and way out texts the description must contain.
    const TCase cases[] = {
        {TEmuFNPhase::Fiscalised, false, 0, "ФН уже зарегистрирован (фаза 03h)",
            "для регистрации новой ККТ верните ККТ к заводскому состоянию в свойствах драйвера"},
        {TEmuFNPhase::Fresh, false, 1, "ККТ не зарегистрирована (фаза 01h)", "сначала выполните регистрацию"},
        {TEmuFNPhase::Fresh, false, 2, "ФН не зарегистрирован (фаза 01h)", "сначала выполните регистрацию"},
        {TEmuFNPhase::Fiscalised, true, 0, "ФН заменен после регистрации ККТ (фаза 01h)",
            "выполните перерегистрацию в связи с заменой ФН"},
        {TEmuFNPhase::Closed, false, 0, "фискальный режим ФН закрыт (фаза 07h)", "установите новый ФН"},
        {TEmuFNPhase::Closed, false, 2, "фискальный режим ФН закрыт (фаза 07h)", "установите новый ФН"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 type %2").arg(QString::fromUtf8(c.reason)).arg(c.type).toStdString());
        auto setup = ResetEmuWorld(WorldOf(TEmuPreset::Base, c.phase));
        TEmuDevice& device = setup.world.device();
        // ReplaceFN puts a fresh storage into a registered register, which makes a type 0 report a
        // refusal instead of a first registration.
        if (c.replaced)
            EmuFN::ReplaceFN(device);
        TFendrix driver;
        EXPECT_EQ(Begin(driver, c.type), EmuCode::FNWrongState);
        const QString description = driver.ResultCodeDescription();
        EXPECT_TRUE(description.startsWith(QStringLiteral("Неверное состояние ФН: "))) << description.toStdString();
        EXPECT_TRUE(description.contains(QString::fromUtf8(c.reason))) << description.toStdString();
        EXPECT_TRUE(description.contains(QString::fromUtf8(c.wayOut))) << description.toStdString();
        // A refusal opens no document.
        EXPECT_EQ(EmuFN::OpenDocument(device), 0);
    }
}

// The registration and re-registration reports are printed as the closing report is: the title,
// the document's fields and the fiscal sign; without paper the report is refused and not made.
TEST(EmuFN, RegistrationReportsArePrintedOnThePaperAndNeedIt)
{
    struct TCase {
        TEmuFNPhase phase;
        int type;
        bool reregistration;
        const char* title;
        QStringList fields;
    };
    const TCase cases[] = {
        {TEmuFNPhase::Fresh, 0, false, "ОТЧЕТ О РЕГИСТРАЦИИ",
            {QStringLiteral("ИНН ПОЛЬЗ.: 7707083893"), QStringLiteral("РН ККТ: 0000000001010091")}},
        {TEmuFNPhase::Fiscalised, 2, true, "ОТЧЕТ ОБ ИЗМ. ПАРАМЕТРОВ РЕГИСТРАЦИИ",
            {QStringLiteral("ИНН ПОЛЬЗ.: 7707083893"), QStringLiteral("КОД ПРИЧИНЫ ПЕРЕРЕГ.: 3")}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.title);
        auto setup = ResetEmuWorld(WorldOf(TEmuPreset::Base, c.phase));
        TEmuDevice& device = setup.world.device();
        TFendrix driver;
        SetRegistrationInputs(driver, QStringLiteral("7707083893"), QStringLiteral("0000000001010091"));
        auto build = [&] {
            return c.reregistration ? driver.FNBuildReregistrationReport() : driver.FNBuildRegistrationReport();
        };

        // The count of archived documents before the try without paper, to show the refused build
        // archived nothing.
        const int archived = EmuFN::DocumentCount(device);
        EmuPaper::SetPaperOut(device, true);
        // Begin succeeds without paper; only the build, which prints, needs it.
        ASSERT_EQ(Begin(driver, c.type), 0);
        EXPECT_EQ(build(), EmuCode::PaperOut);
        EXPECT_EQ(EmuFN::DocumentCount(device), archived);
        EXPECT_EQ(EmuFN::Phase(device), c.phase);
        EXPECT_EQ(EmuFN::OpenDocument(device), 0);
        // The refused build also closed the document, so the report is begun again below.
        EmuPaper::SetPaperOut(device, false);
        EmuPaper::Clear(device);

        ASSERT_EQ(Begin(driver, c.type), 0);
        ASSERT_EQ(build(), 0);
        const QStringList lines = EmuPaper::Lines(device);
        ASSERT_FALSE(lines.isEmpty());
        // The printed report starts with its title and ends with the fiscal sign, with the ФД line
        // for the document number among the lines.
        EXPECT_EQ(lines.first(), QString::fromUtf8(c.title));
        EXPECT_TRUE(lines.contains(QStringLiteral("ФД: %1").arg(driver.DocumentNumber())))
            << lines.join(u'|').toStdString();
        for (const QString& field : c.fields)
            EXPECT_TRUE(lines.contains(field)) << field.toStdString() << " in " << lines.join(u'|').toStdString();
        EXPECT_EQ(lines.last(), QStringLiteral("ФП: ") + driver.FiscalSignAsString());
    }
}

TEST(EmuFN, ANewFiscalStorageIsRegisteredByEitherBuildAfterReportType1)
{
    // Runs once for each build call: after a replacement either of them completes the type 1
    // report.
    for (const bool reregistration : {false, true}) {
        auto setup = ResetEmuWorld(WorldOf(TEmuPreset::T, TEmuFNPhase::Fiscalised));
        TEmuDevice& device = setup.world.device();
        // ReplaceFN gives a new serial, a Fresh phase and an empty archive.
        const QString oldSerial = EmuFN::Serial(device);
        EmuFN::ReplaceFN(device);
        EXPECT_NE(EmuFN::Serial(device), oldSerial);
        EXPECT_EQ(EmuFN::Phase(device), TEmuFNPhase::Fresh);
        EXPECT_TRUE(EmuFN::Archive(device).isEmpty());
        TFendrix driver;
        EXPECT_EQ(Begin(driver, 0), EmuCode::FNWrongState); // a replaced FN is not a first registration
        EXPECT_EQ(Begin(driver, 2), EmuCode::FNWrongState);
        ASSERT_EQ(Begin(driver, 1), 0);
        EXPECT_EQ(EmuFN::OpenDocument(device), EmuFN::DocReregistrationNewFN);
        // The T family applies the format version written into 10.29 at the registration.
        EmuTables::SetField(device, 10, 1, 29, 2);
        SetRegistrationInputs(driver, QStringLiteral("7707083893"), QStringLiteral("0000000001010091"));
        ASSERT_EQ(reregistration ? driver.FNBuildReregistrationReport() : driver.FNBuildRegistrationReport(), 0);
        EXPECT_EQ(EmuFN::Phase(device), TEmuFNPhase::Fiscalised);
        EXPECT_EQ(EmuTables::FieldText(device, 13, 1, 2), QStringLiteral("7707083893")); // FS table 13 on T
        // The value written into field 29 of table 10 before the build is copied to field 4 of
        // that table by the registration.
        EXPECT_EQ(EmuTables::FieldInt(device, 10, 1, 4), 2);
        // Registration numbers start again at 1 on the new storage.
        EXPECT_EQ(EmuFN::Registrations(device).size(), 1);
        EXPECT_EQ(EmuFN::Registrations(device)[0].number, 1);
    }
}

TEST(EmuFN, APresetFiscalisedRegisterHoldsItsINNAndRegistrationNumber)
{
    for (TEmuPreset preset : {TEmuPreset::Base, TEmuPreset::T}) {
        auto setup = ResetEmuWorld(WorldOf(preset, TEmuFNPhase::Fiscalised));
        TEmuDevice& device = setup.world.device();
        // The T family keeps the registration fields in table 13, the others in table 18; trimmed
        // removes the spaces around the stored text.
        const int table = preset == TEmuPreset::T ? 13 : 18;
        const QString inn = EmuTables::FieldText(device, table, 1, 2).trimmed();
        const QString rnm = EmuTables::FieldText(device, table, 1, 3).trimmed();
        EXPECT_EQ(inn, QStringLiteral("7707083893"));
        // The preset RNM must be what BuildRNM gives from its own first ten characters, the INN
        // and the device serial, kept whole and converted to Latin-1.
        EXPECT_EQ(rnm,
            BuildRNM(rnm.left(10), inn, device.config().serial, TRNMFieldFit::KeepWhole,
                [](QStringView text) { return text.toLatin1(); }));
        // The registration the storage starts with carries them.
        EXPECT_EQ(EmuFN::Registrations(device).last().registration.inn, inn);
        EXPECT_EQ(EmuFN::Registrations(device).last().registration.rnm, rnm);
    }
    // A fresh storage: the register is not registered and holds neither.
    auto setup = ResetEmuWorld(WorldOf(TEmuPreset::Base, TEmuFNPhase::Fresh));
    EXPECT_EQ(EmuTables::FieldText(setup.world.device(), 18, 1, 2).trimmed(), QString());
}

TEST(EmuFN, FiscalSignsFollowTheSeedAndTheContents)
{
    // Runs a full first registration in a fresh world with the given seed and INN and returns the
    // sign; the calls' result codes are not checked, only the sign.
    auto sign = [](quint32 seed, const QString& inn) {
        TEmuWorldConfig config = WorldOf(TEmuPreset::Base, TEmuFNPhase::Fresh);
        config.seed = seed;
        ResetEmuWorld(config);
        TFendrix driver;
        Begin(driver, 0);
        SetRegistrationInputs(driver, inn, QStringLiteral("0000000001010091"));
        driver.FNBuildRegistrationReport();
        return driver.FiscalSignAsString();
    };
    // The same seed and contents give the same sign; changing either gives another one.
    EXPECT_EQ(sign(1, "7707083893"), sign(1, "7707083893"));
    EXPECT_NE(sign(1, "7707083893"), sign(2, "7707083893"));
    EXPECT_NE(sign(1, "7707083893"), sign(1, "7736207543"));
}

TEST(EmuFN, ADocumentsTlvIsItsFieldsAsTheirTextShowsThem)
{
    // A document's TLV is made from its fields without their names and texts, which its text
    // shows: every document of a register's life reads as the TLV kept for it (fields in
    // order, each a two-byte tag and length, an item's own fields within it, the tags sent
    // after them).
    ResetEmuWorld(WorldOf(TEmuPreset::Base, TEmuFNPhase::Fresh));
    TFendrix driver;
    RegisterFN(driver);
    // One receipt of one line and one of three, four items in all, which the count at the end
    // checks.
    for (const int lines : {1, 3}) {
        driver.setCheckType(0);
        ASSERT_EQ(driver.OpenCheck(), 0);
        for (int line = 1; line <= lines; ++line) {
            SetSaleLine(
                driver, Currency::fromRaw(1234500 * line + 1), line, QStringLiteral("Товар №%1 «мука» 1/2").arg(line));
            driver.setQuantity(1.5 * line);
            ASSERT_EQ(driver.FNOperation(), 0);
        }
        ASSERT_EQ(driver.CheckSubTotal(), 0);
        driver.setSumm1(Currency::fromRaw(100000000));
        driver.setSumm2(Currency::fromRaw(50000));
        driver.setTaxType(1);
        ASSERT_EQ(driver.FNCloseCheckEx(), 0);
    }
    ASSERT_EQ(driver.FNBeginCloseSession(), 0);
    ASSERT_EQ(driver.PrintReportWithCleaning(), 0);
    // Encodes one TLV entry: the tag, then the length, each as two bytes low byte first, then the
    // value; tag 1057, 0x0421, with a one-byte value starts 21 04 01 00.
    const auto tlv = [](int tag, const QByteArray& value) {
        QByteArray bytes;
        for (const int number : {tag, int(value.size())})
            bytes += char(number & 0xFF), bytes += char(number >> 8 & 0xFF);
        return bytes + value;
    };
    const QList<TEmuFNDocument> archive = EmuFN::Archive(EmuWorld().device());
    ASSERT_GE(archive.size(), 5); // the registration, the session's opening, two receipts, its closing
    int items = 0;
    // Rebuilds each document's TLV from its fields and compares it with the stored one; every
    // field and child must carry a name.
    for (const TEmuFNDocument& doc : archive) {
        QByteArray expected;
        for (const TEmuFNField& field : EmuFN::DocumentFields(doc)) {
            EXPECT_FALSE(field.name.isEmpty()) << field.tag;
            QByteArray children;
            for (const TEmuFNField& child : field.children) {
                EXPECT_FALSE(child.name.isEmpty()) << child.tag;
                children += tlv(child.tag, child.value);
            }
            // An item's value must be exactly its children's TLV entries in order.
            if (!field.children.isEmpty()) {
                EXPECT_EQ(field.value, children) << doc.number;
                ++items;
            }
            expected += tlv(field.tag, field.value);
        }
        // The tags sent for the document follow its fields in order, each value encoded by
        // TagBytes.
        for (const TEmuFNTag& tag : doc.tags)
            expected += tlv(tag.number, EmuFN::TagBytes(tag));
        EXPECT_EQ(doc.tlv, expected) << doc.number;
    }
    EXPECT_EQ(items, 4);
}
