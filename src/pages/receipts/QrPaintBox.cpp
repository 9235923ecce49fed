#include "QrPaintBox.h"

#include <QPainter>

#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <exception>

namespace {
constexpr int QuietZone = 2;
}

QImage QrBitmap(const QString& text)
{
    ZXing::BitMatrix matrix;
    try {
        // Size 0: the smallest symbol, one pixel per module, with the quiet zone around it.
        matrix = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                     .setMargin(QuietZone)
                     .encode(text.toStdWString(), 0, 0);
    } catch (const std::exception&) {
        return {};
    }
    QImage bitmap(matrix.width(), matrix.height(), QImage::Format_RGB32);
    for (int y = 0; y < matrix.height(); ++y)
        for (int x = 0; x < matrix.width(); ++x)
            bitmap.setPixel(x, y, matrix.get(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return bitmap;
}

TQrPaintBox::TQrPaintBox(QWidget* parent) : QWidget(parent) { }

void TQrPaintBox::SetBitmap(const QImage& bitmap)
{
    FBitmap = bitmap;
    update();
}

QRect TQrPaintBox::TargetRect(const QSize& box, const QSize& bitmap)
{
    if (bitmap.isEmpty())
        return {};
    const double scale
        = box.width() < box.height() ? double(box.width()) / bitmap.width() : double(box.height()) / bitmap.height();
    return QRect(0, 0, int(bitmap.width() * scale), int(bitmap.height() * scale));
}

void TQrPaintBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (!FBitmap.isNull())
        painter.drawImage(TargetRect(size(), FBitmap.size()), FBitmap);
}
