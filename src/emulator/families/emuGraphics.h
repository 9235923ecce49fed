#pragma once
// The graphics buffers of an emulated device: the basic buffer (lines 1-200) and the extended
// buffer (from model parameter 27 up to line 1200) of 40-byte lines, and the 512 buffer (512
// lines of 64 bytes), each taking lines up to the paper's width; their loads, their printing
// as rasters on the paper, line printing and image loading.
#include "emulator/EmuDevice.h"

#include <QByteArray>
#include <QVector>

struct TEmuGraphicsState : TEmuFamilyState {
    explicit TEmuGraphicsState(TEmuDevice& device);
    QVector<QByteArray> basic; // index 0 is line 1
    QVector<QByteArray> extended; // index 0 is line 1
    QVector<QByteArray> buffer512; // index 0 is line 1
};

namespace EmuGraphics {
constexpr int BasicLines = 200;
constexpr int ExtendedLines = 1200;
constexpr int Lines512 = 512;
constexpr int LineBytes = 40;
constexpr int LineBytes512 = 64;
// Widest line the printer takes, in bytes (576 dots).
constexpr int PaperBytes = 72;

enum class TBuffer { Basic, Extended, Graphics512 };
// Stores rows of `length` bytes into a buffer from line `first` (the barcodes drawn as graphics
// go through the extended buffer); a refusal code when they lie outside the buffer.
int StoreLines(TEmuDevice& device, TBuffer buffer, int first, const QByteArray& rows, int length);
// A buffer line (1-based) as loaded (at least the buffer's line length, at most the paper's
// width); empty when out of range or never loaded.
QByteArray Line(TEmuDevice& device, TBuffer buffer, int line);
// A raster scaled by whole factors (each dot becomes h × v dots).
QByteArray ScaleRaster(const QByteArray& rows, int bytesPerRow, int horizontal, int vertical, int& scaledBytesPerRow);
} // namespace EmuGraphics
