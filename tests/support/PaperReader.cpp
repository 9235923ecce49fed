/*
 * Renders paper items and reads barcodes from the images with zxing. A single print is first
 * cropped to its dark dots inside a white margin and then read, with pure mode tried second. A
 * whole saved page is read uncropped for every symbol. Helpers also list a device's receipt items
 * of one kind.
 */
#include "PaperReader.h"

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>
#include <cstring>

QImage RenderItem(const TEmuPaperItem& item)
{
    TEmuDevice scratch(-1, TEmuDeviceConfig {});
    // The copy is moved to the receipt station, so the scratch device's paper holds only this item
    // when it is rendered.
    TEmuPaperItem alone = item;
    alone.station = TEmuStation::Receipt;
    EmuPaper::Add(scratch, alone);
    return EmuPaper::Render(scratch);
}

namespace {

// The print cut to its black dots with a white margin: the reader aimed at the code.
QImage Aimed(const QImage& image)
{
    const QImage print = image.convertToFormat(QImage::Format_Grayscale8);
    // The box starts inverted (left at the width, right at -1), so right stays negative when no
    // pixel is darker than 128.
    int left = print.width(), right = -1, top = print.height(), bottom = -1;
    for (int y = 0; y < print.height(); ++y)
        for (int x = 0; x < print.width(); ++x)
            if (print.constScanLine(y)[x] < 128) {
                left = qMin(left, x);
                right = qMax(right, x);
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
    constexpr int Margin = 24;
    if (right < 0)
        return {};
    // Example: dots spanning x 10..109 and y 5..54 form a 100x50 box, so the image is 148x98 with
    // the box copied at (24, 24).
    QImage aimed(right - left + 1 + 2 * Margin, bottom - top + 1 + 2 * Margin, QImage::Format_Grayscale8);
    aimed.fill(Qt::white);
    for (int y = top; y <= bottom; ++y)
        memcpy(aimed.scanLine(y - top + Margin) + Margin, print.constScanLine(y) + left, size_t(right - left + 1));
    return aimed;
}

} // namespace

TReadBarcode ReadPrintedBarcode(const QImage& image)
{
    const QImage aimed = Aimed(image);
    if (aimed.isNull())
        return {};
    // The row stride is passed because Qt pads each greyscale scan line to a multiple of 4 bytes.
    const ZXing::ImageView view(
        aimed.constBits(), aimed.width(), aimed.height(), ZXing::ImageFormat::Lum, int(aimed.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    // A lone symbol may also be read as a pure image (small matrix codes).
    for (bool pure : {false, true}) {
        hints.setIsPure(pure);
        const ZXing::Result result = ZXing::ReadBarcode(view, hints);
        if (result.isValid())
            return {QString::fromStdString(result.text()), QString::fromLatin1(ZXing::ToString(result.format()))};
    }
    return {};
}

QString DecodeBarcode(const QImage& image) { return ReadPrintedBarcode(image).text; }

QStringList DecodeAllBarcodes(const QImage& image)
{
    // No cropping here, so zxing looks over the whole page and can find several symbols.
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(
        grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum, int(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    QStringList texts;
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints))
        if (result.isValid())
            texts << QString::fromStdString(result.text());
    return texts;
}

namespace {

QList<TEmuPaperItem> ItemsOf(TEmuDevice& device, TEmuPaperItem::TKind kind)
{
    QList<TEmuPaperItem> found;
    // Only receipt-station items are kept; items of other stations are skipped even when their
    // kind matches.
    for (const auto& item : EmuPaper::Items(device))
        if (item.kind == kind && item.station == TEmuStation::Receipt)
            found.append(item);
    return found;
}

} // namespace

QList<TEmuPaperItem> BarcodeItems(TEmuDevice& device) { return ItemsOf(device, TEmuPaperItem::TKind::Barcode); }

QList<TEmuPaperItem> RasterItems(TEmuDevice& device) { return ItemsOf(device, TEmuPaperItem::TKind::Raster); }
