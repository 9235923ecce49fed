// The tax officer family (its password and lock) and the receipt database (its serial check,
// document types and the end of a session walk).
#include "driver/Fendrix.h"
#include "emulator/EmuTesting.h"
#include "emulator/families/emuFN.h"
#include "emulator/families/emuReceiptDB.h"
#include "emulator/families/emuTaxOfficer.h"

#include <gtest/gtest.h>

TEST(EmuTaxOfficer, AWrongTaxPasswordIsCountedAndLocksTheRegisterUntilTheRightOne)
{
    // The Legacy family checks passwords and its tax officer password is 123456.
    ResetEmuWorld(TEmuPreset::Legacy, [](TEmuDeviceConfig& c) {
        c.passwordChecking = true;
        c.taxPassword = 123456;
    });
    TFendrix driver;
    driver.setPassword(30);
    // Each of the three tries with the wrong password is refused with 100.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(driver.GetRangeDatesAndSessions(), 100);
    ASSERT_EQ(driver.GetECRStatus(), 0);
    // The wrong tries leave the register locked, as the status shows.
    EXPECT_TRUE(driver.IsBlockedByWrongTaxPassword());

    driver.setPassword(123456);
    // The right password opens the report range: sessions 1 to 5.
    ASSERT_EQ(driver.GetRangeDatesAndSessions(), 0);
    EXPECT_EQ(driver.EnteredTaxPassword(), 123456);
    EXPECT_EQ(driver.FirstSessionNumber(), 1);
    EXPECT_EQ(driver.LastSessionNumber(), 5);
    driver.setPassword(30);
    ASSERT_EQ(driver.GetECRStatus(), 0);
    // Once the right password has been entered, the lock stays lifted even with password 30 set
    // again.
    EXPECT_FALSE(driver.IsBlockedByWrongTaxPassword());
}

TEST(EmuTaxOfficer, FiscalisationNeedsAClosedSessionAndValidNumbersAndInterruptNeedsAFullReport)
{
    ResetEmuWorld(TEmuPreset::Legacy);
    TFendrix driver;
    // With no full report being printed, the interruption is refused with 111.
    EXPECT_EQ(driver.InterruptFullReport(), 111) << "no full report is being printed";
    driver.setNewPasswordTI(1);
    driver.setRNM(QStringLiteral("12a"));
    driver.setINN(QStringLiteral("7701234567"));
    // A registration number with a letter is refused with 109 before the session is checked.
    EXPECT_EQ(driver.Fiscalization(), 109);
    driver.setRNM(QStringLiteral("1"));
    ASSERT_EQ(driver.OpenSession(), 0);
    // An open session refuses fiscalisation with 102; the report with cleaning closes it.
    EXPECT_EQ(driver.Fiscalization(), 102);
    ASSERT_EQ(driver.PrintReportWithCleaning(), 0);
    ASSERT_EQ(driver.Fiscalization(), 0);
    // After fiscalisation the registration number reads 2, the status shows the new INN, and 14
    // registrations remain free.
    EXPECT_EQ(driver.RegistrationNumber(), 2);
    ASSERT_EQ(driver.GetECRStatus(), 0);
    EXPECT_EQ(driver.INN(), QStringLiteral("7701234567"));
    EXPECT_EQ(driver.FreeRegistration(), 14);
}

TEST(EmuReceiptDB, DocumentTypesAndASessionWalkOfTheConnectedStorage)
{
    ResetEmuWorld(TEmuPreset::Base);
    TEmuDevice& device = EmuWorld().device();
    // Each kind of search result maps to its document type; an open session found is type 5.
    EXPECT_EQ(EmuReceiptDB::DocType(EmuFN::FindReceipt, 1), 1);
    EXPECT_EQ(EmuReceiptDB::DocType(EmuFN::FindReceipt, 2), 3);
    EXPECT_EQ(EmuReceiptDB::DocType(EmuFN::FindReceipt, 3), 2);
    EXPECT_EQ(EmuReceiptDB::DocType(EmuFN::FindReceipt, 4), 4);
    EXPECT_EQ(EmuReceiptDB::DocType(EmuFN::FindOpenSession, 0), 5);

    TFendrix driver;
    driver.setSerialNumber(QStringLiteral("1234567890123456"));
    driver.setDocumentNumber(1);
    // A serial that is not the connected storage's is refused with -3 by both queries.
    EXPECT_EQ(driver.DBFindDocument(), -3) << "another storage's database";
    EXPECT_EQ(driver.DBQueryDocumentsInSession(), -3);
    driver.setSerialNumber(EmuFN::Serial(device));
    ASSERT_EQ(driver.DBFindDocument(), 0);
    EXPECT_EQ(driver.DBDocType(), 5) << "the registration report";

    int inSession = 0;
    // The archive shows how many documents session 2 holds, so the walk is expected to step
    // exactly that many times.
    for (const TEmuFNDocument& doc : EmuFN::Archive(device))
        inSession += doc.sessionNumber == 2 ? 1 : 0;
    ASSERT_GT(inSession, 0);
    driver.setSessionNumber(2);
    ASSERT_EQ(driver.DBQueryDocumentsInSession(), 0);
    for (int i = 0; i < inSession; ++i) {
        ASSERT_EQ(driver.DBGetNextDocument(), 0);
        EXPECT_EQ(driver.SessionNumber(), 2);
    }
    // Past the last document the walk gives -41, and it keeps giving -41 when called again.
    EXPECT_EQ(driver.DBGetNextDocument(), -41);
    EXPECT_EQ(driver.DBGetNextDocument(), -41);
}
