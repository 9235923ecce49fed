/*
 * Prepares images for raster printing. It reads files, flattens transparency onto white, reduces
 * colour images to black and white, and packs one image row into a byte line of the printer's
 * buffer. Both reductions first pass the image through OnWhitePaper, then decide each pixel black
 * or white, and finally store the result in Qt's one-bit format. MonochromeImage compares each
 * pixel with the image-wide mean; MonochromeImage2 compares each pixel with its eight neighbours.
 * GetLineData packs dot x into bit x%8, least significant first, and SwapLineBytes reverses that
 * order.
 */
#include "RasterLine.h"

#include <QImageReader>

namespace {

QImage ToMonochrome(const QImage& blackWhite)
{
    // The pixels are already pure black or white, so the threshold conversion only maps them onto
    // the two-colour format and adds no dither pattern.
    return blackWhite.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
}

} // namespace

bool ReadImageFile(const QString& fileName, QImage& image)
{
    QImageReader reader(fileName);
    // The reader fills the image it is given when it has the size and format of the file's:
    // made and whitened first, within the reader's own limit of memory.
    QImage read;
    const QSize size = reader.size();
    const QImage::Format format = reader.imageFormat();
    // The byte estimate is width times height times bits per pixel over 8, computed in 64 bits and
    // compared with the reader's limit in megabytes. A 2000×1000 image at 32 bits needs 8,000,000
    // bytes. When the size or format is unknown, or the estimate is over the limit, `read` stays
    // null and the reader allocates the image itself.
    if (size.isValid() && format != QImage::Format_Invalid
        && qint64(size.width()) * size.height() * QImage::toPixelFormat(format).bitsPerPixel() / 8
            <= qint64(QImageReader::allocationLimit()) * 1024 * 1024) {
        read = QImage(size, format);
        // An indexed image has no colours yet: its first one.
        if (format == QImage::Format_Mono || format == QImage::Format_MonoLSB || format == QImage::Format_Indexed8)
            read.fill(0);
        else
            read.fill(Qt::white);
    }
    if (!reader.read(&read))
        return false;
    image = read;
    return true;
}

QImage OnWhitePaper(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB32);
    QImage result(image.size(), QImage::Format_RGB32);
    result.fill(Qt::white);
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < source.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            const int a = qAlpha(in[x]);
            // Blends a channel over white: alpha 255 keeps c, alpha 0 gives 255, and c 0 with
            // alpha 128 gives (0 + 255·127)/255 = 127.
            const auto mix = [a](int c) { return (c * a + 255 * (255 - a)) / 255; };
            out[x] = qRgb(mix(qRed(in[x])), mix(qGreen(in[x])), mix(qBlue(in[x])));
        }
    }
    return result;
}

// A dot is black only when it is fully opaque and all three channels are zero. Every grey or
// translucent pixel counts as white.
bool IsBlackPixel(QRgb pixel) { return qAlpha(pixel) == 255 && (pixel & 0xFFFFFFu) == 0; }

QByteArray GetLineData(const QImage& image, int y, int bufferType, bool cut)
{
    const int width = image.width();
    int length = RasterLineLength(bufferType);
    // `cut` shortens the line to the bytes the image's width needs, up to the buffer's length: a
    // width of 100 gives (100+7)/8 = 13 bytes.
    if (cut)
        length = qMin(length, (width + 7) / 8);
    QByteArray line(length, '\0');
    if (y < 0 || y >= image.height())
        return line;
    // Dots past the line's capacity are dropped. When the image is narrower than the line, the
    // remaining bits stay zero.
    const int dots = qMin(width, length * 8);
    const bool direct = image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32;
    const auto* row = direct ? reinterpret_cast<const QRgb*>(image.constScanLine(y)) : nullptr;
    for (int x = 0; x < dots; ++x) {
        const QRgb pixel
            = row ? (image.format() == QImage::Format_RGB32 ? row[x] | 0xFF000000u : row[x]) : image.pixel(x, y);
        if (IsBlackPixel(pixel))
            line[x / 8] = char(quint8(line[x / 8]) | (1u << (x % 8)));
    }
    return line;
}

QByteArray SwapLineBytes(const QByteArray& line)
{
    QByteArray result(line.size(), '\0');
    for (int i = 0; i < line.size(); ++i) {
        quint8 in = quint8(line[i]);
        quint8 out = 0;
        for (int bit = 0; bit < 8; ++bit, in >>= 1)
            out = quint8((out << 1) | (in & 1));
        result[i] = char(out);
    }
    return result;
}

int ColorToInt(QRgb pixel) { return qRed(pixel) + qGreen(pixel) + qBlue(pixel); }

int GetPixelColor(QRgb pixel)
{
    // The sum of squared channels, from 0 for black to 195075 for white. It is on a different
    // scale from ColorToInt, which sums the plain channels from 0 to 765.
    return qRed(pixel) * qRed(pixel) + qGreen(pixel) * qGreen(pixel) + qBlue(pixel) * qBlue(pixel);
}

double GetAvColor(const QImage& image)
{
    const QImage plain = OnWhitePaper(image);
    const qint64 count = qint64(plain.width()) * plain.height();
    // An empty image returns 0 instead of dividing by zero.
    if (count == 0)
        return 0;
    double sum = 0;
    for (int y = 0; y < plain.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(plain.constScanLine(y));
        for (int x = 0; x < plain.width(); ++x)
            sum += GetPixelColor(row[x]);
    }
    return sum / double(count);
}

QImage MonochromeImage(const QImage& image, const TRasterProgress& progress)
{
    QImage plain = OnWhitePaper(image);
    const double mean = GetAvColor(plain);
    for (int y = 0; y < plain.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(plain.scanLine(y));
        for (int x = 0; x < plain.width(); ++x)
            row[x] = GetPixelColor(row[x]) < mean ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
        if (progress)
            progress(y + 1, plain.height());
    }
    return ToMonochrome(plain);
}

QImage MonochromeImage2(const QImage& image, const TRasterProgress& progress)
{
    const QImage plain = OnWhitePaper(image);
    const int w = plain.width();
    const int h = plain.height();
    std::vector<bool> black(size_t(w) * size_t(h), false);
    const auto at
        = [&plain](int x, int y) { return ColorToInt(reinterpret_cast<const QRgb*>(plain.constScanLine(y))[x]); };
    // Pixels in the first and last row and column are never computed and stay white. An image less
    // than 3 pixels wide or high comes out entirely white.
    for (int y = 1; y < h - 1; ++y) {
        for (int x = 1; x < w - 1; ++x) {
            int neighbours = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (dx != 0 || dy != 0)
                        neighbours += at(x + dx, y + dy);
            // Black when the pixel is darker than the average of its eight neighbours, tested as
            // 8·centre < sum. A centre of 300 among neighbours of 600 each gives 2400 < 4800, so
            // it is black. A uniform area stays white, so only edges and small dark details
            // remain.
            black[size_t(y) * size_t(w) + size_t(x)] = 8 * at(x, y) < neighbours;
        }
        if (progress)
            progress(y + 1, 2 * h);
    }
    QImage result(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = black[size_t(y) * size_t(w) + size_t(x)] ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
        if (progress)
            progress(h + y + 1, 2 * h);
    }
    return ToMonochrome(result);
}
