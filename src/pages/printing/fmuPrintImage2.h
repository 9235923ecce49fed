#pragma once
// The page "Изображение из файла": the driver loads an image file into the graphics buffer
// itself; the page prints the lines it reports.
#include "pages/printing/GraphicsSteps.h"
#include "shell/Page.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;

class TfmPrintImage2 : public TPage {
    Q_OBJECT
public:
    explicit TfmPrintImage2(QWidget* parent = nullptr);

private:
    void Open();
    void LoadFromFile();
    void DrawImage();
    void DrawEx();

    QLineEdit* edtFileName;
    QLabel* Image;
    QCheckBox* chbCenterImage;
    QCheckBox* chbShowProgress;
    QSpinBox* seFirstLineNumber;
    QSpinBox* seLastLineNumber;
    TPrintFlags FFlags;
};
