#pragma once
// The page "2D штрихкод": two-dimensional barcode data from a file loaded in 64-byte blocks and
// printed, or printed from a text, with five numeric parameters named per type.
#include "shell/Page.h"

#include <QByteArray>
#include <QStringList>

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

class Tfm2DBarcode : public TPage {
    Q_OBJECT
public:
    explicit Tfm2DBarcode(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CreateParameters();
    void SetParams();
    void OpenFile();
    void LoadData();
    void PrintFileBarcode();
    void PrintStringBarcode();
    void SetBarcodeParams(TDriver& driver);
    void CutPaper(TDriver& driver);

    std::vector<QStringList> FParameters;
    QByteArray FData;
    QComboBox* cbBarcodeType;
    QLineEdit* edtFileInfo;
    QSpinBox* seBarcodeDataLength;
    QSpinBox* seStartBlockNumber;
    QSpinBox* seBarcodeParameter[5];
    QLabel* lblParameter[5];
    QComboBox* cbBarcodeAlignment;
    QCheckBox* chkDelayedPrint;
    QCheckBox* chbCutPaper;
    QLineEdit* edtBarcode;
};
