// The service, dump and firmware families of the emulated register.
#include "driver/Fendrix.h"
#include "emulator/EmuErrors.h"
#include "emulator/EmuTesting.h"
#include "emulator/families/emuDump.h"
#include "emulator/families/emuFN.h"
#include "emulator/families/emuFirmware.h"
#include "emulator/families/emuRegisters.h"
#include "emulator/families/emuService.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using enum TFendrixMember;

TEST(EmuServiceFamily, PointPasswordsResetsAndAuthKey)
{
    ResetEmuWorld();
    TEmuDevice& device = EmuWorld().device(0);
    TFendrix driver;

    driver.setPointPosition(false);
    // SetPointPosition sends the value set just before it, and PointPosition is read only after
    // GetECRStatus has returned 0, so the false comes back from the register's reported state.
    ASSERT_EQ(driver.SetPointPosition(), 0);
    ASSERT_EQ(driver.GetECRStatus(), 0);
    EXPECT_FALSE(driver.PointPosition());

    driver.setSCPassword(5);
    driver.setNewSCPassword(77);
    // The current password given is 5, which does not match the register's, so the change to 77 is
    // refused; with 0 it goes through and 77 becomes the service password.
    EXPECT_EQ(driver.SetSCPassword(), EmuCode::WrongPassword);
    driver.setSCPassword(0);
    EXPECT_EQ(driver.SetSCPassword(), 0);
    driver.setSCPassword(77);
    driver.setNewSCPassword(100000000); // nine digits
    // The change from 77 to a nine-digit value is refused as OutOfRange, and the config read below
    // shows the refused value never replaced 77.
    EXPECT_EQ(driver.SetSCPassword(), EmuCode::OutOfRange);
    EXPECT_EQ(device.config().scPassword, 77);

    // The general clearing needs a closed session and zeroes the registers.
    EmuRegisters::SetCash(device, 241, Currency::fromRaw(5000000));
    EmuFN::SetSessionOpen(device, true);
    // The cash put into register 241 through EmuRegisters, not through the driver, is only cleared
    // once the session opened through EmuFN is closed again.
    EXPECT_EQ(driver.ResetSummary(), EmuCode::SessionMustBeClosed);
    EmuFN::SetSessionOpen(device, false);
    EXPECT_EQ(driver.ResetSummary(), 0);
    EXPECT_EQ(EmuRegisters::Cash(device, 241), Currency());

    // A key is written once, rewritten, reset; only 16 bytes of hex are a key.
    const QString key = QStringLiteral("00112233445566778899AABBCCDDEEFF");
    // These three are too short (2 bytes), one byte too long (17 bytes), and 16 bytes with a
    // non-hex first pair; each is refused with BadArgument, and the text goes into the failure
    // message.
    for (const QString& bad : {QStringLiteral("0011"), key + QStringLiteral("00"), QStringLiteral("zz") + key.mid(2)}) {
        driver.setAuthKey(bad);
        EXPECT_EQ(driver.WriteAuthKey(), EmuCode::BadArgument) << bad.toStdString();
    }
    driver.setAuthKey(key);
    EXPECT_EQ(driver.WriteAuthKey(), 0);
    // While a key is stored, WriteAuthKey is refused with WrongState, and replacing the key takes
    // RewriteAuthKey.
    EXPECT_EQ(driver.WriteAuthKey(), EmuCode::WrongState);
    driver.setAuthKey(QStringLiteral("FF") + key.mid(2));
    EXPECT_EQ(driver.RewriteAuthKey(), 0);
    // The stored key is compared as raw bytes, so the hex text is decoded before the comparison.
    EXPECT_EQ(EmuService::AuthKey(device), QByteArray::fromHex(("FF" + key.mid(2)).toLatin1()));
    EXPECT_EQ(driver.ResetAuthKey(), 0);
    EXPECT_TRUE(EmuService::AuthKey(device).isEmpty());
    driver.setAuthKey(key);
    // After ResetAuthKey empties the stored key, a plain write is accepted again.
    EXPECT_EQ(driver.WriteAuthKey(), 0);
}

TEST(EmuDumpFamily, StreamGivesTheSeededImageInBlocks)
{
    ResetEmuWorld();
    TEmuDevice& device = EmuWorld().device(0);
    // Code 6 is given a 150-byte image, which DampRequest below splits into three blocks.
    EmuDump::SetSize(device, 6, 150);
    TFendrix driver;

    // GetData with no dump requested yet has no stream to read and is refused.
    EXPECT_EQ(driver.GetData(), EmuCode::WrongState);
    for (int bad : {-1, 11, 133, 135}) {
        driver.setDeviceCode(bad);
        EXPECT_EQ(driver.DampRequest(), EmuCode::OutOfRange) << bad;
    }
    driver.setDeviceCode(6);
    ASSERT_EQ(driver.DampRequest(), 0);
    EXPECT_EQ(driver.DataBlockNumber(), 3);
    EXPECT_EQ(driver.DeviceCodeDescription(), QStringLiteral("Память программ"));
    QByteArray dump;
    // Blocks arrive numbered 1 to 3 in order, and their bytes joined must rebuild the seeded image
    // exactly.
    for (int block = 1; block <= 3; ++block) {
        ASSERT_EQ(driver.GetData(), 0);
        EXPECT_EQ(driver.DataBlockNumber(), block);
        dump += driver.DataBlock();
    }
    // A fourth request, past the last block, is refused as OutOfRange.
    EXPECT_EQ(driver.GetData(), EmuCode::OutOfRange);
    EXPECT_EQ(dump, EmuDump::Image(device, 6));
    EXPECT_EQ(dump.size(), 150);
    EXPECT_EQ(driver.InterruptDataStream(), 0);
    EXPECT_FALSE(EmuDump::StreamOpen(device));
    EXPECT_EQ(driver.InterruptDataStream(), EmuCode::WrongState);

    // Images differ between codes and are the same after a reset with the same seed.
    EXPECT_NE(EmuDump::Image(device, 6), EmuDump::Image(device, 7).left(150));
    ResetEmuWorld();
    EmuDump::SetSize(EmuWorld().device(0), 6, 150);
    // The image rebuilt after a fresh reset equals the earlier dump, so images depend only on the
    // seed, the code and the size.
    EXPECT_EQ(EmuDump::Image(EmuWorld().device(0), 6), dump);
}

TEST(EmuFirmwareFamily, UpdateRunsOnTheClockAndCanBeCancelled)
{
    const TEmuTestSetup setup = ResetEmuWorld();
    TEmuDevice& device = EmuWorld().device(0);
    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("empty.bin"));
    const QString image = dir.filePath(QStringLiteral("upd_app.bin"));
    // The empty file exists but holds no bytes, so an empty name, an empty file and a missing path
    // each count as a bad argument.
    QFile(empty).open(QIODevice::WriteOnly);
    QFile file(image);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1000, 'x'));
    file.close();

    TFendrix driver;
    EXPECT_EQ(driver.UpdateFirmwareStatus(), EmuFirmware::StatusIdle);
    EXPECT_EQ(driver.CancelFirmwareUpdate(), EmuCode::WrongState);
    for (const QString& bad : {QString(), empty, dir.filePath(QStringLiteral("missing.bin"))}) {
        driver.setFileName(bad);
        EXPECT_EQ(driver.UpdateFirmware(), EmuCode::BadArgument) << bad.toStdString();
    }
    driver.setFileName(image);
    driver.setUpdateFirmwareMethod(0);
    ASSERT_EQ(driver.UpdateFirmware(), 0);
    EXPECT_EQ(driver.UpdateFirmwareStatus(), EmuFirmware::StatusRunning);
    EXPECT_EQ(driver.UpdateFirmware(), EmuCode::WrongState);
    // The update is driven by the test clock: advancing it by the device's durationMs moves the
    // status from Running to Done.
    setup.clock.advance(device.state<TEmuFirmwareState>().durationMs);
    EXPECT_EQ(driver.UpdateFirmwareStatus(), EmuFirmware::StatusDone);
    EXPECT_EQ(driver.UpdateFirmwareStatusMessage(), EmuFirmware::StatusMessage(EmuFirmware::StatusDone));
    ASSERT_EQ(driver.GetECRStatus(), 0);
    EXPECT_EQ(driver.ECRSoftVersion(), QStringLiteral("C.5"));

    // A finished update can be started again, and cancelling it before the clock moves leaves it
    // Cancelled even after 60000 ms pass.
    ASSERT_EQ(driver.UpdateFirmware(), 0);
    EXPECT_EQ(driver.CancelFirmwareUpdate(), 0);
    setup.clock.advance(60000);
    EXPECT_EQ(driver.UpdateFirmwareStatus(), EmuFirmware::StatusCancelled);
}

TEST(EmuFirmwareFamily, SDCardTakesOrderedBlocksAndFormats)
{
    ResetEmuWorld();
    TEmuDevice& device = EmuWorld().device(0);
    TFendrix driver;
    // load sets the file type, block number and data, then sends them with LoadBlockOnSDCard; the
    // type is 1 unless given.
    const auto load = [&](int number, const QByteArray& data, int type = 1) {
        driver.setFileType(type);
        driver.setBlockNumber(number);
        driver.setBlockData(data);
        return driver.LoadBlockOnSDCard();
    };
    EXPECT_EQ(load(1, QByteArray(128, 'a')), EmuCode::WrongState); // no file begun
    // A 129-byte block and file type 2 are refused with BadValue, while the 128-byte block of type
    // 1 starts the file.
    EXPECT_EQ(load(0, QByteArray(129, 'a')), EmuCode::BadValue);
    EXPECT_EQ(load(0, QByteArray(128, 'a'), 2), EmuCode::BadValue);
    ASSERT_EQ(load(0, QByteArray(128, 'a')), 0);
    // Blocks must follow in order, so jumping from 0 to 2 is refused.
    EXPECT_EQ(load(2, QByteArray(128, 'b')), EmuCode::OutOfRange);
    ASSERT_EQ(load(1, QByteArray(5, 'b')), 0);
    EXPECT_FALSE(EmuFirmware::SDFile(device, 1).complete);
    // An empty block ends the file; it is then complete, counts the two blocks that carried data
    // and holds their 133 bytes joined.
    ASSERT_EQ(load(2, QByteArray()), 0);
    const TEmuSDFile written = EmuFirmware::SDFile(device, 1);
    EXPECT_TRUE(written.complete);
    EXPECT_EQ(written.blocks, 2);
    EXPECT_EQ(written.data, QByteArray(128, 'a') + QByteArray(5, 'b'));
    EXPECT_EQ(load(3, QByteArray(1, 'c')), EmuCode::WrongState); // the file is ended

    driver.setBinaryConversion(1);
    driver.setTransferBytes(QStringLiteral("FE 04 00 00 00 00"));
    ASSERT_EQ(driver.ExchangeBytes(), 0);
    // After this exchange, the file's data reads back empty.
    EXPECT_TRUE(EmuFirmware::SDFile(device, 1).data.isEmpty());

    device.state<TEmuFirmwareState>().cardPresent = false;
    // With no card present, both the exchange and starting a new file are refused with WrongState.
    EXPECT_EQ(driver.ExchangeBytes(), EmuCode::WrongState);
    EXPECT_EQ(load(0, QByteArray(1, 'a')), EmuCode::WrongState);
}
