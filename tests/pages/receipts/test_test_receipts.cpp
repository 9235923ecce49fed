// The test receipt pages: the single receipt, and the multi-receipt load test with exact,
// random and cycled values over shifts, stopping, the repeat bound and the exchange queries.
#include "ReceiptsFixture.h"
#include "SteppedRetryTimer.h"
#include "common/platform/Now.h"
#include "emulator/families/emuReceipts.h"
#include "pages/receipts/TestReceiptCalls.h"
#include "pages/receipts/fmuTestMultiReceipt.h"
#include "pages/receipts/fmuTestReceipt.h"
#include "shell/FNVocabulary.h"

#include <QComboBox>
#include <QRegularExpression>
#include <QTimer>

namespace {

// Fixes the clock to one moment so receipt times match on every run, and shows the multi-receipt
// page. The destructor sets an empty source again.
class TTestReceiptsTest : public TReceiptsTest {
protected:
    TTestReceiptsTest()
    {
        SetNowSource([] { return QDateTime(QDate(2024, 3, 15), QTime(10, 0)); });
        multi.show();
        clearJournal();
    }
    ~TTestReceiptsTest() override { SetNowSource({}); }

    // Returns the archive documents after the first count, that is, what a run added. mid past the
    // end gives an empty list.
    static QList<TEmuFNDocument> documentsSince(int count)
    {
        const QList<TEmuFNDocument> archive = EmuFN::Archive(device());
        return archive.mid(count);
    }
    // Keeps only receipt documents, in archive order, as operation types; shift openings and
    // closings are dropped.
    static QList<int> receiptTypes(const QList<TEmuFNDocument>& docs)
    {
        QList<int> types;
        for (const TEmuFNDocument& doc : docs)
            if (doc.type == EmuFN::FindReceipt)
                types << doc.operationType;
        return types;
    }
    // Registered with every tax system, so that any may close a receipt.
    static void registerAllTaxSystems() { EmuFN::SetRegisteredTaxSystems(device(), 0x3F); }
    // Runs `action` once the page shows that many receipts done (the run processes events).
    void whenReceipts(int count, std::function<void()> action)
    {
        // A zero-interval timer owned by the page fires whenever the run processes events. It
        // stops itself before acting, so the action runs once, when the done-receipt field reaches
        // count.
        auto* timer = new QTimer(&multi);
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer, count, action] {
            if (text(multi, "edtRecCount").toInt() >= count) {
                timer->stop();
                action();
            }
        });
        timer->start();
    }
    // Counts exact text, so "Sale→0" does not also count "Sale→80".
    int countCalls(const QString& call) const { return int(calls().count(call)); }

    TfmTestMultiReceipt multi;
};

} // namespace

// GetCycleValue wraps past the limit (4 with limit 3 gives 1), and a zero limit returns the value
// unchanged. CheckTypeToOldType maps 1, 2, 3, 4 to 0, 2, 1, 3 and gives 0 for 7.
TEST(TestMultiReceiptHelpers, CycleTypesAndTaxSystems)
{
    EXPECT_EQ((QList<int> {GetCycleValue(1, 3), GetCycleValue(2, 3), GetCycleValue(3, 3), GetCycleValue(4, 3)}),
        (QList<int> {1, 2, 3, 1}));
    EXPECT_EQ(GetCycleValue(5, 0), 0); // no division by a zero limit: the value itself
    EXPECT_EQ((QList<int> {CheckTypeToOldType(1), CheckTypeToOldType(2), CheckTypeToOldType(3), CheckTypeToOldType(4),
                  CheckTypeToOldType(7)}),
        (QList<int> {0, 2, 1, 3, 0}));
    EXPECT_EQ(SetSNO(1), 1);
    EXPECT_EQ(SetSNO(6), 32);
}

// The multi-receipt page lists the payment-item signs of the operation page, naming code 18
// by its earlier name.
TEST_F(TTestReceiptsTest, ItemSignsAreTheOperationPagesWithCodeEighteenByItsEarlierName)
{
    // The combo must hold PaymentItemSigns in the same order, with equal codes and texts, except
    // that code 18 has its own text.
    const std::vector<TComboItem> signs = PaymentItemSigns();
    const auto* combo = multi.findChild<QComboBox*>("cbItemSign");
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), int(signs.size()));
    for (int i = 0; i < combo->count(); ++i) {
        const TComboItem& sign = signs[size_t(i)];
        EXPECT_EQ(combo->itemData(i).toInt(), sign.code);
        EXPECT_EQ(combo->itemText(i), sign.code == 18 ? QStringLiteral("18. Курортный сбор") : sign.text);
    }
}

TEST_F(TTestReceiptsTest, SingleTestReceiptPrintsSalesWithTheirLines)
{
    TfmTestReceipt page;
    page.show();
    const int before = int(EmuFN::Archive(device()).size());
    // One test receipt makes three sales and fifteen printed strings, ends by closing and
    // unlocking the port, and adds exactly one receipt of operation type 1.
    click(page, "btnTestReceipt");
    EXPECT_EQ(countCalls("Sale→0"), 3);
    EXPECT_EQ(countCalls("PrintString→0"), 15);
    EXPECT_TRUE(calls().endsWith("CloseCheck→0; UnlockPort→0")) << calls().toStdString();
    // Sale 3 prints a price of 0.01 times 0.001, whose product shows as 0.00, followed by its own
    // line text.
    EXPECT_EQ(
        paperFrom("Продажа № 3", 3), (QStringList {"Продажа № 3", "0.01 x 0.001 = 0.00", "Продажа № 3, строка 1"}));
    EXPECT_EQ(receiptTypes(documentsSince(before)), QList<int> {1});

    // An open receipt is cancelled first; a busy sale is repeated.
    Driver()->setCheckType(1);
    // A receipt is left open with check type 1, and the page must cancel it before its own
    // receipt.
    ASSERT_EQ(Driver()->OpenCheck(), 0);
    // The next two Sale calls answer 80. The page repeats the sale, so exactly two failed sales
    // appear, and the receipt ends closed.
    EmuWorld().scripts().next(TFendrixMember::Sale, 80, 2);
    clearJournal();
    click(page, "btnTestReceipt");
    EXPECT_TRUE(calls().startsWith("LockPort→0; GetECRStatus→0; SysAdminCancelCheck→0")) << calls().toStdString();
    EXPECT_EQ(countCalls("Sale→80"), 2);
    EXPECT_FALSE(EmuReceipts::IsOpen(device()));
}

TEST_F(TTestReceiptsTest, ExactValuesOverTwoShiftsMakeEveryDocument)
{
    // With closing ticked, two days of three receipts each are run. made[0] is the first shift's
    // opening, made[1] its first receipt, and made[4] its closing.
    tick(multi, "chbCloseDay");
    setSpin(multi, "seDayCount", 2);
    setSpin(multi, "seReceiptCount", 3);
    setSpin(multi, "seOperationCount", 2);
    choose(multi, "cbReceiptType", 2); // расход
    const int before = int(EmuFN::Archive(device()).size());
    const int session = EmuFN::SessionNumber(device());
    click(multi, "btnStart");
    const QList<TEmuFNDocument> made = documentsSince(before);
    // Each shift: its opening, three receipts and its closing.
    ASSERT_EQ(made.size(), 10);
    // QList<int>(6, 3) is six entries of 3: combo index 2 records operation type 3.
    EXPECT_EQ(receiptTypes(made), QList<int>(6, 3));
    EXPECT_EQ(made[4].type, EmuFN::FindCloseSession);
    EXPECT_EQ(made[1].sum, Currency::fromDouble(200));
    EXPECT_EQ(EmuFN::SessionNumber(device()), session + 2);
    EXPECT_EQ(text(multi, "edtRecCount"), "6");
    EXPECT_EQ(text(multi, "edtDayCount"), "2");
    // Operation type 3 is sent as old check type 1, as CheckTypeToOldType(3) gives in the helper
    // test.
    EXPECT_TRUE(calls().contains("CheckType=1; OpenCheck") || journal().contains("CheckType=1; OpenCheck→0"));
    EXPECT_FALSE(control<QPushButton>(multi, "btnStop")->isEnabled());
    EXPECT_TRUE(control<QPushButton>(multi, "btnStart")->isEnabled());

    // Without closing the shift exactly one shift runs, whatever the count says.
    tick(multi, "chbCloseDay", false);
    clearJournal();
    click(multi, "btnStart");
    // Three closes and no Z report make one shift of the three receipts, though the day count
    // still reads 2.
    EXPECT_EQ(countCalls("FNCloseCheckEx→0"), 3);
    EXPECT_EQ(countCalls("PrintReportWithCleaning"), 0);
}

TEST_F(TTestReceiptsTest, RandomValuesRepeatForTheSameSeedAndStayInRange)
{
    registerAllTaxSystems();
    // Apply type 1 on every combo draws those values at random. The tax system combo is disabled
    // because its value is no longer chosen by hand.
    for (const char* apply : {"cbReceipTypeApplyType", "cbDepartmentApplyType", "cbSNOApplyType", "cbPaymentApplyType",
             "cbTaxApplyType", "cbItemTypeApplyType", "cbItemSignApplyType"})
        choose(multi, apply, 1);
    EXPECT_FALSE(control<QComboBox>(multi, "cbSNO")->isEnabled());
    tick(multi, "chbRandomPrice");
    tick(multi, "chbRandomQuantity");
    setSpin(multi, "seReceiptCount", 8);
    // Each receipt becomes operation type times 100 plus tax system, paired with its sum, so code
    // / 100 and code % 100 recover both values.
    auto run = [this] {
        const int before = int(EmuFN::Archive(device()).size());
        click(multi, "btnStart");
        QList<QPair<int, Currency>> receipts;
        for (const TEmuFNDocument& doc : documentsSince(before))
            if (doc.type == EmuFN::FindReceipt)
                receipts << qMakePair(doc.operationType * 100 + doc.taxSystem, doc.sum);
        return receipts;
    };
    const auto first = run();
    ASSERT_EQ(first.size(), 8) << calls().toStdString();
    for (const auto& [code, sum] : first) {
        EXPECT_GE(code / 100, 1);
        EXPECT_LE(code / 100, 3); // never an expense return
        EXPECT_NE(code % 100, 0); // never an empty tax system
        EXPECT_GE(sum, Currency::fromDouble(1));
    }
    // A second run gives the same list, showing the random values repeat for the same seed.
    EXPECT_EQ(run(), first);
    // Random choices must never raise a dialog.
    EXPECT_EQ(dialogs->messages(), QStringList());
}

TEST_F(TTestReceiptsTest, CycledValuesFollowTheReceiptNumber)
{
    registerAllTaxSystems();
    // Apply type 2 cycles each value by receipt number up to the chosen entry: types run 1, 2, 3
    // and back to 1, while tax systems alternate 1 and 2.
    choose(multi, "cbReceipTypeApplyType", 2);
    choose(multi, "cbReceiptType", 2); // up to расход
    choose(multi, "cbSNOApplyType", 2);
    choose(multi, "cbSNO", 1); // up to УСН доход
    choose(multi, "cbDepartmentApplyType", 2); // department "0": the value itself
    setSpin(multi, "seReceiptCount", 4);
    const int before = int(EmuFN::Archive(device()).size());
    click(multi, "btnStart");
    const QList<TEmuFNDocument> made = documentsSince(before);
    EXPECT_EQ(receiptTypes(made), (QList<int> {1, 2, 3, 1}));
    QList<int> systems;
    for (const TEmuFNDocument& doc : made)
        if (doc.type == EmuFN::FindReceipt)
            systems << doc.taxSystem;
    EXPECT_EQ(systems, (QList<int> {1, 2, 1, 2}));
    // Only the first 400 characters of the journal are printed on failure.
    EXPECT_TRUE(journal().contains("Department=0;")) << journal().left(400).toStdString();
}

TEST_F(TTestReceiptsTest, StopEndsAnEndlessRunCleanly)
{
    tick(multi, "chbCloseDay");
    // An unlimited day count disables the day spin box, so the run ends only through btnStop.
    tick(multi, "chbUnlimitedDayCount");
    EXPECT_FALSE(control<QSpinBox>(multi, "seDayCount")->isEnabled());
    setSpin(multi, "seReceiptCount", 2);
    // Stop is pressed from inside the run once five receipts are done. The receipt in progress may
    // still finish, hence five or six.
    whenReceipts(5, [this] { click(multi, "btnStop"); });
    click(multi, "btnStart");
    const int done = text(multi, "edtRecCount").toInt();
    EXPECT_GE(done, 5);
    EXPECT_LE(done, 6);
    // The run still ends by unlocking the port, with both buttons back in their idle state and no
    // dialog shown.
    EXPECT_TRUE(calls().endsWith("UnlockPort→0")) << calls().right(200).toStdString();
    EXPECT_FALSE(control<QPushButton>(multi, "btnStop")->isEnabled());
    EXPECT_TRUE(control<QPushButton>(multi, "btnStart")->isEnabled());
    EXPECT_EQ(dialogs->messages(), QStringList());
}

TEST_F(TTestReceiptsTest, BusyRepeatsAreBoundedAndTheLastResultEndsTheRun)
{
    // The timer's sleeps list is checked below to tell repeats made at once from delayed ones.
    TSteppedRetryTimer timer;
    // Every FNOperation answers 80, so the page gives up after the policy's maxTries calls and
    // never reaches the close.
    EmuWorld().scripts().always(TFendrixMember::FNOperation, 80);
    click(multi, "btnStart");
    EXPECT_EQ(countCalls("FNOperation→80"), RetryPolicies::TestReceiptCall.maxTries);
    EXPECT_FALSE(calls().contains("FNCloseCheckEx"));
    EXPECT_TRUE(calls().endsWith("UnlockPort→0"));
    EmuWorld().scripts().clear();

    // A close answered 50 is repeated at once.
    EmuWorld().scripts().next(TFendrixMember::FNCloseCheckEx, 50, 3);
    clearJournal();
    click(multi, "btnStart");
    EXPECT_TRUE(calls().startsWith("LockPort→0; GetECRStatus→0; SysAdminCancelCheck→0")) << calls().toStdString();
    EXPECT_EQ(countCalls("FNCloseCheckEx→50"), 3);
    EXPECT_EQ(countCalls("FNCloseCheckEx→0"), 1);
    // No recorded sleeps means the three repeats after 50 came without delay.
    EXPECT_TRUE(timer.sleeps.isEmpty()) << "repeated at once";
}

TEST_F(TTestReceiptsTest, ExchangeQueriesTickedMidRunAskTheStorageFirst)
{
    setSpin(multi, "seReceiptCount", 4);
    // The exchange box is ticked only after two receipts. Each lookup is paired with one storage
    // status call, and all of them succeed.
    whenReceipts(2, [this] { tick(multi, "chkGetExchangeStatus"); });
    click(multi, "btnStart");
    EXPECT_EQ(countCalls("FNGetStatus→0"), countCalls("FNFindDocument→0"));
    EXPECT_EQ(countCalls("FNFindDocument→0"), int(calls().count("FNFindDocument")));
    EXPECT_GE(countCalls("FNFindDocument→0"), 1);
    // The driver's document number ends equal to the last archive document.
    EXPECT_EQ(Driver()->DocumentNumber(), EmuFN::Archive(device()).last().number);
    EXPECT_EQ(dialogs->messages(), QStringList());
}

// The first receipt of a shift also opens the shift, a document of its own: every lookup over
// several shifts still names the receipt just closed.
TEST_F(TTestReceiptsTest, ExchangeQueriesFindEveryReceiptOverShifts)
{
    // Two shifts of two receipts, with the queries ticked from the start, give four receipts, four
    // exchange status reads and four lookups.
    tick(multi, "chbCloseDay");
    setSpin(multi, "seDayCount", 2);
    setSpin(multi, "seReceiptCount", 2);
    tick(multi, "chkGetExchangeStatus");
    const int before = int(EmuFN::Archive(device()).size());
    click(multi, "btnStart");
    QList<int> receipts;
    for (const TEmuFNDocument& doc : documentsSince(before))
        if (doc.type == EmuFN::FindReceipt)
            receipts << doc.number;
    QList<int> found;
    // Each lookup is logged as DocumentNumber=N followed by FNFindDocument, so the captures are
    // the numbers looked up, in order.
    const QRegularExpression lookup(QStringLiteral("DocumentNumber=(\\d+); FNFindDocument"));
    for (auto match = lookup.globalMatch(journal()); match.hasNext();)
        found << match.next().captured(1).toInt();
    ASSERT_EQ(receipts.size(), 4);
    // A match in order shows that no lookup names a shift opening's number.
    EXPECT_EQ(found, receipts) << journal().toStdString();
    EXPECT_EQ(countCalls("FNGetInfoExchangeStatus→0"), 4);
    EXPECT_EQ(dialogs->messages(), QStringList());
}
