/*
 * Checks what the driver reports about the fiscal memory and the SKNO status of emulated registers
 * of two presets. Each test resets the world through ResetWith and reads status through TFendrix.
 * It then changes the device through the EmuFiscalMemory and EmuFN helpers to see the flags and
 * counts follow.
 */
#include "driver/Fendrix.h"
#include "emulator/EmuTesting.h"
#include "emulator/families/emuFN.h"
#include "emulator/families/emuFiscalMemory.h"

#include <gtest/gtest.h>

using enum TFendrixMember;

namespace {
// Resets to one device of the preset; modelParams replaces the configured overrides, so the
// default empty map sets none.
TEmuTestSetup ResetWith(TEmuPreset preset, QMap<int, QVariant> modelParams = {})
{
    return ResetEmuWorld(preset, [&](TEmuDeviceConfig& c) { c.modelParams = modelParams; });
}
} // namespace

TEST(EmuFiscalMemory, LegacyRegisterReportsItsFiscalisationRecordsAndFlags)
{
    auto setup = ResetWith(TEmuPreset::Legacy);
    TEmuDevice& device = setup.world.device();
    TFendrix driver;
    ASSERT_EQ(driver.GetECRStatus(), 0);
    EXPECT_EQ(driver.RegistrationNumber(), 1);
    EXPECT_EQ(driver.FreeRegistration(), 15);
    EXPECT_EQ(driver.FreeRecordInFM(), 2099);
    EXPECT_EQ(driver.LastFMRecordType(), 0) << "the fiscalisation is the last record";
    EXPECT_EQ(driver.INN(), QStringLiteral("7701234560"));
    EXPECT_TRUE(driver.FM1IsPresent());
    EXPECT_FALSE(driver.FM2IsPresent());
    EXPECT_FALSE(driver.IsBatteryLow());
    EXPECT_FALSE(driver.IsFMSessionOpen());
    EXPECT_EQ(driver.FMFlags(), 0x05);
    EXPECT_EQ(driver.FMFlagsEx(), 0);

    // A session opened and closed: its total is recorded; the flags follow the session.
    ASSERT_EQ(driver.OpenSession(), 0);
    ASSERT_EQ(driver.GetECRStatus(), 0);
    EXPECT_TRUE(driver.IsFMSessionOpen());
    // Opening the session adds 0x40 to the flags, 0x05 becoming 0x45.
    EXPECT_EQ(driver.FMFlags(), 0x45);
    ASSERT_EQ(driver.PrintReportWithCleaning(), 0);
    ASSERT_EQ(driver.GetECRStatus(), 0);
    // The closing report takes one fiscal memory record, 2099 becoming 2098, and is now the last
    // record, of type 1.
    EXPECT_EQ(driver.FreeRecordInFM(), 2098);
    EXPECT_EQ(driver.LastFMRecordType(), 1);

    EmuFiscalMemory::Change(device, [](TEmuFiscalMemoryState& s) {
        s.batteryLow = true;
        s.corruptedFiscalization = true;
        s.taxPasswordBlocked = true;
        s.resultCode = 3;
    });
    ASSERT_EQ(driver.GetECRStatus(), 0);
    EXPECT_TRUE(driver.IsBatteryLow());
    // 0x15 is 0x05 plus 0x10 after these changes, with 0x40 gone because the report closed the
    // session; the extended flags read 0x06.
    EXPECT_EQ(driver.FMFlags(), 0x15);
    EXPECT_EQ(driver.FMFlagsEx(), 0x06);
    EXPECT_TRUE(driver.IsCorruptedFiscalizationInfo());
    EXPECT_TRUE(driver.IsBlockedByWrongTaxPassword());
    ASSERT_EQ(driver.GetShortECRStatus(), 0);
    // resultCode comes back through the short status as FMResultCode.
    EXPECT_EQ(driver.FMResultCode(), 3);
}

TEST(EmuFiscalMemory, RegisterWithAFiscalStorageHasNoFiscalMemoryNorSKNOUnlessTheModelHasIt)
{
    ResetWith(TEmuPreset::Base);
    TFendrix driver;
    ASSERT_EQ(driver.GetECRStatus(), 0);
    EXPECT_EQ(driver.FMFlags(), 0);
    EXPECT_FALSE(driver.FM1IsPresent());
    EXPECT_EQ(driver.RegistrationNumber(), 0);
    EXPECT_EQ(driver.SKNOStatus(), 0);

    // The driver made before this second reset keeps working against the new world; model
    // parameter 57 set true gives the register an SKNO status.
    auto setup = ResetWith(TEmuPreset::Base, {{57, true}});
    ASSERT_EQ(driver.GetECRStatus(), 0);
    // 0x846 with the session closed; opening the FN session adds 0x80, giving 0x8C6.
    EXPECT_EQ(driver.SKNOStatus(), 0x846);
    EmuFN::SetSessionOpen(setup.world.device(), true);
    ASSERT_EQ(driver.GetECRStatus(), 0);
    EXPECT_EQ(driver.SKNOStatus(), 0x8C6) << "the session bit follows the register";
}
