/*
 * Shared printing steps. TPrintFlags holds the five print-target boxes and copies their states
 * into the driver. Pause waits while still processing non-input events. The BarcodeSteps functions
 * print a full-width black line, draw a ten-line block, and feed and cut the receipt, passing each
 * driver result to Check.
 */
#include "GraphicsSteps.h"

#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"
#include "shell/Page.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

using namespace Layouting;

// The three ribbon boxes start ticked; delayed print and slip check start clear.
TPrintFlags::TPrintFlags(QWidget* parent)
    : chbUseReceiptRibbon(NewCheckBox(parent, "chbUseReceiptRibbon", GetRes("Чековая лента"), true)),
      chbUseJournalRibbon(NewCheckBox(parent, "chbUseJournalRibbon", GetRes("Контрольная лента"), true)),
      chbUseSlipDocument(NewCheckBox(parent, "chbUseSlipDocument", GetRes("ПД"), true)),
      chbDelayedPrint(NewCheckBox(parent, "chbDelayedPrint", GetRes("Отложенная печать"))),
      chkUseSlipCheck(NewCheckBox(parent, "chkUseSlipCheck", GetRes("Слип-чек")))
{ }

void TPrintFlags::Apply(TDriver& driver) const
{
    driver.setUseReceiptRibbon(chbUseReceiptRibbon->isChecked());
    driver.setUseJournalRibbon(chbUseJournalRibbon->isChecked());
    driver.setUseSlipDocument(chbUseSlipDocument->isChecked());
    driver.setDelayedPrint(chbDelayedPrint->isChecked());
    driver.setUseSlipCheck(chkUseSlipCheck->isChecked());
}

QWidget* TPrintFlags::Panel(QWidget* parent) const
{
    Column boxes {
        chbUseReceiptRibbon,
        chbUseJournalRibbon,
        chbUseSlipDocument,
        chbDelayedPrint,
        chkUseSlipCheck,
    };
    // The column has no margins, so it lines up with the page around it; the panel is then given
    // the parent passed in.
    QWidget* panel = boxes.margins(0).emerge();
    panel->setParent(parent);
    return panel;
}

// Each byte is 0xFF, with all bits set; a negative count gives an empty array.
QByteArray BlackLine(int bytes) { return QByteArray(qMax(0, bytes), char(0xFF)); }

namespace {
std::function<void(int)>& PauseObserver()
{
    // One observer for the whole process, created on first use.
    static std::function<void(int)> observer;
    return observer;
}
} // namespace

void SetPauseObserver(std::function<void(int ms)> observer) { PauseObserver() = std::move(observer); }

void Pause(int ms)
{
    // A zero or negative pause returns at once, without calling the observer.
    if (ms <= 0)
        return;
    if (PauseObserver())
        PauseObserver()(ms);
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        // Events other than user input are handled about every 5 ms, so the window keeps
        // repainting while clicks and keys wait.
        ProcessPageMessages(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(5);
    }
}

namespace BarcodeSteps {

void PrintMaxWidthLine(TDriver& driver, int pauseAfter)
{
    driver.setFontType(1);
    Check(driver.GetFontMetrics());
    // One byte per 8 units of PrintWidth: a width of 576 gives 72 bytes.
    const int width = driver.PrintWidth() / 8;
    driver.setLineNumber(10);
    driver.setLineData(BlackLine(width));
    Check(driver.PrintLine());
    Pause(pauseAfter);
}

void PrintMaxWidthGraph(TDriver& driver)
{
    Pause(100);
    driver.setLineData(BlackLine(80));
    for (int n = 1; n <= 10; ++n) {
        driver.setLineNumber(n);
        Check(driver.LoadLineData());
    }
    driver.setFirstLineNumber(1);
    driver.setLastLineNumber(10);
    Check(driver.Draw());
}

void CutPaper(TDriver& driver, int pauseBefore, int pauseAfter)
{
    Pause(pauseBefore);
    // Only the receipt ribbon is selected for the feed and the cut.
    driver.setUseJournalRibbon(false);
    driver.setUseReceiptRibbon(true);
    driver.setUseSlipDocument(false);
    driver.setStringQuantity(10);
    // Feeds 10 lines before cutting.
    Check(driver.FeedDocument());
    driver.setCutType(true);
    Check(driver.CutCheck());
    Pause(pauseAfter);
}

} // namespace BarcodeSteps
