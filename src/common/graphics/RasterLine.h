#pragma once
// Printer raster lines from images: byte i of a line holds the dots 8i..8i+7, the lowest bit
// the leftmost dot; a bit is set for an opaque pixel of exact black. The two monochrome
// filters turn a picture into black and white before it becomes lines.
#include <QByteArray>
#include <QImage>

#include <functional>

// Graphics buffer types: 0 the extended buffer (40-byte lines), 1 the 512 buffer (64-byte lines).
constexpr int RasterLineLength(int bufferType) { return bufferType == 1 ? 64 : 40; }

// True for a pixel that prints: exact black (colour value 0) and fully opaque. A transparent
// pixel shows the white paper whatever its colour.
bool IsBlackPixel(QRgb pixel);
// Row y of the image as a raster line of the buffer type; with cut the line is no longer than
// the image's width needs (Ceil(W / 8) bytes). Dots beyond the image stay clear.
QByteArray GetLineData(const QImage& image, int y, int bufferType, bool cut);
// Each byte's bit order reversed (the printers that take the leftmost dot in the highest bit).
QByteArray SwapLineBytes(const QByteArray& line);

// Reads an image file as QImage::load does; false when it is no image. Pixels the file does
// not hold (a file cut short, which the readers take as far as it goes) are white, or the first
// colour of an indexed image, never what the memory held before.
bool ReadImageFile(const QString& fileName, QImage& image);

// The picture as it shows on white paper: transparency blended with white (RGB32).
QImage OnWhitePaper(const QImage& image);

// R + G + B and R*R + G*G + B*B of a pixel, and the mean of the latter over the image.
int ColorToInt(QRgb pixel);
int GetPixelColor(QRgb pixel);
double GetAvColor(const QImage& image);

// Progress of a filter: the rows done and the rows in all.
using TRasterProgress = std::function<void(int done, int total)>;
// Mean-threshold filter: a pixel darker than the image's mean becomes black, any other white;
// the result has one bit per pixel.
QImage MonochromeImage(const QImage& image, const TRasterProgress& progress = {});
// Local-mean filter: a pixel darker than the mean of its eight neighbours becomes black, any
// other white, the outermost rows and columns white; the result has one bit per pixel.
QImage MonochromeImage2(const QImage& image, const TRasterProgress& progress = {});
