/*
 * Three print tests share this page. The lock test repeats cycles of locking the port, printing a
 * short receipt, unlocking and pausing, and shows cycles, errors and elapsed time until it is
 * stopped. The speed test prints numbered lines and shows lines per second. The font test prints a
 * title and a sample in each of the register's fonts. StopFlag is the one piece of state the loops
 * share: the stop buttons, closing the page and closing the last window set it, and the loops read
 * it after handling pending messages, which is how a click can reach them at all.
 */
#include "pages/printing/fmuPrintTest.h"

#include "common/errors/Errors.h"
#include "common/platform/Now.h"
#include "common/text/Texts.h"
#include "common/text/ValueTexts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"
#include "pages/printing/PrintMemo.h"
#include "shell/LinkStatistics.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QSpinBox>
#include <QThread>

#include <limits>

using namespace Layouting;

TfmPrintTest::TfmPrintTest(QWidget* parent)
    : TPage(parent), btnStartPrintWithLock(
                         NewButton(this, "btnStartPrintWithLock", GetRes("Начать"), [this] { StartPrintWithLock(); })),
      btnStopPrintWithLock(NewButton(this, "btnStopPrintWithLock", GetRes("Прервать"), [this] { StopFlag = true; })),
      chbStopOnError(NewCheckBox(this, "chbStopOnError", GetRes("Остановка при ошибке"))),
      statistics(new TLinkStatistics(this)),
      sePrintCount(NewSpin(this, "sePrintCount", std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 1)),
      btnStartSpeedPrintTest(
          NewButton(this, "btnStartSpeedPrintTest", GetRes("Тест скорости печати"), [this] { SpeedPrintTest(); })),
      btnStopSpeedPrintTest(NewButton(this, "btnStopSpeedPrintTest", GetRes("Прервать"), [this] { StopFlag = true; })),
      lblSpeedPrinting(NewLabel(this, "lblSpeedPrinting", QStringLiteral("0")))
{
    setWindowTitle(GetRes("Тесты"));
    // Both stop buttons start disabled. The lock loop swaps its two buttons itself, and the speed
    // test's stop button is handed to a TStopButtonScope.
    btnStopPrintWithLock->setEnabled(false);
    btnStopSpeedPrintTest->setEnabled(false);
    Column {
        Group(GetRes("Печать с блокировкой"),
            Column {
                Row {btnStartPrintWithLock, btnStopPrintWithLock, chbStopOnError, st},
                statistics,
            }),
        Group(GetRes("Скорость печати"),
            Column {
                Form {
                    {GetRes("Количество строк:"), sePrintCount},
                    {GetRes("Скорость печати, строк/сек:"), lblSpeedPrinting},
                },
                Row {btnStartSpeedPrintTest, btnStopSpeedPrintTest, st},
            }),
        Group(GetRes("Тест печати шрифтов"),
            Row {
                NewButton(this, "btnFonts", GetRes("Тест печати шрифтов"), [this] { FontsTest(); }),
                st,
            }),
        st,
    }
        .attachTo(this);
    // Closing the program while a loop runs ends the loop at its next step.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        Bind(app, &QGuiApplication::lastWindowClosed, this, [this] { StopFlag = true; });
}

void TfmPrintTest::closeEvent(QCloseEvent* event)
{
    StopFlag = true;
    TPage::closeEvent(event);
}

// The wait sleeps in slices of 1 to 10 ms and handles messages before each slice, so a stop click
// is seen during the pause. For example, with ms = 100 and 95 ms passed, the next slice is 5 ms.
// The loop leaves only when more than ms has passed.
void TfmPrintTest::Wait(int ms)
{
    const qint64 begin = TickCount();
    for (;;) {
        ProcessPageMessages();
        const qint64 passed = TickCount() - begin;
        if (passed > ms)
            break;
        QThread::msleep(quint32(qBound(qint64(1), qint64(ms) - passed, qint64(10))));
    }
}

void TfmPrintTest::StartPrintWithLock()
{
    // Not a page bracket: only this loop's two buttons change, the result panel is left alone.
    StopFlag = false;
    btnStopPrintWithLock->setEnabled(true);
    btnStartPrintWithLock->setEnabled(false);
    try {
        // The driver reference is held for the whole loop and released before EndPrintWithLock
        // disconnects.
        const TDriverRef driver = Driver();
        RunPrintWithLock(*driver);
    } catch (...) {
        // The buttons are restored and the driver disconnected on the exception path as well, and
        // then the exception continues.
        EndPrintWithLock();
        throw;
    }
    EndPrintWithLock();
}

void TfmPrintTest::RunPrintWithLock(TDriver& driver)
{
    const qint64 start = TickCount();
    int cycles = 0;
    int errors = 0;
    // At least one cycle always runs. StopFlag is checked only after a cycle, so a stop takes
    // effect at the end of the current receipt or pause.
    do {
        ++cycles;
        int result = 0;
        const TLockResult lock = LockPort(driver, result);
        bool failed = lock == TLockResult::Failed;
        if (lock != TLockResult::Ours) {
            Wait(100); // a busy port is not an error; a failed lock is, and both are retried
        } else {
            try {
                // The port is unlocked and the pause kept even when printing throws, so another
                // copy of the program is not blocked by a lock that was left held.
                result = PrintLockedReceipt(driver);
            } catch (...) {
                driver.UnlockPort();
                Wait(500);
                throw;
            }
            driver.UnlockPort();
            // The pause after unlocking leaves the port free for the other copy before this copy
            // tries to lock it again.
            Wait(500);
            failed = result != 0;
        }
        if (failed)
            ++errors;
        const qint64 elapsed = TickCount() - start;
        // Statistics are shown, and stop-on-error is checked, only once at least one tick has
        // passed. A failure in a cycle that ends in the same tick as the start is counted but does
        // not stop the loop.
        if (elapsed > 0) {
            statistics->Show(cycles, errors, elapsed);
            ProcessPageMessages();
            if (failed && chbStopOnError->isChecked())
                break;
        }
    } while (!StopFlag);
}

TfmPrintTest::TLockResult TfmPrintTest::LockPort(TDriver& driver, int& result)
{
    try {
        result = driver.LockPort();
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception&) {
        // The lock was not taken: nothing may be printed or unlocked in this cycle.
        return TLockResult::Failed;
    }
    return result == 0 ? TLockResult::Ours : TLockResult::Busy;
}

int TfmPrintTest::PrintLockedReceipt(TDriver& driver)
{
    // The process id in every line shows which copy of the program printed it.
    const qint64 pid = QCoreApplication::applicationPid();
    driver.setStringForPrinting(QString(31, u'-'));
    int result = driver.PrintString();
    driver.WaitForPrinting();
    for (int line = 1; line <= 10; ++line) {
        driver.setStringForPrinting(GetRes("%1: Строка для печати(ID:%2)").arg(line).arg(pid));
        result = driver.PrintString();
        driver.WaitForPrinting();
        if (result != 0)
            break;
    }
    // FeedDocument uses the line count already set in the driver.
    driver.setCutType(true);
    // The feed and the cut run even after a failed line.
    driver.FeedDocument();
    driver.CutCheck();
    return result;
}

void TfmPrintTest::EndPrintWithLock()
{
    try {
        Driver()->Disconnect();
    } catch (...) {
        btnStopPrintWithLock->setEnabled(false);
        btnStartPrintWithLock->setEnabled(true);
        throw;
    }
    btnStopPrintWithLock->setEnabled(false);
    btnStartPrintWithLock->setEnabled(true);
}

void TfmPrintTest::SpeedPrintTest()
{
    // The stop scope is created before the bracket, and StopFlag is handed to it only after the
    // bracket is open.
    TStopButtonScope stop(btnStopSpeedPrintTest);
    TPageBracket bracket(*this);
    stop.Start(StopFlag);
    // The old speed is cleared, and messages are handled so the empty label shows before the first
    // line prints.
    lblSpeedPrinting->clear();
    ProcessPageMessages();

    TDriver& driver = bracket.driver();
    const int count = sePrintCount->value();
    const qint64 start = TickCount();
    driver.setFontType(1);
    driver.setUseReceiptRibbon(true);
    driver.setUseJournalRibbon(false);
    // The loop ends when count lines have been printed, on a stop, or on the first nonzero
    // PrintString result. A count of 0 or less prints nothing.
    for (int i = 1; i <= count && !StopFlag; ++i) {
        driver.setStringForPrinting(GetRes("Строка ") + QStringLiteral(" %1").arg(i));
        if (driver.PrintString() != 0)
            break;
        const qint64 elapsed = TickCount() - start;
        if (elapsed > 0)
            lblSpeedPrinting->setText(FixedToStr(double(i) * 1000 / elapsed, 3));
        ProcessPageMessages();
    }
}

void TfmPrintTest::FontsTest()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    driver.setUseReceiptRibbon(true);
    driver.setUseJournalRibbon(false);
    // The sample is 110 digits, so every printable width up to 110 characters gets a full line of
    // digits.
    const QString sample = QStringLiteral("0123456789").repeated(11);
    driver.setFontType(1);
    // Font 1's metrics are read first to learn FontCount. Any nonzero result from here on ends the
    // test without an error.
    if (driver.GetFontMetrics() != 0)
        return;
    const int fontCount = driver.FontCount();
    for (int font = 1; font <= fontCount; ++font) {
        driver.setFontType(font);
        if (driver.GetFontMetrics() != 0)
            return;
        // The width in characters is the print width divided by the character width. For example,
        // 576 / 12 = 48. A character width of 0 falls back to 40.
        const int width = driver.CharWidth() > 0 ? driver.PrintWidth() / driver.CharWidth() : 40;
        driver.setStringForPrinting(QStringLiteral("%1 %2").arg(GetRes("Шрифт")).arg(font));
        if (driver.PrintStringWithFont() != 0)
            return;
        driver.setStringForPrinting(sample.left(width));
        if (driver.PrintStringWithFont() != 0)
            return;
    }
}
