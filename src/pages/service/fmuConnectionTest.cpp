/*
 * Runs the link test on a worker and times a printing test on the user-interface thread. Start
 * stops any earlier run, writes the check options to the driver under its lock, resets the
 * counters and hands Execute to FRun. Execute sends one status request per pass until a stop is
 * asked for or a failure ends it, and it updates counters that a 300 ms timer shows.
 * ThreadFinished runs when the worker ends; it stops the timer and enables the controls again. The
 * connection test prints 100 lines, cuts and shows the elapsed milliseconds.
 */
#include "pages/service/fmuConnectionTest.h"

#include "common/platform/SystemUtils.h"
#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "shell/LinkStatistics.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLineEdit>

using namespace Layouting;

namespace {
// While a run lasts, the statistics are redrawn at this interval rather than on each pass of the
// worker.
constexpr int UpdateIntervalMs = 300;
constexpr int PrintLineCount = 100;
} // namespace

// Stop only sets the run's stop flag. The worker sees it on its next pass, and the finish then
// enables Start again.
TfmConnectionTest::TfmConnectionTest(QWidget* parent)
    : TPage(parent), statistics(new TLinkStatistics(this)),
      btnStart(NewButton(this, "btnStart", GetRes("Начать"), [this] { btnStartClick(); })),
      btnStop(NewButton(this, "btnStop", GetRes("Прервать"), [this] { FRun.RequestStop(); })),
      chkCheckFM(NewCheckBox(this, "chkCheckFM", GetRes("Связь с ФН"))),
      chkUseShortStatus(NewCheckBox(this, "chkUseShortStatus", GetRes("Использовать короткий запрос"))),
      chbStopOnError(NewCheckBox(this, "chbStopOnError", GetRes("Остановка при ошибке"))),
      btnConnectionTest(
          NewButton(this, "btnConnectionTest", GetRes("Тест соединения"), [this] { btnConnectionTestClick(); })),
      edtTime(NewOutputEdit(this, "edtTime"))
{
    setWindowTitle(GetRes("Проверка связи"));
    // Stop starts disabled because no run exists yet.
    btnStop->setEnabled(false);
    Column {
        Group(GetRes("Проверка связи"),
            Column {
                statistics,
                Row {GetRes("Проверять:"), chkCheckFM, chkUseShortStatus, st},
                Row {chbStopOnError, st, btnStart, btnStop},
            }),
        Group(GetRes("Тест соединения"),
            Column {
                GetRes("Тест печатает 100 строк и выдает общее время печати."),
                Form {{GetRes("Время теста, мс:"), edtTime, btnConnectionTest}},
            }),
        st,
    }
        .attachTo(this);
    FTimer.setInterval(UpdateIntervalMs);
    Bind(&FTimer, &QTimer::timeout, this, [this] { UpdateInfo(); });
    Bind(chkCheckFM, &QCheckBox::toggled, this, [this](bool on) { FCheckFM = on; });
    // chkUseShortStatus stays enabled during a run, since EnableStart leaves it alone, so
    // switching it changes the request that Execute sends on its next pass.
    Bind(chkUseShortStatus, &QCheckBox::toggled, this, [this](bool on) { FShortStatus = on; });
}

TfmConnectionTest::~TfmConnectionTest() = default;

void TfmConnectionTest::StopWorkers() { FRun.StopAndWait(); }

void TfmConnectionTest::EnableButtons(bool value)
{
    TPage::EnableButtons(value);
    // After the base class enables the buttons, Start and Stop are set again from whether a run is
    // going, so a running test keeps Start disabled.
    if (value)
        EnableStart(!FRun.Running());
}

void TfmConnectionTest::closeEvent(QCloseEvent* event)
{
    // Closing only asks the worker to stop. The wait for it happens in StopWorkers or when FRun is
    // destroyed.
    FRun.RequestStop();
    TPage::closeEvent(event);
}

void TfmConnectionTest::EnableStart(bool enabled)
{
    btnStop->setEnabled(!enabled);
    btnStart->setEnabled(enabled);
    chkCheckFM->setEnabled(enabled);
    chbStopOnError->setEnabled(enabled);
}

void TfmConnectionTest::btnStartClick()
{
    FRun.StopAndWait(); // a test still running ends first
    const TDriverRef driver = Driver();
    {
        // The lock keeps these two settings from interleaving with calls made on the same object
        // from another thread.
        const TFendrixLock lock(*driver);
        driver->setCheckFMConnection(chkCheckFM->isChecked());
        driver->setStatusCommand(chkUseShortStatus->isChecked() ? 1 : 2);
    }
    FRepCount = 0;
    FErrCount = 0;
    FStopOnError = chbStopOnError->isChecked();
    FCheckFM = chkCheckFM->isChecked();
    FShortStatus = chkUseShortStatus->isChecked();
    EnableStart(false);
    // The start tick is captured by value, so every pass measures elapsed time from the start of
    // this run.
    const quint32 tickCount = GetTickCount();
    FRun.Start(
        driver, [this, tickCount](TDriver& used) { Execute(used, tickCount); },
        [this](std::exception_ptr error) { ThreadFinished(error); });
    FTimer.start();
}

void TfmConnectionTest::Execute(TDriver& driver, quint32 tickCount)
{
    while (!FRun.StopRequested()) {
        ++FRepCount;
        int result = 0;
        {
            const TFendrixLock lock(driver);
            // FCheckFM takes precedence: with it set, the FN status is requested whatever the
            // short-status choice is.
            result = FCheckFM  ? driver.FNGetStatus()
                : FShortStatus ? driver.GetShortECRStatus()
                               : driver.GetDeviceMetrics();
        }
        // The worker writes the counters and the last result, and UpdateInfo reads them on the
        // timer.
        FResultCode = result;
        if (result != 0)
            ++FErrCount;
        FTimeLeft = GetTickCount() - tickCount;
        // A failure ends the test when asked, also within the first millisecond.
        if (result != 0 && FStopOnError)
            break;
    }
}

void TfmConnectionTest::ThreadFinished(std::exception_ptr error)
{
    FTimer.stop();
    EnableStart(true);
    // A driver error that ended the worker is shown; the page is idle again either way.
    if (error)
        HandleException(error);
}

void TfmConnectionTest::UpdateInfo() { statistics->Show(FRepCount, FErrCount, FTimeLeft); }

void TfmConnectionTest::btnConnectionTestClick()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    driver.setStringForPrinting(GetRes("Строка для печати"));
    const quint32 tickCount = GetTickCount();
    for (int i = 0; i < PrintLineCount; ++i)
        if (driver.PrintString() != 0) {
            KeepFailureShown(driver); // the cut that follows does not hide the refusal
            break;
        }
    // The cut runs whether the loop finished or stopped early, and its time counts in the result
    // shown in milliseconds.
    driver.setCutType(true);
    driver.CutCheck();
    edtTime->setText(QString::number(GetTickCount() - tickCount));
}
