/*
 * Sets up a world of one register with fresh fiscal storage kept in a file, and registers that
 * storage through begin and build steps of the registration report. A nonzero result at either
 * step stops the test.
 */
#include "StoreScenario.h"

#include <gtest/gtest.h>

TEmuWorldConfig FileWorld(const QString& file)
{
    TEmuWorldConfig config;
    config.devices[0].fnPhase = TEmuFNPhase::Fresh;
    config.storeFile = file;
    return config;
}

void RegisterFN(TFendrix& driver)
{
    driver.setReportTypeInt(0);
    ASSERT_EQ(driver.FNBeginRegistrationReport(), 0);
    driver.setINN(QStringLiteral("7707083893"));
    driver.setKKTRegistrationNumber(QStringLiteral("0000000001010091"));
    driver.setTaxType(1);
    driver.setWorkMode(0);
    ASSERT_EQ(driver.FNBuildRegistrationReport(), 0);
}
