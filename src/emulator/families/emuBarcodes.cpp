// The barcode family: linear and two-dimensional codes drawn by libzint onto the paper.
#include "emulator/families/emuBarcodes.h"

#include "common/graphics/RasterLine.h"
#include "common/numbers/Hex.h"
#include "common/text/CodePage.h"
#include "emulator/EmuCall.h"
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
constexpr int SubstituteWidth = 160;
constexpr int SubstituteHeight = 48;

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

// One attempt with libzint; false when it refuses the data or the options.
bool Encode(
    const TEmuBarcodeSpec& spec, const QByteArray& data, int moduleDots, bool options, TEmuBarcodeRaster& raster)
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
    if (code >= ZINT_ERROR || !s->bitmap || s->bitmap_width <= 0)
        return false;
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
    return true;
}

// A hatched box with a frame: what the register prints for data it cannot draw.
TEmuBarcodeRaster Substitute(const QByteArray& data, int maxDots)
{
    TEmuBarcodeRaster raster;
    raster.substitute = true;
    raster.text = Win1251ToString(data);
    raster.width = qMin(SubstituteWidth, maxDots);
    raster.height = SubstituteHeight;
    raster.bytesPerRow = (raster.width + 7) / 8;
    raster.rows = QByteArray(qsizetype(raster.bytesPerRow) * raster.height, '\0');
    for (int y = 0; y < raster.height; ++y)
        for (int x = 0; x < raster.width; ++x) {
            const bool frame = y < 2 || y >= raster.height - 2 || x < 2 || x >= raster.width - 2;
            if (frame || (x + y) % 8 == 0) {
                const qsizetype at = qsizetype(y) * raster.bytesPerRow + x / 8;
                raster.rows[at] = char(quint8(raster.rows[at]) | (1u << (x % 8)));
            }
        }
    return raster;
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
        item.substitute = raster.substitute;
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

QByteArray BarcodeData(const TEmuCall& call) { return StringToWin1251(call.inString(BarCode)); }

int DoPrintBarCode(TEmuCall& call)
{
    const QByteArray data = BarcodeData(call);
    call.input(data);
    TEmuBarcodeSpec spec;
    spec.symbology = BARCODE_EANX;
    spec.data = EmuBarcodes::EanDigits(data, 13);
    spec.heightDots = 60;
    const TEmuBarcodeRaster raster = EmuBarcodes::Draw(spec, PaperDots);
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
    spec.moduleDots = width;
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
    TEmuBarcodeRaster raster = EmuBarcodes::Draw(spec, PaperDots);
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
    const TEmuBarcodeRaster raster = EmuBarcodes::Draw(spec, EmuGraphics::LineBytes * 8);
    // The code goes through the extended graphics buffer from the first line on.
    const QByteArray rows = EmuBarcodes::Align(raster, EmuGraphics::LineBytes, call.inInt(BarcodeAlignment));
    if (const int code
        = EmuGraphics::StoreLines(call.device(), EmuGraphics::TBuffer::Extended, first, rows, EmuGraphics::LineBytes))
        return code;
    return PutOnPaper(call, {TEmuStation::Receipt}, raster, EmuGraphics::LineBytes, call.inInt(BarcodeAlignment), type,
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
    // A GS1 symbology carries GS1 data only: other data are refused, never made into a code.
    if (EmuBarcodes::GS1Symbology(symbology) && !EmuBarcodes::GS1Acceptable(symbology, data))
        return EmuCode::BadParameters;
    TEmuBarcodeSpec spec;
    spec.symbology = symbology;
    // The EAN codes print at the length of their type, whatever the length of the data.
    spec.data = type == 2 ? EmuBarcodes::EanDigits(data, 13) : type == 3 ? EmuBarcodes::EanDigits(data, 8) : data;
    spec.moduleDots = width;
    spec.heightDots = type == 12 ? qMin(height, 13 * width) : height; // the truncated DataBar is low
    const TEmuBarcodeRaster raster = EmuBarcodes::Draw(spec, PaperDots);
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
    spec.moduleDots = qBound(1, spec.moduleDots == 0 ? 2 : spec.moduleDots, 8);
    const TEmuBarcodeRaster raster = EmuBarcodes::Draw(spec, PaperDots);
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
    case BARCODE_DBAR_OMNSTK: return DigitsOfLength(data, 13);
    case BARCODE_UPCE: {
        // Number system 0 or 1 and six digits; the check digit is computed.
        const QByteArray digits = Digits(data);
        return digits.startsWith('0') || digits.startsWith('1') ? DigitsOfLength(digits, 7)
                                                                : "0" + DigitsOfLength(digits, 6);
    }
    case BARCODE_DBAR_LTD: {
        // A limited DataBar carries 13 digits starting with 0 or 1.
        const QByteArray digits = DigitsOfLength(data, 13);
        return digits.startsWith('0') || digits.startsWith('1') ? digits : "0" + digits.left(12);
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
    const QByteArray data = Lenient(spec.symbology, spec.data);
    TEmuBarcodeRaster raster;
    if (data.isEmpty())
        return Substitute(spec.data, maxDots);
    // With the options asked for first, then with libzint's defaults; modules narrowed until
    // the code fits.
    for (bool options : {true, false}) {
        for (int dots = qMax(1, spec.moduleDots); dots >= 1; --dots) {
            if (!Encode(spec, data, dots, options, raster))
                break;
            if (raster.width <= maxDots)
                return raster;
        }
    }
    return Substitute(spec.data, maxDots);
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

template <typename Io>
void Fields(Io& io, TEmuBarcodesState& x)
{
    io& x.blocks;
}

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
