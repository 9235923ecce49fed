// The emulated fiscal storage's status, sessions, closing, settlement-state report and archive.
#include "QtPrinters.h"
#include "common/numbers/Hex.h"
#include "driver/Fendrix.h"
#include "emulator/EmuErrors.h"
#include "emulator/EmuTesting.h"
#include "emulator/families/emuFN.h"
#include "emulator/families/emuPaper.h"

#include <gtest/gtest.h>

using enum TFendrixMember;

namespace {

// Resets the shared emulator world with the first device's fiscal storage in the given phase. The
// seed fixes the generated archive, so two calls with the same seed give equal archives, as the
// seeded-archive test checks.
TEmuTestSetup World(TEmuFNPhase phase, quint32 seed = 1)
{
    TEmuWorldConfig config;
    config.devices[0].fnPhase = phase;
    config.seed = seed;
    return ResetEmuWorld(std::move(config));
}

// Fiscalises the storage through the driver's begin/build registration pair. The closing test
// reads the INN and registration number set here back from the final document. ASSERT inside a
// void helper only returns from the helper, so the caller goes on after a failure.
void Register(TFendrix& driver)
{
    driver.setReportTypeInt(0);
    ASSERT_EQ(driver.FNBeginRegistrationReport(), 0);
    driver.setINN("7707083893");
    driver.setKKTRegistrationNumber("0000000001010091");
    driver.setTaxType(1);
    driver.setWorkMode(0);
    ASSERT_EQ(driver.FNBuildRegistrationReport(), 0);
}

// The number is set first because FNFindDocument reads it from the driver's properties. Returns
// the driver's result code, which is FNNoData for numbers outside the archive.
int Find(TFendrix& driver, int number)
{
    driver.setDocumentNumber(number);
    return driver.FNFindDocument();
}

} // namespace

TEST(EmuFNStatus, LifeCycleWithSessionsSettlementReportAndClosing)
{
    auto setup = World(TEmuFNPhase::Fresh);
    TEmuDevice& device = setup.world.device();
    TFendrix driver;
    ASSERT_EQ(driver.FNGetStatus(), 0);
    EXPECT_EQ(driver.FNLifeState(), 1);
    EXPECT_EQ(driver.DocumentNumber(), 0);
    EXPECT_EQ(driver.SerialNumber(), EmuFN::Serial(device));
    EXPECT_EQ(driver.FNBeginOpenSession(), EmuCode::FNWrongState); // not fiscalised
    EXPECT_EQ(driver.OpenSession(), EmuCode::FNWrongState);
    // Before registration the settlement report is refused with FNWrongState, like the session
    // steps above.
    EXPECT_EQ(driver.FNBuildCalculationStateReport(), EmuCode::FNWrongState);

    // Registration makes document 1, so the session opening becomes document 2 and its closing
    // document 3; the archive checks below rely on that numbering.
    Register(driver);
    ASSERT_EQ(driver.FNBeginOpenSession(), 0);
    ASSERT_EQ(driver.FNGetStatus(), 0);
    // Between the begin call and OpenSession, the storage reports the opening as its current
    // document.
    EXPECT_EQ(driver.FNCurrentDocument(), EmuFN::DocOpenSession);
    ASSERT_EQ(driver.OpenSession(), 0);
    // A second opening while a session is open is refused, and so is beginning to close fiscal
    // mode.
    EXPECT_EQ(driver.OpenSession(), EmuCode::SessionMustBeClosed);
    EXPECT_EQ(driver.FNBeginCloseFiscalMode(), EmuCode::SessionMustBeClosed);
    ASSERT_EQ(driver.FNGetCurrentSessionParams(), 0);
    EXPECT_EQ(driver.SessionNumber(), 1);
    EXPECT_EQ(driver.FNSessionState(), 1);
    EXPECT_EQ(driver.ReceiptNumber(), 0);
    EXPECT_TRUE(EmuPaper::Text(device).contains("СМЕНА: 1"));
    ASSERT_EQ(driver.GetECRStatus(), 0);
    EXPECT_EQ(driver.ECRMode(), 2);
    EXPECT_EQ(driver.SessionNumber(), 0); // the last closed session
    // Moves the emulator clock 25 hours past the opening, and the mode read afterwards changes
    // from 2 to 3. The status therefore follows the session's age, not only whether it is open.
    setup.clock.advance(25 * 60 * 60 * 1000);
    ASSERT_EQ(driver.GetECRStatus(), 0);
    EXPECT_EQ(driver.ECRMode(), 3);

    // Closing ends the session. A second report or begin-close then answers SessionMustBeOpen, and
    // the status gives 1 as the last closed session.
    ASSERT_EQ(driver.FNBeginCloseSession(), 0);
    ASSERT_EQ(driver.PrintReportWithCleaning(), 0);
    EXPECT_EQ(driver.PrintReportWithCleaning(), EmuCode::SessionMustBeOpen);
    EXPECT_EQ(driver.FNBeginCloseSession(), EmuCode::SessionMustBeOpen);
    ASSERT_EQ(driver.GetECRStatus(), 0);
    EXPECT_EQ(driver.ECRMode(), 4);
    EXPECT_EQ(driver.SessionNumber(), 1);
    // The archive holds three documents (registration, opening and closing), and the closing
    // carries the session's number.
    const auto archive = EmuFN::Archive(device);
    ASSERT_EQ(archive.size(), 3);
    EXPECT_EQ(archive[1].type, EmuFN::FindOpenSession);
    EXPECT_EQ(archive[2].type, EmuFN::FindCloseSession);
    EXPECT_EQ(archive[2].sessionNumber, 1);

    // Nothing has a ticket yet: the report counts the three documents from the registration's time.
    EmuFN::ConfirmUpTo(device, 1);
    // ConfirmUpTo(1) gives only document 1 its ticket, so documents 2 and 3 still wait. The report
    // therefore becomes document 4 and counts 2, and its date and time are those of archive[1],
    // the earliest waiting document.
    ASSERT_EQ(driver.FNBeginCalculationStateReport(), 0);
    ASSERT_EQ(driver.FNBuildCalculationStateReport(), 0);
    EXPECT_EQ(driver.DocumentNumber(), 4);
    EXPECT_EQ(driver.DocumentCount(), 2);
    EXPECT_EQ(driver.Date().date(), archive[1].dateTime.date());
    EXPECT_EQ(driver.Time().time(), archive[1].dateTime.time());
    // The sign is compared with a fresh read of the archive's newest entry, which is the report
    // just built.
    EXPECT_EQ(driver.FiscalSignAsString(), QString::number(EmuFN::Archive(device).last().fiscalSign));

    // With the session closed the storage can be closed. The closing becomes document 5 and moves
    // the phase to Closed.
    ASSERT_EQ(driver.FNBeginCloseFiscalMode(), 0);
    ASSERT_EQ(driver.FNCloseFiscalMode(), 0);
    EXPECT_EQ(driver.DocumentNumber(), 5);
    EXPECT_EQ(EmuFN::Phase(device), TEmuFNPhase::Closed);
    ASSERT_EQ(driver.FNGetStatus(), 0);
    // After closing, the life state reads 7 and no document is current. Closing again and opening
    // a session both answer FNWrongState.
    EXPECT_EQ(driver.FNLifeState(), 7);
    EXPECT_EQ(driver.FNCurrentDocument(), 0);
    EXPECT_EQ(driver.FNCloseFiscalMode(), EmuCode::FNWrongState);
    EXPECT_EQ(driver.FNBeginOpenSession(), EmuCode::FNWrongState);
    // Finding document 5 fills in the INN and registration number set by Register, so the closing
    // carries the registration's data.
    ASSERT_EQ(Find(driver, 5), 0);
    EXPECT_EQ(driver.DocumentType(), EmuFN::FindCloseFiscalMode);
    EXPECT_EQ(driver.INN(), "7707083893");
    EXPECT_EQ(driver.KKTRegistrationNumber(), "0000000001010091");
}

TEST(EmuFNStatus, QueriesAnswerFromTheConfigurationAndTheState)
{
    auto setup = World(TEmuFNPhase::Fiscalised);
    TEmuDevice& device = setup.world.device();
    TFendrix driver;
    // SetExpiry changes what FNGetExpirationTime answers. With one registration made, 29 are left
    // free.
    EmuFN::SetExpiry(device, QDate(2025, 4, 30));
    ASSERT_EQ(driver.FNGetExpirationTime(), 0);
    EXPECT_EQ(driver.Date().date(), QDate(2025, 4, 30));
    EXPECT_EQ(driver.RegistrationNumber(), 1);
    EXPECT_EQ(driver.FreeRegistration(), 29);
    ASSERT_EQ(driver.FNGetVersion(), 0);
    EXPECT_EQ(driver.FNSoftVersion(), device.config().fnSoftVersion);
    // The first resource is the all-ones 32-bit value and the last is -1. The test expects -1 from
    // both the five-year and the marking fields.
    EmuFN::SetResources(device, 4294967295u, 100, -1);
    ASSERT_EQ(driver.FNGetFreeMemoryResource(), 0);
    EXPECT_EQ(driver.FN5YearResource(), -1);
    EXPECT_EQ(driver.FNMarkingFillPercentage(), -1);

    // Each pair is the query's result code and the status the device reports. For result 0 the
    // property takes the device's status (255). For 55 and 51 the call fails and the property
    // keeps the 7 set before the call, so a failed query leaves it untouched.
    for (const auto& [result, status] : {std::pair {0, 255}, {55, 0}, {51, 0}}) {
        device.config().osuQueryResult = result;
        device.config().osuStatus = status;
        driver.setFNOSUSupportStatus(7);
        EXPECT_EQ(driver.FNGetOSUSupportStatus(), result);
        EXPECT_EQ(driver.FNOSUSupportStatus(), result == 0 ? status : 7);
    }

    // A document opened and dropped.
    ASSERT_EQ(driver.FNBeginOpenSession(), 0);
    // The opening begun above has a size greater than zero while it is open.
    ASSERT_EQ(driver.FNGetDocumentSize(), 0);
    EXPECT_GT(driver.DocumentSize(), 0);
    // FNResetState drops the open opening and leaves no open document. A second reset with nothing
    // open still answers 0.
    driver.setRequestType(0);
    ASSERT_EQ(driver.FNResetState(), 0);
    EXPECT_EQ(EmuFN::OpenDocument(device), 0);
    EXPECT_EQ(driver.FNResetState(), 0);
}

TEST(EmuFNArchive, AFiscalisedStorageStartsWithSeededSessionsAndUnconfirmedDocuments)
{
    // Seed 7 builds its own archive, so the checks hold for whatever length it has, as long as it
    // has at least nine documents.
    auto setup = World(TEmuFNPhase::Fiscalised, 7);
    TEmuDevice& device = setup.world.device();
    const auto archive = EmuFN::Archive(device);
    ASSERT_GE(archive.size(), 9);
    EXPECT_EQ(archive.first().type, EmuFN::FindRegistration);
    EXPECT_EQ(archive.last().type, EmuFN::FindCloseSession);
    EXPECT_EQ(archive.last().sessionNumber, 2);
    // Numbers run from 1 without gaps and dates never go back. Only the last three documents lack
    // a ticket, which matches the unconfirmed count of 3.
    for (qsizetype i = 0; i < archive.size(); ++i) {
        EXPECT_EQ(archive[i].number, i + 1);
        EXPECT_EQ(archive[i].ticket, i < archive.size() - 3) << i;
        if (i > 0) {
            EXPECT_LE(archive[i - 1].dateTime, archive[i].dateTime);
        }
    }
    EXPECT_EQ(EmuFN::UnconfirmedCount(device), 3);
    // The archive ends with session 2 closed, so the seeded storage sits between sessions.
    EXPECT_EQ(EmuFN::SessionNumber(device), 2);
    EXPECT_FALSE(EmuFN::SessionOpen(device));

    // The same seed gives the same archive.
    World(TEmuFNPhase::Fiscalised, 7);
    const auto again = EmuFN::Archive(EmuWorld().device());
    ASSERT_EQ(again.size(), archive.size());
    for (qsizetype i = 0; i < archive.size(); ++i)
        EXPECT_EQ(again[i].fiscalSign, archive[i].fiscalSign);
}

TEST(EmuFNArchive, FindingDocumentsFillsTheFieldsOfTheirType)
{
    auto setup = World(TEmuFNPhase::Fiscalised);
    TEmuDevice& device = setup.world.device();
    TFendrix driver;
    const auto archive = EmuFN::Archive(device);
    // Number 0 and one past the last document both fall outside the archive.
    EXPECT_EQ(Find(driver, 0), EmuCode::FNNoData);
    EXPECT_EQ(Find(driver, int(archive.size()) + 1), EmuCode::FNNoData);

    // With the default seed, document 3 is a receipt of session 1 that has its ticket. The ASSERT
    // stops the test if the seeded layout differs.
    const TEmuFNDocument& receipt = archive[2];
    ASSERT_EQ(receipt.type, EmuFN::FindReceipt);
    ASSERT_EQ(Find(driver, receipt.number), 0);
    EXPECT_EQ(driver.DocumentType(), EmuFN::FindReceipt);
    EXPECT_TRUE(driver.OFDTicketReceived());
    EXPECT_EQ(driver.Summ1(), receipt.sum);
    EXPECT_EQ(driver.OperationType(), receipt.operationType);
    EXPECT_EQ(driver.SessionNumber(), 1);
    EXPECT_EQ(quint32(driver.FiscalSign()), receipt.fiscalSign);
    EXPECT_EQ(driver.Date().date(), receipt.dateTime.date());
    EXPECT_EQ(driver.Time().time(), receipt.dateTime.time());

    // The newest seeded document is a session closing that still waits for its ticket.
    ASSERT_EQ(Find(driver, archive.last().number), 0);
    EXPECT_EQ(driver.DocumentType(), EmuFN::FindCloseSession);
    EXPECT_FALSE(driver.OFDTicketReceived());

    // A receipt's QR code text, refused for other documents.
    driver.setDocumentNumber(receipt.number);
    ASSERT_EQ(driver.FNReadFiscalBarcode(), 0);
    // The text starts with the receipt's date and time to the minute. It ends with the storage
    // serial, document number, fiscal sign and operation type, in that order.
    EXPECT_TRUE(driver.BarCode().startsWith("t=" + receipt.dateTime.toString("yyyyMMddTHHmm") + "&s="));
    EXPECT_TRUE(driver.BarCode().endsWith(QStringLiteral("&fn=%1&i=%2&fp=%3&n=%4")
                                              .arg(EmuFN::Serial(device))
                                              .arg(receipt.number)
                                              .arg(receipt.fiscalSign)
                                              .arg(receipt.operationType)));
    // Document 1 is the registration, which has no QR text, so the request is refused as a bad
    // parameter.
    driver.setDocumentNumber(1);
    EXPECT_EQ(driver.FNReadFiscalBarcode(), EmuCode::FNBadParameter);
}

TEST(EmuFNArchive, DocumentTextAndRegistrationTags)
{
    auto setup = World(TEmuFNPhase::Fiscalised);
    TEmuDevice& device = setup.world.device();
    TFendrix driver;
    const TEmuFNDocument reg = EmuFN::Registrations(device).first();

    // Request type 1 picks a document by registration number, type 0 by document number.
    // ShowTagNumber prefixes each line with its tag in brackets.
    driver.setRequestDocumentType(1);
    driver.setRegistrationNumber(1);
    driver.setShowTagNumber(true);
    ASSERT_EQ(driver.FNGetDocumentAsString(), 0);
    QStringList lines = driver.StringForPrinting().split("\r\n");
    EXPECT_EQ(lines.first(), "ОТЧЕТ О РЕГИСТРАЦИИ");
    EXPECT_TRUE(lines.contains("[1040] ФД: 1"));
    EXPECT_TRUE(lines.contains("[1018] ИНН ПОЛЬЗ.: " + reg.registration.inn));
    // The fiscal sign is the last line of the text.
    EXPECT_EQ(lines.last(), "[1077] ФП: " + QString::number(reg.fiscalSign));

    driver.setRequestDocumentType(0);
    driver.setDocumentNumber(2);
    driver.setShowTagNumber(false);
    ASSERT_EQ(driver.FNGetDocumentAsString(), 0);
    lines = driver.StringForPrinting().split("\r\n");
    EXPECT_EQ(lines.first(), "ОТЧЕТ ОБ ОТКРЫТИИ СМЕНЫ");
    EXPECT_TRUE(lines.contains("СМЕНА: 1"));
    // The fiscalised storage holds a single registration, so asking for registration 2 finds
    // nothing.
    driver.setRegistrationNumber(2);
    driver.setRequestDocumentType(1);
    EXPECT_EQ(driver.FNGetDocumentAsString(), EmuCode::FNNoData);

    driver.setRegistrationNumber(1);
    // The answer is the tag's two bytes, the INN's length as two bytes from IntToBin, then the
    // INN's Latin-1 bytes.
    driver.setTagNumber(1018);
    ASSERT_EQ(driver.FNRequestRegistrationTLV(), 0);
    const QByteArray inn = reg.registration.inn.toLatin1();
    EXPECT_EQ(driver.TLVData(), QByteArray::fromHex("FA03") + IntToBin(inn.size(), 2) + inn);
    driver.setTagNumber(1101); // only re-registrations carry a reason
    EXPECT_EQ(driver.FNRequestRegistrationTLV(), EmuCode::FNNoData);
}
