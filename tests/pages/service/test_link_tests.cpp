// The link test pages: the status loop and the receipt cycles run on a worker with the
// program's own driver object, disconnected at the end; failures are counted, options end the
// test, "Прервать" stops it, a start while a test runs ends the old one first, and a driver
// error on the worker is reported and leaves the page ready for the next run.
#include "ConnectionPageFixture.h"
#include "common/text/CodePage.h"
#include "emulator/EmuErrors.h"
#include "emulator/families/emuPaper.h"
#include "pages/service/fmuConnectionTest.h"
#include "pages/service/fmuTest.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSet>

using enum TFendrixMember;

namespace {
// A generous bound for a worker run to reach the awaited state.
constexpr int WaitMs = 20000;

// A shorter bound, used where a stop must end a run promptly.
constexpr int StopWaitMs = 1000;
// The scripted calls raise this text, and the error dialog must contain it.
const QString CallFailure = QStringLiteral("Сбой вызова драйвера");

// The property writes of the program's object to one member, as their values.
QVariantList WritesOf(TFendrixMember member)
{
    // Filters the emulator journal to the program's driver object, then keeps the values of write
    // entries to the given member in journal order. One StatusCommand write of 1 gives {1}.
    QVariantList values;
    TEmuJournalFilter filter;
    filter.object = EmuObjectId(*Driver());
    for (const TEmuJournalEntry& entry : EmuWorld().journal().entries(filter))
        if (entry.kind == TEmuJournalKind::Write && entry.member == member)
            values.append(entry.value);
    return values;
}
} // namespace

TEST_F(TConnectionPagesTest, StatusTestEndsAtTheFirstFailureWhenAsked)
{
    TfmConnectionTest page;
    // The fifth GetDeviceMetrics answer is NoAnswer. With stop on error set, the run ends after
    // five repetitions, one of them failed.
    scripts().next(GetDeviceMetrics,
        {TEmuAnswer::Pass(), TEmuAnswer::Pass(), TEmuAnswer::Pass(), TEmuAnswer::Pass(),
            TEmuAnswer::Code(EmuCode::NoAnswer)});
    page.chbStopOnError->setChecked(true);
    page.btnStart->click();
    // While a run is under way, Start and the option are disabled and Stop is enabled; after the
    // run they are swapped back.
    EXPECT_FALSE(page.btnStart->isEnabled());
    EXPECT_TRUE(page.btnStop->isEnabled());
    EXPECT_FALSE(page.chbStopOnError->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.Running(); }, WaitMs)) << "!page.Running()";

    EXPECT_EQ(page.RepCount(), 5);
    EXPECT_EQ(page.ErrCount(), 1);
    const TDriver& worker = *Driver(); // the program's own object
    EXPECT_EQ(countCalls(nullptr, GetDeviceMetrics), 5) << "no other object talks to the register";
    EXPECT_EQ(countCalls(worker, GetDeviceMetrics), 5);
    EXPECT_TRUE(callsOf(worker).endsWith("Disconnect→0"));
    EXPECT_TRUE(page.btnStart->isEnabled());
    EXPECT_FALSE(page.btnStop->isEnabled());
    EXPECT_TRUE(page.chbStopOnError->isEnabled());
}

TEST_F(TConnectionPagesTest, StatusTestRunsUntilStoppedAndChecksTheFiscalStorageWhenTicked)
{
    TfmConnectionTest page;
    page.chkCheckFM->setChecked(true);
    page.chkUseShortStatus->setChecked(true);
    // Two NoAnswer replies to FNGetStatus are counted as errors while the run continues past 20
    // repetitions.
    scripts().next(FNGetStatus, EmuCode::NoAnswer, 2);
    page.btnStart->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.RepCount() > 20; }, WaitMs)) << "page.RepCount() > 20";
    page.btnStop->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.Running(); }, WaitMs)) << "!page.Running()";

    const TDriver& worker = *Driver();
    EXPECT_EQ(page.ErrCount(), 2) << "failures are counted, not stopped on";
    EXPECT_EQ(countCalls(worker, FNGetStatus), page.RepCount());
    EXPECT_EQ(countCalls(worker, GetShortECRStatus), 0) << "the storage check wins over the short request";
    // A ticked short status writes StatusCommand 1, and CheckFMConnection is written once per run.
    EXPECT_EQ(WritesOf(StatusCommand), QVariantList {1});
    EXPECT_EQ(WritesOf(CheckFMConnection).size(), 1);
    EXPECT_TRUE(worker.CheckFMConnection());
    EXPECT_TRUE(callsOf(worker).endsWith("Disconnect→0"));

    // Unticked boxes are written too: the full request and no storage check.
    EmuWorld().journal().clear();
    // Unticked, StatusCommand is written as 2, CheckFMConnection ends false, and each repetition
    // calls GetDeviceMetrics.
    page.chkCheckFM->setChecked(false);
    page.chkUseShortStatus->setChecked(false);
    page.btnStart->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.RepCount() > 3; }, WaitMs)) << "page.RepCount() > 3";
    page.btnStop->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.Running(); }, WaitMs)) << "!page.Running()";
    EXPECT_EQ(WritesOf(StatusCommand), QVariantList {2});
    EXPECT_FALSE(worker.CheckFMConnection());
    EXPECT_EQ(countCalls(worker, GetDeviceMetrics), page.RepCount());
    EXPECT_TRUE(callsOf(worker).endsWith("Disconnect→0"));
}

TEST_F(TConnectionPagesTest, PrintTimingStopsAtTheFirstRefusalAndStillCuts)
{
    TfmConnectionTest page;
    page.btnConnectionTest->click();
    // The timing test prints "Строка для печати" 100 times.
    EXPECT_EQ(countCalls(*Driver(), PrintString), 100);
    EXPECT_EQ(Driver()->StringForPrinting(), "Строка для печати");

    EmuWorld().journal().clear();
    // With the paper out, the first PrintString fails with PaperOut and no further line is
    // printed. CutCheck is still called and fails with the same code, and the time field is filled
    // anyway.
    EmuPaper::SetPaperOut(device(), true);
    page.edtTime->clear();
    page.btnConnectionTest->click();
    EXPECT_EQ(callsOfDriver(), QStringLiteral("PrintString→%1; CutCheck→%1").arg(EmuCode::PaperOut));
    EXPECT_FALSE(page.edtTime->text().isEmpty());
    EXPECT_TRUE(Driver()->CutType());
}

TEST_F(TConnectionPagesTest, WorkerErrorIsReportedAndThePageRecovers)
{
    // Both pages are driven through the same callbacks, so one loop checks the error path of each.
    struct TCase {
        const char* name;
        std::function<QWidget*()> make;
        std::function<void(QWidget*)> start;
        std::function<bool(QWidget*)> running;
    };
    const TCase cases[] = {
        {"status test", [] { return new TfmConnectionTest; },
            [](QWidget* w) { static_cast<TfmConnectionTest*>(w)->btnStart->click(); },
            [](QWidget* w) { return static_cast<TfmConnectionTest*>(w)->Running(); }},
        {"receipt test", [] { return new TfmTest; }, [](QWidget* w) { static_cast<TfmTest*>(w)->btnStart->click(); },
            [](QWidget* w) { return static_cast<TfmTest*>(w)->Running(); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        std::unique_ptr<QWidget> page(c.make());
        // The worker's first call (a status request, or a line to print) raises an error.
        for (TFendrixMember first : {GetDeviceMetrics, PrintString})
            scripts().next(first, {TEmuAnswer::Raise(CallFailure)});
        // Exactly one dialog is expected, and it must carry the raised text.
        dialogs->clear();
        c.start(page.get());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !c.running(page.get()); }, WaitMs)) << "!c.running(page.get())";
        ASSERT_EQ(dialogs->messages().size(), 1);
        EXPECT_TRUE(dialogs->messages()[0].contains(CallFailure));
        auto* start = page->findChild<QPushButton*>("btnStart");
        EXPECT_TRUE(start->isEnabled());
        EXPECT_FALSE(page->findChild<QPushButton*>("btnStop")->isEnabled());

        // The next run works once the calls do again.
        ResetEmuWorld(TEmuPreset::Base);
        InstallScriptedDialogs();
        // The receipt page ends on its own with a count of 1 and passing OpenCheck and
        // CancelCheck. The status page runs until stopped, so it is stopped after a few
        // repetitions.
        if (auto* test = dynamic_cast<TfmTest*>(page.get())) {
            test->edtCount->setText("1");
            scripts().always(OpenCheck, 0);
            scripts().always(CancelCheck, 0);
            c.start(page.get());
            ASSERT_TRUE(QTest::qWaitFor([&] { return !c.running(page.get()); }, WaitMs)) << "!c.running(page.get())";
            EXPECT_EQ(test->lblRepCount->text(), "1");
            EXPECT_EQ(test->lblError->text(), QString());
        } else {
            auto* status = static_cast<TfmConnectionTest*>(page.get());
            c.start(page.get());
            ASSERT_TRUE(QTest::qWaitFor([&] { return status->RepCount() > 3; }, WaitMs)) << "status->RepCount() > 3";
            status->btnStop->click();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !c.running(page.get()); }, WaitMs)) << "!c.running(page.get())";
            EXPECT_EQ(status->ErrCount(), 0);
        }
    }
}

// The receipt test runs against the emulator's scripted answers for opening and cancelling
// the receipt.
class TReceiptTestPage : public TConnectionPagesTest {
protected:
    TReceiptTestPage()
    {
        scripts().always(OpenCheck, 0);
        scripts().always(CancelCheck, 0);
    }
    void RunToEnd()
    {
        page.btnStart->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page.Running(); }, WaitMs)) << "!page.Running()";
    }
    TfmTest page;
};

TEST_F(TReceiptTestPage, OneRepeatRunsExactlyOneCycle)
{
    // One cycle makes 10 PrintString calls, 16 GetCashReg calls, one cut, and one opened and
    // cancelled receipt. It leaves RegisterNumber at 208 and CutType set.
    page.edtCount->setText("1");
    RunToEnd();
    const TDriver& worker = *Driver(); // the program's own object
    EXPECT_EQ(countCalls(nullptr, PrintString), 10) << "no other object talks to the register";
    EXPECT_EQ(countCalls(worker, PrintString), 10);
    EXPECT_EQ(countCalls(worker, CutCheck), 1);
    EXPECT_EQ(countCalls(worker, GetCashReg), 16);
    EXPECT_EQ(countCalls(worker, OpenCheck), 1);
    EXPECT_EQ(countCalls(worker, CancelCheck), 1);
    EXPECT_TRUE(callsOf(worker).endsWith("CancelCheck→0; Disconnect→0"));
    EXPECT_EQ(page.lblRepCount->text(), "1");
    EXPECT_EQ(page.lblErrorCount->text(), "0");
    EXPECT_TRUE(worker.CutType());
    EXPECT_EQ(worker.RegisterNumber(), 208);
}

TEST_F(TReceiptTestPage, FailingCutEndsTheTestWithItsCodeWhenAsked)
{
    page.edtCount->setText("5");
    page.chkStopOnError->setChecked(true);
    // CutCheck passes once and then fails with NoCutter. With stop on error set, the test ends at
    // the second cycle with 1 error, and lblError shows the code and its description.
    scripts().next(CutCheck, {TEmuAnswer::Pass(), TEmuAnswer::Code(EmuCode::NoCutter)});
    RunToEnd();
    EXPECT_EQ(page.lblRepCount->text(), "2");
    EXPECT_EQ(page.lblErrorCount->text(), "1");
    EXPECT_EQ(page.lblError->text(),
        QStringLiteral("Ошибка: %1, %2").arg(EmuCode::NoCutter).arg(EmuErrorDescription(EmuCode::NoCutter)));

    // Without the option failures are counted and every cycle runs.
    page.chkStopOnError->setChecked(false);
    page.edtCount->setText("3");
    // GetCashReg fails twice within three cycles. Without the option, both failures are counted,
    // all 3 cycles run, and lblError stays empty.
    scripts().next(GetCashReg, EmuCode::OutOfRange, 2);
    RunToEnd();
    EXPECT_EQ(page.lblRepCount->text(), "3");
    EXPECT_EQ(page.lblErrorCount->text(), "2");
    EXPECT_EQ(page.lblError->text(), QString());
}

TEST_F(TReceiptTestPage, StopLeavesNoReceiptOpenAndBadCountStartsNothing)
{
    page.edtCount->setText("0"); // runs until stopped
    page.btnStart->click();
    // Waiting for two opened receipts makes the stop land mid-run. Equal OpenCheck and CancelCheck
    // counts show the interrupted cycle still cancelled its receipt.
    ASSERT_TRUE(QTest::qWaitFor([&] { return countCalls(nullptr, OpenCheck) >= 2; }, WaitMs))
        << "countCalls(nullptr, OpenCheck) >= 2";
    page.btnStop->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.Running(); }, WaitMs)) << "!page.Running()";
    const TDriver& worker = *Driver();
    EXPECT_EQ(countCalls(worker, OpenCheck), countCalls(worker, CancelCheck));

    // A non-numeric count gives one message and starts nothing.
    page.edtCount->setText("много");
    dialogs->clear();
    page.btnStart->click();
    EXPECT_FALSE(page.Running());
    EXPECT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(page.btnStart->isEnabled());
}

// The line is Cyrillic "А" to "У", bytes C0 to D3 of Windows-1251, which the register prints.
TEST(RandomPrintLine, LengthAndCharactersStayInRange)
{
    // Over 2000 draws, every line is shorter than 40 characters, an empty line occurs, and all 20
    // letters from C0 to D3 appear. The byte count equals the character count because Windows-1251
    // uses one byte per character.
    bool empty = false;
    QSet<char> drawn;
    for (int i = 0; i < 2000; ++i) {
        const QString line = GetRandomStr();
        ASSERT_LT(line.size(), 40);
        empty = empty || line.isEmpty();
        const QByteArray bytes = StringToWin1251(line);
        ASSERT_EQ(bytes.size(), line.size());
        for (char c : bytes) {
            ASSERT_TRUE(uchar(c) >= 0xC0 && uchar(c) <= 0xD3) << line.toStdString();
            drawn.insert(c);
        }
    }
    EXPECT_TRUE(empty) << "a line of length 0 is drawn too";
    EXPECT_EQ(drawn.size(), 20) << "every letter from А to У is drawn";
    EXPECT_EQ(Win1251ToString(QByteArray("\xC0\xD3")), QStringLiteral("АУ"));
}

// While a test runs, another operation's end (the print timing's bracket) leaves "Начать"
// disabled and "Прервать" enabled; idle, "Прервать" stays disabled after it.
TEST_F(TConnectionPagesTest, ButtonsFollowTheTestWhateverOtherOperationEnds)
{
    TfmConnectionTest page;
    page.btnConnectionTest->click();
    EXPECT_FALSE(page.btnStop->isEnabled()) << "nothing runs";
    EXPECT_TRUE(page.btnStart->isEnabled());

    page.btnStart->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.RepCount() > 3; }, WaitMs)) << "page.RepCount() > 3";
    // The print timing finishing mid-test must not re-enable Start or the options, and Stop must
    // still end the run within StopWaitMs.
    page.btnConnectionTest->click();
    EXPECT_TRUE(page.Running());
    EXPECT_FALSE(page.btnStart->isEnabled());
    EXPECT_TRUE(page.btnStop->isEnabled());
    EXPECT_FALSE(page.chkCheckFM->isEnabled());
    page.btnStop->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.Running(); }, StopWaitMs)) << "!page.Running()";
    EXPECT_TRUE(page.btnStart->isEnabled());
    EXPECT_FALSE(page.btnStop->isEnabled());
}

// A start while a test runs (its button enabled by some other way, or "Прервать" followed at
// once by "Начать") stops the old worker and waits for it before the new one begins; the new
// run then stops at once when asked.
TEST_F(TConnectionPagesTest, StartWhileRunningEndsTheOldWorkerFirst)
{
    // Starts a run, waits for progress, optionally presses Stop, then forces Start enabled and
    // clicks it again. The second run must be running as soon as the click returns, must advance
    // past the progress taken before it, and must stop within StopWaitMs.
    const auto startTwiceThenStop = [](QPushButton* start, QPushButton* stop, bool stopFirst,
                                        const std::function<bool()>& running, const std::function<int()>& progress) {
        start->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return progress() > 0; }, WaitMs)) << "the first run works";
        if (stopFirst)
            stop->click();
        // The page disables Start while it runs, so the button is enabled by hand to reach the
        // case of a start during a run.
        start->setEnabled(true);
        const int before = progress();
        start->click();
        EXPECT_TRUE(running()) << "the second run has started";
        ASSERT_TRUE(QTest::qWaitFor([&] { return progress() > before; }, WaitMs)) << "the second run works";
        stop->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !running(); }, StopWaitMs)) << "the second run ends when stopped";
        EXPECT_TRUE(start->isEnabled());
        EXPECT_FALSE(stop->isEnabled());
    };
    scripts().always(OpenCheck, 0);
    scripts().always(CancelCheck, 0);
    for (const bool stopFirst : {false, true}) {
        SCOPED_TRACE(stopFirst ? "Прервать, then Начать" : "Начать while running");
        TfmConnectionTest status;
        startTwiceThenStop(
            status.btnStart, status.btnStop, stopFirst, [&] { return status.Running(); },
            [&] { return status.RepCount(); });
        TfmTest receipts;
        receipts.edtCount->setText("0");
        // Receipt progress is counted as PrintString calls in the journal, across all objects.
        startTwiceThenStop(
            receipts.btnStart, receipts.btnStop, stopFirst, [&] { return receipts.Running(); },
            [&] { return countCalls(nullptr, PrintString); });
        // Without this clear, the next pass's first-run check would see PrintString calls left
        // from this pass and succeed at once.
        EmuWorld().journal().clear();
    }
}
