// The paper family: fonts and their metrics, text printing, feeds and cuts, documents,
// the print buffer, the print test and the paper switch.
#include "emulator/families/emuPaper.h"

#include "common/numbers/Hex.h"
#include "common/text/CodePage.h"
#include "emulator/EmuCall.h"
#include "emulator/EmuMethods.h"
#include "emulator/EmuRecordFields.h"
#include "emulator/families/emuModelParams.h"

#include <QFile>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <zlib.h>

using enum TFendrixMember;

namespace {

using TKind = TEmuPaperItem::TKind;

// Gives the paper state directly; the EmuPaper functions below wrap it in the device mutex, while
// the Do handlers in this namespace do not.
TEmuPaperState& State(TEmuDevice& device) { return device.state<TEmuPaperState>(); }

// Text as the register holds it: code page 1251, "?" for what it lacks.
QString RegisterText(const QString& text)
{
    // ASCII and the Cyrillic letters А..я come back as they are: such a text is kept whole, with
    // no bytes made of it and back.
    const bool same = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return u < 0x80 || (u >= 0x0410 && u <= 0x044F);
    });
    // Any other text takes the round trip through code page 1251. For example, "ё" (U+0451) lies
    // outside the range above, so it takes the round trip even though 1251 has it.
    return same ? text : Win1251ToString(StringToWin1251(text));
}

// Puts the item at the end of the paper; the oldest items go once the paper holds more than
// a roll. The open document's start moves with the items it follows.
void Put(TEmuPaperState& state, TEmuPaperItem item)
{
    // rasterBytes counts the data bytes of every item kept, so each removal below subtracts what
    // was added here.
    state.rasterBytes += item.data.size();
    state.items.push_back(std::move(item));
    ++state.added;
    // Trimming stops at one item, so a single item larger than TailRasterBytes is still kept. Each
    // dropped front item shifts every index down by one, so documentFrom follows it. At 0 it stays
    // 0, so a document whose start fell off the roll then starts at the oldest kept item.
    while (state.items.size() > 1
        && (qsizetype(state.items.size()) > EmuPaper::TailItems || state.rasterBytes > EmuPaper::TailRasterBytes)) {
        state.rasterBytes -= state.items.front().data.size();
        state.items.pop_front();
        if (state.documentFrom > 0)
            --state.documentFrom;
    }
}

int AddItem(TEmuPaperState& state, TEmuPaperItem item)
{
    // With the paper out nothing is recorded, neither in the print buffer nor on the paper.
    if (state.paperOut)
        return EmuCode::PaperOut;
    if (item.kind == TKind::Text) {
        // Only text lines enter the print buffer, which is capped at TailItems lines with the
        // oldest dropped first. printedLines keeps counting past that cap.
        state.buffer.emplace_back(item.text, item.font);
        if (qsizetype(state.buffer.size()) > EmuPaper::TailItems)
            state.buffer.pop_front();
        ++state.printedLines;
    }
    Put(state, std::move(item));
    return EmuCode::Ok;
}

// Takes a station's items off the paper (the journal cleared).
void RemoveStation(TEmuPaperState& state, TEmuStation station)
{
    // The deque is rebuilt rather than erased in place. documentFrom drops by one for each removed
    // item that lay before the document's start; for example, a start at 5 with two journal items
    // among the first five becomes 3.
    std::deque<TEmuPaperItem> kept;
    qsizetype from = state.documentFrom;
    for (qsizetype i = 0; i < qsizetype(state.items.size()); ++i) {
        TEmuPaperItem& item = state.items[size_t(i)];
        if (item.station != station) {
            kept.push_back(std::move(item));
            continue;
        }
        state.rasterBytes -= item.data.size();
        if (i < state.documentFrom)
            --from;
    }
    state.items = std::move(kept);
    state.documentFrom = from;
}

// Echoes the font and the 1251 text into the call's input, then prints on the chosen stations. On
// PaperOut it keeps the line as the interrupted one, which ContinuePrint prints later.
int PrintOn(TEmuCall& call, const QString& text, int font, bool wide)
{
    TEmuDevice& device = call.device();
    call.inputInt(quint32(font), 1);
    call.input(StringToWin1251(text));
    const int code = EmuPaper::PrintLine(device, EmuPaper::Stations(call), text, font, wide);
    if (code == EmuCode::PaperOut) {
        TEmuPaperItem item;
        item.text = RegisterText(text);
        item.font = font;
        item.wide = wide;
        State(device).interrupted = item;
    }
    return code;
}

// The text cut to a line of the font (the whole text when the font gives no usable width).
QString CutToLine(TEmuDevice& device, const QString& text, int font, bool wide)
{
    // For example, a 576-dot print width with 12-dot characters gives 48 characters, and 24 when
    // wide.
    int width = EmuPaper::LineWidth(device, font);
    if (wide)
        width /= 2;
    return width > 0 ? text.left(width) : text;
}

int DoPrintString(TEmuCall& call)
{
    const QString text = call.inString(StringForPrinting);
    // Plain and wide strings always use font 1 and cut the text to one line instead of wrapping
    // it.
    return PrintOn(call, CutToLine(call.device(), text, 1, false), 1, false);
}

int DoPrintWideString(TEmuCall& call)
{
    const QString text = call.inString(StringForPrinting);
    return PrintOn(call, CutToLine(call.device(), text, 1, true), 1, true);
}

int DoPrintStringWithWrap(TEmuCall& call)
{
    const QString text = call.inString(StringForPrinting);
    const int width = EmuPaper::LineWidth(call.device(), 1);
    // A font that gives no usable width prints the whole text as a single line.
    if (width <= 0 || text.size() <= width)
        return PrintOn(call, text, 1, false);
    // Wraps at a fixed width, without looking at words: with width 48, a 100-character text prints
    // as lines of 48, 48 and 4. The first failing line stops the rest, and the lines already
    // printed stay.
    for (int pos = 0; pos < text.size(); pos += width)
        if (const int code = PrintOn(call, text.mid(pos, width), 1, false))
            return code;
    return EmuCode::Ok;
}

int DoPrintStringWithFont(TEmuCall& call)
{
    const int font = call.inInt(FontType);
    // The font is checked before the text is read or anything is echoed into the input.
    if (!EmuPaper::FontExists(call.device(), font))
        return EmuCode::OutOfRange;
    const QString text = call.inString(StringForPrinting);
    return PrintOn(call, CutToLine(call.device(), text, font, false), font, false);
}

int DoFeedDocument(TEmuCall& call)
{
    const int lines = call.inInt(StringQuantity);
    call.inputInt(quint32(lines), 1);
    // The count is echoed before the range check, so a refused value still shows in the input.
    if (lines < 0 || lines > 255)
        return EmuCode::OutOfRange;
    // Adds one feed item per chosen station; a failure on a later station leaves the earlier feeds
    // on the paper.
    for (TEmuStation station : EmuPaper::Stations(call)) {
        TEmuPaperItem item;
        item.kind = TKind::Feed;
        item.station = station;
        item.count = lines;
        if (const int code = EmuPaper::Add(call.device(), item))
            return code;
    }
    return EmuCode::Ok;
}

int DoCutCheck(TEmuCall& call)
{
    const bool partial = call.inBool(CutType);
    call.inputInt(partial ? 1 : 0, 1);
    // Without a cutter in the model parameters, the call is refused and nothing is added.
    if (!EmuModelParams::BoolValue(call.device(), ModelParam::CapCutterPresent))
        return EmuCode::NoCutter;
    TEmuPaperItem item;
    item.kind = TKind::Cut;
    item.partial = partial;
    return EmuPaper::Add(call.device(), item);
}

int PrintLines(TEmuCall& call, const QStringList& lines)
{
    // Cliche, trailer, journal copies and test lines go to the receipt only, whatever stations the
    // call chose; the first failing line stops the rest.
    for (const QString& line : lines)
        if (const int code = EmuPaper::PrintLine(call.device(), {TEmuStation::Receipt}, line))
            return code;
    return EmuCode::Ok;
}

int DoPrintCliche(TEmuCall& call) { return PrintLines(call, State(call.device()).cliche); }

int DoPrintTrailer(TEmuCall& call) { return PrintLines(call, State(call.device()).trailer); }

int DoPrintDocumentTitle(TEmuCall& call)
{
    TEmuDevice& device = call.device();
    // Paper is checked before the counter moves, so a refused title leaves documentNumber as it
    // was.
    if (const int code = EmuPaper::CheckPaper(device))
        return code;
    const QString name = call.inString(DocumentName);
    const int number = call.inInt(DocumentNumber);
    call.input(StringToWin1251(name));
    call.inputInt(quint32(number), 2);
    auto& state = State(device);
    ++state.documentNumber;
    call.out(OpenDocumentNumber, state.documentNumber);
    // The printed number is the caller's DocumentNumber, while OpenDocumentNumber reports the
    // device's own counter.
    return EmuPaper::PrintLine(device, {TEmuStation::Receipt}, QStringLiteral("%1 № %2").arg(name).arg(number));
}

int DoPrintAttribute(TEmuCall& call)
{
    const int number = call.inInt(AttributeNumber);
    const QString value = call.inString(AttributeValue);
    call.inputInt(quint32(number), 1);
    call.input(StringToWin1251(value));
    return EmuPaper::PrintLine(call.device(), EmuPaper::Stations(call), value);
}

int DoOpenNonfiscalDocument(TEmuCall& call)
{
    auto& state = State(call.device());
    // Opening twice is refused. The flag also governs Close and FinishDocument, which call
    // EndDocument only while it is set.
    if (state.nonfiscalOpen)
        return EmuCode::WrongReceiptState;
    if (const int code = EmuPaper::CheckPaper(call.device()))
        return code;
    state.nonfiscalOpen = true;
    EmuPaper::BeginDocument(call.device(), QStringLiteral("Нефискальный документ"));
    return EmuCode::Ok;
}

int DoCloseNonFiscalDocument(TEmuCall& call)
{
    auto& state = State(call.device());
    if (!state.nonfiscalOpen)
        return EmuCode::WrongReceiptState;
    state.nonfiscalOpen = false;
    EmuPaper::EndDocument(call.device());
    return EmuCode::Ok;
}

int DoFinishDocument(TEmuCall& call)
{
    const int mode = call.inInt(FinishDocumentMode);
    call.inputInt(quint32(mode), 1);
    auto& state = State(call.device());
    // Mode 1 prints the trailer first, and if that fails the document stays open. Any other mode
    // only closes the document.
    if (mode == 1)
        if (const int code = PrintLines(call, state.trailer))
            return code;
    if (state.nonfiscalOpen) {
        state.nonfiscalOpen = false;
        EmuPaper::EndDocument(call.device());
    }
    return EmuCode::Ok;
}

int DoTest(TEmuCall& call)
{
    const int period = call.inInt(RunningPeriod);
    call.inputInt(quint32(period), 1);
    if (const int code = EmuPaper::CheckPaper(call.device()))
        return code;
    // The flag only records the state: the pattern prints at once, and InterruptTest just clears
    // the flag.
    State(call.device()).testRunning = true;
    const int width = qMax(1, EmuPaper::LineWidth(call.device(), 1));
    QString pattern;
    // The pattern cycles through 90 characters starting at "!"; with width 48 it runs from "!" to
    // "P".
    for (int i = 0; i < width; ++i)
        pattern += QChar(u'!' + (i % 90));
    return PrintLines(call, {QStringLiteral("ТЕСТОВЫЙ ПРОГОН"), pattern});
}

int DoInterruptTest(TEmuCall& call)
{
    State(call.device()).testRunning = false;
    return EmuCode::Ok;
}

int DoJournalOperation(TEmuCall& call)
{
    const int operation = call.inInt(OperationType);
    call.inputInt(quint32(operation), 1);
    TEmuDevice& device = call.device();
    auto& state = State(device);
    // Operation 1 takes the journal off the paper, operation 0 prints it back on the receipt under
    // a heading, and any other value is out of range.
    if (operation == 1) {
        RemoveStation(state, TEmuStation::Journal);
        return EmuCode::Ok;
    }
    if (operation != 0)
        return EmuCode::OutOfRange;
    QStringList lines = {QStringLiteral("КОНТРОЛЬНАЯ ЛЕНТА")};
    lines += EmuPaper::Lines(device, TEmuStation::Journal);
    return PrintLines(call, lines);
}

int DoBeep(TEmuCall& call)
{
    ++State(call.device()).beeps;
    return EmuCode::Ok;
}

int DoContinuePrint(TEmuCall& call)
{
    TEmuDevice& device = call.device();
    auto& state = State(device);
    if (const int code = EmuPaper::CheckPaper(device))
        return code;
    if (state.interrupted) {
        const TEmuPaperItem item = *state.interrupted;
        // The line is taken out before it is printed, so it is printed at most once.
        state.interrupted.reset();
        return EmuPaper::PrintLine(device, {item.station}, item.text, item.font, item.wide);
    }
    return EmuCode::Ok;
}

int DoRepeatDocument(TEmuCall& call)
{
    TEmuDevice& device = call.device();
    auto& state = State(device);
    // lastDocument is filled by EndDocument or by a saved record; before either, there is nothing
    // to repeat.
    if (state.lastDocument.isEmpty())
        return EmuCode::WrongState;
    if (const int code = EmuPaper::CheckPaper(device))
        return code;
    const QList<TEmuPaperItem> document = state.lastDocument;
    EmuPaper::PrintLine(device, {TEmuStation::Receipt}, QStringLiteral("КОПИЯ"));
    // The copy holds the items between the begin and end markers but not the markers themselves,
    // so the repeat opens no document and does not replace lastDocument.
    for (const auto& item : document)
        AddItem(state, item);
    return EmuCode::Ok;
}

// Printing is immediate here, so waiting only reports whether the paper is out.
int DoWaitForPrinting(TEmuCall& call) { return EmuPaper::CheckPaper(call.device()); }

int DoClearPrintBuffer(TEmuCall& call)
{
    State(call.device()).buffer.clear();
    return EmuCode::Ok;
}

int DoReadPrintBufferLineNumber(TEmuCall& call)
{
    const auto& state = State(call.device());
    // PrintBufferLineNumber is the number of lines held (at most TailItems); LineNumber is every
    // text line ever added.
    call.out(PrintBufferLineNumber, int(state.buffer.size()));
    call.out(LineNumber, state.printedLines);
    return EmuCode::Ok;
}

int DoReadPrintBufferLine(TEmuCall& call)
{
    const int number = call.inInt(LineNumber);
    const int format = call.inInt(PrintBufferFormat);
    call.inputInt(quint32(number), 2);
    call.inputInt(quint32(format), 1);
    const auto& state = State(call.device());
    if (number < 0 || number >= qsizetype(state.buffer.size()) || format < 0 || format > 2)
        return EmuCode::OutOfRange;
    // Lines are numbered from 0, the oldest the buffer keeps. Format 0 gives the line unchanged, as the buffer holds it
    // (its font, ";", its text); 1 only its text; 2 every character as a hexadecimal byte.
    const auto& [text, font] = state.buffer[size_t(number)];
    switch (format) {
    case 0: call.out(StringForPrinting, QStringLiteral("%1;%2").arg(font).arg(text)); break;
    case 1: call.out(StringForPrinting, text); break;
    default: call.out(StringForPrinting, BytesToHex(StringToWin1251(text))); break;
    }
    return EmuCode::Ok;
}

int DoGetFontMetrics(TEmuCall& call)
{
    const int font = call.inInt(FontType);
    call.inputInt(quint32(font), 1);
    TEmuDevice& device = call.device();
    if (!EmuPaper::FontExists(device, font))
        return EmuCode::OutOfRange;
    const auto& state = State(device);
    // Fonts are numbered from 1, so font 1 is fonts[0]; FontExists has already checked the range.
    const TEmuFontMetrics& metrics = state.fonts[font - 1];
    call.out(PrintWidth, metrics.printWidth);
    call.out(CharWidth, metrics.charWidth);
    call.out(CharHeight, metrics.charHeight);
    call.out(FontCount, int(state.fonts.size()));
    // The answer packs the print width in 2 bytes, then the character width, character height and
    // font count in one byte each.
    call.answer(IntToBin(metrics.printWidth, 2) + IntToBin(metrics.charWidth, 1) + IntToBin(metrics.charHeight, 1)
        + IntToBin(state.fonts.size(), 1));
    return EmuCode::Ok;
}

int DoLoadFont(TEmuCall& call)
{
    const QString name = call.inString(FileName);
    QFile file(name);
    // A blank name is refused before any open is tried, and so is a file that cannot be read.
    if (name.trimmed().isEmpty() || !file.open(QIODevice::ReadOnly))
        return EmuCode::BadArgument;
    // The file's bytes are kept whole; only ReadFontHash uses them.
    State(call.device()).loadedFont = file.readAll();
    return EmuCode::Ok;
}

int DoReadFontHash(TEmuCall& call)
{
    const QByteArray& bytes = State(call.device()).loadedFont;
    // zlib's CRC-32 of the loaded bytes, seeded with crc32(0, Z_NULL, 0). With no font loaded the
    // CRC is 0, which is reported as "00000000".
    const uLong crc
        = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size()));
    // Padded to 8 hex digits and upper-cased.
    call.out(FontHashHex, QStringLiteral("%1").arg(quint32(crc), 8, 16, QLatin1Char('0')).toUpper());
    return EmuCode::Ok;
}

int DoResetFont(TEmuCall& call)
{
    EmuPaper::ResetFonts(call.device());
    return EmuCode::Ok;
}

// Heights in dots of a text line and a cut, and the gap left after each raster.
constexpr int LineHeight = 24;
constexpr int CutHeight = 12;
constexpr int RasterGap = 4;
// The tallest item drawn: a raster of a record read back may say anything.
constexpr int MaxItemHeight = 1 << 16;

// A zero or out-of-range factor from a saved record still draws, at a scale between 1 and 64.
int Scale(const TEmuPaperItem& item) { return qBound(1, item.scale, 64); }

// A raster's rows as an image: byte i of a row holds dots 8i...8i+7, lowest bit leftmost;
// rows the data does not reach stay white.
QImage RasterImage(const TEmuPaperItem& item)
{
    // Bytes per row are capped at 1024 (8192 dots) and rows at MaxItemHeight, so a saved record
    // cannot ask for an oversized image.
    const int bytes = qBound(0, item.bytesPerRow, 1024);
    const int rows = qBound(0, item.rows, MaxItemHeight);
    if (bytes == 0 || rows == 0)
        return {};
    // Format_MonoLSB matches the layout: bit 0 of each byte is the leftmost dot. Colour index 0 is
    // white and 1 is black.
    QImage image(bytes * 8, rows, QImage::Format_MonoLSB);
    if (image.isNull())
        return {};
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    image.fill(0);
    for (int row = 0; row < rows; ++row) {
        // The last row the data reaches may be short. Only the bytes present are copied and the
        // rest stay white; for example, 10 bytes at 4 per row fill rows 0 and 1 and half of row 2.
        const qsizetype from = qsizetype(row) * bytes;
        if (from >= item.data.size())
            break;
        memcpy(
            image.scanLine(row), item.data.constData() + from, size_t(qMin<qsizetype>(bytes, item.data.size() - from)));
    }
    return image;
}

QFont PaperFont(bool wide)
{
    QFont font(QStringLiteral("Monospace"));
    font.setStyleHint(QFont::Monospace);
    // Characters are 6 dots shorter than the line. Wide text is stretched rather than set in a
    // larger size.
    font.setPixelSize(LineHeight - 6);
    if (wide)
        font.setStretch(QFont::UltraExpanded);
    return font;
}

} // namespace

TEmuPaperState::TEmuPaperState(TEmuDevice& device)
{
    // Configured fonts replace the presets as a whole whenever any are given. The paper starts out
    // when the configuration says none is present.
    fonts = device.config().fonts.isEmpty() ? EmuPaper::PresetFonts() : device.config().fonts;
    paperOut = !device.config().paperPresent;
    cliche = {QStringLiteral("КЛИШЕ СТРОКА 1"), QStringLiteral("КЛИШЕ СТРОКА 2")};
    trailer = {QStringLiteral("РЕКЛАМНЫЙ ТЕКСТ")};
}

namespace EmuPaper {

void ResetFonts(TEmuDevice& device)
{
    TEmuDeviceLock lock(device.mutex());
    auto& state = State(device);
    state.loadedFont.clear();
    // The loaded font is dropped as well, so ReadFontHash then reports the CRC of no bytes.
    state.fonts = device.config().fonts.isEmpty() ? PresetFonts() : device.config().fonts;
}

QList<TEmuFontMetrics> PresetFonts()
{
    return {{576, 12, 24}, {576, 24, 45}, {576, 12, 24}, {576, 18, 32}, {576, 9, 16}, {576, 12, 24}, {576, 8, 16},
        {576, 10, 20}, {576, 16, 30}, {576, 12, 36}};
}

bool FontExists(TEmuDevice& device, int font)
{
    TEmuDeviceLock lock(device.mutex());
    return font >= 1 && font <= State(device).fonts.size();
}

int LineWidth(TEmuDevice& device, int font)
{
    TEmuDeviceLock lock(device.mutex());
    const auto& fonts = State(device).fonts;
    // A font outside the list, or one with a non-positive character width, gives 0, which
    // CutToLine and DoPrintStringWithWrap take as no line limit.
    if (font < 1 || font > fonts.size() || fonts[font - 1].charWidth <= 0)
        return 0;
    // Integer division drops any partial character.
    return fonts[font - 1].printWidth / fonts[font - 1].charWidth;
}

QList<TEmuStation> Stations(const TEmuCall& call)
{
    // The eight choices made once, so that a line printed shares one instead of making a list.
    static const std::array<QList<TEmuStation>, 8> Choices = [] {
        std::array<QList<TEmuStation>, 8> lists;
        for (int chosen = 0; chosen < 8; ++chosen) {
            if (chosen & 1)
                lists[chosen].append(TEmuStation::Receipt);
            if (chosen & 2)
                lists[chosen].append(TEmuStation::Journal);
            if (chosen & 4)
                lists[chosen].append(TEmuStation::Slip);
            // When no station is chosen, the receipt is used, so every choice names at least one
            // station.
            if (lists[chosen].isEmpty())
                lists[chosen].append(TEmuStation::Receipt);
        }
        return lists;
    }();
    // Receipt is bit 0, journal bit 1 and slip bit 2; choosing receipt and slip gives 5, which
    // lists Receipt then Slip.
    const int chosen = (call.inBool(UseReceiptRibbon) ? 1 : 0) | (call.inBool(UseJournalRibbon) ? 2 : 0)
        | (call.inBool(UseSlipDocument) ? 4 : 0);
    return Choices[size_t(chosen)];
}

int PrintLine(TEmuDevice& device, const QList<TEmuStation>& stations, const QString& text, int font, bool wide)
{
    TEmuDeviceLock lock(device.mutex());
    auto& state = State(device);
    // The paper is checked once, under the lock, so either every chosen station gets the line or
    // none does.
    if (state.paperOut)
        return EmuCode::PaperOut;
    for (TEmuStation station : stations) {
        TEmuPaperItem item;
        item.station = station;
        // Each station's item gets the text as the register holds it, after the code page 1251
        // round trip.
        item.text = RegisterText(text);
        item.font = font;
        item.wide = wide;
        AddItem(state, std::move(item));
    }
    return EmuCode::Ok;
}

int Add(TEmuDevice& device, const TEmuPaperItem& item)
{
    TEmuDeviceLock lock(device.mutex());
    return AddItem(State(device), item);
}

int CheckPaper(TEmuDevice& device) { return PaperOut(device) ? EmuCode::PaperOut : EmuCode::Ok; }

void BeginDocument(TEmuDevice& device, const QString& name)
{
    TEmuDeviceLock lock(device.mutex());
    auto& state = State(device);
    TEmuPaperItem item;
    // The begin marker is not part of the document: documentFrom is set after Put, just past the
    // marker, so lastDocument starts with the first item printed after it.
    item.kind = TKind::DocumentBegin;
    item.text = name;
    Put(state, std::move(item));
    state.documentFrom = qsizetype(state.items.size());
}

void EndDocument(TEmuDevice& device)
{
    TEmuDeviceLock lock(device.mutex());
    auto& state = State(device);
    // A document longer than the roll keeps what the paper still holds of it.
    if (state.documentFrom >= 0 && state.documentFrom <= qsizetype(state.items.size()))
        state.lastDocument = QList<TEmuPaperItem>(state.items.begin() + state.documentFrom, state.items.end());
    state.documentFrom = -1;
    TEmuPaperItem item;
    item.kind = TKind::DocumentEnd;
    Put(state, std::move(item));
}

void PrintDocument(TEmuDevice& device, const QList<TEmuStation>& stations, const QStringList& lines)
{
    // The first line doubles as the document's name; an empty list gives an empty name and no
    // lines.
    BeginDocument(device, lines.value(0));
    for (const QString& line : lines)
        PrintLine(device, stations, line);
    EndDocument(device);
}

bool PaperOut(TEmuDevice& device)
{
    TEmuDeviceLock lock(device.mutex());
    return State(device).paperOut;
}

void SetPaperOut(TEmuDevice& device, bool out)
{
    TEmuDeviceLock lock(device.mutex());
    State(device).paperOut = out;
}

void SetFont(TEmuDevice& device, int font, const TEmuFontMetrics& metrics)
{
    TEmuDeviceLock lock(device.mutex());
    auto& fonts = State(device).fonts;
    // A font number outside the list is ignored without any error.
    if (font >= 1 && font <= fonts.size())
        fonts[font - 1] = metrics;
}

QList<TEmuPaperItem> Items(TEmuDevice& device)
{
    TEmuDeviceLock lock(device.mutex());
    const auto& items = State(device).items;
    // Copies the items into a list under the lock, so callers can use the result after the lock is
    // released.
    return QList<TEmuPaperItem>(items.begin(), items.end());
}

QList<TEmuPaperItem> Items(TEmuDevice& device, TEmuStation station)
{
    TEmuDeviceLock lock(device.mutex());
    QList<TEmuPaperItem> found;
    for (const auto& item : State(device).items)
        if (item.station == station)
            found.append(item);
    return found;
}

qint64 Added(TEmuDevice& device)
{
    TEmuDeviceLock lock(device.mutex());
    // Counts every item ever put on the paper, including those trimmed off the roll since.
    return State(device).added;
}

QStringList Lines(TEmuDevice& device, TEmuStation station)
{
    QStringList lines;
    for (const auto& item : Items(device, station))
        if (item.kind == TKind::Text)
            lines.append(item.text);
    return lines;
}

QString Text(TEmuDevice& device, TEmuStation station) { return Lines(device, station).join(QLatin1Char('\n')); }

int Beeps(TEmuDevice& device)
{
    TEmuDeviceLock lock(device.mutex());
    return State(device).beeps;
}

void Clear(TEmuDevice& device)
{
    TEmuDeviceLock lock(device.mutex());
    auto& state = State(device);
    state.items.clear();
    state.rasterBytes = 0;
    // Only the roll is cleared. The print buffer, the counters and the open-document flag stay as
    // they were, so a document open at this point will not fill lastDocument when it ends.
    state.documentFrom = -1;
}

int ItemHeight(const TEmuPaperItem& item)
{
    switch (item.kind) {
    case TKind::Text: return LineHeight;
    // A feed of n lines takes n text lines' height, with n clamped to 0..255; 3 lines give 72
    // dots.
    case TKind::Feed: return LineHeight * qBound(0, item.count, 255);
    case TKind::Cut: return CutHeight;
    case TKind::Raster:
    // A raster or barcode takes its scaled rows plus a gap; 100 rows at scale 2 give 204 dots.
    case TKind::Barcode: return qBound(0, item.rows, MaxItemHeight) * Scale(item) + RasterGap;
    // Document markers take no height, so Render skips them.
    default: return 0;
    }
}

void DrawItem(QPainter& painter, QPoint topLeft, const TEmuPaperItem& item)
{
    const int x = topLeft.x();
    const int y = topLeft.y();
    switch (item.kind) {
    case TKind::Text:
        painter.setPen(Qt::black);
        painter.setFont(PaperFont(item.wide));
        painter.drawText(QRect(x, y, PaperDots, LineHeight), Qt::AlignLeft | Qt::AlignVCenter, item.text);
        break;
    case TKind::Cut:
        painter.setPen(QPen(Qt::black, 1, item.partial ? Qt::DashLine : Qt::SolidLine));
        // The cut line runs across the middle of its strip, dashed for a partial cut.
        painter.drawLine(x, y + CutHeight / 2, x + PaperDots - 1, y + CutHeight / 2);
        break;
    case TKind::Raster:
    case TKind::Barcode: {
        const QImage rows = RasterImage(item);
        if (rows.isNull())
            break;
        // Dots past the paper's width are not printed.
        const int scale = Scale(item);
        painter.save();
        // IntersectClip keeps any clip the painter already had while cutting the image at the
        // paper's width.
        painter.setClipRect(QRect(x, y, PaperDots, rows.height() * scale), Qt::IntersectClip);
        painter.drawImage(QRect(x, y, rows.width() * scale, rows.height() * scale), rows);
        painter.restore();
        break;
    }
    default: break;
    }
}

QImage Render(const QList<TEmuPaperItem>& items)
{
    constexpr int Margin = 4;
    // The height is summed in 64 bits and capped at int's maximum before the image is made. A null
    // image, one that could not be allocated, is returned as it is.
    qint64 height = 2 * Margin;
    for (const auto& item : items)
        height += ItemHeight(item);
    // One bit a dot, as the paper is: a roll of text lines stays tens of megabytes.
    QImage image(PaperDots, int(qMin<qint64>(height, std::numeric_limits<int>::max())), QImage::Format_Mono);
    if (image.isNull())
        return image;
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    image.fill(0);
    // Each item is drawn on a strip of grey, then set down dot by dot.
    QImage strip;
    // Items start below the top margin; the bottom margin is whatever space is left after the last
    // item.
    int y = Margin;
    for (const auto& item : items) {
        const int itemHeight = ItemHeight(item);
        if (itemHeight == 0)
            continue;
        // The strip only grows, so items of the same or a smaller height reuse it; it is filled
        // white again for each item.
        if (strip.height() < itemHeight)
            strip = QImage(PaperDots, itemHeight, QImage::Format_Grayscale8);
        strip.fill(255);
        {
            // The painter ends at the close of this scope, before the strip's pixels are read.
            QPainter painter(&strip);
            DrawItem(painter, QPoint(0, 0), item);
        }
        // Only the item's own rows are copied, and rows past the image end are dropped when the
        // height was capped. Grey below 128 becomes a black dot. Format_Mono puts the leftmost dot
        // in the highest bit, unlike the raster's LSB order.
        for (int row = 0; row < itemHeight && y + row < image.height(); ++row) {
            const uchar* grey = strip.constScanLine(row);
            uchar* dots = image.scanLine(y + row);
            for (int dot = 0; dot < PaperDots; ++dot)
                if (grey[dot] < 128)
                    dots[dot >> 3] |= uchar(0x80 >> (dot & 7));
        }
        y += itemHeight;
    }
    return image;
}

QImage Render(TEmuDevice& device, TEmuStation station) { return Render(Items(device, station)); }

bool SavePng(TEmuDevice& device, const QString& path, TEmuStation station)
{
    // The format is given explicitly, so the path need not end in .png. The result is false when
    // saving fails, which includes a null image.
    return Render(device, station).save(path, "PNG");
}

} // namespace EmuPaper

// ---- Saved fields (EmuRecordFields.h) ----

template <typename Io> void Fields(Io& io, TEmuPaperItem& x)
{
    // Items are read and written in this order, so changing it changes which saved value lands in
    // which field.
    io(x.kind, x.station, x.text, x.font, x.wide, x.count, x.partial, x.bytesPerRow, x.rows, x.scale, x.data,
        x.barcodeType, x.substitute);
}

template <typename Io> void Fields(Io& io, TEmuPaperState& x)
{
    // The roll, the print buffer, the counters, the interrupted line and documentFrom are not
    // among the saved fields.
    io(x.fonts, x.loadedFont, x.paperOut, x.documentNumber, x.nonfiscalOpen, x.lastDocument, x.cliche, x.trailer);
}

bool Valid(const TEmuPaperItem& x)
{
    // The kind must not be past DocumentEnd and the station not past Slip, the last values of
    // their enums.
    return int(x.kind) <= int(TEmuPaperItem::TKind::DocumentEnd) && int(x.station) <= int(TEmuStation::Slip);
}

void RegisterEmuPaper(TEmuMethodTable& table)
{
    EmuAddStateCodec<TEmuPaperState>(table, "paper and fonts");
    constexpr const char* family = "paper";
    table.addRegister(family, PrintString, DoPrintString, 0x17);
    table.addRegister(family, PrintWideString, DoPrintWideString, 0x12);
    table.addRegister(family, PrintStringWithWrap, DoPrintStringWithWrap, 0x17);
    table.addRegister(family, PrintStringWithFont, DoPrintStringWithFont, 0x2F);
    table.addRegister(family, FeedDocument, DoFeedDocument, 0x29);
    table.addRegister(family, CutCheck, DoCutCheck, 0x25);
    table.addRegister(family, PrintCliche, DoPrintCliche, 0x52);
    table.addRegister(family, PrintTrailer, DoPrintTrailer, 0x53);
    table.addRegister(family, PrintDocumentTitle, DoPrintDocumentTitle, 0x18);
    table.addRegister(family, PrintAttribute, DoPrintAttribute, 0xFF0F);
    table.addRegister(family, OpenNonfiscalDocument, DoOpenNonfiscalDocument, 0xE2);
    table.addRegister(family, CloseNonFiscalDocument, DoCloseNonFiscalDocument, 0xE3);
    table.addRegister(family, FinishDocument, DoFinishDocument, 0x53);
    table.addRegister(family, Test, DoTest, 0x19);
    table.addRegister(family, InterruptTest, DoInterruptTest, 0x2B);
    table.addRegister(family, JournalOperation, DoJournalOperation, 0x1A);
    table.addRegister(family, Beep, DoBeep, 0x13);
    table.addRegister(family, ContinuePrint, DoContinuePrint, 0xB0);
    table.addRegister(family, RepeatDocument, DoRepeatDocument, 0x8C);
    table.addRegister(family, WaitForPrinting, DoWaitForPrinting, 0x10);
    table.addRegister(family, ClearPrintBuffer, DoClearPrintBuffer, 0xC5);
    table.addRegister(family, ReadPrintBufferLineNumber, DoReadPrintBufferLineNumber, 0xC3);
    table.addRegister(family, ReadPrintBufferLine, DoReadPrintBufferLine, 0xC4);
    table.addRegister(family, GetFontMetrics, DoGetFontMetrics, 0x26);
    table.addRegister(family, LoadFont, DoLoadFont, 0);
    table.addRegister(family, ReadFontHash, DoReadFontHash, 0xFF95);
    table.addRegister(family, ResetFont, DoResetFont, 0xFF96);
}
