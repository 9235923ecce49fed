// The barcode printing pages: every type printed through the pages on the emulated register,
// the paper rendered and each code read back with zxing-cpp where it reads that type.
#include "GraphicsPageFixture.h"
#include "common/numbers/Hex.h"
#include "emulator/families/emuGraphics.h"
#include "pages/printing/GraphicsSteps.h"
#include "pages/printing/fmu2DBarcode.h"
#include "pages/printing/fmuPDF417.h"
#include "pages/printing/fmuPrintBarcode.h"
#include "pages/printing/fmuPrintBarcodePrinter.h"

#include <QLabel>
#include <QScopeGuard>

using enum TFendrixMember;

using TPrintBarcodeTest = TGraphicsPageTest<TfmPrintBarcode>;
using TPrintBarcodePrinterTest = TGraphicsPageTest<TfmPrintBarcodePrinter>;
using T2DBarcodeTest = TGraphicsPageTest<Tfm2DBarcode>;
using TPDF417Test = TGraphicsPageTest<TfmPDF417>;

TEST_F(TPrintBarcodeTest, EveryTypePrintsAndReadsBackAsTheDataSent)
{
    // With the cut off, each print leaves only its own call in the journal, so the exact per-type
    // match on calls() below can hold.
    tick("chbCutPaper", false);
    const QString data = "12345678901234567890";
    // Numeric codes of fixed length carry the data cut to their length with the check digit.
    const QString expected[]
        = {data, data, data, data, data, data, data, "12345678901231", "123456789012", "12345670", data, data, data};
    // The types 0 to 12 line up one to one with the thirteen entries of expected, so the loop
    // index picks its expected text directly.
    for (int type = 0; type <= 12; ++type) {
        // Paper and journal are cleared each round, so decodedBarcodes() sees only this type's
        // code and calls() holds just one entry.
        EmuPaper::Clear(device());
        clearJournal();
        choose("cbBarcodeType", type);
        // Types 3, 10 and 11 go through the graphics button and all others through the line
        // button. A type on the wrong side would get the register's refusal instead of →0.
        const bool graphicsOnly = type == 3 || type == 10 || type == 11;
        click(graphicsOnly ? "btnPrintBarcodeGraph" : "btnPrintBarcodeLine");
        EXPECT_EQ(calls(), graphicsOnly ? "PrintBarcodeGraph→0" : "PrintBarcodeLine→0") << type;
        EXPECT_EQ(decodedBarcodes(), QStringList {expected[type]}) << type;
    }
    // The register refuses lines for graphics-only codes and graphics for line-only codes.
    clearJournal();
    // The loop leaves type 12 selected, so this line print succeeds and sits before the two
    // refusals that follow.
    click("btnPrintBarcodeLine"); // type 12 draws as lines
    choose("cbBarcodeType", 11);
    click("btnPrintBarcodeLine");
    choose("cbBarcodeType", 0);
    click("btnPrintBarcodeGraph");
    // Both wrong-method calls return the same nonzero code, and nothing runs after them.
    EXPECT_EQ(calls(), "PrintBarcodeLine→0; PrintBarcodeLine→105; PrintBarcodeGraph→105");
}

TEST_F(TPrintBarcodeTest, EAN13AndTheFollowUpStepsInTheirOrder)
{
    tick("chbPrintMaxWidth");
    click("btnPrintBarcode");
    // With max width ticked, the barcode is followed by the font metrics query, the black line,
    // the feed and the cut, in this fixed order.
    EXPECT_EQ(calls(), "PrintBarCode→0; GetFontMetrics→0; PrintLine→0; FeedDocument→0; CutCheck→0");
    EXPECT_EQ(decodedBarcodes(), QStringList {"1234567890128"});
    // The barcode is its own item kind, so the black line is the only raster on the paper.
    const auto rasters = RasterItems(device());
    ASSERT_EQ(rasters.size(), 1);
    // 72 bytes a row repeated for 10 rows: every dot of the 72-byte paper width is black for ten
    // rows.
    EXPECT_EQ(rasters[0].data, QByteArray(72, char(0xFF)).repeated(10)) << "a full-width black line";

    // A failed step ends the operation: nothing after it runs.
    clearJournal();
    // scripts().next makes the next PrintBarcodeLine return 2. The page must stop there and still
    // enable the button again.
    scripts().next(PrintBarcodeLine, 2);
    click("btnPrintBarcodeLine");
    EXPECT_EQ(calls(), "PrintBarcodeLine→2");
    EXPECT_TRUE(control<QPushButton>("btnPrintBarcodeLine")->isEnabled());

    // The graphics print follows with ten black lines through the basic buffer.
    clearJournal();
    // Type 3 is one of the graphics-only types, so the graphics button is the one that succeeds.
    choose("cbBarcodeType", 3);
    tick("chbCutPaper", false);
    click("btnPrintBarcodeGraph");
    // Only the prefix is compared; the exact LoadLineData count and the later steps are checked in
    // the next test.
    EXPECT_TRUE(calls().startsWith("PrintBarcodeGraph→0; LoadLineData→")) << calls().toStdString();
    // The code went through the extended graphics buffer from the first line on, centred in
    // the buffer's 40 bytes; on the paper it is centred on the paper's 72.
    const TEmuPaperItem code = BarcodeItems(device()).last();
    ASSERT_EQ(code.bytesPerRow, 72);
    for (int row = 0; row < code.rows; ++row) {
        const QByteArray printed = code.data.mid(row * 72, 72);
        // (72 - 40) / 2 = 16, so buffer line row + 1 (lines are numbered from FirstLineNumber=1)
        // sits at bytes 16 to 55 of the printed row.
        ASSERT_EQ(EmuGraphics::Line(device(), EmuGraphics::TBuffer::Extended, 1 + row), printed.mid(16, 40)) << row;
        // The left 16 bytes and the 16 from byte 56 on give the 32 zero bytes of the two margins.
        ASSERT_EQ(printed.left(16) + printed.mid(56), QByteArray(32, '\0')) << row;
    }
    const QString sent = journal();
    // The journal lists each property as it is set before the call, so this substring pins both
    // the values and their order.
    EXPECT_TRUE(sent.contains("UseReceiptRibbon=True; LineNumber=100; FirstLineNumber=1; BarCode=12345678901234567890; "
                              "BarcodeType=3; BarWidth=2; BarcodeAlignment=0; PrintBarcodeText=0; PrintBarcodeGraph→0"))
        << sent.toStdString();
}

TEST_F(TPrintBarcodeTest, GraphicsPrintEndsWithAFullWidthBandAndTheCut)
{
    tick("chbPrintMaxWidth");
    choose("cbBarcodeType", 3);
    click("btnPrintBarcodeGraph");
    EXPECT_EQ(calls(),
        "PrintBarcodeGraph→0; " + QString("LoadLineData→0; ").repeated(10) + "Draw→0; FeedDocument→0; CutCheck→0");
    // The paper after the code: the band as wide as the paper, ten lines high, then the cut.
    const auto items = EmuPaper::Items(device());
    qsizetype at = 0;
    // Skips every item before the first raster; the barcode comes first on the paper.
    while (at < items.size() && items[at].kind != TEmuPaperItem::TKind::Raster)
        ++at;
    // The assert ends the test before items[at] is read when no raster exists.
    ASSERT_LT(at, items.size());
    EXPECT_EQ(items[at].bytesPerRow, 72);
    EXPECT_EQ(items[at].data, QByteArray(72, char(0xFF)).repeated(10));
    bool cut = false;
    // The cut only has to appear somewhere after the band, not directly after it.
    for (qsizetype i = at + 1; i < items.size(); ++i)
        cut = cut || items[i].kind == TEmuPaperItem::TKind::Cut;
    EXPECT_TRUE(cut);
}

TEST_F(TPrintBarcodeTest, AlignmentAndTextPlaceTheCode)
{
    tick("chbCutPaper", false);
    // The index-to-alignment mapping is not in visual order. The checks below need index 1
    // leftmost, 0 in between and 2 rightmost.
    EXPECT_EQ(control<QComboBox>("cbBarcodeAlignment")->itemText(2), "Вправо");
    choose("cbBarcodeType", 5);
    // Text choice 3 prints the data both above and below the code, which gives the three items
    // checked below.
    choose("cbPrintBarcodeText", 3);
    // The code's leftmost black dot (its first rows are its quiet zone).
    const auto firstDot = [](const TEmuPaperItem& item) {
        // Columns are scanned left to right and every row within each, so the first hit is the
        // smallest x anywhere in the code. Dot x is bit x % 8 of byte x / 8, low bit first; for x
        // = 10 that is byte 1, mask 0x04.
        for (int x = 0; x < item.bytesPerRow * 8; ++x)
            for (int y = 0; y < item.rows; ++y)
                if (quint8(item.data[y * item.bytesPerRow + x / 8]) & (1u << (x % 8)))
                    return x;
        // An item with no black dot gives -1.
        return -1;
    };
    int dots[3] = {};
    for (int alignment : {0, 1, 2}) {
        EmuPaper::Clear(device());
        choose("cbBarcodeAlignment", alignment);
        click("btnPrintBarcodeLine");
        const auto items = EmuPaper::Items(device());
        ASSERT_EQ(items.size(), 3);
        EXPECT_EQ(items[0].text, "12345678901234567890");
        EXPECT_EQ(items[1].kind, TEmuPaperItem::TKind::Barcode);
        EXPECT_EQ(items[2].text, "12345678901234567890");
        dots[alignment] = firstDot(items[1]);
    }
    EXPECT_LT(dots[1], dots[0]);
    EXPECT_LT(dots[0], dots[2]);
    // 20 dots is the bound for a left-aligned code whose bars start right after its quiet zone.
    EXPECT_LE(dots[1], 20) << "left-aligned: only the quiet zone before the bars";
}

TEST_F(TPrintBarcodePrinterTest, SampleOfEveryCodeReadsBackWhereTheReaderKnowsTheType)
{
    tick("chbCutPaper", false);
    tick("chbPrintMaxWidth", false);
    click("btnPrintAllBarcodes");
    // The 17 samples each get two PrintString calls, a rule of 35 dashes and the type's title,
    // which makes the 34 lines.
    EXPECT_EQ(callCount(PrintBarcodeUsingPrinter), 17);
    EXPECT_EQ(callCount(PrintString), 34);
    const QStringList lines = EmuPaper::Lines(device());
    ASSERT_EQ(lines.size(), 34);
    EXPECT_EQ(lines[0], QString(35, u'-'));
    EXPECT_EQ(lines[1], "UPC-A: ");
    EXPECT_EQ(lines[33], "GS1 DataBar Expanded Stacked: ");

    const auto items = BarcodeItems(device());
    ASSERT_EQ(items.size(), 17);
    const std::vector<TBarcodeParams>& samples = SampleBarcodes();
    // What the reader gives for each row: the data with the check digits, Codabar without its
    // start and stop characters; the Expanded forms' "123456789012" as the element strings it
    // is, (12) and (90); empty for the DataBar Limited, which this reader does not read.
    const QString expected[] = {"123456789012", "12345670", "1234567890128", "12345670", "123456789012", "123456789012",
        "123456789012", "123456789012", "123456789012", "123456789012", "12345678901231", "12345678901231", "",
        "(12)345678(90)12", "12345678901231", "12345678901231", "(12)345678(90)12"};
    // items, samples and expected are matched by index, since the samples print in their list
    // order.
    for (size_t i = 0; i < samples.size(); ++i) {
        EXPECT_EQ(items[qsizetype(i)].barcodeType, samples[i].BarcodeType);
        EXPECT_FALSE(items[qsizetype(i)].substitute) << samples[i].Text;
        // For the DataBar Limited row the expected empty string checks that the reader returns
        // nothing.
        EXPECT_EQ(DecodeBarcode(RenderItem(items[qsizetype(i)])), expected[i]) << samples[i].Text;
    }
}

TEST_F(TPrintBarcodePrinterTest, SendsThePrinterCodeAndCutsBeforeTheBlackLine)
{
    // The combo index is not the type sent: index 9 goes out as BarcodeType=10 and index 17 as 20.
    EXPECT_EQ(control<QComboBox>("cbBarcodeType")->count(), 18);
    choose("cbBarcodeType", 9);
    click("btnPrintBarcode");
    // On this page the feed and cut come before the black line, the reverse of the order on the
    // line page.
    EXPECT_EQ(calls(), "PrintBarcodeUsingPrinter→0; FeedDocument→0; CutCheck→0; GetFontMetrics→0; PrintLine→0");
    EXPECT_TRUE(journal().contains("LineNumber=100; BarWidth=2; HRIPosition=0; FontType=0; BarcodeType=10; "
                                   "BarCode=12345678901234567890; PrintBarcodeUsingPrinter→0"));
    EXPECT_EQ(decodedBarcodes(), QStringList {"12345678901234567890"});

    clearJournal();
    choose("cbBarcodeType", 17);
    tick("chbCutPaper", false);
    tick("chbPrintMaxWidth", false);
    click("btnPrintBarcode");
    EXPECT_TRUE(journal().contains("BarcodeType=20;"));
    EXPECT_FALSE(BarcodeItems(device()).last().substitute);

    // A failure ends the sample at once.
    clearJournal();
    // The first sample's barcode fails, so only its rule and title lines were printed.
    scripts().next(PrintBarcodeUsingPrinter, 2);
    click("btnPrintAllBarcodes");
    EXPECT_EQ(calls(), "PrintString→0; PrintString→0; PrintBarcodeUsingPrinter→2");
}

// The follow-up pauses after the step each page names, "Штрихкод 2" none after its black line.
TEST_F(TPrintBarcodePrinterTest, TheBlackLineAfterTheCutHasNoPause)
{
    QStringList pausedAfter;
    // Each pause records the last call made before it and its length in ms.
    SetPauseObserver([&](int ms) {
        pausedAfter << calls().split(QStringLiteral("; ")).last() + QStringLiteral(" ") + QString::number(ms);
    });
    // The guard clears the global observer on every exit, including a failed assert, so later
    // tests do not call a lambda that holds this test's pausedAfter.
    const auto restore = qScopeGuard([] { SetPauseObserver({}); });
    click("btnPrintBarcode");
    ASSERT_EQ(calls(), "PrintBarcodeUsingPrinter→0; FeedDocument→0; CutCheck→0; GetFontMetrics→0; PrintLine→0");
    // Exactly one pause: 100 ms after CutCheck, and none after PrintLine.
    EXPECT_EQ(pausedAfter, QStringList {"CutCheck→0 100"});
}

TEST_F(T2DBarcodeTest, FileLoadsInBlocksAndPrintsTheCodeOfItsBytes)
{
    EXPECT_EQ(control<QLineEdit>("edtFileInfo")->text(), "Файл не открыт");
    QByteArray bytes;
    // 130 bytes: 128 letters cycling A to Z, then two non-letter bytes. The load needs three
    // blocks, and the third carries only bytes 128 and 129.
    for (int i = 0; i < 130; ++i)
        bytes.append(char('A' + i % 26));
    bytes[128] = char(0x01);
    bytes[129] = char(0xAB);
    dialogs->paths.enqueue(writeFile("data.bin", bytes));
    click("btnOpenFile");
    EXPECT_EQ(control<QLineEdit>("edtFileInfo")->text(), "Файл открыт, длина 130 байт");
    click("btnLoadData");
    EXPECT_EQ(calls(), "LoadBlockData→0; LoadBlockData→0; LoadBlockData→0");
    EXPECT_TRUE(journal().endsWith("BlockType=0; BlockNumber=2; BlockDataHex=01 AB ; LoadBlockData→0"))
        << journal().toStdString();
    EXPECT_EQ(control<QSpinBox>("seBarcodeDataLength")->value(), 130);

    // Dropping the two non-letter bytes leaves 128 letters, so the decoded text can be compared as
    // Latin-1.
    bytes.chop(2);
    dialogs->paths.enqueue(writeFile("text.bin", bytes));
    click("btnOpenFile");
    click("btnLoadData");
    choose("cbBarcodeType", 3);
    EXPECT_EQ(control<QLabel>("lblParameter3")->text(), "Размер точки, 3-8:");
    // For type 3, parameter 3 is the dot size, and 3 is the smallest value allowed.
    setValue("seBarcodeParameter3", 3);
    clearJournal();
    EmuPaper::Clear(device());
    click("btnPrintFile");
    // The data was already loaded into the register's blocks, so printing the file sends only
    // Print2DBarcode.
    EXPECT_EQ(calls(), "Print2DBarcode→0");
    EXPECT_EQ(decodedBarcodes(), QStringList {QString::fromLatin1(bytes)});
}

TEST_F(T2DBarcodeTest, TextPrintsEachTypeAndCutsOnlyAfterASuccessfulPrint)
{
    setText("edtBarcode", "Barcode text 2D");
    tick("chbCutPaper");
    for (int index = 0; index < 5; ++index) {
        choose("cbBarcodeType", index);
        EmuPaper::Clear(device());
        click("btnPrintString");
        EXPECT_EQ(decodedBarcodes(), QStringList {"Barcode text 2D"}) << index;
    }
    // The journal was not cleared between types, so it holds all five prints; this substring must
    // match one of them.
    EXPECT_TRUE(journal().contains("BarcodeType=131; BarcodeStartBlockNumber=0; BarcodeParameter1=0; "
                                   "BarcodeParameter2=0; BarcodeParameter3=6; BarcodeParameter4=0; "
                                   "BarcodeParameter5=2; BarcodeAlignment=0; DelayedPrint=False; "
                                   "LoadAndPrint2DBarcode→0"));
    EXPECT_EQ(control<QLabel>("lblParameter1")->text(), "Версия, 0=авто:");
    choose("cbBarcodeType", 0);
    // The parameter labels follow the chosen type, which changes them from the last type's
    // wording.
    EXPECT_EQ(control<QLabel>("lblParameter1")->text(), "Количество столбцов:");

    EXPECT_TRUE(calls().endsWith("LoadAndPrint2DBarcode→0; FeedDocument→0; CutCheck→0"));

    // A failed print is not followed by the cut, whose success would hide the failure.
    clearJournal();
    // The print returns 2, and the page skips the feed and cut that follow a success.
    scripts().next(LoadAndPrint2DBarcode, 2);
    click("btnPrintString");
    EXPECT_EQ(calls(), "LoadAndPrint2DBarcode→2");

    // Without a file no block is sent and the length becomes 0.
    clearJournal();
    // No file was opened in this test, so loading sends nothing.
    click("btnLoadData");
    EXPECT_EQ(calls(), "");
    EXPECT_EQ(control<QSpinBox>("seBarcodeDataLength")->value(), 0);
}

TEST_F(TPDF417Test, PrintsTheFileWithItsSymbolParameters)
{
    const QByteArray bytes = "PDF417 file contents 0123456789";
    dialogs->paths.enqueue(writeFile("pdf.bin", bytes));
    click("btnOpenFile");
    EXPECT_EQ(control<QLineEdit>("edtFileInfo")->text(), "Файл открыт, длина 31 байт");
    // The module width goes out as index + 2: index 6 is sent as BarcodeParameter3=8 and index 0
    // as 2.
    choose("cbModuleWidth", 6);
    choose("cbColumnCount", 4);
    click("btnPrint");
    EXPECT_TRUE(journal().contains("BarcodeType=0; BlockDataHex=" + StrToHex(bytes, true)
        + "; BarcodeParameter1=4; BarcodeParameter2=0; BarcodeParameter3=8; BarcodeParameter4=2; "
          "BarcodeParameter5=0; BarcodeAlignment=0; LoadAndPrint2DBarcode→0; UseJournalRibbon=False"))
        << journal().toStdString();
    EXPECT_EQ(decodedBarcodes(), QStringList {QString::fromLatin1(bytes)});

    clearJournal();
    choose("cbModuleWidth", 0);
    tick("chbCutPaper", false);
    click("btnPrint");
    EXPECT_TRUE(journal().contains("BarcodeParameter3=2;"));
    EXPECT_EQ(calls(), "LoadAndPrint2DBarcode→0");
    // The journal was not cleared, so the cut button's feed and cut are added after the earlier
    // print.
    click("btnCutPaper");
    EXPECT_EQ(calls(), "LoadAndPrint2DBarcode→0; FeedDocument→0; CutCheck→0");
}
