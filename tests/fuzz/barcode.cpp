// Barcode data of any symbology the register prints, through the driver's barcode methods
// with the parameters the pages send:
// - data taken prints one code, and the reader finds it as the symbology asked for encodes
//   the data: digits padded or cut to length with the check digit computed, Code 39 in capital
//   letters, the other symbologies the data as sent (where the reader reads the symbology);
// - data refused prints nothing, and the refusal names the symbology and a rule the data
//   really breaks;
// - a parameter out of its range is refused as such, and nothing else is answered.
#include "FuzzSupport.h"
#include "PaperReader.h"
#include "common/numbers/Hex.h"
#include "common/text/CodePage.h"
#include "driver/Fendrix.h"
#include "emulator/EmuErrors.h"
#include "emulator/EmuTesting.h"
#include "emulator/families/emuPaper.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>

using enum TFendrixMember;

namespace {

enum class TMethod { Ean13, Line, Graph, Printer, TwoDText, TwoDHex, TwoDBlocks, Count };

// A symbology as the methods name it and as the reader names it.
enum class TKind {
    Ean13,
    Ean8,
    UpcA,
    UpcE,
    Itf14,
    Interleaved,
    Code39,
    Code32,
    Code93,
    Code128,
    Code128B,
    Codabar,
    Pdf417,
    Qr,
    Aztec,
    DataMatrix,
    DataBar,
    DataBarLimited,
    DataBarExpanded,
    None
};

TKind PageKind(int type)
{
    static const TKind kinds[]
        = {TKind::Code128, TKind::Code128B, TKind::Code128, TKind::Qr, TKind::Code128, TKind::Code39, TKind::Code93,
            TKind::Itf14, TKind::UpcA, TKind::UpcE, TKind::Pdf417, TKind::Aztec, TKind::Interleaved};
    return type >= 0 && type < int(std::size(kinds)) ? kinds[type] : TKind::None;
}

TKind PrinterKind(int code)
{
    switch (code) {
    case 0: return TKind::UpcA;
    case 1: return TKind::UpcE;
    case 2: return TKind::Ean13;
    case 3: return TKind::Ean8;
    case 4: return TKind::Code39;
    case 5: return TKind::Interleaved;
    case 6: return TKind::Codabar;
    case 7: return TKind::Code93;
    case 8: return TKind::Code128;
    case 10: return TKind::Pdf417;
    case 11:
    case 12:
    case 15:
    case 16: return TKind::DataBar;
    case 13: return TKind::DataBarLimited;
    case 14:
    case 17: return TKind::DataBarExpanded;
    case 20: return TKind::Code32;
    default: return TKind::None;
    }
}

TKind TwoDKind(int type)
{
    switch (type) {
    case 0: return TKind::Pdf417;
    case 1: return TKind::DataMatrix;
    case 2: return TKind::Aztec;
    case 3:
    case 131: return TKind::Qr;
    default: return TKind::None;
    }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool AllDigits(const QByteArray& data) { return std::all_of(data.begin(), data.end(), IsDigit); }

// The GS1 check digit (weights 3 and 1 from the right).
char CheckDigit(const QByteArray& digits)
{
    int sum = 0;
    for (qsizetype i = 0; i < digits.size(); ++i)
        sum += (digits[digits.size() - 1 - i] - '0') * (i % 2 == 0 ? 3 : 1);
    return char('0' + (10 - sum % 10) % 10);
}

// The first `length` digits of the data, zeros in front when there are fewer.
QByteArray FirstDigits(const QByteArray& digits, int length)
{
    return QByteArray(qMax<qsizetype>(0, length - digits.size()), '0') + digits.left(length);
}

// The UPC-A a UPC-E stands for: the number system, six digits.
QByteArray UpcAOfUpcE(const QByteArray& e)
{
    const char ns = e[0];
    const QByteArray d = e.mid(1, 6);
    switch (d[5]) {
    case '0':
    case '1':
    case '2': return ns + d.left(2) + d[5] + "0000" + d.mid(2, 3);
    case '3': return ns + d.left(3) + "00000" + d.mid(3, 2);
    case '4': return ns + d.left(4) + "00000" + d[4];
    default: return ns + d.left(5) + "0000" + d[5];
    }
}

// The check digit of a Code 32 (the Italian pharmacy code) of eight digits.
char Code32Check(const QByteArray& digits)
{
    int sum = 0;
    for (int i = 0; i < 8; ++i) {
        const int d = digits[i] - '0';
        sum += i % 2 == 0 ? d : (2 * d) / 10 + (2 * d) % 10;
    }
    return char('0' + sum % 10);
}

// The digits a Code 32 carries, from the Code 39 text that encodes them in base 32.
QByteArray Code32Digits(const QString& code39)
{
    static const QString alphabet = QStringLiteral("0123456789BCDFGHJKLMNPQRSTUVWXYZ");
    qint64 value = 0;
    for (QChar c : code39) {
        const qsizetype digit = alphabet.indexOf(c);
        if (digit < 0 || value > (qint64(1) << 50))
            return {};
        value = value * 32 + digit;
    }
    return QStringLiteral("%1").arg(value, 9, 10, QLatin1Char('0')).toLatin1();
}

// A GTIN as the GS1 kinds take it: up to 14 digits (a 14th is the check digit) or (01) and 14
// digits; its 14 digits with zeros in front, or nothing for data that are no GTIN.
QByteArray Gtin14(const QByteArray& data)
{
    QByteArray digits = data;
    if (digits.startsWith("(01)") || digits.startsWith("[01]")) {
        digits = digits.mid(4);
        if (digits.size() != 14)
            return {};
    }
    if (digits.isEmpty() || digits.size() > 14 || !AllDigits(digits))
        return {};
    if (digits.size() == 14)
        return CheckDigit(digits.left(13)) == digits[13] ? digits : QByteArray();
    const QByteArray thirteen = FirstDigits(digits, 13);
    return thirteen + CheckDigit(thirteen);
}

// What the reader finds on a code of the kind made of the data as sent: its name for the
// symbology and the text; nothing when the reader does not read the kind (or a length of it).
struct TExpected {
    QString format;
    QString text;
};
std::optional<TExpected> Expected(TKind kind, const QByteArray& data)
{
    const QByteArray digits = data;
    switch (kind) {
    case TKind::Ean13: {
        const QByteArray twelve = FirstDigits(digits, 12);
        return TExpected {"EAN-13", QString::fromLatin1(twelve + CheckDigit(twelve))};
    }
    case TKind::Ean8: {
        const QByteArray seven = FirstDigits(digits, 7);
        return TExpected {"EAN-8", QString::fromLatin1(seven + CheckDigit(seven))};
    }
    case TKind::UpcA: {
        const QByteArray eleven = FirstDigits(digits, 11);
        return TExpected {"UPC-A", QString::fromLatin1(eleven + CheckDigit(eleven))};
    }
    case TKind::UpcE: {
        const QByteArray seven
            = digits.startsWith('0') || digits.startsWith('1') ? FirstDigits(digits, 7) : "0" + FirstDigits(digits, 6);
        return TExpected {"UPC-E", QString::fromLatin1(seven + CheckDigit(UpcAOfUpcE(seven)))};
    }
    case TKind::Itf14: {
        const QByteArray thirteen = FirstDigits(digits, 13);
        return TExpected {"ITF", QString::fromLatin1(thirteen + CheckDigit(thirteen))};
    }
    case TKind::Interleaved: {
        const QByteArray even = digits.size() % 2 ? "0" + digits : digits;
        // The reader takes interleaved codes of six digits and more.
        if (even.size() < 6)
            return std::nullopt;
        return TExpected {"ITF", QString::fromLatin1(even)};
    }
    case TKind::Code39: return TExpected {"Code39", QString::fromLatin1(data.toUpper())};
    case TKind::Code32: {
        const QByteArray eight = FirstDigits(digits, 8);
        return TExpected {"Code39", QString::fromLatin1(eight + Code32Check(eight))};
    }
    case TKind::Code93: return TExpected {"Code93", QString::fromLatin1(data)};
    case TKind::Code128:
    case TKind::Code128B: return TExpected {"Code128", QString::fromLatin1(data)};
    // The reader gives a Codabar without its start and stop characters, and takes one of two
    // characters between them and more.
    case TKind::Codabar:
        if (data.size() < 4)
            return std::nullopt;
        return TExpected {"Codabar", QString::fromLatin1(data.mid(1, data.size() - 2))};
    case TKind::DataBar: return TExpected {"DataBar", QString::fromLatin1(Gtin14(data))};
    case TKind::Pdf417: return TExpected {"PDF417", QString::fromLatin1(data)};
    case TKind::Qr: return TExpected {"QRCode", QString::fromLatin1(data)};
    case TKind::Aztec: return TExpected {"Aztec", QString::fromLatin1(data)};
    case TKind::DataMatrix: return TExpected {"DataMatrix", QString::fromLatin1(data)};
    default: return std::nullopt;
    }
}

bool Printable(const QByteArray& data)
{
    return std::all_of(data.begin(), data.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// Whether the data break the rule a refusal names (`rule`, after the symbology's name).
bool Breaks(TKind kind, const QByteArray& data, const QString& rule)
{
    const auto any = [&data](auto bad) { return std::any_of(data.begin(), data.end(), bad); };
    if (rule == QStringLiteral("нет данных"))
        return data.isEmpty();
    if (rule == QStringLiteral("допустимы только цифры"))
        return !AllDigits(data);
    if (rule == QStringLiteral("допустимы цифры, латинские буквы, пробел и знаки - . $ / + %"))
        return kind == TKind::Code39 && any([](char c) {
            return !IsDigit(c) && !((c | 0x20) >= 'a' && (c | 0x20) <= 'z') && !QByteArray(" -.$/+%").contains(c);
        });
    if (rule == QStringLiteral("допустимы только знаки ASCII"))
        return any([](char c) { return quint8(c) >= 0x80; });
    if (rule == QStringLiteral("допустимы только печатные знаки ASCII"))
        return any([](char c) { return c < 0x20 || c >= 0x7F; });
    if (rule.startsWith(QStringLiteral("допустимы цифры и знаки - $ : / . +"))) {
        static const QByteArray ends = "ABCDabcd", inner = "0123456789-$:/.+";
        return data.size() < 3 || !ends.contains(data.front()) || !ends.contains(data.back())
            || std::any_of(data.begin() + 1, data.end() - 1, [](char c) { return !inner.contains(c); });
    }
    static const QRegularExpression wrongCheck(
        QStringLiteral("^неверная контрольная цифра GTIN (.*): должна быть ([0-9])$"));
    if (const QRegularExpressionMatch m = wrongCheck.match(rule); m.hasMatch()) {
        const QByteArray gtin = m.captured(1).toLatin1();
        const QByteArray digits = gtin.startsWith("(01)") || gtin.startsWith("[01]") ? gtin.mid(4) : gtin;
        return gtin == data && digits.size() == 14 && AllDigits(digits)
            && CheckDigit(digits.left(13)) == m.captured(2).at(0).toLatin1()
            && digits[13] != CheckDigit(digits.left(13));
    }
    if (rule == QStringLiteral("нужен GTIN: до 14 цифр (14-я контрольная) или (01) и 14 цифр"))
        return kind != TKind::DataBarExpanded && Gtin14(data).isEmpty();
    static const QRegularExpression limited(QStringLiteral(
        "^GTIN должен начинаться с 0 или 1 \\(в 14 цифрах с контрольной, нули впереди\\): (.*) начинается с ([0-9])$"));
    if (const QRegularExpressionMatch m = limited.match(rule); m.hasMatch()) {
        const QByteArray gtin = Gtin14(data);
        return kind == TKind::DataBarLimited && m.captured(1).toLatin1() == data && !gtin.isEmpty() && gtin[0] > '1'
            && gtin[0] == m.captured(2).at(0).toLatin1();
    }
    if (rule.startsWith(QStringLiteral("нужны элементы GS1")))
        return kind == TKind::DataBarExpanded;
    // What libzint itself refuses, and a code wider than the paper at its narrowest.
    return rule == QStringLiteral("данные не кодируются этим видом штрихкода")
        || rule == QStringLiteral("слишком много данных для этого вида штрихкода")
        || rule == QStringLiteral("код не помещается по ширине ленты");
}

QString Show(const QByteArray& data) { return QString::fromLatin1(data.toHex(' ')); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    FuzzEnvironment();
    TFuzzBytes input(bytes, size);
    const auto method = TMethod(input.byte() % int(TMethod::Count));
    const int type = input.byte();
    // Mostly what the pages send, sometimes anything.
    const bool wild = input.byte() == 0xFF;
    const int width = wild ? int(input.dword()) : 1 + input.byte() % 8;
    const int height = wild ? int(input.dword()) : 1 + input.word() % 1199;
    const int alignment = wild ? int(input.dword()) : input.byte() % 3;
    const int textPosition = input.byte() % 4;
    const int first = wild ? int(input.dword()) : 1 + input.byte() % 64;
    int params[5];
    for (int& p : params)
        p = input.byte();
    const QByteArray raw = input.rest();

    auto setup = ResetEmuWorld(TEmuWorldConfig {});
    TEmuDevice& device = setup.world.device(0);
    TFendrix driver;
    driver.setBarWidth(width);
    driver.setLineNumber(height);
    driver.setBarcodeAlignment(alignment);
    driver.setPrintBarcodeText(textPosition);
    driver.setHRIPosition(textPosition);
    driver.setFirstLineNumber(first);
    driver.setLineSwapBytes(false);
    driver.setBarcodeParameter1(params[0]);
    driver.setBarcodeParameter2(params[1]);
    driver.setBarcodeParameter3(params[2]);
    driver.setBarcodeParameter4(params[3]);
    driver.setBarcodeParameter5(params[4]);

    // The data as the register gets them: a text in code page 1251, or bytes as hex.
    const qint64 before = EmuPaper::Added(device);
    QByteArray data = StringToWin1251(Win1251ToString(raw));
    TKind kind = TKind::None;
    int code = 0;
    bool parametersInRange = width >= 1 && width <= 8 && height >= 1 && height <= 1199;
    switch (method) {
    case TMethod::Ean13:
        kind = TKind::Ean13;
        driver.setBarCode(Win1251ToString(data));
        code = driver.PrintBarCode();
        parametersInRange = true;
        break;
    case TMethod::Line:
    case TMethod::Graph: {
        const int pageType = type % 14;
        kind = PageKind(pageType);
        driver.setBarcodeType(pageType);
        driver.setBarCode(Win1251ToString(data));
        parametersInRange = parametersInRange && kind != TKind::None && alignment >= 0 && alignment <= 2;
        if (method == TMethod::Line) {
            parametersInRange = parametersInRange && pageType != 3 && pageType != 10 && pageType != 11;
            code = driver.PrintBarcodeLine();
        } else {
            parametersInRange = parametersInRange && pageType > 2 && first >= 1;
            code = driver.PrintBarcodeGraph();
        }
        break;
    }
    case TMethod::Printer: {
        const int printerCode = type % 22;
        kind = PrinterKind(printerCode);
        driver.setBarcodeType(printerCode);
        driver.setBarCode(Win1251ToString(data));
        parametersInRange = parametersInRange && kind != TKind::None;
        code = driver.PrintBarcodeUsingPrinter();
        break;
    }
    case TMethod::TwoDText:
    case TMethod::TwoDHex:
    case TMethod::TwoDBlocks: {
        const int twoDType = type % 5 == 4 ? 131 : type % 5;
        kind = TwoDKind(twoDType);
        driver.setBarcodeType(twoDType);
        if (method == TMethod::TwoDText) {
            driver.setBlockDataHex({});
            driver.setBarCode(Win1251ToString(data));
            code = driver.LoadAndPrint2DBarcode();
        } else if (method == TMethod::TwoDHex) {
            data = raw;
            driver.setBlockDataHex(StrToHex(data, true));
            code = driver.LoadAndPrint2DBarcode();
        } else {
            data = raw.left(64 * 8);
            const int start = first & 3;
            for (qsizetype at = 0, block = start; at < data.size(); at += 64, ++block) {
                driver.setBlockType(0);
                driver.setBlockNumber(int(block));
                driver.setBlockDataHex(StrToHex(data.mid(at, 64), true));
                FUZZ_CHECK(driver.LoadBlockData() == 0, driver.ResultCodeDescription());
            }
            driver.setBarcodeStartBlockNumber(start);
            driver.setBarcodeDataLength(int(data.size()));
            code = driver.Print2DBarcode();
        }
        parametersInRange = !data.isEmpty() && alignment >= 0 && alignment <= 2;
        break;
    }
    case TMethod::Count: break;
    }
    const qint64 added = EmuPaper::Added(device) - before;
    const QString what = QStringLiteral("method %1 type %2 data %3: %4 %5")
                             .arg(int(method))
                             .arg(type)
                             .arg(Show(data))
                             .arg(code)
                             .arg(driver.ResultCodeDescription());

    FUZZ_CHECK(driver.ResultCode() == code, what);
    FUZZ_CHECK(code == 0 || code == EmuCode::BadParameters || code == EmuCode::OutOfRange, what);
    if (code == EmuCode::OutOfRange) {
        // A buffer of graphics may also be too short for a code that tall.
        FUZZ_CHECK(!parametersInRange || method == TMethod::Graph, what);
        return 0;
    }
    FUZZ_CHECK(parametersInRange, what);
    if (code != 0) {
        FUZZ_CHECK(added == 0, what + ": something was printed");
        const QString prefix = EmuErrorDescription(EmuCode::BadParameters) + QStringLiteral(": ");
        const QString description = driver.ResultCodeDescription();
        FUZZ_CHECK(description.startsWith(prefix), what);
        const QString rule = description.mid(prefix.size()).section(QStringLiteral(": "), 1);
        FUZZ_CHECK(Breaks(kind, data, rule), what + ": the data do not break that rule");
        return 0;
    }

    const QList<TEmuPaperItem> codes = BarcodeItems(device);
    FUZZ_CHECK(codes.size() == 1, what + QStringLiteral(": %1 codes printed").arg(codes.size()));
    // An Aztec code of the lowest error correction (parameter 5 at 1), as libzint 2.11 draws
    // it, is one zxing-cpp 1.4 does not read, also without the program: not read back.
    const bool lowCorrectionAztec = kind == TKind::Aztec && method >= TMethod::TwoDText && params[4] == 1;
    const std::optional<TExpected> expected = Expected(kind, data);
    if (!expected || lowCorrectionAztec)
        return 0;
    // Read as printed, and when the dots are too fine or too few for the reader (a code a dot
    // high, modules a dot wide), as a finer eye sees the paper: each dot four pixels wide.
    const QImage paper = RenderItem(codes[0]);
    TReadBarcode read = ReadPrintedBarcode(paper);
    if (read.format.isEmpty())
        read = ReadPrintedBarcode(paper.scaled(paper.size() * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    // Texts the reader may decode in another character set: only that it reads the symbology.
    const bool comparable = Printable(data)
        || (kind != TKind::Pdf417 && kind != TKind::Qr && kind != TKind::Aztec && kind != TKind::DataMatrix);
    QString format = read.format;
    QString text = read.text;
    // An EAN-13 beginning with 0 is a UPC-A, and the reader may name it so.
    if (kind == TKind::Ean13 && format == QStringLiteral("UPC-A")) {
        format = QStringLiteral("EAN-13");
        text.prepend(u'0');
    }
    if (kind == TKind::Code32)
        text = QString::fromLatin1(Code32Digits(text));
    FUZZ_CHECK(format == expected->format, what + ": read " + read.format + " \"" + read.text + "\"");
    // An Aztec code of a size fixed larger than its data needs holds padding, which the reader
    // (zxing-cpp 1.4) may read as characters after the data when the data end in blanks; the
    // same holds for a code libzint draws alone. The data read come first.
    const bool padded = kind == TKind::Aztec && method >= TMethod::TwoDText && params[3] > 0;
    FUZZ_CHECK(!comparable || text == expected->text || (padded && text.startsWith(expected->text)),
        what + ": read \"" + read.text + "\", expected \"" + expected->text + "\"");
    return 0;
}
