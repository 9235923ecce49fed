#include "driver/Driver.h"
#include "common/Errors.h"
#include "emulator/EmuTesting.h"

#include <gtest/gtest.h>

TEST(DriverObject, DriverIsCreatedOnceAndFreeDriverMakesTheNextOneNew)
{
    ResetEmuWorld();
    FreeDriver();
    EXPECT_FALSE(DriverExists());
    TDriver& first = Driver();
    EXPECT_TRUE(DriverExists());
    EXPECT_EQ(&Driver(), &first);
    const int firstId = EmuObjectId(first);
    FreeDriver();
    EXPECT_FALSE(DriverExists());
    TDriver& second = Driver();
    EXPECT_TRUE(DriverExists());
    EXPECT_NE(EmuObjectId(second), firstId);
    FreeDriver();
}

TEST(DriverObject, CreationFailureIsPrefixedAndNothingIsKept)
{
    TEmuWorldConfig config;
    config.creationFailure = QStringLiteral("Класс не зарегистрирован");
    ResetEmuWorld(config);
    FreeDriver();
    try {
        Driver();
        FAIL() << "Driver() must fail";
    } catch (const EError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Ошибка создания объекта драйвера: Класс не зарегистрирован"));
    }
    EXPECT_FALSE(DriverExists());
    ResetEmuWorld();
    EXPECT_NO_THROW(Driver());
    EXPECT_TRUE(DriverExists());
    FreeDriver();
}

TEST(DriverObject, CheckAbortsSilentlyOnAnyNonZeroResult)
{
    EXPECT_NO_THROW(Check(0));
    EXPECT_THROW(Check(80), EAbort);
    EXPECT_THROW(Check(-1), EAbort);
}
