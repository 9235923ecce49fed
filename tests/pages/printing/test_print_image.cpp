// The image printing pages: opening a picture, the five load methods with their error question,
// printing the buffers, the driver's own image load and the line page.
#include "GraphicsPageFixture.h"
#include "common/graphics/RasterLine.h"
#include "common/numbers/Hex.h"
#include "emulator/EmuErrors.h"
#include "emulator/families/emuGraphics.h"
#include "pages/printing/fmuPrintImage.h"
#include "pages/printing/fmuPrintImage2.h"
#include "pages/printing/fmuPrintLine.h"

#include <QLabel>
#include <QProgressBar>
#include <QSpinBox>

#include <climits>

using enum TFendrixMember;
using EmuGraphics::TBuffer;

namespace {

// A picture with a different pattern on every row.
QImage Pattern(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < height; ++y)
        for (int x = y % 7; x < width; x += 5 + y % 3)
            image.setPixel(x, y, qRgb(0, 0, 0));
    return image;
}

} // namespace

class TPrintImageTest : public TGraphicsPageTest<TfmPrintImage> {
protected:
    void open(const QImage& image)
    {
        const QString file = folder.filePath(QStringLiteral("image%1.bmp").arg(++files));
        image.save(file);
        dialogs->paths.enqueue(file);
        click("btnOpen");
    }
    // The extended buffer holds the image's rows from `first` on.
    void expectExtended(const QImage& image, int first)
    {
        for (int y = 0; y < image.height(); ++y)
            ASSERT_EQ(EmuGraphics::Line(device(), TBuffer::Extended, first + y), GetLineData(image, y, 0, false))
                << "row " << y;
    }
    QString question(int code)
    {
        return QStringLiteral("Error %1: %2\n\rContinue?").arg(code).arg(EmuErrorDescription(code));
    }
    int files = 0;
};

using TPrintImage2Test = TGraphicsPageTest<TfmPrintImage2>;
using TPrintLineTest = TGraphicsPageTest<TfmPrintLine>;

TEST_F(TPrintImageTest, OpenShowsTheSizeAndTheLinesFromTheModelsFirstGraphicsLine)
{
    EmuModelParams::Set(device(), 27, 5);
    open(Pattern(100, 30));
    EXPECT_EQ(control<QLabel>("lblImageSize")->text(), "100x30");
    EXPECT_EQ(control<QSpinBox>("seFirstLineNumber")->value(), 5);
    EXPECT_EQ(control<QSpinBox>("seLastLineNumber")->value(), 34);
    EXPECT_EQ(calls(), "ReadModelParamValue→0");
    EXPECT_EQ(dialogs->shown.first().filter, "Bitmaps (*.bmp)");

    scripts().next(ReadModelParamValue, 2);
    open(Pattern(10, 3));
    EXPECT_EQ(control<QLabel>("lblImageSize")->text(), "10x3");
    EXPECT_EQ(control<QSpinBox>("seLastLineNumber")->value(), 34) << "a failed read leaves the lines";
}

TEST_F(TPrintImageTest, LineByLineLoadsTheFirst200RowsAndAsksAfterAFailure)
{
    // Nothing happens without an image.
    click("btnLoadImage");
    EXPECT_EQ(calls(), "");

    const QImage image = Pattern(100, 250);
    open(image);
    clearJournal();
    scripts().next(LoadLineData, 2, 2);
    dialogs->answers.enqueue(TMsgResult::Yes);
    dialogs->answers.enqueue(TMsgResult::Yes);
    click("btnLoadImage");
    EXPECT_EQ(callCount(LoadLineData), 202);
    EXPECT_EQ(dialogs->messages(), QStringList({question(2), question(2)}));
    EXPECT_EQ(dialogs->shown.last().title, AppTitle());
    for (int y : {0, 1, 199})
        EXPECT_EQ(EmuGraphics::Line(device(), TBuffer::Basic, y + 1), GetLineData(image, y, 0, false));
    EXPECT_FALSE(control<QProgressBar>("ProgressBar")->isVisible());
    EXPECT_TRUE(control<QPushButton>("btnLoadImage")->isEnabled());

    // "Нет" ends the load.
    clearJournal();
    scripts().next(LoadLineData, 2);
    dialogs->answers.enqueue(TMsgResult::No);
    click("btnLoadImage");
    EXPECT_EQ(calls(), "LoadLineData→2");
}

TEST_F(TPrintImageTest, LineByLineLoadForThe512BufferPrintsAPaperWidePictureWhole)
{
    const QImage image = Pattern(576, 100);
    open(image);
    choose("cbGraphBufferType", 1);
    clearJournal();
    dialogs->answers.enqueue(TMsgResult::No); // should a line be refused, the load ends
    click("btnLoadImage");
    EXPECT_EQ(callCount(LoadLineData), 100);
    EXPECT_TRUE(dialogs->messages().isEmpty()) << dialogs->messages().join('\n').toStdString();

    click("btnDraw");
    const auto rasters = RasterItems(device());
    ASSERT_EQ(rasters.size(), 1);
    QByteArray expected;
    for (int y = 0; y < image.height(); ++y)
        expected += GetLineData(image, y, 1, false);
    EXPECT_EQ(rasters[0].rows, 100);
    EXPECT_EQ(rasters[0].data, expected) << "each row as its 64-byte line";
}

TEST_F(TPrintImageTest, ExtendedLoadsGoLineByLineOrInBlocksOfTheCommandLength)
{
    const QImage image = Pattern(300, 23);
    open(image);

    // Block load (the model loads blocks): (250 - 10) div 40 = 6 lines per command.
    clearJournal();
    click("btnLoadImageEx");
    EXPECT_EQ(callCount(LoadLineDataEx), 4);
    expectExtended(image, 1);

    // A command too short for one line is refused before anything is sent.
    EmuModelParams::Set(device(), 53, 49);
    clearJournal();
    click("btnLoadImageEx");
    EXPECT_EQ(callCount(LoadLineDataEx), 0);
    EXPECT_EQ(dialogs->messages().last(), "Длина команды ККТ (49 байт) недостаточна для блочной загрузки графики");

    // Without block loads: one row per command from the first line field; "Да" resends a row.
    EmuModelParams::Set(device(), 51, false);
    EmuModelParams::Set(device(), 53, 250);
    setValue("seFirstLineNumber", 100);
    clearJournal();
    scripts().next(LoadLineDataEx, 2);
    dialogs->answers.enqueue(TMsgResult::Yes);
    click("btnLoadImageEx");
    EXPECT_EQ(callCount(LoadLineDataEx), 24);
    expectExtended(image, 100);

    // One command: the whole image at once.
    setValue("seFirstLineNumber", 500);
    clearJournal();
    click("btnWideLoad");
    EXPECT_EQ(calls(), "WideLoadLineData→0");
    expectExtended(image, 500);
}

// The first line field at its largest: the line after it cannot be numbered, so the load ends
// there with an error rather than sending a line number that has wrapped round (or, in the
// sanitizer build, overflowing).
TEST_F(TPrintImageTest, LoadsFromTheLargestFirstLineEndAtTheLastLineNumber)
{
    const QImage image = Pattern(300, 10); // more rows than one block of the 512 buffer holds
    open(image);
    setValue("seFirstLineNumber", INT_MAX);
    ASSERT_EQ(control<QSpinBox>("seFirstLineNumber")->value(), INT_MAX);
    const QString beyond = QStringLiteral("Номер строки 2147483648 вне допустимого диапазона");

    // Line by line (no block loads): the register takes line INT_MAX, the next has no number.
    EmuModelParams::Set(device(), 51, false);
    clearJournal();
    scripts().next(LoadLineDataEx, 0, 10);
    click("btnLoadImageEx");
    EXPECT_EQ(callCount(LoadLineDataEx), 1);
    EXPECT_TRUE(journal().contains(QStringLiteral("LineNumber=%1;").arg(INT_MAX))) << journal().toStdString();
    EXPECT_EQ(dialogs->messages().last(), beyond);
    scripts().clear();

    // The 512 buffer in blocks: the first block from line INT_MAX, the second has no number.
    choose("cbGraphBufferType", 1);
    clearJournal();
    scripts().next(LoadGraphics512, 0, 10);
    click("btnLoad512");
    EXPECT_EQ(callCount(LoadGraphics512), 1);
    EXPECT_TRUE(journal().contains(QStringLiteral("FirstLineNumber=%1;").arg(INT_MAX))) << journal().toStdString();
    // (250 - 12) div 38 = 6 lines a block: the second block would start 6 lines further on.
    EXPECT_EQ(dialogs->messages().last(), QStringLiteral("Номер строки 2147483653 вне допустимого диапазона"));
    scripts().clear();
}

// Register answers no register gives (the model's first graphics line, the longest command) are
// refused with a message before anything is worked out from them, never overflowed; answers at
// the edge of what can be worked with are used.
TEST_F(TPrintImageTest, AbsurdRegisterAnswersAreRefusedWithAMessageNeverOverflowed)
{
    const QImage image = Pattern(300, 10);
    open(image);
    struct TCase {
        const char* name;
        int param; // the model parameter answered
        int value;
        const char* button;
        int bufferType;
        QString message; // empty: no message
        TFendrixMember load; // the load command and how often it is sent
        int loads;
    };
    const QString commandLength = QStringLiteral("ККТ сообщила недопустимую длину команды: -2147483648 байт");
    const TCase cases[] = {
        {"block load, command length INT_MIN", 53, INT_MIN, "btnLoadImageEx", 0, commandLength, LoadLineDataEx, 0},
        {"512 load, command length INT_MIN", 53, INT_MIN, "btnLoad512", 1, commandLength, LoadGraphics512, 0},
        {"512 load, command length -1", 53, -1, "btnLoad512", 1,
            QStringLiteral("ККТ сообщила недопустимую длину команды: -1 байт"), LoadGraphics512, 0},
        {"block load, command length INT_MAX: one block", 53, INT_MAX, "btnLoadImageEx", 0, {}, LoadLineDataEx, 1},
        {"512 load, command length INT_MAX: one block", 53, INT_MAX, "btnLoad512", 1, {}, LoadGraphics512, 1},
        // (250 - 10) div 40 = 6 lines a block: the second block would start beyond INT_MAX.
        {"block load from first line INT_MAX", 27, INT_MAX, "btnLoadImageEx", 0,
            QStringLiteral("Номер строки 2147483653 вне допустимого диапазона"), LoadLineDataEx, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EmuModelParams::Set(device(), 27, 1);
        EmuModelParams::Set(device(), 51, true);
        EmuModelParams::Set(device(), 53, 250);
        EmuModelParams::Set(device(), c.param, c.value);
        choose("cbGraphBufferType", c.bufferType);
        setValue("seFirstLineNumber", 1);
        dialogs->clear();
        clearJournal();
        scripts().next(c.load, 0, 10); // the register takes whatever line it is given
        click(c.button);
        scripts().clear();
        EXPECT_EQ(callCount(c.load), c.loads) << journal().toStdString();
        EXPECT_EQ(dialogs->messages(), c.message.isEmpty() ? QStringList() : QStringList({c.message}));
        EXPECT_TRUE(control<QPushButton>(c.button)->isEnabled());
        EXPECT_FALSE(control<QProgressBar>("ProgressBar")->isVisible());
    }
    // The whole picture in one block when the register takes commands of any length.
    EmuModelParams::Set(device(), 27, 1);
    EmuModelParams::Set(device(), 53, INT_MAX);
    choose("cbGraphBufferType", 0);
    clearJournal();
    click("btnLoadImageEx");
    EXPECT_EQ(callCount(LoadLineDataEx), 1);
    expectExtended(image, 1);
}

// The model's first graphics line fills the line fields when a picture is opened: refused, the
// fields kept, when the last line of the picture would lie beyond the largest line number or the
// line is negative.
TEST_F(TPrintImageTest, OpenRefusesAFirstGraphicsLineThatLeavesNoRoomForThePicture)
{
    struct TCase {
        int first;
        int height;
        QString message; // empty: the fields show first and first + height - 1
    };
    const TCase cases[] = {
        {INT_MAX, 1, {}},
        {INT_MAX - 9, 10, {}},
        {INT_MAX, 2,
            QStringLiteral("Номер последней строки изображения 2147483648 вне допустимого диапазона (первая строка "
                           "графики ККТ: 2147483647, высота изображения: 2)")},
        {INT_MAX - 8, 10,
            QStringLiteral("Номер последней строки изображения 2147483648 вне допустимого диапазона (первая строка "
                           "графики ККТ: 2147483639, высота изображения: 10)")},
        {-1, 10, QStringLiteral("ККТ сообщила недопустимый номер первой строки графики: \"-1\"")},
        {INT_MIN, 10, QStringLiteral("ККТ сообщила недопустимый номер первой строки графики: \"-2147483648\"")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.first);
        setValue("seFirstLineNumber", 7);
        setValue("seLastLineNumber", 8);
        EmuModelParams::Set(device(), 27, c.first);
        dialogs->clear();
        open(Pattern(20, c.height));
        EXPECT_EQ(control<QLabel>("lblImageSize")->text(), QStringLiteral("20x%1").arg(c.height));
        if (c.message.isEmpty()) {
            EXPECT_TRUE(dialogs->messages().isEmpty()) << dialogs->messages().join('\n').toStdString();
            EXPECT_EQ(control<QSpinBox>("seFirstLineNumber")->value(), c.first);
            EXPECT_EQ(control<QSpinBox>("seLastLineNumber")->value(), c.first + (c.height - 1));
        } else {
            EXPECT_EQ(dialogs->messages(), QStringList({c.message}));
            EXPECT_EQ(control<QSpinBox>("seFirstLineNumber")->value(), 7);
            EXPECT_EQ(control<QSpinBox>("seLastLineNumber")->value(), 8);
        }
    }
}

TEST_F(TPrintImageTest, Graphics512ResendsAFailedLastBlockOnYes)
{
    const QImage image = Pattern(500, 10);
    open(image);
    choose("cbGraphBufferType", 1);
    setValue("seFirstLineNumber", 3);
    // (250 - 12) div 63 = 3 lines per block: blocks of 3, 3, 3 and 1.
    clearJournal();
    scripts().pass(LoadGraphics512, 3);
    scripts().next(LoadGraphics512, 2);
    dialogs->answers.enqueue(TMsgResult::Yes);
    click("btnLoad512");
    // The command length is the model parameter read first.
    EXPECT_EQ(calls(),
        "ReadModelParamValue→0; LoadGraphics512→0; LoadGraphics512→0; LoadGraphics512→0; "
        "LoadGraphics512→2; LoadGraphics512→0");
    for (int y = 0; y < image.height(); ++y)
        EXPECT_EQ(EmuGraphics::Line(device(), TBuffer::Graphics512, 3 + y).left(63), GetLineData(image, y, 1, true));
    EXPECT_TRUE(journal().contains("FirstLineNumber=12; LineLength=63;"));

    // "Нет" ends; with no room for a line nothing is sent.
    clearJournal();
    scripts().next(LoadGraphics512, 2);
    dialogs->answers.enqueue(TMsgResult::No);
    click("btnLoad512");
    EXPECT_EQ(calls(), "ReadModelParamValue→0; LoadGraphics512→2");
    EmuModelParams::Set(device(), 53, 60);
    clearJournal();
    click("btnLoad512");
    EXPECT_EQ(calls(), "ReadModelParamValue→0");

    // Printed with the scales.
    clearJournal();
    setValue("seLastLineNumber", 12);
    setValue("edtVertScale", 2);
    click("btnPrintGraphics512");
    EXPECT_TRUE(journal().endsWith("UseReceiptRibbon=True; UseJournalRibbon=True; UseSlipDocument=True; "
                                   "DelayedPrint=False; UseSlipCheck=False; FirstLineNumber=3; LastLineNumber=12; "
                                   "VertScale=2; HorizScale=1; PrintGraphics512→0"))
        << journal().toStdString();
    EXPECT_EQ(EmuPaper::Items(device()).size(), 3) << "one raster on each station";
    const auto rasters = RasterItems(device());
    ASSERT_EQ(rasters.size(), 1);
    EXPECT_EQ(rasters[0].rows, 20);
    EXPECT_EQ(rasters[0].data.mid(64, 63), GetLineData(image, 0, 1, true));
}

TEST_F(TPrintImageTest, FiltersChangeThePictureThatLaterLoadsSend)
{
    QImage image(40, 4, QImage::Format_RGB32);
    image.fill(qRgb(220, 220, 220));
    image.setPixel(5, 1, qRgb(90, 90, 90));
    open(image);
    click("btnMonochrome1");
    EXPECT_EQ(page.Picture().format(), QImage::Format_Mono);
    QByteArray row(40, '\0');
    row[0] = 0x20;
    EXPECT_EQ(GetLineData(page.Picture(), 1, 0, false), row);
    EXPECT_FALSE(control<QProgressBar>("ProgressBar")->isVisible());

    setValue("seFirstLineNumber", 1);
    click("btnDrawEx"); // prints whatever the buffer holds
    clearJournal();
    click("btnWideLoad");
    EXPECT_EQ(EmuGraphics::Line(device(), TBuffer::Extended, 2), row);

    click("btnMonochrome2");
    EXPECT_EQ(GetLineData(page.Picture(), 1, 0, false), row) << "the black dot stays darker than its neighbours";
}

TEST_F(TPrintImageTest, PrintButtonsPutTheBufferOnThePaper)
{
    const QImage image = Pattern(64, 8);
    open(image);
    click("btnLoadImage");
    setValue("seLastLineNumber", 8);
    EmuPaper::Clear(device());
    clearJournal();
    click("btnDraw");
    EXPECT_EQ(journal(), "FirstLineNumber=1; LastLineNumber=8; Draw→0");
    const auto rasters = RasterItems(device());
    ASSERT_EQ(rasters.size(), 1);
    QByteArray expected;
    for (int y = 0; y < 8; ++y)
        expected += GetLineData(image, y, 0, false);
    EXPECT_EQ(rasters[0].data, expected);

    clearJournal();
    tick("chbUseJournalRibbon", false);
    tick("chbUseSlipDocument", false);
    setValue("edtHorizScale", 2);
    click("btnDrawScale");
    EXPECT_EQ(calls(), "DrawScale→0");
    EXPECT_EQ(RasterItems(device()).last().bytesPerRow, 72);
}

TEST_F(TPrintImage2Test, TheDriverLoadsTheFileAndReportsItsLines)
{
    QImage image(32, 12, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setPixel(0, 0, qRgb(0, 0, 0));
    const QString file = folder.filePath("picture.bmp");
    image.save(file);
    dialogs->paths.enqueue(file);
    click("btnOpen");
    EXPECT_EQ(control<QLineEdit>("edtFileName")->text(), file);
    EXPECT_FALSE(control<QLabel>("Image")->pixmap().isNull());

    click("btnLoadImage");
    EXPECT_EQ(journal(), "LineNumber=1; ShowProgress=False; CenterImage=True; FileName=" + file + "; LoadImage→0");
    EXPECT_EQ(control<QSpinBox>("seFirstLineNumber")->value(), 1);
    EXPECT_EQ(control<QSpinBox>("seLastLineNumber")->value(), 12);
    clearJournal();
    click("btnDrawEx");
    EXPECT_EQ(calls(), "DrawEx→0");
    ASSERT_EQ(RasterItems(device()).size(), 1);
    EXPECT_EQ(quint8(RasterItems(device())[0].data[18]), 0x01) << "centred: dot 144 of 320";

    // An unreadable file: the driver's code shows in the result panel, the fields stay.
    setText("edtFileName", folder.filePath("missing.bmp"));
    clearJournal();
    click("btnLoadImage");
    EXPECT_EQ(calls(), "LoadImage→-3");
}

TEST_F(TPrintLineTest, PrintsTheTypedLineAndABlackLineOfTheGivenLength)
{
    click("btnPrintLine");
    EXPECT_EQ(journal(),
        "UseReceiptRibbon=True; UseJournalRibbon=True; UseSlipDocument=True; DelayedPrint=False; "
        "UseSlipCheck=False; LineDataHex=FF FF FF FF FF FF FF FF FF FF FF FF ; LineNumber=10; "
        "LineSwapBytes=False; PrintLine→0");
    EXPECT_EQ(EmuPaper::Items(device()).size(), 3) << "one line on each station";
    ASSERT_EQ(RasterItems(device()).size(), 1);
    EXPECT_EQ(RasterItems(device())[0].data, QByteArray(12, char(0xFF)).repeated(10));

    EmuPaper::Clear(device());
    clearJournal();
    setValue("seByteCount", 72);
    click("btnPrintBlackLine");
    EXPECT_EQ(journal(),
        "FontType=1; ModelParamNumber=55; ReadModelParamValue→0; LineData=" + StrToHex(QByteArray(72, char(0xFF)))
            + "; LineNumber=20; PrintLine→0");
    EXPECT_EQ(RasterItems(device()).size(), 1) << "the typed hex line does not print again";

    // Above the printer's width: refused before any print.
    clearJournal();
    setValue("seByteCount", 73);
    click("btnPrintBlackLine");
    EXPECT_EQ(calls(), "ReadModelParamValue→0");
    EXPECT_EQ(dialogs->messages().last(), "Неверная длина линии");

    // Without a width parameter the font's print width counts; 0 bytes send empty line data.
    EmuModelParams::Set(device(), 55, 0);
    setValue("seByteCount", 0);
    clearJournal();
    click("btnPrintBlackLine");
    EXPECT_EQ(journal(),
        "FontType=1; ModelParamNumber=55; ReadModelParamValue→0; GetFontMetrics→0; LineData=; "
        "LineNumber=20; PrintLine→0");
}
