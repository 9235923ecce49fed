/*
 * Tests the goods, drawer and presenter, IBM status and Vornix payment families of the emulated
 * register by driving TFendrix as a client would: set properties, call a method, check its result
 * code and the properties it fills. Each test starts from ResetEmuWorld, so every TFendrix made
 * inside it talks to the same freshly reset device. Driver results are cross-checked against the
 * family helpers (EmuGoods, EmuPresenter, EmuFN, EmuRegisters), which read and change the device
 * directly.
 */
#include "QtPrinters.h"
#include "driver/Fendrix.h"
#include "emulator/EmuCall.h"
#include "emulator/EmuErrors.h"
#include "emulator/EmuMethods.h"
#include "emulator/EmuTesting.h"
#include "emulator/families/emuFN.h"
#include "emulator/families/emuGoods.h"
#include "emulator/families/emuIBM.h"
#include "emulator/families/emuPaper.h"
#include "emulator/families/emuPresenter.h"
#include "emulator/families/emuRegisters.h"
#include "emulator/families/emuVornix.h"

#include <gtest/gtest.h>

using enum TFendrixMember;

namespace {
// The raw value is the argument times 100, so Rub(4550) passes 455000 to Currency::fromRaw.
Currency Rub(qint64 kopecks) { return Currency::fromRaw(kopecks * 100); }
} // namespace

TEST(EmuGoods, UpdateReadRemoveAndUnknownCodes)
{
    auto setup = ResetEmuWorld();
    TFendrix driver;
    driver.setWareCode(17);
    // Ware 17 has not been stored yet, so reading, reading its registers and removing all answer
    // NoSuchItem.
    EXPECT_EQ(driver.ReadWare(), EmuCode::NoSuchItem);
    EXPECT_EQ(driver.GetWareBaseCashRegs(), EmuCode::NoSuchItem);
    EXPECT_EQ(driver.RemoveWare(), EmuCode::NoSuchItem);

    driver.setStringForPrinting(QStringLiteral("Хлеб"));
    driver.setPrice(Rub(4550));
    driver.setDepartment(3);
    driver.setTax1(2);
    driver.setTax4(4);
    // UpdateWare stores a record built from the name, price, department and tax properties set
    // above.
    ASSERT_EQ(driver.UpdateWare(), 0);

    // A second driver reads the record back, which shows that the ware lives in the device and not
    // in the driver that wrote it.
    TFendrix reader;
    reader.setWareCode(17);
    ASSERT_EQ(reader.ReadWare(), 0);
    EXPECT_EQ(reader.StringForPrinting(), QStringLiteral("Хлеб"));
    EXPECT_EQ(reader.Price(), Rub(4550));
    EXPECT_EQ(reader.Department(), 3);
    EXPECT_EQ(reader.Tax1(), 2);
    // Tax2 was never set on the writer, so the stored record holds 0 there.
    EXPECT_EQ(reader.Tax2(), 0);
    EXPECT_EQ(reader.Tax4(), 4);

    // Values outside the record's ranges are refused and change nothing.
    for (auto bad : {std::pair {Department, 17}, std::pair {Tax2, 5}, std::pair {WareCode, -1}}) {
        // A fresh writer for each case means only the one bad field differs from the defaults, so
        // each refusal is caused by that field alone.
        TFendrix writer;
        writer.setWareCode(17);
        writer.set(bad.first, bad.second);
        EXPECT_EQ(writer.UpdateWare(), EmuCode::OutOfRange) << FendrixMemberName(bad.first).toStdString();
    }
    // Department is still 3, so none of the refused updates overwrote the stored record.
    EXPECT_EQ(EmuGoods::Ware(setup.world.device(), 17)->department, 3);

    ASSERT_EQ(reader.RemoveWare(), 0);
    EXPECT_EQ(reader.ReadWare(), EmuCode::NoSuchItem);
}

TEST(EmuGoods, SalesMoveTheReceiptRegistersIntoTheSessionUntilTheZReport)
{
    auto setup = ResetEmuWorld();
    TEmuDevice& device = setup.world.device();
    EmuGoods::SetWare(device, 5, TEmuWare {});
    // Ware 6 does not exist, so the sale is refused; ware 5 exists with a default record.
    EXPECT_EQ(EmuGoods::Sell(device, 6, EmuGoods::Sale, Rub(100)), EmuCode::NoSuchItem);
    ASSERT_EQ(EmuGoods::Sell(device, 5, EmuGoods::Sale, Rub(12345)), 0);
    ASSERT_EQ(EmuGoods::Sell(device, 5, EmuGoods::BuyReturn, Rub(50)), 0);

    // Reads the eight registers of ware 5 in a fixed order: sale, buy, sale return and buy return
    // for the receipt, then the same four for the session.
    const auto registers = [&] {
        TFendrix driver;
        driver.setWareCode(5);
        EXPECT_EQ(driver.GetWareBaseCashRegs(), 0);
        EXPECT_EQ(driver.WareCode(), 5);
        return std::vector<Currency> {driver.RegSaleRec(), driver.RegBuyRec(), driver.RegSaleReturnRec(),
            driver.RegBuyReturnRec(), driver.RegSaleSession(), driver.RegBuySession(), driver.RegSaleReturnSession(),
            driver.RegBuyReturnSession()};
    };
    const Currency z;
    // The sale lands in slot 0 and the buy return in slot 3; every session slot is still zero.
    EXPECT_EQ(registers(), (std::vector<Currency> {Rub(12345), z, z, Rub(50), z, z, z, z}));

    // Closing the receipt moves its sums into the session; cancelling drops them.
    // (The receipt family calls them after its own close and cancel.)
    TFendrix closer;
    // Only the contributors registered for CloseCheck run here, not the receipt's own close, so
    // this checks just the goods family's share.
    TEmuCall call(*EmuBackendOf(closer), CloseCheck, &device, 30);
    for (TEmuHandler contributor : EmuMethods().contributors(CloseCheck))
        ASSERT_EQ(contributor(call), 0);
    // The receipt sums have moved into session slots 4 and 7, and the receipt slots are zero
    // again.
    EXPECT_EQ(registers(), (std::vector<Currency> {z, z, z, z, Rub(12345), z, z, Rub(50)}));
    // The buy of 7 is dropped by the CancelCheck contributors, so the registers match what they
    // were right after the close.
    ASSERT_EQ(EmuGoods::Sell(device, 5, EmuGoods::Buy, Rub(7)), 0);
    for (TEmuHandler contributor : EmuMethods().contributors(CancelCheck))
        ASSERT_EQ(contributor(call), 0);
    EXPECT_EQ(registers(), (std::vector<Currency> {z, z, z, z, Rub(12345), z, z, Rub(50)}));

    EmuFN::SetSessionOpen(device, true);
    TFendrix driver;
    ASSERT_EQ(driver.PrintReportWithCleaning(), 0);
    // After the report with cleaning, all eight registers equal default Currency values, the same
    // as z.
    EXPECT_EQ(registers(), std::vector<Currency>(8));
}

TEST(EmuDrawerAndPresenter, TheDrawerShowsOpenOnceAndThePresenterFollowsThePaper)
{
    auto setup = ResetEmuWorld();
    TEmuDevice& device = setup.world.device();
    TFendrix driver;
    driver.setDrawerNumber(2);
    // Drawer 2 is out of range; drawers 1 and 0 are accepted in this file.
    EXPECT_EQ(driver.OpenDrawer(), EmuCode::OutOfRange);
    driver.setDrawerNumber(1);
    ASSERT_EQ(driver.OpenDrawer(), 0);
    // The first status read after opening reports the drawer open, and the next read reports it
    // closed.
    ASSERT_EQ(driver.GetECRStatus(), 0);
    EXPECT_TRUE(driver.IsDrawerOpen());
    ASSERT_EQ(driver.GetECRStatus(), 0);
    EXPECT_FALSE(driver.IsDrawerOpen());
    // While the drawer is held open, every status read reports it open, and each OpenDrawer call
    // counts as one opening.
    EmuPresenter::HoldDrawerOpen(device, true);
    ASSERT_EQ(driver.OpenDrawer(), 0);
    for (int read = 0; read < 2; ++read) {
        ASSERT_EQ(driver.GetECRStatus(), 0);
        EXPECT_TRUE(driver.IsDrawerOpen());
    }
    EXPECT_EQ(EmuPresenter::DrawerOpenings(device), 2);

    // Nothing printed: nothing to move.
    driver.setReceiptOutputType(0);
    // With nothing printed, output is refused with WrongState.
    EXPECT_EQ(driver.OutputReceipt(), EmuCode::WrongState);
    driver.setStringForPrinting(QStringLiteral("Чек"));
    ASSERT_EQ(driver.PrintString(), 0);
    const auto sensors = [&] {
        EXPECT_EQ(driver.GetECRStatus(), 0);
        return std::pair {driver.PresenterIn(), driver.PresenterOut()};
    };
    // After printing, the paper sits at the presenter's entry sensor.
    EXPECT_EQ(sensors(), std::pair(true, false));
    driver.setReceiptOutputType(2);
    // Type 2 moves the paper to the exit sensor, type 1 moves it back to the entry, type 0 clears
    // both, and type 3 is out of range.
    ASSERT_EQ(driver.OutputReceipt(), 0);
    EXPECT_EQ(sensors(), std::pair(false, true));
    driver.setReceiptOutputType(1);
    ASSERT_EQ(driver.OutputReceipt(), 0);
    EXPECT_EQ(sensors(), std::pair(true, false));
    driver.setReceiptOutputType(0);
    ASSERT_EQ(driver.OutputReceipt(), 0);
    EXPECT_EQ(sensors(), std::pair(false, false));
    driver.setReceiptOutputType(3);
    EXPECT_EQ(driver.OutputReceipt(), EmuCode::OutOfRange);

    ASSERT_EQ(driver.OpenScreen(), 0);
    EXPECT_TRUE(EmuPresenter::ScreenOpen(device));
    ASSERT_EQ(driver.CloseScreen(), 0);
    EXPECT_FALSE(EmuPresenter::ScreenOpen(device));
}

TEST(EmuIBM, StatusBytesFollowPaperDrawerAndSession)
{
    auto setup = ResetEmuWorld();
    TEmuDevice& device = setup.world.device();
    // With the session closed, the short status reports flags 1 and the status bytes below.
    EmuFN::SetSessionOpen(device, false);
    TFendrix driver;
    ASSERT_EQ(driver.GetShortIBMStatus(), 0);
    EXPECT_EQ(driver.IBMFlags(), 1);
    EXPECT_EQ(
        (std::array {driver.IBMStatusByte1(), driver.IBMStatusByte2(), driver.IBMStatusByte3(), driver.IBMStatusByte4(),
            driver.IBMStatusByte5(), driver.IBMStatusByte6(), driver.IBMStatusByte7(), driver.IBMStatusByte8()}),
        (std::array {0x03, 0x48, 0x80, 4, 0x20, 0, 0x20, 0}));

    // Paper out, an open drawer and an open session each change bytes 1, 4 and 7 of the full
    // status.
    EmuPaper::SetPaperOut(device, true);
    driver.setDrawerNumber(0);
    ASSERT_EQ(driver.OpenDrawer(), 0);
    ASSERT_EQ(EmuFN::OpenSession(device), 0);
    ASSERT_EQ(driver.GetIBMStatus(), 0);
    EXPECT_EQ(driver.IBMStatusByte1(), 0x41);
    EXPECT_EQ(driver.IBMStatusByte4(), 2);
    EXPECT_EQ(driver.IBMStatusByte7(), 0x28);
    // Serialised, fiscalised, activated, session open.
    EXPECT_EQ(driver.IBMFlags(), 0x0F);
    // The session year is given as two digits: the device clock's year mod 100.
    EXPECT_EQ(driver.IBMSessionYear(), EmuFN::Now(device).date().year() % 100);
    EXPECT_EQ(driver.IBMDocumentNumber(), EmuFN::Archive(device).last().number);
    // Summ1 carries the value of cash register 241.
    EXPECT_EQ(driver.Summ1(), EmuRegisters::Cash(device, 241));
}

TEST(EmuVornix, PaymentsFollowTheScriptAndRefundsCompleteOnTheNextRequest)
{
    auto setup = ResetEmuWorld();
    TFendrix driver;
    // Before any payment exists, a status poll is refused; a zero sum is refused as BadValue.
    EXPECT_EQ(driver.VornixGetPayStatus(), EmuCode::WrongState);
    driver.setSumm1(Currency());
    EXPECT_EQ(driver.VornixCreatePayData(), EmuCode::BadValue);
    driver.setSumm1(Rub(1050));
    ASSERT_EQ(driver.VornixCreatePayData(), 0);
    const QString id = driver.VornixServerPaymentID();
    EXPECT_FALSE(id.isEmpty());
    EXPECT_FALSE(driver.VornixClientPaymentID().isEmpty());
    // The payment barcode contains both the pay host and the server payment id.
    EXPECT_TRUE(driver.BarCode().contains(QLatin1String(EmuVornix::PayHost)));
    EXPECT_TRUE(driver.BarCode().contains(id));

    QList<int> seen;
    // Four polls give 2, 3, 4, 4: the default sequence stops at 4, the only status reported as
    // final here.
    for (int poll = 0; poll < 4; ++poll) {
        ASSERT_EQ(driver.VornixGetPayStatus(), 0);
        seen << driver.VornixPayStatus();
        EXPECT_EQ(driver.VornixIsStatusFinal(), driver.VornixPayStatus() == 4);
    }
    EXPECT_EQ(seen, (QList<int> {2, 3, 4, 4}));
    // A finished payment cannot be cancelled.
    EXPECT_EQ(driver.VornixCancel(), EmuCode::WrongState);

    // An unknown id gives NoSuchItem, and a refund above the 1050 paid gives BadValue.
    driver.setVornixServerPaymentID(QStringLiteral("nope"));
    EXPECT_EQ(driver.VornixRefund(), EmuCode::NoSuchItem);
    driver.setVornixServerPaymentID(id);
    driver.setSumm1(Rub(2000));
    EXPECT_EQ(driver.VornixRefund(), EmuCode::BadValue);
    driver.setSumm1(Rub(50));
    // A partial refund reports 9 at once and 7 on the next poll; refunding the remaining 1000 (50
    // + 1000 = 1050) reports 8 on its next poll.
    ASSERT_EQ(driver.VornixRefund(), 0);
    EXPECT_EQ(driver.VornixPayStatus(), 9);
    ASSERT_EQ(driver.VornixGetPayStatus(), 0);
    EXPECT_EQ(driver.VornixPayStatus(), 7);
    driver.setSumm1(Rub(1000));
    ASSERT_EQ(driver.VornixRefund(), 0);
    ASSERT_EQ(driver.VornixGetPayStatus(), 0);
    EXPECT_EQ(driver.VornixPayStatus(), 8);

    // A new payment can be cancelled while it runs; a script can hold it at an error.
    EmuVornix::SetStatusScript(setup.world, {1, 5});
    ASSERT_EQ(driver.VornixCreatePayData(), 0);
    EXPECT_NE(driver.VornixServerPaymentID(), id);
    // Cancelling the running payment gives 6, which is final; the next payment's first poll
    // reports 5.
    ASSERT_EQ(driver.VornixCancel(), 0);
    EXPECT_EQ(driver.VornixPayStatus(), 6);
    EXPECT_TRUE(driver.VornixIsStatusFinal());
    ASSERT_EQ(driver.VornixCreatePayData(), 0);
    ASSERT_EQ(driver.VornixGetPayStatus(), 0);
    EXPECT_EQ(driver.VornixPayStatus(), 5);
}

TEST(EmuVornix, TheRegisterCodeIsIssuedUsedAndKeptBySaveParams)
{
    ResetEmuWorld();
    TFendrix driver;
    driver.setSumm1(Rub(100));
    driver.setVornixCashRegisterCode(QStringLiteral("unknown"));
    // A register code that was never issued gives NoSuchItem.
    EXPECT_EQ(driver.VornixCreatePayDataByCode(), EmuCode::NoSuchItem);
    ASSERT_EQ(driver.VornixCreateCashRegisterCode(), 0);
    const QString code = driver.VornixCashRegisterCode();
    EXPECT_FALSE(code.isEmpty());
    ASSERT_EQ(driver.VornixCreatePayDataByCode(), 0);
    EXPECT_FALSE(driver.VornixServerPaymentID().isEmpty());

    // A fresh driver does not see the issued code until SaveParams stores it, and ResetEmuWorld
    // clears it again.
    EXPECT_EQ(TFendrix().VornixCashRegisterCode(), QString());
    ASSERT_EQ(driver.SaveParams(), 0);
    EXPECT_EQ(TFendrix().VornixCashRegisterCode(), code);
    ResetEmuWorld();
    EXPECT_EQ(TFendrix().VornixCashRegisterCode(), QString());
}
