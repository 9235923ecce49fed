// The graphics family: buffer loads, buffer printing, line printing and image loading.
#include "emulator/families/emuGraphics.h"

#include "common/graphics/RasterLine.h"
#include "common/numbers/Hex.h"
#include "emulator/EmuCall.h"
#include "emulator/EmuMethods.h"
#include "emulator/EmuRecordFields.h"
#include "emulator/families/emuModelParams.h"
#include "emulator/families/emuPaper.h"

#include <QImage>
#include <QPainter>

using enum TFendrixMember;
using EmuGraphics::TBuffer;

namespace {

TEmuGraphicsState& State(TEmuDevice& device) { return device.state<TEmuGraphicsState>(); }

// Any buffer value other than Basic or Extended maps to the 512 buffer.
QVector<QByteArray>& Lines(TEmuDevice& device, TBuffer buffer)
{
    auto& state = State(device);
    switch (buffer) {
    case TBuffer::Basic: return state.basic;
    case TBuffer::Extended: return state.extended;
    default: return state.buffer512;
    }
}

int FirstLine(TEmuDevice& device, TBuffer buffer)
{
    return buffer == TBuffer::Extended ? qMax(1, EmuModelParams::IntValue(device, ModelParam::FirstDrawLine)) : 1;
}

int LineBytes(TBuffer buffer)
{
    return buffer == TBuffer::Graphics512 ? EmuGraphics::LineBytes512 : EmuGraphics::LineBytes;
}

// Stores `data` as lines of `length` bytes from `first` on. A line keeps up to the paper's
// width, as a register takes it: what lies beyond is never printed and is dropped; a shorter
// line is padded to the buffer's own line length. Refused: an empty line, a line outside the
// buffer.
int Store(TEmuDevice& device, TBuffer buffer, int first, const QByteArray& data, int length)
{
    auto& lines = Lines(device, buffer);
    if (length <= 0 || data.isEmpty())
        return EmuCode::OutOfRange;
    // The line count is rounded up: 100 bytes at length 40 give 3 lines, the last holding only 20
    // data bytes.
    const qsizetype count = (data.size() + length - 1) / length;
    // The last line written is first + count - 1, widened to 64 bits before adding. For example,
    // first 1199 with 3 lines reaches 1201 on the 1200-line extended buffer and is refused.
    if (first < FirstLine(device, buffer) || qint64(first) + count - 1 > lines.size())
        return EmuCode::OutOfRange;
    // The stride through the data stays `length`, but at most 72 bytes of each chunk are kept.
    // With length 100, bytes 72-99 of each chunk are skipped.
    const int kept = qMin(length, EmuGraphics::PaperBytes);
    for (qsizetype i = 0; i < count; ++i) {
        QByteArray line = data.mid(i * length, kept);
        // Padding only lengthens a line, because qMax keeps at least `kept`. A 10-byte line in the
        // basic buffer becomes 40 bytes, while a 72-byte line stays 72.
        line.resize(qMax(kept, LineBytes(buffer)), '\0');
        lines[first - 1 + i] = line;
    }
    return EmuCode::Ok;
}

// This is the longest block LoadLineDataEx and LoadGraphics512 accept: the model's MaxCmdLength
// less 10.
int MaxBlock(TEmuDevice& device) { return EmuModelParams::IntValue(device, ModelParam::MaxCmdLength) - 10; }

// Lines first..last of a buffer as one raster on the chosen stations.
int PrintBuffer(TEmuCall& call, TBuffer buffer, const QList<TEmuStation>& stations, int horizontal, int vertical)
{
    TEmuDevice& device = call.device();
    const int first = call.inInt(FirstLineNumber);
    const int last = call.inInt(LastLineNumber);
    // Both line numbers are echoed as 2-byte inputs before validation, so a refused call still
    // carries them.
    call.inputInt(quint32(first), 2);
    call.inputInt(quint32(last), 2);
    const auto& lines = Lines(device, buffer);
    // The first line must not lie before the buffer's first loadable line, the last must lie
    // inside the buffer, and the range must not be reversed.
    if (first < FirstLine(device, buffer) || last > lines.size() || first > last)
        return EmuCode::OutOfRange;
    if (horizontal < 1 || vertical < 1 || horizontal > 255 || vertical > 255)
        return EmuCode::OutOfRange;
    // The paper is checked before anything is built; a nonzero code is returned and no item is
    // added.
    if (const int code = EmuPaper::CheckPaper(device))
        return code;
    // The raster is as wide as the widest line printed, at least the buffer's line length.
    int bytes = LineBytes(buffer);
    for (int line = first; line <= last; ++line)
        bytes = qMax(bytes, int(lines[line - 1].size()));
    QByteArray rows;
    for (int line = first; line <= last; ++line) {
        // Every line is padded to the common width, so all rows are the same length and the raster
        // stays rectangular.
        QByteArray data = lines[line - 1];
        data.resize(bytes, '\0');
        rows += data;
    }
    int scaledBytes = bytes;
    rows = EmuGraphics::ScaleRaster(rows, bytes, horizontal, vertical, scaledBytes);
    if (scaledBytes > EmuGraphics::PaperBytes) {
        // Dots beyond the paper's width are not printed.
        QByteArray cut;
        // Each scaled row is cropped to its first 72 bytes. For example, 40-byte lines at
        // horizontal scale 2 give 80-byte rows, cut to 72.
        for (int at = 0; at < rows.size(); at += scaledBytes)
            cut += rows.mid(at, EmuGraphics::PaperBytes);
        rows = cut;
        scaledBytes = EmuGraphics::PaperBytes;
    }
    // One item per station, all with the same data. The loop stops at the first failure, so
    // stations already handled keep their item.
    for (TEmuStation station : stations) {
        TEmuPaperItem item;
        item.kind = TEmuPaperItem::TKind::Raster;
        item.station = station;
        item.bytesPerRow = scaledBytes;
        item.rows = int(rows.size() / scaledBytes);
        item.data = rows;
        if (const int code = EmuPaper::Add(device, item))
            return code;
    }
    return EmuCode::Ok;
}

int DoLoadLineData(TEmuCall& call)
{
    const int line = call.inInt(LineNumber);
    const QByteArray data = call.in<QByteArray>(LineData);
    call.inputInt(quint32(line), 1);
    call.input(data);
    if (line < 1 || line > EmuGraphics::BasicLines)
        return EmuCode::OutOfRange;
    return Store(call.device(), TBuffer::Basic, line, data, int(data.size()));
}

// A load of the extended buffer: data no longer than a line of paper is one line; longer data
// is a block of 40-byte lines (the block load), refused for LoadLineDataEx when it is longer
// than a command holds.
int LoadExtended(TEmuCall& call, bool limited)
{
    TEmuDevice& device = call.device();
    const int line = call.inInt(LineNumber);
    const QByteArray data = call.in<QByteArray>(LineData);
    call.inputInt(quint32(line), 2);
    call.input(data);
    // Data up to 72 bytes is stored as a single line at its own length; longer data is cut into
    // 40-byte lines from `line` on.
    if (data.size() <= EmuGraphics::PaperBytes)
        return Store(device, TBuffer::Extended, line, data, int(data.size()));
    if (limited && data.size() > MaxBlock(device))
        return EmuCode::OutOfRange;
    return Store(device, TBuffer::Extended, line, data, EmuGraphics::LineBytes);
}

int DoLoadLineDataEx(TEmuCall& call) { return LoadExtended(call, true); }

int DoWideLoadLineData(TEmuCall& call) { return LoadExtended(call, false); }

int DoLoadGraphics512(TEmuCall& call)
{
    TEmuDevice& device = call.device();
    const int first = call.inInt(FirstLineNumber);
    const int length = call.inInt(LineLength);
    const int count = call.inInt(LineNumber);
    const int type = call.inInt(GraphBufferType);
    const QByteArray data = call.in<QByteArray>(LineData);
    call.inputInt(quint32(type), 1);
    call.inputInt(quint32(length), 1);
    call.inputInt(quint32(first), 2);
    call.inputInt(quint32(count), 2);
    call.input(data);
    // Type 1 loads the 512 buffer and type 0 the extended buffer; any other type is refused.
    if (type != 0 && type != 1)
        return EmuCode::OutOfRange;
    // The data must not exceed count × length bytes and must fit one command.
    if (count < 1 || length < 1 || data.isEmpty() || data.size() > MaxBlock(device)
        || data.size() > qint64(count) * length)
        return EmuCode::OutOfRange;
    QByteArray lines = data;
    // The data is zero-filled to exactly count lines: count 3 at length 64 with 100 data bytes
    // gives 192 bytes, or three lines.
    lines.resize(qsizetype(count) * length, '\0');
    return Store(device, type == 1 ? TBuffer::Graphics512 : TBuffer::Extended, first, lines, length);
}

// Draw always prints the basic buffer on the receipt station alone, unscaled.
int DoDraw(TEmuCall& call) { return PrintBuffer(call, TBuffer::Basic, {TEmuStation::Receipt}, 1, 1); }

int DoDrawEx(TEmuCall& call) { return PrintBuffer(call, TBuffer::Extended, EmuPaper::Stations(call), 1, 1); }

int DoDrawScale(TEmuCall& call)
{
    return PrintBuffer(
        call, TBuffer::Extended, EmuPaper::Stations(call), call.inInt(HorizScale), call.inInt(VertScale));
}

int DoPrintGraphics512(TEmuCall& call)
{
    return PrintBuffer(
        call, TBuffer::Graphics512, EmuPaper::Stations(call), call.inInt(HorizScale), call.inInt(VertScale));
}

int DoPrintLine(TEmuCall& call)
{
    const QString hex = call.inString(LineDataHex);
    // Hex input takes precedence over the binary data, and LineDataHex is cleared in the output
    // once used.
    QByteArray data = hex.isEmpty() ? call.in<QByteArray>(LineData) : HexToBytes(hex);
    if (!hex.isEmpty())
        call.out(LineDataHex, QString());
    const int count = call.inInt(LineNumber);
    if (call.inBool(LineSwapBytes))
        data = SwapLineBytes(data);
    call.inputInt(quint32(count), 2);
    call.input(data);
    // The data is checked after the optional byte swap; at most 72 bytes and 1..65535 repeats are
    // accepted.
    if (count < 1 || count > 65535 || data.size() > EmuGraphics::PaperBytes)
        return EmuCode::OutOfRange;
    TEmuDevice& device = call.device();
    if (const int code = EmuPaper::CheckPaper(device))
        return code;
    for (TEmuStation station : EmuPaper::Stations(call)) {
        TEmuPaperItem item;
        item.kind = TEmuPaperItem::TKind::Raster;
        item.station = station;
        item.bytesPerRow = int(data.size());
        item.rows = count;
        // The same row is printed `count` times, so the item holds the data repeated that often.
        item.data = data.repeated(count);
        if (const int code = EmuPaper::Add(device, item))
            return code;
    }
    return EmuCode::Ok;
}

// The picture in black and white by brightness, as it shows on white paper: a pixel darker
// than half way prints, any other stays white.
QImage ByBrightness(const QImage& picture)
{
    constexpr int HalfWay = 128;
    QImage image = OnWhitePaper(picture);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = qGray(row[x]) < HalfWay ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
    }
    return image;
}

int DoLoadImage(TEmuCall& call)
{
    TEmuDevice& device = call.device();
    const QString name = call.inString(FileName);
    QImage image;
    if (name.trimmed().isEmpty() || !ReadImageFile(name, image))
        return EmuCode::BadArgument;
    image = ByBrightness(image);
    // One 40-byte line is 320 dots wide.
    const int dots = EmuGraphics::LineBytes * 8;
    // Only images narrower than one line are centred; a 320-dot or wider image is stored as it is.
    if (call.inBool(CenterImage) && image.width() < dots) {
        QImage centred(dots, image.height(), QImage::Format_ARGB32);
        centred.fill(Qt::white);
        QPainter painter(&centred);
        // The image is offset by half the spare dots: a 200-dot image starts at dot 60.
        painter.drawImage((dots - image.width()) / 2, 0, image);
        painter.end();
        image = centred;
    }
    // A requested line before the extended buffer's first loadable line is raised to that line.
    const int first = qMax(FirstLine(device, TBuffer::Extended), call.inInt(LineNumber));
    // Rows past the buffer's end are dropped: first 1100 with a 300-row image keeps 101 rows.
    const int rows = qMin(image.height(), EmuGraphics::ExtendedLines - first + 1);
    if (rows < 1)
        return EmuCode::OutOfRange;
    QByteArray data;
    for (int y = 0; y < rows; ++y)
        data += GetLineData(image, y, 0, false);
    if (const int code = Store(device, TBuffer::Extended, first, data, EmuGraphics::LineBytes))
        return code;
    // The lines actually used are reported, which may be fewer than the image's height.
    call.out(FirstLineNumber, first);
    call.out(LastLineNumber, first + rows - 1);
    return EmuCode::Ok;
}

} // namespace

// All three buffers are sized up front with empty lines, which is why Line answers an empty array
// for a line never loaded.
TEmuGraphicsState::TEmuGraphicsState(TEmuDevice&)
    : basic(EmuGraphics::BasicLines), extended(EmuGraphics::ExtendedLines), buffer512(EmuGraphics::Lines512)
{ }

namespace EmuGraphics {

int StoreLines(TEmuDevice& device, TBuffer buffer, int first, const QByteArray& rows, int length)
{
    // The device lock is taken around the shared Store used by the call handlers.
    TEmuDeviceLock lock(device.mutex());
    return Store(device, buffer, first, rows, length);
}

QByteArray Line(TEmuDevice& device, TBuffer buffer, int line)
{
    TEmuDeviceLock lock(device.mutex());
    const auto& lines = Lines(device, buffer);
    return line >= 1 && line <= lines.size() ? lines[line - 1] : QByteArray();
}

QByteArray ScaleRaster(const QByteArray& rows, int bytesPerRow, int horizontal, int vertical, int& scaledBytesPerRow)
{
    // The scaled width is set before the fast path, so callers get it even when the factors are 1.
    scaledBytesPerRow = bytesPerRow * horizontal;
    if (horizontal == 1 && vertical == 1)
        return rows;
    QByteArray result;
    // Whole rows only; a zero row width yields an empty result.
    const int count = bytesPerRow > 0 ? int(rows.size() / bytesPerRow) : 0;
    for (int r = 0; r < count; ++r) {
        QByteArray scaled(scaledBytesPerRow, '\0');
        // Dots are numbered from bit 0 of each byte. Each set dot x becomes dots x·h..x·h+h-1, so
        // at h = 2 dot 3 sets dots 6 and 7.
        for (int x = 0; x < bytesPerRow * 8; ++x) {
            if (!(quint8(rows[r * bytesPerRow + x / 8]) & (1u << (x % 8))))
                continue;
            for (int k = 0; k < horizontal; ++k) {
                const int dot = x * horizontal + k;
                scaled[dot / 8] = char(quint8(scaled[dot / 8]) | (1u << (dot % 8)));
            }
        }
        // Vertical scaling repeats each widened row `vertical` times.
        for (int k = 0; k < vertical; ++k)
            result += scaled;
    }
    return result;
}

} // namespace EmuGraphics

// ---- Saved fields (EmuRecordFields.h) ----

template <typename Io> void Fields(Io& io, TEmuGraphicsState& x) { io(x.basic, x.extended, x.buffer512); }

void RegisterEmuGraphics(TEmuMethodTable& table)
{
    EmuAddStateCodec<TEmuGraphicsState>(table, "graphics");
    constexpr const char* family = "graphics";
    table.addRegister(family, LoadLineData, DoLoadLineData, 0xC0);
    table.addRegister(family, LoadLineDataEx, DoLoadLineDataEx, 0xC4);
    table.addRegister(family, WideLoadLineData, DoWideLoadLineData, 0xC4);
    table.addRegister(family, LoadGraphics512, DoLoadGraphics512, 0x4F);
    table.addRegister(family, Draw, DoDraw, 0xC1);
    table.addRegister(family, DrawEx, DoDrawEx, 0xC3);
    table.addRegister(family, DrawScale, DoDrawScale, 0x4F);
    table.addRegister(family, PrintGraphics512, DoPrintGraphics512, 0x4E);
    table.addRegister(family, PrintLine, DoPrintLine, 0xC5);
    table.addRegister(family, LoadImage, DoLoadImage, 0);
}
