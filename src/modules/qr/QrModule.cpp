/*
 * Renders text as a QR code image. ZXing encodes the text into a bit matrix at its smallest size,
 * with a two-module quiet zone. Each module then becomes one black or white pixel of an RGB32
 * image. The output is cleared first, so any encoding exception leaves a null image rather than
 * the caller's old picture.
 */
#include "common/platform/QrModule.h"

#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <exception>

namespace {
constexpr int QuietZone = 2;
}

extern "C" Q_DECL_EXPORT void LumidorQrBitmap(const QString& text, QImage& bitmap)
{
    static_assert(std::is_same_v<decltype(&LumidorQrBitmap), TQrBitmapFunction>);
    bitmap = QImage();
    ZXing::BitMatrix matrix;
    try {
        // Size 0: the smallest symbol, one pixel per module, with the quiet zone around it.
        matrix = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                     .setMargin(QuietZone)
                     .encode(text.toStdWString(), 0, 0);
    } catch (const std::exception&) {
        return;
    }
    QImage image(matrix.width(), matrix.height(), QImage::Format_RGB32);
    for (int y = 0; y < matrix.height(); ++y)
        for (int x = 0; x < matrix.width(); ++x)
            image.setPixel(x, y, matrix.get(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    bitmap = image;
}
