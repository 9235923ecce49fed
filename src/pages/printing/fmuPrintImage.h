#pragma once
// The page "Изображение": a bitmap chosen by the user becomes raster lines, loaded into one of
// the register's graphics buffers by one of five methods, and the buffer is printed.
#include "pages/printing/GraphicsSteps.h"
#include "shell/Page.h"

#include <QImage>

class QComboBox;
class QLabel;
class QProgressBar;
class QSpinBox;

class TfmPrintImage : public TPage {
    Q_OBJECT
public:
    explicit TfmPrintImage(QWidget* parent = nullptr);

    // The image being worked on (after the filters, as it will be loaded).
    const QImage& Picture() const { return FImage; }
    // Shows the image; the filters and the open button go through it.
    void SetPicture(const QImage& image);

private:
    void OpenFile();
    void LoadImage();
    void LoadImageEx();
    void LoadBlockGraphics(TDriver& driver);
    void WideLoadImage();
    void LoadGraphics512();
    void Monochrome(bool localMean);
    void DrawImage();
    void DrawEx();
    void DrawScale();
    void PrintGraphics512();

    // Prints on the extended print flags and lines.
    void ApplyExtended(TDriver& driver);
    // The question after a failed load command; true on "Да".
    bool ContinueAfterError(TDriver& driver);
    // A loading or filter run: nothing without an image; else the page's buttons off and the
    // progress bar shown until it ends, however it ends.
    template <typename Fn> void Run(Fn body);
    void Progress(int done, int total);
    int BufferType() const;

    QImage FImage;
    QLabel* Image;
    QLabel* lblImageSize;
    QComboBox* cbGraphBufferType;
    QSpinBox* seFirstLineNumber;
    QSpinBox* seLastLineNumber;
    QSpinBox* edtVertScale;
    QSpinBox* edtHorizScale;
    TPrintFlags FFlags;
    QProgressBar* ProgressBar;
};
