// The link test pages: the status loop and the receipt cycles run on a worker with a driver
// object of its own; failures are counted, options end the test, "Прервать" stops it, and a
// driver error on the worker is reported and leaves the page ready for the next run.
#include "ConnectionPageFixture.h"

#include "emulator/EmuErrors.h"
#include "emulator/families/emuPaper.h"
#include "pages/service/fmuConnectionTest.h"
#include "pages/service/fmuTest.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

using enum TFendrixMember;

namespace {
constexpr int WaitMs = 20000;

TEmuWorldConfig FailingCreation()
{
    TEmuWorldConfig config;
    config.creationFailure = QStringLiteral("Класс драйвера не зарегистрирован");
    return config;
}
} // namespace

TEST_F(TConnectionPagesTest, StatusTestEndsAtTheFirstFailureWhenAsked)
{
    TfmConnectionTest page;
    scripts().next(GetDeviceMetrics, {TEmuAnswer::Pass(), TEmuAnswer::Pass(), TEmuAnswer::Pass(),
        TEmuAnswer::Pass(), TEmuAnswer::Code(EmuCode::NoAnswer)});
    page.chbStopOnError->setChecked(true);
    page.btnStart->click();
    EXPECT_FALSE(page.btnStart->isEnabled());
    EXPECT_TRUE(page.btnStop->isEnabled());
    EXPECT_FALSE(page.chbStopOnError->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.Running(); }, WaitMs)) << "!page.Running()";

    EXPECT_EQ(page.RepCount(), 5);
    EXPECT_EQ(page.ErrCount(), 1);
    TDriver& worker = *page.WorkerDriver();
    EXPECT_NE(EmuObjectId(worker), EmuObjectId(Driver())) << "the worker has an object of its own";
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
    scripts().next(FNGetStatus, EmuCode::NoAnswer, 2);
    page.btnStart->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.RepCount() > 20; }, WaitMs)) << "page.RepCount() > 20";
    page.btnStop->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.Running(); }, WaitMs)) << "!page.Running()";

    TDriver& worker = *page.WorkerDriver();
    EXPECT_EQ(page.ErrCount(), 2) << "failures are counted, not stopped on";
    EXPECT_EQ(countCalls(worker, FNGetStatus), page.RepCount());
    EXPECT_EQ(countCalls(worker, GetShortECRStatus), 0) << "the storage check wins over the short request";
    EXPECT_EQ(worker.StatusCommand(), 1);
    EXPECT_TRUE(worker.CheckFMConnection());
}

TEST_F(TConnectionPagesTest, PrintTimingStopsAtTheFirstRefusalAndStillCuts)
{
    TfmConnectionTest page;
    page.btnConnectionTest->click();
    EXPECT_EQ(countCalls(Driver(), PrintString), 100);
    EXPECT_EQ(Driver().StringForPrinting(), "Строка для печати");

    EmuWorld().journal().clear();
    EmuPaper::SetPaperOut(device(), true);
    page.edtTime->clear();
    page.btnConnectionTest->click();
    EXPECT_EQ(callsOfDriver(), QStringLiteral("PrintString→%1; CutCheck→%1").arg(EmuCode::PaperOut));
    EXPECT_FALSE(page.edtTime->text().isEmpty());
    EXPECT_TRUE(Driver().CutType());
}

TEST_F(TConnectionPagesTest, WorkerErrorIsReportedAndThePageRecovers)
{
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
        {"receipt test", [] { return new TfmTest; },
            [](QWidget* w) { static_cast<TfmTest*>(w)->btnStart->click(); },
            [](QWidget* w) { return static_cast<TfmTest*>(w)->Running(); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        std::unique_ptr<QWidget> page(c.make());
        Driver(); // the page's own object exists; the worker's cannot be created
        EmuWorld().reset(FailingCreation());
        dialogs->clear();
        c.start(page.get());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !c.running(page.get()); }, WaitMs)) << "!c.running(page.get())";
        ASSERT_EQ(dialogs->messages().size(), 1);
        EXPECT_TRUE(dialogs->messages()[0].contains("Класс драйвера не зарегистрирован"));
        auto* start = page->findChild<QPushButton*>("btnStart");
        EXPECT_TRUE(start->isEnabled());
        EXPECT_FALSE(page->findChild<QPushButton*>("btnStop")->isEnabled());

        // The next run works once the driver can be created again.
        ResetEmuWorld(TEmuPreset::Base);
        InstallScriptedDialogs();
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
    page.edtCount->setText("1");
    RunToEnd();
    TDriver& worker = *page.WorkerDriver();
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
    scripts().next(CutCheck, {TEmuAnswer::Pass(), TEmuAnswer::Code(EmuCode::NoCutter)});
    RunToEnd();
    EXPECT_EQ(page.lblRepCount->text(), "2");
    EXPECT_EQ(page.lblErrorCount->text(), "1");
    EXPECT_EQ(page.lblError->text(), QStringLiteral("Ошибка: %1, %2").arg(EmuCode::NoCutter).arg(EmuErrorDescription(EmuCode::NoCutter)));

    // Without the option failures are counted and every cycle runs.
    page.chkStopOnError->setChecked(false);
    page.edtCount->setText("3");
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return countCalls(nullptr, OpenCheck) >= 2; }, WaitMs)) << "countCalls(nullptr, OpenCheck) >= 2";
    page.btnStop->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.Running(); }, WaitMs)) << "!page.Running()";
    TDriver& worker = *page.WorkerDriver();
    EXPECT_EQ(countCalls(worker, OpenCheck), countCalls(worker, CancelCheck));

    page.edtCount->setText("много");
    dialogs->clear();
    page.btnStart->click();
    EXPECT_FALSE(page.Running());
    EXPECT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(page.btnStart->isEnabled());
}

TEST(RandomPrintLine, LengthAndCharactersStayInRange)
{
    bool empty = false;
    for (int i = 0; i < 2000; ++i) {
        const QString line = GetRandomStr();
        ASSERT_LT(line.size(), 40);
        empty = empty || line.isEmpty();
        for (QChar c : line)
            ASSERT_TRUE(c.unicode() >= 0xC0 && c.unicode() <= 0xD3) << int(c.unicode());
    }
    EXPECT_TRUE(empty) << "a line of length 0 is drawn too";
}
