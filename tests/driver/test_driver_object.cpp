#include "common/errors/Errors.h"
#include "driver/Driver.h"
#include "emulator/EmuTesting.h"

#include <chrono>
#include <future>
#include <gtest/gtest.h>

TEST(DriverObject, DriverIsCreatedOnceAndFreeDriverMakesTheNextOneNew)
{
    ResetEmuWorld();
    FreeDriver();
    EXPECT_FALSE(DriverExists());
    const TDriverRef first = Driver();
    EXPECT_TRUE(DriverExists());
    EXPECT_EQ(Driver().get(), first.get());
    const int firstId = EmuObjectId(*first);
    FreeDriver();
    EXPECT_FALSE(DriverExists());
    const TDriverRef second = Driver();
    EXPECT_TRUE(DriverExists());
    EXPECT_NE(EmuObjectId(*second), firstId);
    FreeDriver();
}

// An operation that holds the object keeps working on it after the program has let go of it;
// the object goes when the last holder does, and the program's next access gets a new one.
TEST(DriverObject, FreeDriverOnlyDropsTheProgramsReference)
{
    ResetEmuWorld();
    FreeDriver();
    TDriverRef held = Driver();
    const std::weak_ptr<TDriver> watch = held;
    const int heldId = EmuObjectId(*held);
    FreeDriver();
    EXPECT_FALSE(DriverExists());
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(held->GetShortECRStatus(), 0) << "the holder still talks to the register";
    held.reset();
    EXPECT_TRUE(watch.expired()) << "the last holder gone, the object is gone";
    EXPECT_NE(EmuObjectId(*Driver()), heldId);
    FreeDriver();
}

// A thread that is about to wait for another one releases the driver locks it holds, so the
// other thread gets through.
TEST(DriverObject, UnlockReleasesEveryLockOfTheThreadForItsScope)
{
    ResetEmuWorld();
    FreeDriver();
    const TDriverRef driver = Driver();
    const TFendrixLock outer(*driver);
    const TFendrixLock inner(*driver);
    {
        const TFendrixUnlock unlock;
        auto other = std::async(std::launch::async, [&driver] {
            const TFendrixLock lock(*driver);
            return driver->GetShortECRStatus();
        });
        ASSERT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_EQ(other.get(), 0);
    }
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
