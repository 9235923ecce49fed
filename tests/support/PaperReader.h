#pragma once
// Reading printed barcodes back from an emulated device's paper with zxing-cpp's reader.
#include "emulator/families/emuPaper.h"

#include <QImage>
#include <QString>
#include <QStringList>

// The item drawn alone by the paper's own renderer (on a scratch device).
QImage RenderItem(const TEmuPaperItem& item);
// A barcode zxing finds in an image: its text and its symbology as zxing names it ("EAN-8",
// "UPC-A", "QRCode" ...); both empty when it finds none.
struct TReadBarcode {
    QString text;
    QString format;
};
TReadBarcode ReadPrintedBarcode(const QImage& image);
// The text of the barcode zxing finds in the image; empty when it finds none.
QString DecodeBarcode(const QImage& image);
// The texts of every barcode zxing finds in the whole image (a saved paper), as it finds them.
QStringList DecodeAllBarcodes(const QImage& image);
// The barcode items of the device's receipt paper, in order.
QList<TEmuPaperItem> BarcodeItems(TEmuDevice& device);
// The raster rows of the paper's raster items (not barcodes), in order.
QList<TEmuPaperItem> RasterItems(TEmuDevice& device);
