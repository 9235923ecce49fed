#pragma once
// The page "PDF417": a PDF417 code printed from a file's bytes with explicit symbol parameters.
#include "shell/Page.h"

#include <QByteArray>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

class TfmPDF417 : public TPage {
    Q_OBJECT
public:
    explicit TfmPDF417(QWidget* parent = nullptr);

private:
    void OpenFile();
    void Print();
    void CutPaper();

    QByteArray FData;
    QLineEdit* edtFileInfo;
    QComboBox* cbColumnCount;
    QSpinBox* seRowCount;
    QComboBox* cbModuleWidth;
    QComboBox* cbSymbolHeight;
    QSpinBox* seErrorCorrectionLevel;
    QComboBox* cbBarcodeAlignment;
    QCheckBox* chbCutPaper;
};
