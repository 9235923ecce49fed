#pragma once
// Where two pictures of the same size first differ, as a test's message tells it.
#include <QImage>
#include <QString>

#include <string>

// The largest difference of one channel (alpha too) between two pixels.
inline int ChannelDistance(QRgb a, QRgb b)
{
    return qMax(qMax(qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b))),
        qMax(qAbs(qBlue(a) - qBlue(b)), qAbs(qAlpha(a) - qAlpha(b))));
}

// "(x, y): <actual> instead of <expected>", the pixels in hexadecimal.
inline std::string PixelDifferenceText(int x, int y, QRgb actual, QRgb expected)
{
    return QStringLiteral("(%1, %2): %3 instead of %4")
        .arg(x)
        .arg(y)
        .arg(actual, 8, 16)
        .arg(expected, 8, 16)
        .toStdString();
}

// Empty when `actual` has the pixels of `expected` (no channel further apart than `tolerance`)
// in the columns from `fromColumn` up to `toColumn` (every column when it is negative); else the
// first pixel that differs.
inline std::string FirstPixelDifference(
    const QImage& expected, const QImage& actual, int tolerance = 0, int fromColumn = 0, int toColumn = -1)
{
    const int end = toColumn < 0 ? expected.width() : toColumn;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = fromColumn; x < end; ++x)
            if (ChannelDistance(expected.pixel(x, y), actual.pixel(x, y)) > tolerance)
                return PixelDifferenceText(x, y, actual.pixel(x, y), expected.pixel(x, y));
    return {};
}
