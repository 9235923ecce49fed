/*
 * Runs a print stress test on a worker. The start button resets the counters and passes the driver
 * to FRun.Start, with RunCycles as the work and ThreadFinished as the end. A timer refreshes the
 * counters every 300 ms meanwhile. Every driver command goes through Failed, which takes the
 * object's lock, stores the result and counts errors. The worker ends when it reaches the repeat
 * count, on a stop request, or on a failure with stop-on-error set. ThreadFinished then restores
 * the buttons and shows the error that ended the run.
 */
#include "pages/service/fmuTest.h"

#include "common/numbers/IntText.h"
#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRandomGenerator>

using namespace Layouting;

namespace {
constexpr int UpdateIntervalMs = 300;
constexpr int LinesPerCycle = 10;
// Registers 193 to 208 inclusive, so each cycle makes 16 reads.
constexpr int FirstCashRegister = 193;
constexpr int LastCashRegister = 208;
} // namespace

QString GetRandomStr()
{
    QRandomGenerator& random = *QRandomGenerator::global();
    const int length = int(random.bounded(40));
    QString line;
    line.reserve(length);
    for (int i = 0; i < length; ++i)
        line += QChar(char16_t(u'А' + random.bounded(20)));
    return line;
}

TfmTest::TfmTest(QWidget* parent)
    : TPage(parent), edtCount(NewEdit(this, "edtCount", QStringLiteral("10"))),
      chkStopOnError(NewCheckBox(this, "chkStopOnError", GetRes("Останавливать при ошибке"))),
      lblRepCount(NewLabel(this, "lblRepCount", QStringLiteral("0"))),
      lblErrorCount(NewLabel(this, "lblErrorCount", QStringLiteral("0"))), lblError(NewLabel(this, "lblError")),
      btnStart(NewButton(this, "btnStart", GetRes("Начать"), [this] { btnStartClick(); })),
      btnStop(NewButton(this, "btnStop", GetRes("Прервать"), [this] { FRun.RequestStop(); }))
{
    setWindowTitle(GetRes("Тест"));
    btnStop->setEnabled(false);
    lblError->setWordWrap(true);
    Column {
        Group(GetRes("Открытие/отмена чека"),
            Column {
                Form {
                    {GetRes("Количество повторов:"), edtCount},
                    {chkStopOnError},
                    {GetRes("Выполнено:"), lblRepCount},
                    {GetRes("Кол-во ошибок:"), lblErrorCount},
                },
                lblError,
                Row {st, btnStart, btnStop},
            }),
        st,
    }
        .attachTo(this);
    FTimer.setInterval(UpdateIntervalMs);
    // The timer is only bound here. It starts with a run and stops in ThreadFinished.
    Bind(&FTimer, &QTimer::timeout, this, [this] { UpdateInfo(); });
}

TfmTest::~TfmTest() = default;

// Unlike closeEvent, this waits, so no worker still writes the page's fields after it returns.
void TfmTest::StopWorkers() { FRun.StopAndWait(); }

void TfmTest::EnableStart(bool enabled)
{
    btnStop->setEnabled(!enabled);
    btnStart->setEnabled(enabled);
}

void TfmTest::EnableButtons(bool value)
{
    TPage::EnableButtons(value);
    // While another action has the buttons disabled, the start and stop pair stays as TPage left
    // it. On re-enabling, the pair follows whether the run is still going.
    if (value)
        EnableStart(!FRun.Running());
}

void TfmTest::closeEvent(QCloseEvent* event)
{
    // Only requests the stop and does not wait. The worker ends at its next StopRequested check or
    // when its current cycle ends.
    FRun.RequestStop();
    TPage::closeEvent(event);
}

void TfmTest::btnStartClick()
{
    FRun.StopAndWait(); // a test still running ends first
    const TDriverRef driver = Driver();
    FRepCount = 0;
    FTotalCount = StrToInt(edtCount->text());
    lblError->clear();
    FStopOnError = chkStopOnError->isChecked();
    FErrCount = 0;
    FResultCode = 0;
    FResultDescription.clear();
    EnableStart(false);
    FRun.Start(
        driver, [this](TDriver& used) { RunCycles(used); },
        [this](std::exception_ptr error) { ThreadFinished(error); });
    FTimer.start();
}

template <typename Call> bool TfmTest::Failed(TDriver& driver, Call call)
{
    // Inputs, call and description under the object's lock: the program uses it meanwhile.
    const TFendrixLock lock(driver);
    const int result = call();
    FResultCode = result;
    // On success FResultCode goes back to 0 and the error count and description are untouched.
    if (result == 0)
        return false;
    FResultDescription = driver.ResultCodeDescription();
    ++FErrCount;
    // A failure ends the test only when stop-on-error was checked at start. Otherwise it is only
    // counted and the cycle goes on.
    return FStopOnError;
}

void TfmTest::RunCycles(TDriver& driver)
{
    // The wait takes its own lock, so the lock is not held from a command through its wait.
    const auto waitForPrinting = [&driver] {
        const TFendrixLock lock(driver);
        driver.WaitForPrinting();
    };
    while (!FRun.StopRequested()) {
        // Counted when a cycle begins. repCount keeps this cycle's number for the end check below.
        const int repCount = ++FRepCount;
        for (int line = 0; line < LinesPerCycle && !FRun.StopRequested(); ++line) {
            if (Failed(driver, [&driver] {
                    driver.setStringForPrinting(GetRandomStr());
                    return driver.PrintString();
                }))
                return;
            waitForPrinting();
        }
        if (Failed(driver, [&driver] {
                driver.setCutType(true);
                return driver.CutCheck();
            }))
            return;
        waitForPrinting();
        // A stop request skips the remaining lines and reads. The cut, the open and the cancel
        // still run before the loop sees the stop.
        for (int reg = FirstCashRegister; reg <= LastCashRegister && !FRun.StopRequested(); ++reg)
            if (Failed(driver, [&driver, reg] {
                    driver.setRegisterNumber(reg);
                    return driver.GetCashReg();
                }))
                return;
        if (Failed(driver, [&driver] {
                driver.setCheckType(0);
                return driver.OpenCheck();
            }))
            return;
        // The receipt just opened is cancelled even when the test was stopped meanwhile,
        // so that no receipt is left open on the register.
        if (Failed(driver, [&driver] { return driver.CancelCheck(); }))
            return;
        // Only equality is tested, after a full cycle. With a count of 10, the tenth cycle returns
        // after its cancel. A count of 0 or less never matches, so the test runs until it is
        // stopped or a failure ends it.
        if (repCount == FTotalCount)
            return;
    }
}

void TfmTest::ThreadFinished(std::exception_ptr error)
{
    // The timer is stopped before one last UpdateInfo, so the labels keep the final counts.
    FTimer.stop();
    EnableStart(true);
    UpdateInfo();
    if (error) {
        // A driver error that ended the worker: shown in the page and in the error box.
        lblError->setText(GetRes("Ошибка: ") + ExceptionMessage(error));
        HandleException(error);
    } else if (FResultCode != 0 && FStopOnError) {
        lblError->setText(
            GetRes("Ошибка: ") + QString::number(FResultCode) + QStringLiteral(", ") + FResultDescription);
    }
}

void TfmTest::UpdateInfo()
{
    // Reads the worker's atomic counters from the user-interface thread.
    lblRepCount->setText(QString::number(FRepCount));
    lblErrorCount->setText(QString::number(FErrCount));
}
