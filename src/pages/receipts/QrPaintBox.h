#pragma once
// The QR code of a text as a bitmap of one pixel per module, and the paint box that shows it
// stretched from its top-left corner.
#include <QImage>
#include <QWidget>

// The text as a QR code (automatic encoding mode, a quiet zone of 2 modules on every side):
// black where a module is dark, white elsewhere. A null image when the text cannot be encoded.
// The encoder is a module of its own, loaded at the first call: when it cannot be loaded, EError
// says so.
QImage QrBitmap(const QString& text);

class TQrPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TQrPaintBox(QWidget* parent = nullptr);

    // Fills the box white and draws the bitmap scaled by the box's width when the box is
    // narrower than high, else by its height; it is painted again whenever the box repaints.
    void SetBitmap(const QImage& bitmap);
    const QImage& Bitmap() const { return FBitmap; }
    // The rectangle the bitmap covers in a box of that size.
    static QRect TargetRect(const QSize& box, const QSize& bitmap);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage FBitmap;
};
