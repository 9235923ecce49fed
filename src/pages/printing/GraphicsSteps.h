#pragma once
// What the graphics and barcode pages share: the five print flags and the steps that follow a
// barcode (a full-width black line, a full-width black band of graphics, feed and cut).
#include <QByteArray>

#include <functional>

class QCheckBox;
class QWidget;
class TDriver;

// The print flags "Чековая лента", "Контрольная лента", "ПД" (ticked), "Отложенная печать" and
// "Слип-чек" (not ticked), named as the driver properties they set.
struct TPrintFlags {
    explicit TPrintFlags(QWidget* parent);
    // UseReceiptRibbon, UseJournalRibbon, UseSlipDocument, DelayedPrint, UseSlipCheck.
    void Apply(TDriver& driver) const;
    QWidget* Panel(QWidget* parent) const;

    QCheckBox* chbUseReceiptRibbon;
    QCheckBox* chbUseJournalRibbon;
    QCheckBox* chbUseSlipDocument;
    QCheckBox* chbDelayedPrint;
    QCheckBox* chkUseSlipCheck;
};

// n bytes of 0xFF: a black raster line.
QByteArray BlackLine(int bytes);
// Waits the given milliseconds while the window keeps answering; 0 does not wait.
void Pause(int ms);
// Tells the observer of every pause (its milliseconds) before it is waited; none: no one.
void SetPauseObserver(std::function<void(int ms)> observer);

namespace BarcodeSteps {
// A full-width black line: font 1's print width in bytes, printed 10 times; checked. Then a
// pause of pauseAfter ms.
void PrintMaxWidthLine(TDriver& driver, int pauseAfter = 100);
// Ten 80-byte black lines loaded into the basic buffer and drawn; checked.
void PrintMaxWidthGraph(TDriver& driver);
// Feeds 10 lines on the receipt and cuts fully; checked. pauseBefore and pauseAfter in ms.
void CutPaper(TDriver& driver, int pauseBefore, int pauseAfter);
} // namespace BarcodeSteps
