#pragma once
// The page "Штрихкод": the driver draws a barcode of the page's 13 types as raster lines or as
// graphics, followed by a full-width black line or band and a cut when ticked.
#include "shell/Page.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

class TfmPrintBarcode : public TPage {
    Q_OBJECT
public:
    explicit TfmPrintBarcode(QWidget* parent = nullptr);
    void Initialize() override;

private:
    void PrintEAN13();
    void PrintBarcodeLine();
    void PrintBarcodeGraph();
    // The common inputs of the line and graphics prints.
    void ApplyBarcode(TDriver& driver);
    void FollowUp(TDriver& driver, bool graphics);

    QLineEdit* edtBarcode;
    QComboBox* cbBarcodeType;
    QSpinBox* seBarWidth;
    QComboBox* cbBarcodeAlignment;
    QComboBox* cbPrintBarcodeText;
    QSpinBox* seLineNumber;
    QSpinBox* seFirstLineNumber;
    QCheckBox* chbLineSwapBytes;
    QCheckBox* chbCutPaper;
    QCheckBox* chbPrintMaxWidth;
};
