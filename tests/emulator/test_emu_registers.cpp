#include "driver/Fendrix.h"
#include "emulator/EmuErrors.h"
#include "emulator/EmuTesting.h"
#include "emulator/families/emuRegisters.h"

#include <QSet>

#include <gtest/gtest.h>

using enum TFendrixMember;

TEST(EmuRegisters, EveryRegisterIsNamedOnceAndNamesFitTheReportColumn)
{
    QSet<QString> cash;
    QSet<QString> operation;
    for (int i = 0; i < EmuRegisters::Count; ++i) {
        cash.insert(EmuRegisters::CashName(i));
        operation.insert(EmuRegisters::OperationName(i));
        EXPECT_LE(EmuRegisters::CashName(i).size(), 44) << i;
        EXPECT_LE(EmuRegisters::OperationName(i).size(), 44) << i;
    }
    EXPECT_EQ(cash.size(), EmuRegisters::Count);
    EXPECT_EQ(operation.size(), EmuRegisters::Count);
    EXPECT_FALSE(cash.contains(QString()));
    EXPECT_EQ(EmuRegisters::CashName(241), QStringLiteral("Наличность в кассе"));
    EXPECT_EQ(EmuRegisters::CashName(0), QStringLiteral("Сумма прихода в отдел 1 в чеке"));
    EXPECT_EQ(EmuRegisters::OperationName(148), QStringLiteral("Сквозной номер документа"));
}

TEST(EmuRegisters, ReadsSeededValuesAndRefusesNumbersOutsideTheRegisters)
{
    auto setup = ResetEmuWorld();
    TEmuDevice& device = setup.world.device();
    EmuRegisters::SetCash(device, 5, Currency::fromRaw(123450));
    EmuRegisters::AddCash(device, 5, Currency::fromRaw(100));
    EmuRegisters::SetOperation(device, 7, 41);
    EmuRegisters::AddOperation(device, 7, 1);

    TFendrix driver;
    driver.setRegisterNumber(5);
    ASSERT_EQ(driver.GetCashReg(), 0);
    EXPECT_EQ(driver.ContentsOfCashRegister(), Currency::fromRaw(123550));
    EXPECT_EQ(driver.NameCashReg(), EmuRegisters::CashName(5));
    EXPECT_FALSE(driver.ECROutput().isEmpty());

    driver.setRegisterNumber(7);
    ASSERT_EQ(driver.GetOperationReg(), 0);
    EXPECT_EQ(driver.ContentsOfOperationRegister(), 42);
    EXPECT_EQ(driver.NameOperationReg(), EmuRegisters::OperationName(7));

    for (int bad : {-1, 256}) {
        driver.setRegisterNumber(bad);
        EXPECT_EQ(driver.GetCashReg(), EmuCode::OutOfRange) << bad;
        EXPECT_EQ(driver.GetOperationReg(), EmuCode::OutOfRange) << bad;
    }
}

TEST(EmuRegisters, OperationRegistersBeyondTheDevicesCountEndTheList)
{
    auto setup = ResetEmuWorld();
    EmuRegisters::SetOperationCount(setup.world.device(), 150);
    TFendrix driver;
    driver.setRegisterNumber(149);
    EXPECT_EQ(driver.GetOperationReg(), 0);
    driver.setRegisterNumber(150);
    EXPECT_EQ(driver.GetOperationReg(), EmuCode::BadParameters);
    driver.setRegisterNumber(255);
    EXPECT_EQ(driver.GetCashReg(), 0) << "cash registers are all there";
}

TEST(EmuRegisters, InitialValuesFollowTheSeedAndKeepOnlyWhatOutlivesASession)
{
    TEmuWorldConfig config;
    config.seed = 7;
    auto setup = ResetEmuWorld(config);
    TEmuDevice& device = setup.world.device();
    const Currency income = EmuRegisters::Cash(device, 192);
    EXPECT_GT(income.raw(), 0) << "non-clearable sum";
    EXPECT_GT(EmuRegisters::Cash(device, 241).raw(), 0) << "cash in the drawer";
    EXPECT_GT(EmuRegisters::Operation(device, 148), 0) << "documents issued";
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ(EmuRegisters::Cash(device, i), Currency()) << "receipt and session sums, " << i;

    ResetEmuWorld(config);
    EXPECT_EQ(EmuRegisters::Cash(setup.world.device(), 192), income) << "same seed, same values";
    config.seed = 8;
    ResetEmuWorld(config);
    EXPECT_NE(EmuRegisters::Cash(setup.world.device(), 192), income);
}
