// The barcode family: linear and two-dimensional codes drawn by libzint onto the paper.
#include "emulator/families/emuBarcodes.h"

#include "common/graphics/RasterLine.h"
#include "common/numbers/Hex.h"
#include "common/text/CodePage.h"
#include "emulator/EmuCall.h"
#include "emulator/EmuErrors.h"
#include "emulator/EmuMethods.h"
#include "emulator/EmuRecordFields.h"
#include "emulator/families/emuGraphics.h"
#include "emulator/families/emuPaper.h"

#include <QRegularExpression>

#include <algorithm>
#include <iterator>
#include <memory>
#include <zint.h>

using enum TFendrixMember;

namespace {

using TKind = TEmuPaperItem::TKind;

constexpr int PaperDots = EmuGraphics::PaperBytes * 8;
// The smallest module of a two-dimensional code the page methods draw: half a millimetre, which
// a hand scanner reads.
constexpr int MatrixModuleDots = 4;
// The blank a printed code keeps around it, in modules, and at least in dots.
constexpr int QuietModules = 4;
constexpr int QuietDots = 16;

TEmuBarcodesState& State(TEmuDevice& device) { return device.state<TEmuBarcodesState>(); }

QByteArray Digits(const QByteArray& data)
{
    QByteArray digits;
    for (char c : data)
        if (c >= '0' && c <= '9')
            digits += c;
    return digits;
}

// The first `length` digits, zeros in front when there are fewer.
QByteArray DigitsOfLength(const QByteArray& data, int length)
{
    const QByteArray digits = Digits(data).left(length);
    return QByteArray(length - digits.size(), '0') + digits;
}

// The GS1 check digit (weights 3 and 1 from the right).
char CheckDigit(const QByteArray& digits)
{
    int sum = 0;
    for (int i = 0; i < digits.size(); ++i)
        sum += (digits[digits.size() - 1 - i] - '0') * (i % 2 == 0 ? 3 : 1);
    return char('0' + (10 - sum % 10) % 10);
}

struct TZintSymbol {
    TZintSymbol() : symbol(ZBarcode_Create()) { }
    ~TZintSymbol() { ZBarcode_Delete(symbol); }
    TZintSymbol(const TZintSymbol&) = delete;
    TZintSymbol& operator=(const TZintSymbol&) = delete;
    zint_symbol* symbol;
};

bool IsGS1(int symbology) { return symbology == BARCODE_DBAR_EXP || symbology == BARCODE_DBAR_EXPSTK; }

constexpr char GroupSeparator = 0x1D; // FNC1 between GS1 element strings

bool AllDigits(const QByteArray& data)
{
    return std::all_of(data.begin(), data.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The digits of a GS1 application identifier, by its first two.
int AIDigits(int firstTwo)
{
    if (firstTwo == 23 || firstTwo == 24 || firstTwo == 25 || (firstTwo >= 40 && firstTwo <= 42) || firstTwo == 71)
        return 3;
    if ((firstTwo >= 31 && firstTwo <= 36) || firstTwo == 39 || firstTwo == 43 || firstTwo == 70 || firstTwo == 72
        || (firstTwo >= 80 && firstTwo <= 82))
        return 4;
    return 2;
}

// The length of the data of the identifiers whose length is fixed in advance (no FNC1 follows
// them), by the identifier's first two digits; 0 for the others.
int PredefinedDataLength(int firstTwo)
{
    switch (firstTwo) {
    case 0: return 18;
    case 1:
    case 2:
    case 3: return 14;
    case 4: return 16;
    case 20: return 2;
    case 41: return 13;
    default: return (firstTwo >= 11 && firstTwo <= 19) || (firstTwo >= 31 && firstTwo <= 36) ? 6 : 0;
    }
}

// Raw element strings (identifier and data after one another, FNC1 after each element of a
// variable length that is not the last) with each identifier in brackets; empty when the data
// do not read as such strings.
QByteArray RawElementStrings(const QByteArray& raw)
{
    QByteArray strings;
    qsizetype at = 0;
    while (at < raw.size()) {
        if (raw[at] == GroupSeparator) {
            ++at;
            continue;
        }
        const QByteArray firstTwo = raw.mid(at, 2);
        if (firstTwo.size() < 2 || !AllDigits(firstTwo))
            return {};
        const QByteArray ai = raw.mid(at, AIDigits(firstTwo.toInt()));
        if (ai.size() < AIDigits(firstTwo.toInt()) || !AllDigits(ai))
            return {};
        at += ai.size();
        const int fixed = PredefinedDataLength(firstTwo.toInt());
        qsizetype end = fixed > 0 ? at + fixed : raw.indexOf(GroupSeparator, at);
        if (end < 0)
            end = raw.size();
        if (end > raw.size() || end == at)
            return {};
        strings += '[' + ai + ']' + raw.mid(at, end - at);
        at = end;
    }
    return strings;
}

// Identifiers in parentheses, "(01)...", put in brackets; empty when the data do not start so.
QByteArray ParenthesisedElementStrings(const QByteArray& data)
{
    static const QRegularExpression ai(QStringLiteral("\\(([0-9]{2,4})\\)"));
    QString text = QString::fromLatin1(data);
    const QRegularExpressionMatch first = ai.match(text);
    if (!first.hasMatch() || first.capturedStart() != 0)
        return {};
    return text.replace(ai, QStringLiteral("[\\1]")).toLatin1();
}

// A GTIN of up to 14 digits (a 14th is the check digit), or one as element string (01); the 13
// digits without the check digit, zeros in front; empty when the data are no GTIN.
QByteArray GtinDigits(const QByteArray& data)
{
    QByteArray digits = data;
    // As an element string the GTIN has all its 14 digits.
    if (digits.startsWith("(01)") || digits.startsWith("[01]")) {
        digits = digits.mid(4);
        if (digits.size() != 14)
            return {};
    }
    if (digits.isEmpty() || digits.size() > 14 || !AllDigits(digits))
        return {};
    if (digits.size() == 14 && CheckDigit(digits.left(13)) != digits[13])
        return {};
    return DigitsOfLength(digits, 13);
}

bool IsMatrix(int symbology)
{
    return symbology == BARCODE_QRCODE || symbology == BARCODE_AZTEC || symbology == BARCODE_DATAMATRIX;
}

// Pads the drawn code with blank dots where it has less than its quiet zone (QuietModules
// modules, at least QuietDots) on any side, so that codes printed one after another, or next to
// the paper's edge, are read each on its own.
void KeepQuietZone(TEmuBarcodeRaster& raster, int moduleDots)
{
    const auto black = [&raster](int x, int y) {
        return (quint8(raster.rows[qsizetype(y) * raster.bytesPerRow + x / 8]) & (1u << (x % 8))) != 0;
    };
    int left = raster.width, right = -1, top = raster.height, bottom = -1;
    for (int y = 0; y < raster.height; ++y)
        for (int x = 0; x < raster.width; ++x)
            if (black(x, y)) {
                left = qMin(left, x);
                right = qMax(right, x);
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
    if (right < 0)
        return;
    const int quiet = qMax(QuietDots, QuietModules * moduleDots);
    const int padLeft = qMax(0, quiet - left);
    const int padRight = qMax(0, quiet - (raster.width - 1 - right));
    const int padTop = qMax(0, quiet - top);
    const int padBottom = qMax(0, quiet - (raster.height - 1 - bottom));
    if (padLeft + padRight + padTop + padBottom == 0)
        return;
    TEmuBarcodeRaster padded = raster;
    padded.width = raster.width + padLeft + padRight;
    padded.height = raster.height + padTop + padBottom;
    padded.bytesPerRow = (padded.width + 7) / 8;
    padded.rows = QByteArray(qsizetype(padded.bytesPerRow) * padded.height, '\0');
    for (int y = 0; y < raster.height; ++y)
        for (int x = 0; x < raster.width; ++x)
            if (black(x, y)) {
                const int px = x + padLeft;
                const qsizetype at = qsizetype(y + padTop) * padded.bytesPerRow + px / 8;
                padded.rows[at] = char(quint8(padded.rows[at]) | (1u << (px % 8)));
            }
    raster = std::move(padded);
}

// One attempt with libzint: 0, or libzint's error (-1: it drew nothing).
int Encode(const TEmuBarcodeSpec& spec, const QByteArray& data, int moduleDots, bool options, TEmuBarcodeRaster& raster)
{
    TZintSymbol zint;
    zint_symbol* s = zint.symbol;
    s->symbology = spec.symbology;
    s->scale = float(moduleDots) / 2.0F;
    s->show_hrt = 0;
    s->output_options |= BARCODE_QUIET_ZONES;
    if (!IsMatrix(spec.symbology) && spec.symbology != BARCODE_PDF417)
        s->height = float(qMax(1, spec.heightDots / qMax(1, moduleDots)));
    if (IsGS1(spec.symbology))
        s->input_mode = GS1_MODE;
    if (options) {
        if (spec.option1 > 0 || (spec.option1 == 0 && spec.symbology == BARCODE_PDF417))
            s->option_1 = spec.option1;
        if (spec.option2 > 0)
            s->option_2 = spec.option2;
        if (spec.option3 > 0)
            s->option_3 = spec.option3;
    }
    const int code
        = ZBarcode_Encode_and_Buffer(s, reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()), 0);
    if (code >= ZINT_ERROR)
        return code;
    if (!s->bitmap || s->bitmap_width <= 0)
        return -1;
    raster.width = s->bitmap_width;
    raster.height = s->bitmap_height;
    raster.bytesPerRow = (s->bitmap_width + 7) / 8;
    raster.rows = QByteArray(qsizetype(raster.bytesPerRow) * raster.height, '\0');
    for (int y = 0; y < raster.height; ++y)
        for (int x = 0; x < raster.width; ++x) {
            const unsigned char* rgb = s->bitmap + (qsizetype(y) * raster.width + x) * 3;
            if (rgb[0] < 128 && rgb[1] < 128 && rgb[2] < 128) {
                const qsizetype at = qsizetype(y) * raster.bytesPerRow + x / 8;
                raster.rows[at] = char(quint8(raster.rows[at]) | (1u << (x % 8)));
            }
        }
    raster.text = Win1251ToString(data);
    KeepQuietZone(raster, moduleDots);
    return 0;
}

// Refuses a code with the register's invalid-parameter code, naming the symbology and the rule.
int Refuse(TEmuCall& call, const QString& name, const QString& rule)
{
    call.describe(QStringLiteral("%1: %2: %3").arg(EmuErrorDescription(EmuCode::BadParameters), name, rule));
    return EmuCode::BadParameters;
}

// Checks the data as sent against the symbology (before a printer's padding), then draws the
// code; a refusal leaves nothing drawn.
int DrawChecked(TEmuCall& call, const TEmuBarcodeSpec& spec, const QByteArray& sent, const QString& name, int maxDots,
    TEmuBarcodeRaster& raster)
{
    if (const QString rule = EmuBarcodes::Refusal(spec.symbology, sent); !rule.isEmpty())
        return Refuse(call, name, rule);
    raster = EmuBarcodes::Draw(spec, maxDots);
    return raster.refusal.isEmpty() ? EmuCode::Ok : Refuse(call, name, raster.refusal);
}

// Adds a drawn barcode to the paper of the stations, with its human-readable text above,
// below or both (1, 2, 3) as text lines.
int PutOnPaper(TEmuCall& call, const QList<TEmuStation>& stations, const TEmuBarcodeRaster& raster, int lineBytes,
    int alignment, int type, int textPosition)
{
    TEmuDevice& device = call.device();
    if (const int code = EmuPaper::CheckPaper(device))
        return code;
    const QByteArray rows = EmuBarcodes::Align(raster, lineBytes, alignment);
    if ((textPosition & 1) != 0)
        EmuPaper::PrintLine(device, stations, raster.text);
    for (TEmuStation station : stations) {
        TEmuPaperItem item;
        item.kind = TKind::Barcode;
        item.station = station;
        item.text = raster.text;
        item.barcodeType = type;
        item.bytesPerRow = lineBytes;
        item.rows = raster.height;
        item.data = rows;
        if (const int code = EmuPaper::Add(device, item))
            return code;
    }
    if ((textPosition & 2) != 0)
        EmuPaper::PrintLine(device, stations, raster.text);
    return EmuCode::Ok;
}

// The text position of PrintBarcodeText (0 none, 1 below, 2 above, 3 both) as an HRI position
// (0 none, 1 above, 2 below, 3 both).
int TextPosition(int printBarcodeText)
{
    return printBarcodeText == 1 ? 2 : printBarcodeText == 2 ? 1 : printBarcodeText;
}

// Symbologies of the barcode page's types 0-12.
int PageSymbology(int type)
{
    static const int symbologies[]
        = {BARCODE_CODE128, BARCODE_CODE128B, BARCODE_CODE128, BARCODE_QRCODE, BARCODE_CODE128, BARCODE_CODE39,
            BARCODE_CODE93, BARCODE_ITF14, BARCODE_UPCA, BARCODE_UPCE, BARCODE_PDF417, BARCODE_AZTEC, BARCODE_C25INTER};
    return type >= 0 && type < int(std::size(symbologies)) ? symbologies[type] : 0;
}

// The names of the page's types 0-12.
QString PageName(int type)
{
    static const char* const names[] = {"Code 128A", "Code 128B", "Code 128C", "QR Code", "Code 128", "Code 39",
        "Code 93", "ITF-14", "UPC-A", "UPC-E", "PDF417", "Aztec", "Interleaved 2 of 5"};
    return type >= 0 && type < int(std::size(names)) ? QString::fromLatin1(names[type]) : QString();
}

// The names of the printer codes.
QString PrinterName(int type)
{
    switch (type) {
    case 0: return QStringLiteral("UPC-A");
    case 1: return QStringLiteral("UPC-E");
    case 2: return QStringLiteral("EAN-13");
    case 3: return QStringLiteral("EAN-8");
    case 4: return QStringLiteral("Code 39");
    case 5: return QStringLiteral("Interleaved 2 of 5");
    case 6: return QStringLiteral("Codabar");
    case 7: return QStringLiteral("Code 93");
    case 8: return QStringLiteral("Code 128");
    case 10: return QStringLiteral("PDF417");
    case 11: return QStringLiteral("GS1 DataBar Omnidirectional");
    case 12: return QStringLiteral("GS1 DataBar Truncated");
    case 13: return QStringLiteral("GS1 DataBar Limited");
    case 14: return QStringLiteral("GS1 DataBar Expanded");
    case 15: return QStringLiteral("GS1 DataBar Stacked");
    case 16: return QStringLiteral("GS1 DataBar Stacked Omnidirectional");
    case 17: return QStringLiteral("GS1 DataBar Expanded Stacked");
    case 20: return QStringLiteral("Code 32");
    default: return {};
    }
}

QByteArray BarcodeData(const TEmuCall& call) { return StringToWin1251(call.inString(BarCode)); }

int DoPrintBarCode(TEmuCall& call)
{
    const QByteArray data = BarcodeData(call);
    call.input(data);
    TEmuBarcodeSpec spec;
    spec.symbology = BARCODE_EANX;
    spec.data = EmuBarcodes::EanDigits(data, 13);
    spec.heightDots = 60;
    TEmuBarcodeRaster raster;
    if (const int code = DrawChecked(call, spec, data, QStringLiteral("EAN-13"), PaperDots, raster))
        return code;
    return PutOnPaper(call, {TEmuStation::Receipt}, raster, EmuGraphics::PaperBytes, 0, 0, 2);
}

// Common inputs of the page's line and graphics methods; refused for a bad type or size.
int PageSpec(TEmuCall& call, TEmuBarcodeSpec& spec, int& type)
{
    type = call.inInt(BarcodeType);
    const int height = call.inInt(LineNumber);
    const int width = call.inInt(BarWidth);
    const int alignment = call.inInt(BarcodeAlignment);
    call.inputInt(quint32(type), 1);
    call.inputInt(quint32(height), 2);
    call.inputInt(quint32(width), 1);
    if (PageSymbology(type) == 0 || height < 1 || height > 1199 || width < 1 || width > 8 || alignment < 0
        || alignment > 2)
        return EmuCode::OutOfRange;
    spec.symbology = PageSymbology(type);
    spec.data = BarcodeData(call);
    // A bar of a linear code; a module of a matrix code no smaller than a scanner reads.
    spec.moduleDots = IsMatrix(spec.symbology) ? qMax(width, MatrixModuleDots) : width;
    spec.heightDots = height;
    call.input(spec.data);
    return EmuCode::Ok;
}

int DoPrintBarcodeLine(TEmuCall& call)
{
    TEmuBarcodeSpec spec;
    int type = 0;
    if (const int code = PageSpec(call, spec, type))
        return code;
    if (type == 3 || type == 10 || type == 11)
        return EmuCode::OutOfRange;
    TEmuBarcodeRaster raster;
    if (const int code = DrawChecked(call, spec, spec.data, PageName(type), PaperDots, raster))
        return code;
    if (call.inBool(LineSwapBytes)) {
        raster.rows = SwapLineBytes(raster.rows);
    }
    return PutOnPaper(call, {TEmuStation::Receipt}, raster, EmuGraphics::PaperBytes, call.inInt(BarcodeAlignment), type,
        TextPosition(call.inInt(PrintBarcodeText)));
}

int DoPrintBarcodeGraph(TEmuCall& call)
{
    TEmuBarcodeSpec spec;
    int type = 0;
    if (const int code = PageSpec(call, spec, type))
        return code;
    const int first = call.inInt(FirstLineNumber);
    if (type <= 2 || first < 1)
        return EmuCode::OutOfRange;
    TEmuBarcodeRaster raster;
    if (const int code = DrawChecked(call, spec, spec.data, PageName(type), EmuGraphics::LineBytes * 8, raster))
        return code;
    // The code goes through the extended graphics buffer from the first line on, and is printed
    // placed on the paper's width as the linear codes are.
    const QByteArray rows = EmuBarcodes::Align(raster, EmuGraphics::LineBytes, call.inInt(BarcodeAlignment));
    if (const int code
        = EmuGraphics::StoreLines(call.device(), EmuGraphics::TBuffer::Extended, first, rows, EmuGraphics::LineBytes))
        return code;
    return PutOnPaper(call, {TEmuStation::Receipt}, raster, EmuGraphics::PaperBytes, call.inInt(BarcodeAlignment), type,
        TextPosition(call.inInt(PrintBarcodeText)));
}

int DoPrintBarcodeUsingPrinter(TEmuCall& call)
{
    const int type = call.inInt(BarcodeType);
    const int height = call.inInt(LineNumber);
    const int width = call.inInt(BarWidth);
    const int hri = call.inInt(HRIPosition);
    const int font = call.inInt(FontType);
    const QByteArray data = BarcodeData(call);
    call.inputInt(quint32(type), 1);
    call.inputInt(quint32(height), 2);
    call.inputInt(quint32(width), 1);
    call.inputInt(quint32(hri), 1);
    call.inputInt(quint32(font), 1);
    call.input(data);
    const int symbology = EmuBarcodes::PrinterSymbology(type);
    if (symbology == 0 || height < 1 || height > 1199 || width < 1 || width > 8 || hri < 0 || hri > 3)
        return EmuCode::OutOfRange;
    TEmuBarcodeSpec spec;
    spec.symbology = symbology;
    // The EAN codes print at the length of their type, whatever the length of the data.
    spec.data = type == 2 ? EmuBarcodes::EanDigits(data, 13) : type == 3 ? EmuBarcodes::EanDigits(data, 8) : data;
    spec.moduleDots = width;
    spec.heightDots = type == 12 ? qMin(height, 13 * width) : height; // the truncated DataBar is low
    // Data the symbology does not take (a GS1 kind carries GS1 data only) are refused, never
    // made into another code.
    TEmuBarcodeRaster raster;
    if (const int code = DrawChecked(call, spec, data, PrinterName(type), PaperDots, raster))
        return code;
    // HRI positions: 0 none, 1 above, 2 below, 3 both.
    return PutOnPaper(call, {TEmuStation::Receipt}, raster, EmuGraphics::PaperBytes, 0, type, hri);
}

int DoLoadBlockData(TEmuCall& call)
{
    const int type = call.inInt(BlockType);
    const int number = call.inInt(BlockNumber);
    const QString hex = call.inString(BlockDataHex);
    const QByteArray data = HexToBytes(hex);
    call.out(BlockDataHex, QString());
    call.inputInt(quint32(type), 1);
    call.inputInt(quint32(number), 1);
    call.input(data);
    if (type != 0 || number < 0 || number >= TEmuBarcodesState::BlockCount
        || data.size() > TEmuBarcodesState::BlockSize)
        return EmuCode::OutOfRange;
    QByteArray& blocks = State(call.device()).blocks;
    blocks.replace(qsizetype(number) * TEmuBarcodesState::BlockSize, data.size(), data);
    return EmuCode::Ok;
}

// A two-dimensional code of the types 0 PDF417, 1 DataMatrix, 2 Aztec, 3 QR and 131 (QR)
// with the five parameters of the 2D page.
int Print2D(TEmuCall& call, const QByteArray& data)
{
    const int type = call.inInt(BarcodeType);
    const int alignment = call.inInt(BarcodeAlignment);
    int p[6] = {0};
    const TFendrixMember params[]
        = {BarcodeParameter1, BarcodeParameter2, BarcodeParameter3, BarcodeParameter4, BarcodeParameter5};
    for (int i = 0; i < 5; ++i) {
        p[i + 1] = call.inInt(params[i]);
        call.inputInt(quint32(p[i + 1]), 1);
    }
    call.inputInt(quint32(type), 1);
    call.inputInt(quint32(alignment), 1);
    if (data.isEmpty() || alignment < 0 || alignment > 2)
        return EmuCode::OutOfRange;
    TEmuBarcodeSpec spec;
    spec.data = data;
    switch (type) {
    case 0:
        spec.symbology = BARCODE_PDF417;
        spec.option2 = p[1];
        spec.option3 = p[2];
        spec.moduleDots = p[3];
        spec.option1 = p[5] <= 8 ? p[5] : -1;
        break;
    case 1:
        spec.symbology = BARCODE_DATAMATRIX;
        spec.moduleDots = p[3];
        spec.option2 = p[4];
        spec.option3 = DM_SQUARE; // square symbols, as a register prints them
        break;
    case 2:
        spec.symbology = BARCODE_AZTEC;
        spec.moduleDots = p[3];
        spec.option2 = p[4];
        spec.option1 = p[5] >= 1 && p[5] <= 4 ? p[5] : -1;
        break;
    case 3:
    case 131:
        spec.symbology = BARCODE_QRCODE;
        spec.option2 = p[1];
        spec.option3 = p[2] > 0 && p[2] <= 8 ? p[2] << 8 : 0;
        spec.moduleDots = p[3];
        spec.option1 = p[5] >= 0 && p[5] <= 3 ? p[5] + 1 : -1;
        break;
    default: return EmuCode::OutOfRange;
    }
    // Module width 0: the register's own, one a scanner reads.
    spec.moduleDots = qBound(1, spec.moduleDots == 0 ? (type == 0 ? 2 : MatrixModuleDots) : spec.moduleDots, 8);
    static const char* const names[] = {"PDF417", "DataMatrix", "Aztec", "QR Code"};
    TEmuBarcodeRaster raster;
    if (const int code = DrawChecked(call, spec, data, QString::fromLatin1(names[qMin(type, 3)]), PaperDots, raster))
        return code;
    return PutOnPaper(call, EmuPaper::Stations(call), raster, EmuGraphics::PaperBytes, alignment, type, 0);
}

int DoPrint2DBarcode(TEmuCall& call)
{
    const int start = call.inInt(BarcodeStartBlockNumber);
    const int length = call.inInt(BarcodeDataLength);
    call.inputInt(quint32(length), 2);
    call.inputInt(quint32(start), 1);
    const QByteArray& blocks = State(call.device()).blocks;
    const qsizetype offset = qsizetype(start) * TEmuBarcodesState::BlockSize;
    if (start < 0 || length < 1 || offset + length > blocks.size())
        return EmuCode::OutOfRange;
    return Print2D(call, blocks.mid(offset, length));
}

int DoLoadAndPrint2DBarcode(TEmuCall& call)
{
    const QString hex = call.inString(BlockDataHex);
    const QByteArray data = hex.isEmpty() ? BarcodeData(call) : HexToBytes(hex);
    if (!hex.isEmpty())
        call.out(BlockDataHex, QString());
    return Print2D(call, data);
}

} // namespace

namespace EmuBarcodes {

QByteArray Lenient(int symbology, const QByteArray& data)
{
    switch (symbology) {
    case BARCODE_UPCA: return DigitsOfLength(data, 11);
    case BARCODE_EANX: return Digits(data).size() <= 8 ? EanDigits(data, 8) : EanDigits(data, 13);
    case BARCODE_ITF14: return DigitsOfLength(data, 13);
    case BARCODE_CODE32: return DigitsOfLength(data, 8);
    case BARCODE_DBAR_OMN:
    case BARCODE_DBAR_STK:
    case BARCODE_DBAR_OMNSTK:
    case BARCODE_DBAR_LTD: return GtinDigits(data);
    case BARCODE_UPCE: {
        // Number system 0 or 1 and six digits; the check digit is computed.
        const QByteArray digits = Digits(data);
        return digits.startsWith('0') || digits.startsWith('1') ? DigitsOfLength(digits, 7)
                                                                : "0" + DigitsOfLength(digits, 6);
    }
    case BARCODE_DBAR_EXP:
    case BARCODE_DBAR_EXPSTK: return GS1ElementStrings(data);
    case BARCODE_C25INTER: {
        const QByteArray digits = Digits(data);
        return digits.size() % 2 ? "0" + digits : digits;
    }
    case BARCODE_CODE39: return data.toUpper();
    default: return data;
    }
}

QString Refusal(int symbology, const QByteArray& data)
{
    if (data.isEmpty())
        return QStringLiteral("нет данных");
    const auto only = [&data](auto allowed) { return std::all_of(data.begin(), data.end(), allowed); };
    switch (symbology) {
    case BARCODE_UPCA:
    case BARCODE_UPCE:
    case BARCODE_EANX:
    case BARCODE_ITF14:
    case BARCODE_C25INTER:
    case BARCODE_CODE32: return AllDigits(data) ? QString() : QStringLiteral("допустимы только цифры");
    case BARCODE_CODE39: {
        static const QByteArray signs = " -.$/+%";
        const bool fits = only([](char c) {
            const char upper = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
            return (upper >= '0' && upper <= '9') || (upper >= 'A' && upper <= 'Z') || signs.contains(upper);
        });
        return fits ? QString() : QStringLiteral("допустимы цифры, латинские буквы, пробел и знаки - . $ / + %");
    }
    case BARCODE_CODE93:
    case BARCODE_CODE128:
        return only([](char c) { return quint8(c) < 0x80; }) ? QString()
                                                             : QStringLiteral("допустимы только знаки ASCII");
    case BARCODE_CODE128B:
        return only([](char c) { return c >= 0x20 && c < 0x7F; })
            ? QString()
            : QStringLiteral("допустимы только печатные знаки ASCII");
    case BARCODE_CODABAR: {
        static const QByteArray inner = "0123456789-$:/.+";
        static const QByteArray ends = "ABCDabcd";
        const bool fits = data.size() >= 3 && ends.contains(data.front()) && ends.contains(data.back())
            && std::all_of(data.begin() + 1, data.end() - 1, [](char c) { return inner.contains(c); });
        return fits ? QString()
                    : QStringLiteral("допустимы цифры и знаки - $ : / . +, в начале и в конце буква A, B, C или D");
    }
    default: break;
    }
    if (!GS1Symbology(symbology) || GS1Acceptable(symbology, data))
        return {};
    // A GTIN of 14 digits and nothing more (as element string or alone) whose check digit is
    // wrong; longer data are no GTIN at all.
    static const QRegularExpression gtin14(QStringLiteral("^(?:\\(01\\)|\\[01\\])?([0-9]{13})([0-9])$"));
    if (const QRegularExpressionMatch m = gtin14.match(QString::fromLatin1(data)); m.hasMatch()) {
        const char check = CheckDigit(m.captured(1).toLatin1());
        if (check != m.captured(2).at(0).toLatin1())
            return QStringLiteral("неверная контрольная цифра GTIN %1: должна быть %2").arg(m.captured(0)).arg(check);
    }
    if (IsGS1(symbology))
        return QStringLiteral("нужны элементы GS1: идентификаторы в скобках, (01)04601234567893(10)ABC, или подряд "
                              "с разделителем GS после данных переменной длины");
    // The limited form carries the GTINs whose 14 digits (zeros in front of a shorter one)
    // begin with 0 or 1.
    if (const QByteArray gtin = GtinDigits(data); symbology == BARCODE_DBAR_LTD && !gtin.isEmpty() && gtin[0] > '1')
        return QStringLiteral("GTIN должен начинаться с 0 или 1 (в 14 цифрах с контрольной, нули впереди): %1 "
                              "начинается с %2")
            .arg(QString::fromLatin1(data))
            .arg(QLatin1Char(gtin[0]));
    return QStringLiteral("нужен GTIN: до 14 цифр (14-я контрольная) или (01) и 14 цифр");
}

QByteArray GS1ElementStrings(const QByteArray& data)
{
    if (data.startsWith('['))
        return data;
    if (data.startsWith('('))
        return ParenthesisedElementStrings(data);
    return RawElementStrings(data);
}

bool GS1Symbology(int symbology)
{
    switch (symbology) {
    case BARCODE_DBAR_OMN:
    case BARCODE_DBAR_STK:
    case BARCODE_DBAR_OMNSTK:
    case BARCODE_DBAR_LTD:
    case BARCODE_DBAR_EXP:
    case BARCODE_DBAR_EXPSTK: return true;
    default: return false;
    }
}

bool GS1Acceptable(int symbology, const QByteArray& data)
{
    const QByteArray taken = IsGS1(symbology) ? GS1ElementStrings(data) : GtinDigits(data);
    if (taken.isEmpty())
        return false;
    // A GTIN among element strings carries its check digit, which must be right.
    static const QRegularExpression gtin(QStringLiteral("\\[0[12]\\]([0-9]{13})([0-9])"));
    for (auto it = gtin.globalMatch(QString::fromLatin1(taken)); it.hasNext();) {
        const QRegularExpressionMatch element = it.next();
        if (CheckDigit(element.captured(1).toLatin1()) != element.captured(2).at(0).toLatin1())
            return false;
    }
    // What libzint refuses (an unknown identifier, data of the wrong form for it, a GTIN the
    // symbology cannot carry) no printer takes either.
    TZintSymbol zint;
    zint.symbol->symbology = symbology;
    if (IsGS1(symbology))
        zint.symbol->input_mode = GS1_MODE;
    return ZBarcode_Encode(zint.symbol, reinterpret_cast<const unsigned char*>(taken.constData()), int(taken.size()))
        < ZINT_ERROR;
}

QByteArray EanDigits(const QByteArray& data, int length) { return DigitsOfLength(data, length - 1); }

TEmuBarcodeRaster Draw(const TEmuBarcodeSpec& spec, int maxDots)
{
    TEmuBarcodeRaster raster;
    raster.refusal = Refusal(spec.symbology, spec.data);
    if (!raster.refusal.isEmpty())
        return raster;
    const QByteArray data = Lenient(spec.symbology, spec.data);
    // With the options asked for first, then with libzint's defaults; modules narrowed until
    // the code fits.
    bool encoded = false;
    int error = 0;
    for (bool options : {true, false}) {
        for (int dots = qMax(1, spec.moduleDots); dots >= 1; --dots) {
            if (const int code = Encode(spec, data, dots, options, raster)) {
                error = code;
                break;
            }
            encoded = true;
            if (raster.width <= maxDots)
                return raster;
        }
    }
    raster = {};
    raster.refusal = encoded ? QStringLiteral("код не помещается по ширине ленты")
        : error == ZINT_ERROR_TOO_LONG ? QStringLiteral("слишком много данных для этого вида штрихкода")
                                       : QStringLiteral("данные не кодируются этим видом штрихкода");
    return raster;
}

QByteArray Align(const TEmuBarcodeRaster& raster, int lineBytes, int alignment)
{
    const int lineDots = lineBytes * 8;
    const int shift = alignment == 1 ? 0 : alignment == 2 ? lineDots - raster.width : (lineDots - raster.width) / 2;
    QByteArray rows(qsizetype(lineBytes) * raster.height, '\0');
    for (int y = 0; y < raster.height; ++y)
        for (int x = 0; x < raster.width; ++x) {
            const int dot = x + qMax(0, shift);
            if (dot >= lineDots)
                break;
            if (quint8(raster.rows[qsizetype(y) * raster.bytesPerRow + x / 8]) & (1u << (x % 8))) {
                const qsizetype at = qsizetype(y) * lineBytes + dot / 8;
                rows[at] = char(quint8(rows[at]) | (1u << (dot % 8)));
            }
        }
    return rows;
}

int PrinterSymbology(int code)
{
    switch (code) {
    case 0: return BARCODE_UPCA;
    case 1: return BARCODE_UPCE;
    case 2: return BARCODE_EANX;
    case 3: return BARCODE_EANX;
    case 4: return BARCODE_CODE39;
    case 5: return BARCODE_C25INTER;
    case 6: return BARCODE_CODABAR;
    case 7: return BARCODE_CODE93;
    case 8: return BARCODE_CODE128;
    case 10: return BARCODE_PDF417;
    case 11: return BARCODE_DBAR_OMN;
    case 12: return BARCODE_DBAR_OMN;
    case 13: return BARCODE_DBAR_LTD;
    case 14: return BARCODE_DBAR_EXP;
    case 15: return BARCODE_DBAR_STK;
    case 16: return BARCODE_DBAR_OMNSTK;
    case 17: return BARCODE_DBAR_EXPSTK;
    case 20: return BARCODE_CODE32;
    default: return 0;
    }
}

} // namespace EmuBarcodes

// ---- Saved fields (EmuRecordFields.h) ----

template <typename Io> void Fields(Io& io, TEmuBarcodesState& x) { io(x.blocks); }

void RegisterEmuBarcodes(TEmuMethodTable& table)
{
    EmuAddStateCodec<TEmuBarcodesState>(table, "barcode blocks");
    constexpr const char* family = "barcodes";
    table.addRegister(family, PrintBarCode, DoPrintBarCode, 0xC2);
    table.addRegister(family, PrintBarcodeLine, DoPrintBarcodeLine, 0xC5);
    table.addRegister(family, PrintBarcodeGraph, DoPrintBarcodeGraph, 0xC3);
    table.addRegister(family, PrintBarcodeUsingPrinter, DoPrintBarcodeUsingPrinter, 0xCB);
    table.addRegister(family, LoadBlockData, DoLoadBlockData, 0xDD);
    table.addRegister(family, Print2DBarcode, DoPrint2DBarcode, 0xDE);
    table.addRegister(family, LoadAndPrint2DBarcode, DoLoadAndPrint2DBarcode, 0xDE);
}
