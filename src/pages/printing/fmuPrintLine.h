#pragma once
// The page "Линия": one raster line typed in hexadecimal printed repeatedly, and a black line
// of a chosen byte count.
#include "pages/printing/GraphicsSteps.h"
#include "shell/Page.h"

class QCheckBox;
class QLineEdit;
class QSpinBox;

class TfmPrintLine : public TPage {
    Q_OBJECT
public:
    explicit TfmPrintLine(QWidget* parent = nullptr);

private:
    void PrintLine();
    void PrintBlackLine();

    QLineEdit* edtLineData;
    QSpinBox* seLineNumber;
    QCheckBox* chbLineSwapBytes;
    TPrintFlags FFlags;
    QSpinBox* seLineCount;
    QSpinBox* seByteCount;
};
