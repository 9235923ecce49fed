#pragma once
// The page "Штрихкод 2": the printer renders a barcode of one of its 18 types itself, or a
// sample of every type with a caption line each.
#include "shell/Page.h"

#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

struct TBarcode {
    int BarcodeType;
    const char* Description;
};

struct TBarcodeParams {
    const char* Text;
    const char* Barcode;
    int BarcodeType;
};

// The printer's barcode types, in the list's order.
const std::vector<TBarcode>& PrinterBarcodes();
// The rows of the sample print.
const std::vector<TBarcodeParams>& SampleBarcodes();

class TfmPrintBarcodePrinter : public TPage {
    Q_OBJECT
public:
    explicit TfmPrintBarcodePrinter(QWidget* parent = nullptr);
    void Initialize() override;

private:
    void PrintBarcode();
    void PrintAllBarcodes();
    void ApplyCommon(TDriver& driver);
    void FollowUp(TDriver& driver);

    QLineEdit* edtBarcode;
    QComboBox* cbBarcodeType;
    QSpinBox* seBarWidth;
    QSpinBox* seLineNumber;
    QSpinBox* seFontType;
    QSpinBox* seHRIPosition;
    QCheckBox* chbCutPaper;
    QCheckBox* chbPrintMaxWidth;
};
