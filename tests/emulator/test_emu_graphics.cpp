// The graphics family (buffers, buffer printing, lines, images) and the barcode family
// (lenient drawing, substitutes, 2D blocks) of the emulated register.
#include "PaperReader.h"
#include "ScriptedDialogs.h"
#include "common/graphics/RasterLine.h"
#include "common/numbers/Hex.h"
#include "driver/Fendrix.h"
#include "emulator/EmuErrors.h"
#include "emulator/EmuTesting.h"
#include "emulator/dialogs/EmuPropertiesDialog.h"
#include "emulator/families/emuBarcodes.h"
#include "emulator/families/emuGraphics.h"
#include "emulator/families/emuModelParams.h"
#include "emulator/families/emuPaper.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <zint.h>

using enum TFendrixMember;
using EmuGraphics::TBuffer;

namespace {

TEmuDevice& Fresh()
{
    TEmuWorldConfig config;
    ResetEmuWorld(std::move(config));
    return EmuWorld().device(0);
}

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int v : values)
        bytes.append(char(v));
    return bytes;
}

} // namespace

TEST(EmuGraphics, BufferLoadsKeepTheirLinesAndRefuseWhatDoesNotFit)
{
    TEmuDevice& device = Fresh();
    TFendrix driver;
    struct Case {
        int line;
        QByteArray data;
        int result;
    } basic[] = {
        {1, Bytes({0x81}), 0},
        {200, QByteArray(40, 'x'), 0},
        {0, Bytes({1}), 105},
        {201, Bytes({1}), 105},
        {5, QByteArray(), 105},
    };
    for (const auto& c : basic) {
        driver.setLineNumber(c.line);
        driver.setLineData(c.data);
        EXPECT_EQ(driver.LoadLineData(), c.result) << c.line;
    }
    EXPECT_EQ(EmuGraphics::Line(device, TBuffer::Basic, 1), Bytes({0x81}) + QByteArray(39, '\0'));

    // A block of the extended buffer: as many 40-byte lines as MaxCmdLength - 10 holds.
    driver.setLineNumber(1199);
    driver.setLineData(QByteArray(80, char(0x0F)));
    EXPECT_EQ(driver.LoadLineDataEx(), 0);
    EXPECT_EQ(EmuGraphics::Line(device, TBuffer::Extended, 1200), QByteArray(40, char(0x0F)));
    driver.setLineNumber(1200);
    EXPECT_EQ(driver.LoadLineDataEx(), 105); // the second line would be 1201
    driver.setLineNumber(1);
    driver.setLineData(QByteArray(280, '\1')); // above 250 - 10
    EXPECT_EQ(driver.LoadLineDataEx(), 105);
    EXPECT_EQ(driver.WideLoadLineData(), 0); // one command takes any length
    EXPECT_EQ(EmuGraphics::Line(device, TBuffer::Extended, 7), QByteArray(40, '\1'));

    // The 512 buffer: LineNumber lines of LineLength bytes from FirstLineNumber.
    driver.setFirstLineNumber(511);
    driver.setLineLength(3);
    driver.setLineNumber(2);
    driver.setGraphBufferType(1);
    driver.setLineData(Bytes({1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(driver.LoadGraphics512(), 0);
    EXPECT_EQ(EmuGraphics::Line(device, TBuffer::Graphics512, 512), Bytes({4, 5, 6}) + QByteArray(61, '\0'));
    driver.setLineLength(0);
    EXPECT_EQ(driver.LoadGraphics512(), 105); // an empty line
    driver.setLineLength(3);
    driver.setFirstLineNumber(512);
    EXPECT_EQ(driver.LoadGraphics512(), 105);
    driver.setGraphBufferType(0); // type 0 loads the extended buffer
    driver.setFirstLineNumber(3);
    EXPECT_EQ(driver.LoadGraphics512(), 0);
    EXPECT_EQ(EmuGraphics::Line(device, TBuffer::Extended, 4), Bytes({4, 5, 6}) + QByteArray(37, '\0'));
}

TEST(EmuGraphics, EveryBufferTakesLinesAsWideAsThePaperAndDropsTheRest)
{
    TEmuDevice& device = Fresh();
    TFendrix driver;
    const QByteArray paper(72, char(0xFF));
    const QByteArray tooWide = paper + QByteArray(8, char(0x81));
    struct Case {
        const char* what;
        TFendrixMember method;
        int bufferType; // GraphBufferType of LoadGraphics512
        TBuffer buffer;
        QByteArray data;
        QByteArray kept;
    } cases[] = {
        {"a 64-byte line", LoadLineData, 0, TBuffer::Basic, QByteArray(64, '\x11'), QByteArray(64, '\x11')},
        {"a line wider than the paper", LoadLineData, 0, TBuffer::Basic, tooWide, paper},
        {"a line of paper", LoadLineDataEx, 0, TBuffer::Extended, paper, paper},
        {"a line in one command", WideLoadLineData, 0, TBuffer::Extended, QByteArray(50, '\x22'),
            QByteArray(50, '\x22')},
        {"512 buffer", LoadGraphics512, 1, TBuffer::Graphics512, tooWide, paper},
        {"extended buffer by the 512 load", LoadGraphics512, 0, TBuffer::Extended, tooWide, paper},
    };
    for (const auto& c : cases) {
        driver.setLineNumber(c.method == LoadGraphics512 ? 1 : 9);
        driver.setFirstLineNumber(9);
        driver.setLineLength(int(c.data.size()));
        driver.setGraphBufferType(c.bufferType);
        driver.setLineData(c.data);
        ASSERT_EQ(driver.call(c.method), 0) << c.what;
        EXPECT_EQ(EmuGraphics::Line(device, c.buffer, 9), c.kept) << c.what;

        // Refused: an empty line, a line outside the buffer.
        driver.setLineData({});
        driver.setLineLength(0);
        EXPECT_EQ(driver.call(c.method), 105) << c.what;
        driver.setLineData(c.data);
        driver.setLineLength(int(c.data.size()));
        driver.setLineNumber(c.method == LoadGraphics512 ? 1 : 1201);
        driver.setFirstLineNumber(1201);
        EXPECT_EQ(driver.call(c.method), 105) << c.what;
    }

    // A line of paper prints whole next to the buffer's shorter lines.
    driver.setLineNumber(8);
    driver.setLineData(Bytes({0x01}));
    ASSERT_EQ(driver.LoadLineData(), 0);
    driver.setFirstLineNumber(8);
    driver.setLastLineNumber(9);
    EmuPaper::Clear(device);
    ASSERT_EQ(driver.Draw(), 0);
    const auto rasters = RasterItems(device);
    ASSERT_EQ(rasters.size(), 1);
    EXPECT_EQ(rasters[0].bytesPerRow, 72);
    EXPECT_EQ(rasters[0].data, Bytes({0x01}) + QByteArray(71, '\0') + paper);
}

TEST(EmuGraphics, PrintingABufferPutsItsLinesOnThePaperScaled)
{
    TEmuDevice& device = Fresh();
    TFendrix driver;
    driver.setLineNumber(2);
    driver.setLineData(Bytes({0x05}));
    driver.LoadLineData();
    driver.setFirstLineNumber(1);
    driver.setLastLineNumber(2);
    ASSERT_EQ(driver.Draw(), 0);
    auto rasters = RasterItems(device);
    ASSERT_EQ(rasters.size(), 1);
    EXPECT_EQ(rasters[0].bytesPerRow, 40);
    EXPECT_EQ(rasters[0].data, QByteArray(40, '\0') + Bytes({0x05}) + QByteArray(39, '\0'));

    // DrawScale: every dot 2 wide and 3 high; the line is cut at the paper's width.
    driver.setLineNumber(1);
    driver.setLineData(Bytes({0x05}));
    driver.LoadLineDataEx();
    driver.setLastLineNumber(1);
    driver.setHorizScale(2);
    driver.setVertScale(3);
    EmuPaper::Clear(device);
    ASSERT_EQ(driver.DrawScale(), 0);
    rasters = RasterItems(device);
    ASSERT_EQ(rasters.size(), 1);
    EXPECT_EQ(rasters[0].bytesPerRow, 72);
    EXPECT_EQ(rasters[0].rows, 3);
    EXPECT_EQ(rasters[0].data.left(2), Bytes({0x33, 0x00}));
    driver.setHorizScale(0);
    EXPECT_EQ(driver.DrawScale(), 105);
    driver.setHorizScale(1);
    driver.setFirstLineNumber(3);
    driver.setLastLineNumber(2);
    EXPECT_EQ(driver.DrawEx(), 105);
    EmuPaper::SetPaperOut(device, true);
    driver.setFirstLineNumber(1);
    EXPECT_EQ(driver.DrawEx(), 101);
}

TEST(EmuGraphics, PrintLineTakesTheHexTextFirstAndClearsIt)
{
    TEmuDevice& device = Fresh();
    TFendrix driver;
    driver.setLineDataHex("01 80 ");
    driver.setLineData(Bytes({0xFF}));
    driver.setLineNumber(3);
    ASSERT_EQ(driver.PrintLine(), 0);
    EXPECT_EQ(driver.LineDataHex(), "");
    driver.setLineSwapBytes(true);
    ASSERT_EQ(driver.PrintLine(), 0); // now LineData, each byte's bits reversed
    const auto rasters = RasterItems(device);
    ASSERT_EQ(rasters.size(), 2);
    EXPECT_EQ(rasters[0].data, Bytes({0x01, 0x80}).repeated(3));
    EXPECT_EQ(rasters[1].data, Bytes({0xFF}).repeated(3));
    driver.setLineData(QByteArray(73, '\1'));
    EXPECT_EQ(driver.PrintLine(), 105);
    driver.setLineData({});
    driver.setLineNumber(0);
    EXPECT_EQ(driver.PrintLine(), 105);
}

TEST(EmuGraphics, LoadImageCentresTheFileInTheExtendedBuffer)
{
    TEmuDevice& device = Fresh();
    EmuModelParams::Set(device, 27, 3);
    QTemporaryDir dir;
    QImage image(16, 5, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setPixel(0, 4, qRgb(0, 0, 0));
    const QString file = dir.filePath("picture.bmp");
    ASSERT_TRUE(image.save(file));
    TFendrix driver;
    driver.setFileName(file);
    driver.setLineNumber(1);
    driver.setCenterImage(true);
    ASSERT_EQ(driver.LoadImage(), 0);
    EXPECT_EQ(driver.FirstLineNumber(), 3);
    EXPECT_EQ(driver.LastLineNumber(), 7);
    QByteArray expected(40, '\0');
    expected[19] = 0x01; // dot 152 = (320 - 16) / 2
    EXPECT_EQ(EmuGraphics::Line(device, TBuffer::Extended, 7), expected);
    driver.setFileName(dir.filePath("missing.bmp"));
    EXPECT_EQ(driver.LoadImage(), -3);
}

TEST(EmuGraphics, LoadImagePrintsWhatIsDarkerThanHalfWay)
{
    TEmuDevice& device = Fresh();
    QTemporaryDir dir;
    // A grey-scale gradient from black on the left to white on the right, one grey a dot.
    QImage gradient(256, 2, QImage::Format_RGB32);
    // A colourful picture: dark colours on the left half, light ones on the right; a band of
    // black at several transparencies across the top.
    QImage photo(160, 12, QImage::Format_ARGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 256; ++x)
            gradient.setPixel(x, y, qRgb(x, x, x));
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y,
                x < 80 ? qRgb(x * 37 % 100, y * 53 % 120, (x + y) * 17 % 140)
                       : qRgb(150 + x * 37 % 100, 140 + y * 53 % 110, 130 + (x + y) * 17 % 120));
    const int alphas[] = {0, 100, 200, 255};
    for (int band = 0; band < 4; ++band)
        for (int x = 40 * band; x < 40 * band + 40; ++x)
            photo.setPixel(x, 0, qRgba(0, 0, 0, alphas[band]));
    TFendrix driver;
    driver.setLineNumber(1);
    driver.setCenterImage(false);
    const auto dotsOf = [&](const QImage& image, const char* file) {
        const QString path = dir.filePath(QString::fromLatin1(file));
        EXPECT_TRUE(image.save(path));
        driver.setFileName(path);
        EXPECT_EQ(driver.LoadImage(), 0) << file;
        // The printed dots of each row as a text of '#' and '.'.
        std::vector<std::string> rows;
        for (int y = 0; y < image.height(); ++y) {
            const QByteArray line = EmuGraphics::Line(device, TBuffer::Extended, 1 + y);
            std::string dots;
            for (int x = 0; x < image.width(); ++x)
                dots += quint8(line[x / 8]) & (1u << (x % 8)) ? '#' : '.';
            rows.push_back(dots);
        }
        return rows;
    };
    const std::string half = std::string(128, '#') + std::string(128, '.');
    EXPECT_EQ(dotsOf(gradient, "gradient.png"), std::vector<std::string>({half, half}));
    const std::vector<std::string> photoRows = dotsOf(photo, "photo.png");
    // Fully and partly transparent black shows the paper; nearly opaque black prints.
    EXPECT_EQ(photoRows[0], std::string(80, '.') + std::string(80, '#'));
    for (int y = 1; y < photo.height(); ++y)
        EXPECT_EQ(photoRows[size_t(y)], std::string(80, '#') + std::string(80, '.')) << "row " << y;
}

TEST(EmuBarcodes, DigitsArePaddedAsAPrinterDoesAndWhatCannotBeDrawnIsRefusedWithItsReason)
{
    struct Case {
        int symbology;
        QByteArray data;
        QByteArray lenient;
    } cases[] = {
        {BARCODE_UPCA, "123456789012", "12345678901"},
        {BARCODE_EANX, "1234567", "1234567"},
        {BARCODE_EANX, "12345678901234567890", "123456789012"},
        {BARCODE_EANX, "12-34", "0001234"},
        {BARCODE_UPCE, "123456789012", "1234567"},
        {BARCODE_UPCE, "987654", "0987654"},
        {BARCODE_ITF14, "12", "0000000000012"},
        {BARCODE_C25INTER, "123", "0123"},
        {BARCODE_DBAR_LTD, "5012345", "0000005012345"},
        {BARCODE_DBAR_EXP, "123456789012", "[12]345678[90]12"},
        {BARCODE_DBAR_EXP, "[10]AB", "[10]AB"},
        {BARCODE_DBAR_EXP, "(01)04012345123456(10)AB", "[01]04012345123456[10]AB"},
        {BARCODE_DBAR_EXP,
            "0104012345123456\x1d"
            "10AB\x1d",
            "[01]04012345123456[10]AB"},
        {BARCODE_DBAR_EXP, "Lumidor-128/Test", ""},
        {BARCODE_CODE39, "abc", "ABC"},
        {BARCODE_CODE128, "abc", "abc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EmuBarcodes::Lenient(c.symbology, c.data), c.lenient) << c.symbology << " " << c.data.constData();

    TEmuBarcodeSpec spec;
    spec.symbology = BARCODE_CODABAR;
    spec.data = "not codabar";
    const TEmuBarcodeRaster refused = EmuBarcodes::Draw(spec, 576);
    EXPECT_FALSE(refused.refusal.isEmpty());
    EXPECT_TRUE(refused.rows.isEmpty()) << "nothing drawn";
    spec.symbology = BARCODE_CODE128;
    spec.data = QByteArray(60, '7');
    spec.moduleDots = 4;
    const TEmuBarcodeRaster narrowed = EmuBarcodes::Draw(spec, 576);
    EXPECT_TRUE(narrowed.refusal.isEmpty());
    EXPECT_LE(narrowed.width, 576) << "modules are narrowed until the code fits";
    spec.data = QByteArray(60, 'x');
    const TEmuBarcodeRaster tooWide = EmuBarcodes::Draw(spec, 576);
    EXPECT_EQ(tooWide.refusal, QStringLiteral("код не помещается по ширине ленты"));
    EXPECT_TRUE(tooWide.rows.isEmpty());
    spec.data = QByteArray(200, 'x');
    EXPECT_EQ(EmuBarcodes::Draw(spec, 576).refusal, QStringLiteral("слишком много данных для этого вида штрихкода"));
}

// The GS1 DataBar types of the printer barcode page (11-17) carry GS1 data only: a GTIN, or
// for the expanded forms GS1 element strings. Anything else is refused with the register's
// invalid-parameter code and nothing is printed, never made into a GTIN of its digits.
TEST(EmuBarcodes, GS1SymbologiesRefuseDataThatIsNotGS1AndPrintNothing)
{
    TEmuDevice& device = Fresh();
    TFendrix driver;
    driver.setLineNumber(80);
    driver.setBarWidth(2);
    constexpr int Refused = EmuCode::BadParameters;
    const int types[] = {11, 12, 13, 14, 15, 16, 17};
    struct Case {
        QString data;
        int gtin; // the answer of types 11, 12, 15 and 16
        int limited; // type 13
        int expanded; // types 14 and 17
    } cases[] = {
        {"Lumidor-128/Test", Refused, Refused, Refused},
        {"", Refused, Refused, Refused},
        {"ABC", Refused, Refused, Refused},
        {"12 34", Refused, Refused, Refused},
        {"04012345123456", 0, 0, Refused}, // a GTIN-14, no element string
        {"04012345123457", Refused, Refused, Refused}, // a wrong check digit
        {"5012345", 0, 0, Refused}, // a short GTIN, zeros in front; no (50)
        {"9876543210987", 0, Refused, 0}, // no Limited; (98) internal data for Expanded
        {"(01)04012345123456", 0, 0, 0},
        {"[01]04012345123456", 0, 0, 0},
        {"(01)123", Refused, Refused, Refused}, // (01) needs 14 digits
        {"(01)04012345123456(10)ABC123", Refused, Refused, 0},
        {"0104012345123456\x1d"
         "10ABC123\x1d"
         "2112345",
            Refused, Refused, 0},
        {"0104012345123456"
         "10ABC123",
            Refused, Refused, 0}, // (10) runs to the end
        {"010401234512", 0, 0, Refused}, // a GTIN-12; as (01), cut short
        {"(01)04012345123457", Refused, Refused, Refused},
        {"123456789012", 0, 0, 0}, // raw (12)345678 and (90)12: the sample print
        {"(10)", Refused, Refused, Refused},
        {"(AB)12", Refused, Refused, Refused},
    };
    for (const auto& c : cases) {
        for (const int type : types) {
            const int expected = type == 13 ? c.limited : (type == 14 || type == 17) ? c.expanded : c.gtin;
            EmuPaper::Clear(device);
            driver.setBarcodeType(type);
            driver.setBarCode(c.data);
            const std::string what = std::to_string(type) + " \"" + c.data.toStdString() + "\"";
            ASSERT_EQ(driver.PrintBarcodeUsingPrinter(), expected) << what;
            if (expected == 0) {
                ASSERT_EQ(BarcodeItems(device).size(), 1) << what;
            } else {
                // The symbology and the rule are named.
                const QString description = driver.ResultCodeDescription();
                EXPECT_TRUE(description.startsWith(QStringLiteral("Некорректные параметры в команде: GS1 DataBar ")))
                    << what << ": " << description.toStdString();
                EXPECT_TRUE(description.contains(QStringLiteral("GTIN")) || description.contains(QStringLiteral("GS1"))
                    || description.contains(QStringLiteral("нет данных")))
                    << what << ": " << description.toStdString();
                EXPECT_TRUE(BarcodeItems(device).empty()) << what << ": nothing is printed";
            }
        }
    }
}

namespace {

// The nine digits a Code 32 carries, from the Code 39 text that encodes them in base 32.
QString Code32Digits(const QString& code39)
{
    static const QString alphabet = QStringLiteral("0123456789BCDFGHJKLMNPQRSTUVWXYZ");
    qint64 value = 0;
    for (QChar c : code39) {
        const qsizetype digit = alphabet.indexOf(c);
        if (digit < 0)
            return {};
        value = value * 32 + digit;
    }
    return QStringLiteral("%1").arg(value, 9, 10, QLatin1Char('0'));
}

} // namespace

TEST(EmuBarcodes, FullLengthDataPrintsTheSymbologyAskedForAndReadsBackUnchanged)
{
    TEmuDevice& device = Fresh();
    TFendrix driver;
    driver.setLineNumber(80);
    driver.setBarWidth(2);
    driver.setFirstLineNumber(1);
    // Each printer code with data of its full length, check digit included, and what the
    // reader finds. The reader names Code 32 as the Code 39 that carries it, gives Codabar
    // without its start and stop characters, and does not read the DataBar Limited and
    // Expanded forms: for those only the symbology is checked.
    struct Case {
        TFendrixMember method;
        int type;
        QString data;
        QString format; // as the reader names it; empty where it does not read the type
        QString text;
    } cases[] = {
        {PrintBarcodeUsingPrinter, 0, "036000291452", "UPC-A", "036000291452"},
        {PrintBarcodeUsingPrinter, 1, "01234565", "UPC-E", "01234565"},
        {PrintBarcodeUsingPrinter, 2, "4006381333931", "EAN-13", "4006381333931"},
        {PrintBarcodeUsingPrinter, 3, "96385074", "EAN-8", "96385074"},
        {PrintBarcodeUsingPrinter, 4, "ABC-1234", "Code39", "ABC-1234"},
        {PrintBarcodeUsingPrinter, 5, "00012345678905", "ITF", "00012345678905"},
        {PrintBarcodeUsingPrinter, 6, "A40156B", "Codabar", "40156"},
        {PrintBarcodeUsingPrinter, 7, "ABC-93", "Code93", "ABC-93"},
        {PrintBarcodeUsingPrinter, 8, "Code 128 text", "Code128", "Code 128 text"},
        {PrintBarcodeUsingPrinter, 10, "PDF417 text", "PDF417", "PDF417 text"},
        {PrintBarcodeUsingPrinter, 11, "04012345123456", "DataBar", "04012345123456"},
        {PrintBarcodeUsingPrinter, 12, "04012345123456", "DataBar", "04012345123456"},
        {PrintBarcodeUsingPrinter, 13, "01234567890128", "", ""},
        {PrintBarcodeUsingPrinter, 14, "[01]04012345123456", "", ""},
        {PrintBarcodeUsingPrinter, 15, "04012345123456", "DataBar", "04012345123456"},
        {PrintBarcodeUsingPrinter, 16, "04012345123456", "DataBar", "04012345123456"},
        {PrintBarcodeUsingPrinter, 17, "[01]04012345123456", "", ""},
        {PrintBarcodeUsingPrinter, 20, "012345676", "Code39", "012345676"},
        // The barcode page's types: lines for the linear codes, graphics for the 2D ones.
        {PrintBarcodeLine, 0, "CODE 128A", "Code128", "CODE 128A"},
        {PrintBarcodeLine, 1, "Code 128b", "Code128", "Code 128b"},
        {PrintBarcodeLine, 2, "12345678", "Code128", "12345678"},
        {PrintBarcodeGraph, 3, "QR text", "QRCode", "QR text"},
        {PrintBarcodeLine, 4, "Code 128 auto", "Code128", "Code 128 auto"},
        {PrintBarcodeLine, 5, "ABC-1234", "Code39", "ABC-1234"},
        {PrintBarcodeLine, 6, "ABC-93", "Code93", "ABC-93"},
        {PrintBarcodeLine, 7, "00012345678905", "ITF", "00012345678905"},
        {PrintBarcodeLine, 8, "036000291452", "UPC-A", "036000291452"},
        {PrintBarcodeLine, 9, "01234565", "UPC-E", "01234565"},
        {PrintBarcodeGraph, 10, "PDF417 text", "PDF417", "PDF417 text"},
        {PrintBarcodeGraph, 11, "Aztec text", "Aztec", "Aztec text"},
        {PrintBarcodeLine, 12, "1234567890", "ITF", "1234567890"},
    };
    for (const auto& c : cases) {
        const std::string what = FendrixMemberName(c.method).toStdString() + " " + std::to_string(c.type);
        EmuPaper::Clear(device);
        driver.setBarcodeType(c.type);
        driver.setBarCode(c.data);
        ASSERT_EQ(driver.call(c.method), 0) << what;
        const auto items = BarcodeItems(device);
        ASSERT_EQ(items.size(), 1) << what;
        if (c.format.isEmpty())
            continue;
        const TReadBarcode read = ReadPrintedBarcode(RenderItem(items[0]));
        EXPECT_EQ(read.format.toStdString(), c.format.toStdString()) << what;
        const QString text = c.type == 20 && c.method == PrintBarcodeUsingPrinter ? Code32Digits(read.text) : read.text;
        EXPECT_EQ(text.toStdString(), c.text.toStdString()) << what;
    }

    // A wrong check digit is corrected the same way for both EAN lengths; data of another
    // length still prints the symbology asked for.
    struct Ean {
        int type;
        QString data;
        QString format;
        QString text;
    } eans[] = {
        {3, "96385070", "EAN-8", "96385074"},
        {2, "4006381333930", "EAN-13", "4006381333931"},
        {3, "1234567", "EAN-8", "12345670"},
        {3, "12345678901234567890", "EAN-8", "12345670"},
        {2, "12345678901234567890", "EAN-13", "1234567890128"},
    };
    for (const auto& c : eans) {
        EmuPaper::Clear(device);
        driver.setBarcodeType(c.type);
        driver.setBarCode(c.data);
        ASSERT_EQ(driver.PrintBarcodeUsingPrinter(), 0) << c.data.toStdString();
        const TReadBarcode read = ReadPrintedBarcode(RenderItem(BarcodeItems(device).value(0)));
        EXPECT_EQ((read.format + " " + read.text).toStdString(), (c.format + " " + c.text).toStdString())
            << c.data.toStdString();
    }
}

// Data × symbology through the register: data the symbology does not take are refused with 51,
// a description naming the symbology and the rule, and nothing printed; data it takes print the
// code asked for, as the reader finds it, digits padded and check digits added as a printer does.
TEST(EmuBarcodes, DataIsPrintedAsTheSymbologyAskedForOrRefusedNamingTheRule)
{
    TEmuDevice& device = Fresh();
    TFendrix driver;
    driver.setLineNumber(80);
    driver.setBarWidth(2);
    driver.setFirstLineNumber(1);
    struct Case {
        TFendrixMember method;
        int type;
        QString data;
        QString refusal; // the description after the code's own text; empty: printed
        QString read; // "format text" as the reader finds it
    } cases[] = {
        {PrintBarCode, 0, "ABCDEFGHIJKLM", "EAN-13: допустимы только цифры", ""},
        {PrintBarCode, 0, "400638133393", "", "EAN-13 4006381333931"},
        {PrintBarcodeUsingPrinter, 2, "ABCDEFGHIJKLM", "EAN-13: допустимы только цифры", ""},
        {PrintBarcodeUsingPrinter, 2, "(01)04012345123456", "EAN-13: допустимы только цифры", ""},
        {PrintBarcodeUsingPrinter, 3, "9638507", "", "EAN-8 96385074"},
        {PrintBarcodeUsingPrinter, 0, "03600029145", "", "UPC-A 036000291452"},
        {PrintBarcodeUsingPrinter, 0, "0360002914A", "UPC-A: допустимы только цифры", ""},
        {PrintBarcodeUsingPrinter, 5, "1234567", "", "ITF 01234567"},
        {PrintBarcodeUsingPrinter, 5, "12 3", "Interleaved 2 of 5: допустимы только цифры", ""},
        {PrintBarcodeUsingPrinter, 20, "ABC", "Code 32: допустимы только цифры", ""},
        {PrintBarcodeUsingPrinter, 4, "abc-1", "", "Code39 ABC-1"},
        {PrintBarcodeUsingPrinter, 4, "Код", "Code 39: допустимы цифры, латинские буквы, пробел и знаки - . $ / + %",
            ""},
        {PrintBarcodeUsingPrinter, 6, "not codabar",
            "Codabar: допустимы цифры и знаки - $ : / . +, в начале и в конце буква A, B, C или D", ""},
        {PrintBarcodeUsingPrinter, 8, "Чек", "Code 128: допустимы только знаки ASCII", ""},
        {PrintBarcodeUsingPrinter, 8, QString(60, u'x'), "Code 128: код не помещается по ширине ленты", ""},
        {PrintBarcodeUsingPrinter, 11, "(01)09501101530003", "", "DataBar 09501101530003"},
        {PrintBarcodeUsingPrinter, 12, "(01)09501101530003", "", "DataBar 09501101530003"},
        {PrintBarcodeUsingPrinter, 15, "(01)09501101530003", "", "DataBar 09501101530003"},
        {PrintBarcodeUsingPrinter, 16, "(01)09501101530003", "", "DataBar 09501101530003"},
        {PrintBarcodeUsingPrinter, 11, "0950110153000", "", "DataBar 09501101530003"},
        {PrintBarcodeUsingPrinter, 11, "(01)09501101530004",
            "GS1 DataBar Omnidirectional: неверная контрольная цифра GTIN (01)09501101530004: должна быть 3", ""},
        {PrintBarcodeUsingPrinter, 12, "(01)09501101530003(10)AB",
            "GS1 DataBar Truncated: нужен GTIN: до 14 цифр (14-я контрольная) или (01) и 14 цифр", ""},
        {PrintBarcodeUsingPrinter, 13, "Text",
            "GS1 DataBar Limited: нужен GTIN: до 14 цифр (14-я контрольная) или (01) и 14 цифр", ""},
        // The page's default data are no GTIN: too many digits, whatever the check digit of the
        // first 14 would be.
        {PrintBarcodeUsingPrinter, 11, "12345678901234567890",
            "GS1 DataBar Omnidirectional: нужен GTIN: до 14 цифр (14-я контрольная) или (01) и 14 цифр", ""},
        {PrintBarcodeUsingPrinter, 13, "12345678901234567890",
            "GS1 DataBar Limited: нужен GTIN: до 14 цифр (14-я контрольная) или (01) и 14 цифр", ""},
        // The limited form carries a GTIN whose 14 digits begin with 0 or 1, zeros in front of a
        // shorter one; the rule names that digit.
        {PrintBarcodeUsingPrinter, 13, "2345678901234",
            "GS1 DataBar Limited: GTIN должен начинаться с 0 или 1 (в 14 цифрах с контрольной, нули впереди): "
            "2345678901234 начинается с 2",
            ""},
        {PrintBarcodeUsingPrinter, 13, "(01)23456789012344",
            "GS1 DataBar Limited: GTIN должен начинаться с 0 или 1 (в 14 цифрах с контрольной, нули впереди): "
            "(01)23456789012344 начинается с 2",
            ""},
        {PrintBarcodeLine, 5, "abc", "", "Code39 ABC"},
        {PrintBarcodeLine, 8, "12A", "UPC-A: допустимы только цифры", ""},
        {PrintBarcodeLine, 12, "X1", "Interleaved 2 of 5: допустимы только цифры", ""},
        {PrintBarcodeGraph, 11, "Aztec text", "", "Aztec Aztec text"},
        {PrintBarcodeGraph, 3, "QR text", "", "QRCode QR text"},
    };
    for (const auto& c : cases) {
        const std::string what = FendrixMemberName(c.method).toStdString() + " " + std::to_string(c.type) + " \""
            + c.data.toStdString() + "\"";
        EmuPaper::Clear(device);
        driver.setBarcodeType(c.type);
        driver.setBarCode(c.data);
        const int code = driver.call(c.method);
        if (!c.refusal.isEmpty()) {
            EXPECT_EQ(code, EmuCode::BadParameters) << what;
            EXPECT_EQ(driver.ResultCodeDescription().toStdString(),
                (QStringLiteral("Некорректные параметры в команде: ") + c.refusal).toStdString())
                << what;
            EXPECT_TRUE(EmuPaper::Items(device).isEmpty()) << what << ": nothing is printed";
            continue;
        }
        ASSERT_EQ(code, 0) << what;
        ASSERT_EQ(BarcodeItems(device).size(), 1) << what;
        const TReadBarcode read = ReadPrintedBarcode(RenderItem(BarcodeItems(device)[0]));
        EXPECT_EQ((read.format + " " + read.text).toStdString(), c.read.toStdString()) << what;
    }
}

namespace {

// The columns of the paper item that hold dots: first and last (-1, -1 when none).
std::pair<int, int> InkColumns(const TEmuPaperItem& item)
{
    int first = -1, last = -1;
    for (int y = 0; y < item.rows; ++y)
        for (int x = 0; x < item.bytesPerRow * 8; ++x)
            if (quint8(item.data[qsizetype(y) * item.bytesPerRow + x / 8]) & (1u << (x % 8))) {
                first = first < 0 ? x : qMin(first, x);
                last = qMax(last, x);
            }
    return {first, last};
}

// The rows of the paper item that hold dots: first and last (-1, -1 when none).
std::pair<int, int> InkRows(const TEmuPaperItem& item)
{
    int first = -1, last = -1;
    for (int y = 0; y < item.rows; ++y)
        for (int x = 0; x < item.bytesPerRow * 8; ++x)
            if (quint8(item.data[qsizetype(y) * item.bytesPerRow + x / 8]) & (1u << (x % 8))) {
                first = first < 0 ? y : first;
                last = y;
            }
    return {first, last};
}

} // namespace

// Codes printed one after another each keep their quiet zone: read from the saved paper as it
// is, every one of them is found; and the graphics method's matrix codes are centred on the
// paper as the linear ones and drawn with modules a scanner reads.
TEST(EmuBarcodes, CodesPrintedInARowAreEachReadFromTheSavedPaperAndCentred)
{
    TEmuDevice& device = Fresh();
    TFendrix driver;
    driver.setBarcodeParameter3(0); // the register's own module
    const QStringList texts = {"PDF417 in a row", "DataMatrix in a row", "Aztec in a row", "QR in a row"};
    for (int type = 0; type < 4; ++type) {
        driver.setBarcodeType(type);
        driver.setBarCode(texts[type]);
        driver.setBlockDataHex({});
        ASSERT_EQ(driver.LoadAndPrint2DBarcode(), 0) << type;
    }
    driver.setBarcodeType(8);
    driver.setBarCode("ROW-128");
    driver.setLineNumber(60);
    driver.setBarWidth(2);
    ASSERT_EQ(driver.PrintBarcodeUsingPrinter(), 0);

    // Read from the saved paper as a whole, every code is found (the reader finds no
    // DataMatrix among other codes on a whole page: that one is read from its own rows).
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("paper.png"));
    ASSERT_TRUE(EmuPaper::SavePng(device, path));
    const QImage paper(path);
    QStringList found = DecodeAllBarcodes(paper);
    found.sort();
    EXPECT_EQ(found.join(u'|').toStdString(), "Aztec in a row|PDF417 in a row|QR in a row|ROW-128");
    const QStringList expected = texts + QStringList {"ROW-128"};
    int y = 4; // the saved paper's top margin
    int read = 0;
    for (const TEmuPaperItem& item : EmuPaper::Items(device)) {
        if (item.kind == TEmuPaperItem::TKind::Barcode) {
            EXPECT_EQ(DecodeAllBarcodes(paper.copy(0, y, paper.width(), item.rows)), QStringList {expected.value(read)})
                << read;
            // Blank rows above and below the code: it does not touch the next one.
            const auto [top, bottom] = InkRows(item);
            EXPECT_GE(top, 16) << read;
            EXPECT_GE(item.rows - 1 - bottom, 16) << read;
            ++read;
        }
        y += EmuPaper::ItemHeight(item);
    }
    EXPECT_EQ(read, expected.size());

    // The page's graphics method: the matrix codes centred on the paper like a linear code.
    EmuPaper::Clear(device);
    driver.setFirstLineNumber(1);
    driver.setBarcodeAlignment(0);
    driver.setLineNumber(100);
    driver.setBarWidth(2);
    for (const int type : {3, 10, 11}) {
        driver.setBarcodeType(type);
        driver.setBarCode("Centred code");
        ASSERT_EQ(driver.PrintBarcodeGraph(), 0) << type;
    }
    driver.setBarcodeType(5);
    driver.setBarCode("LINE");
    ASSERT_EQ(driver.PrintBarcodeLine(), 0);
    const auto items = BarcodeItems(device);
    ASSERT_EQ(items.size(), 4);
    for (const TEmuPaperItem& item : items) {
        const auto [first, last] = InkColumns(item);
        ASSERT_GE(first, 0) << item.barcodeType;
        EXPECT_LE(std::abs((first + last) / 2 - 576 / 2), 4) << item.barcodeType << ": centred on the paper";
    }
    // An Aztec of 15 modules at least 4 dots each.
    const auto [aztecFirst, aztecLast] = InkColumns(items[2]);
    EXPECT_GE(aztecLast - aztecFirst + 1, 15 * 4);
    for (const TEmuPaperItem& item : items)
        EXPECT_EQ(DecodeBarcode(RenderItem(item)).isEmpty(), false) << item.barcodeType;
}

TEST(EmuBarcodes, TwoDimensionalDataComesFromTheBlocksAndReadsBack)
{
    TEmuDevice& device = Fresh();
    TFendrix driver;
    const QByteArray data = QByteArray("2D data ").repeated(10); // 80 bytes: two blocks
    for (int b = 0; b < 2; ++b) {
        driver.setBlockType(0);
        driver.setBlockNumber(b + 3);
        driver.setBlockDataHex(StrToHex(data.mid(b * 64, 64), true));
        ASSERT_EQ(driver.LoadBlockData(), 0);
        EXPECT_EQ(driver.BlockDataHex(), "");
    }
    driver.setBlockDataHex(QString(65 * 3, u'0'));
    EXPECT_EQ(driver.LoadBlockData(), 105);
    driver.setBlockDataHex({});
    driver.setBarcodeStartBlockNumber(3);
    driver.setBarcodeDataLength(80);
    driver.setBarcodeParameter3(4);
    for (int type : {0, 1, 2, 3, 131}) {
        EmuPaper::Clear(device);
        driver.setBarcodeType(type);
        ASSERT_EQ(driver.Print2DBarcode(), 0) << type;
        ASSERT_EQ(BarcodeItems(device).size(), 1);
        EXPECT_EQ(DecodeBarcode(RenderItem(BarcodeItems(device)[0])), QString::fromLatin1(data)) << type;
    }
    driver.setBarcodeType(4);
    EXPECT_EQ(driver.Print2DBarcode(), 105);
    driver.setBarcodeType(3);
    driver.setBarcodeDataLength(0);
    EXPECT_EQ(driver.Print2DBarcode(), 105);
}

namespace {

// Passes the drawing on to the view's own delegate and keeps the rows it was asked to draw.
class TRecordingDelegate final : public QAbstractItemDelegate {
public:
    explicit TRecordingDelegate(QAbstractItemDelegate* drawer) : QAbstractItemDelegate(drawer), FDrawer(drawer) { }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painted.insert(index.row());
        FDrawer->paint(painter, option, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return FDrawer->sizeHint(option, index);
    }
    mutable QSet<int> painted;

private:
    QAbstractItemDelegate* FDrawer;
};

TEmuPaperItem QrItem(const QByteArray& data)
{
    TEmuBarcodeSpec spec;
    spec.symbology = BARCODE_QRCODE;
    spec.data = data;
    spec.moduleDots = 4;
    const TEmuBarcodeRaster raster = EmuBarcodes::Draw(spec, 576);
    TEmuPaperItem item;
    item.kind = TEmuPaperItem::TKind::Barcode;
    item.text = QString::fromLatin1(data);
    item.bytesPerRow = 72;
    item.rows = raster.height;
    item.data = EmuBarcodes::Align(raster, 72, 0);
    return item;
}

// The view's rows in sight, once the dialog is on the screen and the view has laid them out.
QListView* ShownPaper(TEmuPropertiesDialog& dialog)
{
    dialog.resize(1000, 700);
    dialog.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QApplication::processEvents();
    return dialog.findChild<QListView*>(QStringLiteral("lvPaper"));
}

} // namespace

TEST(EmuShowProperties, DialogShowsThePaperOfTheChosenDeviceAndSavesItAsPng)
{
    TEmuWorldConfig config;
    auto second = TEmuDeviceConfig::make(TEmuPreset::Base);
    second.comNumber = 4;
    config.devices.append(second);
    auto setup = ResetEmuWorld(config);
    TScriptedDialogs& dialogs = InstallScriptedDialogs();
    TEmuDevice& device = setup.world.device(1);
    EmuPaper::PrintLine(device, {TEmuStation::Receipt}, QStringLiteral("СТРОКА НА ЛЕНТЕ"));
    EmuPaper::PrintLine(device, {TEmuStation::Journal}, QStringLiteral("НА КОНТРОЛЬНОЙ ЛЕНТЕ"));
    EmuPaper::Add(device, QrItem("visible paper"));

    TEmuPropertiesDialog dialog(setup.world.storedSettings());
    QListView* view = ShownPaper(dialog);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->model()->rowCount(), 0) << "the default device printed nothing";
    EXPECT_EQ(dialog.paperImage(), EmuPaper::Render(setup.world.device(0)));
    dialog.findChild<QListWidget*>(QStringLiteral("lbDevices"))->setCurrentRow(1);
    QApplication::processEvents();
    // The receipt paper's rows: the text line, then the code; the journal is not shown.
    ASSERT_EQ(view->model()->rowCount(), 2);
    EXPECT_EQ(view->model()->index(0, 0).data().toString(), QStringLiteral("СТРОКА НА ЛЕНТЕ"));
    EXPECT_EQ(view->model()->index(1, 0).data().toString(), QStringLiteral("visible paper"));
    // The code is drawn in the view as printed.
    EXPECT_EQ(DecodeBarcode(view->viewport()->grab().toImage()), "visible paper");
    const QImage shown = dialog.paperImage();
    EXPECT_EQ(shown, EmuPaper::Render(device));

    QTemporaryDir dir;
    dialogs.paths.enqueue(dir.filePath("paper.png"));
    dialog.savePaper();
    const QImage saved(dir.filePath("paper.png"));
    EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), shown.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(DecodeBarcode(saved), "visible paper");

    // Settings that reach no device show no paper, and nothing is saved.
    dialog.findChild<QComboBox*>(QStringLiteral("cbComNumber"))->setCurrentIndex(9);
    EXPECT_TRUE(dialog.paperImage().isNull());
    EXPECT_FALSE(view->isVisible());
    EXPECT_TRUE(dialog.findChild<QLabel*>(QStringLiteral("lblNoPaper"))->isVisible());
}

TEST(EmuShowProperties, DialogHoldsTheRollAndDrawsOnlyTheRowsInSight)
{
    auto setup = ResetEmuWorld();
    TEmuDevice& device = setup.world.device();
    constexpr int Roll = int(EmuPaper::TailItems);
    constexpr int Printed = Roll + 1000;
    for (int i = 0; i < Printed; ++i) {
        EmuPaper::PrintLine(device, {TEmuStation::Receipt}, QStringLiteral("строка %1").arg(i));
        if (i == Printed - 3)
            EmuPaper::Add(device, QrItem("near the end"));
    }

    TEmuPropertiesDialog dialog(setup.world.storedSettings());
    QListView* view = dialog.findChild<QListView*>(QStringLiteral("lvPaper"));
    ASSERT_TRUE(view);
    const QAbstractItemModel& model = *view->model();
    ASSERT_EQ(model.rowCount(), Roll) << "the paper's roll, no more";
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("строка %1").arg(Printed - Roll + 1));
    EXPECT_EQ(model.index(Roll - 1, 0).data().toString(), QStringLiteral("строка %1").arg(Printed - 1));

    auto* recorder = new TRecordingDelegate(view->itemDelegate());
    view->setItemDelegate(recorder);
    ShownPaper(dialog);
    recorder->painted.clear();
    const QImage sight = view->viewport()->grab().toImage();
    // The newest paper is in sight, and only the rows that fit the view were drawn.
    ASSERT_FALSE(recorder->painted.isEmpty());
    const int rowsInSight = view->viewport()->height() / 24 + 2;
    EXPECT_LE(recorder->painted.size(), rowsInSight);
    EXPECT_TRUE(recorder->painted.contains(Roll - 1));
    for (int row : recorder->painted)
        EXPECT_GE(row, Roll - rowsInSight) << row;
    EXPECT_EQ(DecodeBarcode(sight), "near the end");
}
