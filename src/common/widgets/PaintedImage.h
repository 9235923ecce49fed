#pragma once
// What a painter paints on, where it paints on an image, and what lies under a place there: a
// picture of a control drawn once over what lies under it gives, copied, the pixels drawing it
// there would give.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>

#include <optional>
#include <vector>

class QPainter;

// The image a raster painter draws on, when it is of a format the pictures over what lies
// under them are kept in (32 bits a pixel, opaque or premultiplied).
const QImage* RasterImage(const QPainter* painter);
// True when the region holds the whole rectangle (QRegion::contains tells an overlap).
bool Holds(const QRegion& region, const QRect& rect);
// The image the painter draws on, when every pixel of the rectangle (in the image's
// coordinates) is on it and reached by this paint and by the painter's clip: there a picture
// copied gives what drawing gives.
const QImage* Reached(const QPainter* painter, const QRect& device);
// The painter's place on its device in whole pixels, when it only moves by whole pixels.
std::optional<QPoint> WholeOffset(const QPainter* painter);
// True when each row of the image within the rectangle is one colour; then `rows` holds them.
bool RowColours(const QImage& image, const QRect& rect, std::vector<QRgb>& rows);
