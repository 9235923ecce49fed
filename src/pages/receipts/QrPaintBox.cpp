/*
 * Turns a text into a QR bitmap through an encoder loaded as a module of its own. The paint box
 * draws a bitmap on white, scaled from its top-left corner.
 */
#include "QrPaintBox.h"

#include "common/platform/ProgramModules.h"
#include "common/platform/QrModule.h"

#include <QPainter>

QImage QrBitmap(const QString& text)
{
    // The encoder, with the barcode library behind it, is loaded when first needed.
    const auto encode = reinterpret_cast<TQrBitmapFunction>(ModuleFunction(QrModuleName, QrBitmapFunction));
    QImage bitmap;
    encode(text, bitmap);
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
    // For example, a 200×100 box and a 25×25 bitmap: the width is not less than the height, so the
    // scale is 100 / 25 = 4 and the rect is 0,0,100,100.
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
