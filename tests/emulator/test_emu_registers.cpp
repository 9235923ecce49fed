/*
 * Checks the emulated register's cash and operation register tables. It first checks their names,
 * reading seeded values through the driver, and which register numbers are refused. The later
 * tests check the values each preset and fiscal storage phase starts with, tracing them to the
 * archive or to the fiscal memory's sessions. WorldOf builds a one-device world for a chosen
 * preset, phase and seed. The named register numbers let the expectations read registers directly
 * as well as through the driver.
 */
#include "StoreScenario.h"
#include "driver/Fendrix.h"
#include "emulator/EmuErrors.h"
#include "emulator/EmuTesting.h"
#include "emulator/families/emuFN.h"
#include "emulator/families/emuPaper.h"
#include "emulator/families/emuRegisters.h"
#include "emulator/families/emuTaxOfficer.h"

#include <QSet>

#include <gtest/gtest.h>

using enum TFendrixMember;

// Each name is inserted into a set, so a set of size Count proves that no two names of one kind
// are alike. 44 characters is the width of the report column.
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
    // Setting then adding sums in raw units: 123450 + 100 = 123550, which the driver must read
    // back exactly. The operation register likewise goes 41 + 1 = 42.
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

    // Register 255 is read elsewhere in this file, while -1 and 256 fall outside and give
    // OutOfRange for both kinds.
    for (int bad : {-1, 256}) {
        driver.setRegisterNumber(bad);
        EXPECT_EQ(driver.GetCashReg(), EmuCode::OutOfRange) << bad;
        EXPECT_EQ(driver.GetOperationReg(), EmuCode::OutOfRange) << bad;
    }
}

// With the operation count set to 150, number 149 is the last one readable and 150 gives
// BadParameters, not OutOfRange. The cash registers keep all their numbers.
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

namespace {

// Income + type for type 0 to 3 reads four consecutive registers from 192, and IncomeReturns is
// one of them.
constexpr int Income = 192; // non-clearable sum of income
constexpr int IncomeReturns = 194;
constexpr int Drawer = 241;
constexpr int DocumentsIssued = 148;
constexpr int ClosedSessions = 156;

// The seed changes the archive the fiscalised preset generates, which is why the archive test runs
// over several seeds.
TEmuWorldConfig WorldOf(TEmuPreset preset, TEmuFNPhase phase, quint32 seed = 1)
{
    TEmuWorldConfig config;
    config.seed = seed;
    config.devices = {TEmuDeviceConfig::make(preset)};
    config.devices[0].fnPhase = phase;
    return config;
}

Currency Rub(double value) { return Currency::fromDouble(value); }

// Every cash and operation register, as the driver reads them.
void ExpectAllZero(TFendrix& driver)
{
    for (int i = 0; i < EmuRegisters::Count; ++i) {
        driver.setRegisterNumber(i);
        ASSERT_EQ(driver.GetCashReg(), 0);
        EXPECT_EQ(driver.ContentsOfCashRegister(), Currency()) << EmuRegisters::CashName(i).toStdString();
        ASSERT_EQ(driver.GetOperationReg(), 0);
        EXPECT_EQ(driver.ContentsOfOperationRegister(), 0) << EmuRegisters::OperationName(i).toStdString();
    }
}

} // namespace

TEST(EmuRegisters, ARegisterWithAFreshFiscalStorageIsNewAndCountsOnlyWhatItDid)
{
    auto setup = ResetEmuWorld(WorldOf(TEmuPreset::Base, TEmuFNPhase::Fresh));
    TEmuDevice& device = setup.world.device();
    TFendrix driver;
    ExpectAllZero(driver);
    ASSERT_EQ(driver.FNGetNonClearableSumm(), 0);
    EXPECT_EQ(driver.Summ1(), Currency());
    EXPECT_EQ(driver.Summ2(), Currency());

    // Registered, then one sale of 100.00 paid in cash.
    RegisterFN(driver);
    // RegisterFN asserts internally, and a failed assertion there only leaves the helper, so the
    // test must stop here itself.
    if (HasFatalFailure())
        return;
    driver.setCheckType(1);
    driver.setPrice(Rub(100));
    driver.setQuantity(1);
    driver.setTax1(1);
    driver.setPaymentTypeSign(4);
    driver.setPaymentItemSign(1);
    driver.setStringForPrinting(QStringLiteral("Товар"));
    ASSERT_EQ(driver.FNOperation(), 0);
    driver.setSumm1(Rub(100));
    ASSERT_EQ(driver.FNCloseCheckEx(), 0);

    EXPECT_EQ(EmuRegisters::Cash(device, Drawer), Rub(100));
    EXPECT_EQ(EmuRegisters::Cash(device, Income), Rub(100));
    EXPECT_EQ(EmuRegisters::Cash(device, IncomeReturns), Currency());
    EXPECT_EQ(EmuRegisters::Operation(device, ClosedSessions), 0);
    EXPECT_EQ(EmuRegisters::Operation(device, DocumentsIssued), 1); // the receipt
    // The X report shows what the drawer holds.
    EmuPaper::Clear(device);
    ASSERT_EQ(driver.PrintReportWithoutCleaning(), 0);
    EXPECT_TRUE(EmuPaper::Lines(device).contains(QStringLiteral("НАЛИЧНОСТЬ В КАССЕ: 100.00")))
        << EmuPaper::Text(device).toStdString();
}

// The register that starts registered starts with the sessions its fiscal storage's archive
// holds, and no more: the sums of its receipts (all paid in cash), its closed sessions and the
// receipts issued; the session registers are cleared by the last closing.
TEST(EmuRegisters, APresetRegisteredRegisterStartsWithTheHistoryOfItsArchive)
{
    for (const quint32 seed : {1u, 7u, 8u}) {
        SCOPED_TRACE(seed);
        auto setup = ResetEmuWorld(WorldOf(TEmuPreset::Base, TEmuFNPhase::Fiscalised, seed));
        TEmuDevice& device = setup.world.device();
        qint64 sales = 0;
        qint64 returns = 0;
        int closed = 0;
        int receipts = 0;
        const QList<TEmuFNDocument> archive = EmuFN::Archive(device);
        for (const TEmuFNDocument& doc : archive) {
            // Closings are counted before the filter, which keeps receipts only.
            closed += doc.type == EmuFN::FindCloseSession ? 1 : 0;
            if (doc.type != EmuFN::FindReceipt)
                continue;
            ++receipts;
            EXPECT_EQ(doc.cash, doc.sum) << "paid in cash";
            (doc.operationType == 1 ? sales : returns) += doc.sum.raw();
        }
        ASSERT_GT(sales, 0);
        ASSERT_GT(returns, 0);
        EXPECT_EQ(EmuRegisters::Cash(device, Income).raw(), sales);
        EXPECT_EQ(EmuRegisters::Cash(device, IncomeReturns).raw(), returns);
        EXPECT_EQ(EmuRegisters::Cash(device, Drawer).raw(), sales - returns);
        EXPECT_EQ(EmuRegisters::Operation(device, ClosedSessions), closed);
        EXPECT_EQ(closed, EmuFN::SessionNumber(device));
        EXPECT_EQ(EmuRegisters::Operation(device, DocumentsIssued), receipts);
        // Cash registers 0 to 127 are checked one by one.
        for (int i = 0; i < 128; ++i)
            EXPECT_EQ(EmuRegisters::Cash(device, i), Currency()) << "receipt and session sums, " << i;
        TFendrix driver;
        // Summ1 carries the non-clearable income and Summ2 the returns, matching registers 192 and
        // 194.
        ASSERT_EQ(driver.FNGetNonClearableSumm(), 0);
        EXPECT_EQ(driver.Summ1().raw(), sales);
        EXPECT_EQ(driver.Summ2().raw(), returns);
    }
}

TEST(EmuRegisters, TheRegisterWithFiscalMemoryStartsWithTheTotalsOfItsSessions)
{
    auto setup = ResetEmuWorld(WorldOf(TEmuPreset::Legacy, TEmuFNPhase::Fresh));
    TEmuDevice& device = setup.world.device();
    const QList<TEmuSessionRecord> sessions = EmuTaxOfficer::Sessions(device);
    ASSERT_FALSE(sessions.isEmpty());
    // Each session's totals are indexed by type, and the sum of type t over all sessions must
    // equal register 192 + t. For example, type 0 gives the income register.
    for (int type = 0; type < 4; ++type) {
        qint64 total = 0;
        for (const TEmuSessionRecord& session : sessions)
            total += session.totals[size_t(type)].raw();
        EXPECT_EQ(EmuRegisters::Cash(device, Income + type).raw(), total) << type;
    }
    EXPECT_EQ(EmuRegisters::Operation(device, ClosedSessions), sessions.size());
    EXPECT_EQ(EmuRegisters::Cash(device, Drawer), Currency()) << "handed in at each closing";
}
