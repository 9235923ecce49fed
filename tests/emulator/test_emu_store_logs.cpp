// The registers' memory as users and their disks treat a data file: a refused write named until
// its cause is gone.
#include "FaultyDisk.h"
#include "FileSizeLimit.h"
#include "driver/Fendrix.h"
#include "emulator/EmuErrors.h"
#include "emulator/EmuStore.h"
#include "emulator/EmuTesting.h"
#include "emulator/families/emuFN.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A world of one register whose fiscal storage is not registered yet, kept in `file`.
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

// Opens a receipt and adds a line to it: the codes of the calls, the first that is not 0.
int OpenWithALine(TFendrix& driver, qint64 priceInKopecks)
{
    driver.setCheckType(0);
    if (const int code = driver.OpenCheck(); code != 0)
        return code;
    driver.setCheckType(1);
    driver.setPrice(Currency::fromRaw(priceInKopecks * 100));
    driver.setQuantity(1);
    driver.setTax1(1);
    driver.setDepartment(2);
    driver.setPaymentTypeSign(4);
    driver.setPaymentItemSign(1);
    driver.setSumm1Enabled(false);
    driver.setStringForPrinting(QStringLiteral("Товар"));
    if (const int code = driver.FNOperation(); code != 0)
        return code;
    return driver.CheckSubTotal();
}

int CloseReceipt(TFendrix& driver)
{
    driver.setSumm1(driver.Summ1());
    driver.setTaxType(1);
    return driver.FNCloseCheckEx();
}

} // namespace

TEST(EmuStoreCause, AfterACloseRefusedForWantOfSpaceEveryCallNamesTheCauseUntilItIsGone)
{
    struct TCase {
        const char* name;
        bool sizeLimit;
        const char* cause;
    };
    const TCase cases[] = {
        {"a full disk", false, "нет места на диске"},
        {"the size limit", true, "предельного размера"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("registers.db"));
        TFaultyDisk disk;
        auto setup = ResetEmuWorld(FileWorld(file));
        TFendrix driver;
        RegisterFN(driver);
        ASSERT_EQ(OpenWithALine(driver, 100), 0);
        ASSERT_EQ(CloseReceipt(driver), 0);
        const int sold = driver.DocumentNumber();
        ASSERT_EQ(OpenWithALine(driver, 200), 0);

        // The close is refused for want of space; the receipt stays open, as the store holds it.
        std::unique_ptr<TFileSizeLimit> limit;
        // (A limit below what the file holds: no page past it can be written, as on a full disk.)
        if (c.sizeLimit)
            limit = std::make_unique<TFileSizeLimit>(rlim_t(8192));
        else
            disk.fillAfter(0);
        ASSERT_EQ(CloseReceipt(driver), EmuCode::MemoryFailed);
        ASSERT_TRUE(driver.ResultCodeDescription().contains(QString::fromUtf8(c.cause)))
            << driver.ResultCodeDescription().toStdString();
        // Every call after it succeeds or names that cause: never the register's refusal of a
        // state the failure left (a receipt still open) with the cause lost.
        const auto namesTheCause = [&](const char* call, int code) {
            SCOPED_TRACE(call);
            if (code != 0) {
                EXPECT_EQ(code, EmuCode::MemoryFailed);
                EXPECT_TRUE(driver.ResultCodeDescription().contains(QString::fromUtf8(c.cause)))
                    << driver.ResultCodeDescription().toStdString();
            }
        };
        for (int n = 0; n < 3; ++n) {
            driver.setCheckType(0);
            namesTheCause("OpenCheck", driver.OpenCheck());
            namesTheCause("FNGetStatus", driver.FNGetStatus());
            namesTheCause("CloseCheck", CloseReceipt(driver));
        }
        // The cancel is refused too: the receipt is still open, and the call that would open
        // another names the cause.
        EXPECT_EQ(driver.CancelCheck(), EmuCode::MemoryFailed);
        driver.setCheckType(0);
        EXPECT_EQ(driver.OpenCheck(), EmuCode::MemoryFailed);
        EXPECT_TRUE(driver.ResultCodeDescription().contains(QString::fromUtf8(c.cause)))
            << driver.ResultCodeDescription().toStdString();
        EXPECT_EQ(setup.ui.storeNotices.size(), 1);

        // Once the cause is gone the register answers as the store holds it, never the cause
        // again: the receipt is still open; cancelled, the next one takes the next number.
        limit.reset();
        disk.free();
        driver.setCheckType(0);
        EXPECT_EQ(driver.OpenCheck(), EmuCode::WrongReceiptState) << driver.ResultCodeDescription().toStdString();
        EXPECT_EQ(driver.CancelCheck(), 0) << driver.ResultCodeDescription().toStdString();
        ASSERT_EQ(OpenWithALine(driver, 300), 0) << driver.ResultCodeDescription().toStdString();
        ASSERT_EQ(CloseReceipt(driver), 0);
        EXPECT_EQ(driver.DocumentNumber(), sold + 1);
        ResetEmuWorld();
        TEmuWorld reader;
        reader.reset(FileWorld(file));
        const QList<TEmuFNDocument> archive = EmuFN::Archive(reader.device());
        ASSERT_EQ(archive.size(), sold + 1);
        EXPECT_EQ(archive.last().type, EmuFN::FindReceipt);
    }
}
