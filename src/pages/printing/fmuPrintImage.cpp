/*
 * Page that loads a bitmap, can turn it monochrome, sends its rows to the register's graphics
 * memory by several commands, and prints a range of stored lines. OpenFile keeps the picture in
 * FImage and fills the line fields from the model's first graphics line. The load and monochrome
 * actions run through Run, which skips them when there is no picture and shows the progress bar
 * while they work. Loads that fail on a row ask whether to go on, and the draw commands send the
 * first and last line fields, with flags and scales for the extended ones.
 */
#include "fmuPrintImage.h"

#include "common/errors/Dialogs.h"
#include "common/graphics/RasterLine.h"
#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QSpinBox>

#include <climits>
#include <type_traits>

using namespace Layouting;

namespace {

// LoadImage sends at most this many rows, and block loading counts this many bytes per line when
// sizing a block.
constexpr int MaxBasicLines = 200;
constexpr int ExtendedLineBytes = 40;

QString BitmapFilter() { return QStringLiteral("Bitmaps (*.bmp)"); }

// Used for the line fields, which accept any int; LineAfter checks the sums made from them.
QSpinBox* NewUnboundedSpin(QWidget* parent, const char* name, int value)
{
    return NewSpin(parent, name, INT_MIN, INT_MAX, value);
}

// The buffer line `offset` lines after `first` (the first line field is unbounded); a line
// past the largest line number ends the load with an error instead of wrapping round.
int LineAfter(int first, int offset)
{
    // The sum is done in 64 bits so the check can see overflow: first INT_MAX and offset 1 give
    // 2147483648, which fails instead of turning negative.
    const qint64 line = qint64(first) + offset;
    if (line > INT_MAX || line < INT_MIN)
        RaiseError(GetRes("Номер строки %1 вне допустимого диапазона").arg(line));
    return int(line);
}

// The register's longest command in bytes; a negative length, which no register has, ends the
// operation with a message before anything is worked out from it.
int CommandLength(TDriver& driver)
{
    // Checked here because block sizes are divided out of this length.
    const int length = driver.MaxCmdLength();
    if (length < 0)
        RaiseError(GetRes("ККТ сообщила недопустимую длину команды: %1 байт").arg(length));
    return length;
}

} // namespace

// The line fields default to 1 and 200, and the scales take 1..255. The progress bar stays hidden
// until Run shows it.
TfmPrintImage::TfmPrintImage(QWidget* parent)
    : TPage(parent), Image(NewLabel(this, "Image")), lblImageSize(NewLabel(this, "lblImageSize")),
      cbGraphBufferType(NewCombo(
          this, "cbGraphBufferType", QStringList {GetRes("Буфер расшир. графики"), GetRes("Буфер графики 512")})),
      seFirstLineNumber(NewUnboundedSpin(this, "seFirstLineNumber", 1)),
      seLastLineNumber(NewUnboundedSpin(this, "seLastLineNumber", 200)),
      edtVertScale(NewSpin(this, "edtVertScale", 1, 255, 1)), edtHorizScale(NewSpin(this, "edtHorizScale", 1, 255, 1)),
      FFlags(this), ProgressBar(Named(new QProgressBar(this), "ProgressBar"))
{
    setWindowTitle(GetRes("Изображение"));
    ProgressBar->hide();
    Image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* pnlImage = Named(new QScrollArea(this), "pnlImage");
    pnlImage->setWidget(Image);
    pnlImage->setWidgetResizable(true);
    pnlImage->setMinimumHeight(200);
    Column {
        pnlImage,
        Row {GetRes("Размер изображения:"), lblImageSize, st},
        Row {
            Form {
                {GetRes("Графический буфер:"), cbGraphBufferType},
                {GetRes("№ первой строки:"), seFirstLineNumber},
                {GetRes("№ посл. строки:"), seLastLineNumber},
                {GetRes("Коэф. верт. масшт.:"), edtVertScale},
                {GetRes("Коэф. гориз. масшт.:"), edtHorizScale},
            },
            FFlags.Panel(this),
            Column {
                Button("btnOpen", "Открыть файл", [this] { OpenFile(); }),
                Button("btnMonochrome1", "Монохромизировать1", [this] { Monochrome(false); }),
                Button("btnMonochrome2", "Монохромизировать2", [this] { Monochrome(true); }),
                st,
            },
            Column {
                Button("btnLoadImage", "Загрузка изображения", [this] { LoadImage(); }),
                Button("btnLoadImageEx", "Расширенная загрузка", [this] { LoadImageEx(); }),
                Button("btnWideLoad", "Загрузка одной командой", [this] { WideLoadImage(); }),
                Button("btnLoad512", "Загрузка графики 512", [this] { LoadGraphics512(); }),
                st,
            },
            Column {
                Button("btnDraw", "Печать изображения", [this] { DrawImage(); }),
                Button("btnDrawEx", "Расширенная печать", [this] { DrawEx(); }),
                Button("btnDrawScale", "Печать с масштабир.", [this] { DrawScale(); }),
                Button("btnPrintGraphics512", "Печать графики 512", [this] { PrintGraphics512(); }),
                st,
            },
        },
        ProgressBar,
    }
        .attachTo(this);
}

// FImage, the shown pixmap and the size label are set together here, so every action works on the
// picture on screen.
void TfmPrintImage::SetPicture(const QImage& image)
{
    FImage = image;
    Image->setPixmap(QPixmap::fromImage(image));
    lblImageSize->setText(QStringLiteral("%1x%2").arg(image.width()).arg(image.height()));
}

// Row 0 is the extended graphics buffer and row 1 the 512 buffer; the index goes to the driver as
// the buffer type.
int TfmPrintImage::BufferType() const { return cbGraphBufferType->currentIndex(); }

void TfmPrintImage::OpenFile()
{
    TPageBracket bracket(*this);
    // An empty name, as from a cancelled dialog, leaves everything as it was.
    const QString fileName = Dialogs().openFile({}, QCoreApplication::applicationDirPath() + u'/', BitmapFilter());
    if (fileName.isEmpty())
        return;
    QImage image;
    if (!ReadImageFile(fileName, image))
        RaiseError(GetRes("Не удалось загрузить изображение из файла \"%1\"").arg(fileName));
    SetPicture(image);
    TDriver& driver = bracket.driver();
    driver.setModelParamNumber(ModelParam::FirstDrawLine);
    // A failed read keeps the picture but leaves the line fields unchanged.
    if (driver.ReadModelParamValue() != 0)
        return;
    // The model's first graphics line, refused (the fields left as they were) when it is not a
    // line number or the image would end beyond the largest one.
    const QString answer = driver.ModelParamValue().toString();
    bool number = false;
    const int first = answer.trimmed().toInt(&number);
    if (!number || first < 0)
        RaiseError(GetRes("ККТ сообщила недопустимый номер первой строки графики: \"%1\"").arg(answer));
    // The last line is first + height - 1, worked out in 64 bits; e.g. first 1 and a 300-row image
    // give 300.
    const qint64 last = qint64(image.height()) + first - 1;
    if (last > INT_MAX)
        RaiseError(GetRes("Номер последней строки изображения %1 вне допустимого диапазона (первая строка графики "
                          "ККТ: %2, высота изображения: %3)")
                       .arg(last)
                       .arg(first)
                       .arg(image.height()));
    seFirstLineNumber->setValue(first);
    seLastLineNumber->setValue(int(last));
}

template <typename Fn> void TfmPrintImage::Run(Fn body)
{
    // With no picture nothing runs, not even the bracket.
    if (FImage.isNull())
        return;
    TPageBracket bracket(*this);
    // Its destructor hides the bar on every way out of Run, including a return or an exception
    // from body.
    struct TBar {
        QProgressBar* bar;
        ~TBar() { bar->hide(); }
    } shown {ProgressBar};
    ProgressBar->setValue(0);
    ProgressBar->show();
    // Load bodies take the driver; the monochrome body takes nothing but still runs inside the
    // bracket.
    if constexpr (std::is_invocable_v<Fn, TDriver&>)
        body(bracket.driver());
    else
        body();
}

void TfmPrintImage::Progress(int done, int total)
{
    // The maximum is kept at least 1, since a 0..0 range turns a QProgressBar into a busy
    // indicator; user input is excluded while events are processed.
    ProgressBar->setMaximum(qMax(1, total));
    ProgressBar->setValue(done);
    ProcessPageMessages(QEventLoop::ExcludeUserInputEvents);
}

bool TfmPrintImage::ContinueAfterError(TDriver& driver)
{
    // Shows the result code and its description; Yes is the default, and only Yes continues.
    const QString text
        = QStringLiteral("Error %1: %2\n\rContinue?").arg(driver.ResultCode()).arg(driver.ResultCodeDescription());
    return Dialogs().message(TMsgIcon::Question, AppTitle(), text, TMsgButtons::YesNo, TMsgResult::Yes)
        == TMsgResult::Yes;
}

void TfmPrintImage::LoadImage()
{
    Run([this](TDriver& driver) {
        // Rows are numbered from 1 here, up to 200, and use the selected buffer type. i moves only
        // on success, so "Да" sends the same row again and "Нет" ends the load.
        const int count = qMin(FImage.height(), MaxBasicLines);
        for (int i = 0; i < count;) {
            driver.setLineNumber(i + 1);
            driver.setLineData(GetLineData(FImage, i, BufferType(), false));
            if (driver.LoadLineData() == 0)
                ++i;
            else if (!ContinueAfterError(driver))
                return;
            Progress(i, count);
        }
    });
}

void TfmPrintImage::LoadImageEx()
{
    Run([this](TDriver& driver) {
        // With block graphics, the first line comes from the driver's FirstDrawLine, not from the
        // field.
        if (driver.CapLoadBlockGraphics()) {
            LoadBlockGraphics(driver);
            return;
        }
        const int first = seFirstLineNumber->value();
        // Line numbers run on from the first-line field, one per row, always in buffer type 0; a
        // failed row is sent again on "Да".
        for (int i = 0; i < FImage.height();) {
            driver.setLineNumber(LineAfter(first, i));
            driver.setLineData(GetLineData(FImage, i, 0, false));
            if (driver.LoadLineDataEx() == 0)
                ++i;
            else if (!ContinueAfterError(driver))
                return;
            Progress(i, FImage.height());
        }
    });
}

void TfmPrintImage::LoadBlockGraphics(TDriver& driver)
{
    const int length = CommandLength(driver);
    // E.g. a 250-byte command gives (250-10)/40 = 6 lines per block, and 49 bytes gives 0.
    const int perBlock = (length - 10) / ExtendedLineBytes;
    // A command too short for one line would send empty blocks for ever.
    if (perBlock < 1)
        RaiseError(GetRes("Длина команды ККТ (%1 байт) недостаточна для блочной загрузки графики").arg(length));
    const int firstLine = driver.FirstDrawLine();
    for (int i = 0; i < FImage.height();) {
        driver.setLineNumber(LineAfter(firstLine, i));
        driver.setLineData({});
        // Rows are appended to the block through the driver's own LineData.
        for (int k = 0; k < perBlock && i < FImage.height(); ++k, ++i)
            driver.setLineData(driver.LineData() + GetLineData(FImage, i, 0, false));
        // i is already past this block, so "Да" goes on to the next block instead of resending
        // this one.
        if (driver.LoadLineDataEx() != 0 && !ContinueAfterError(driver))
            return;
        Progress(i, FImage.height());
    }
}

void TfmPrintImage::WideLoadImage()
{
    Run([this](TDriver& driver) {
        QByteArray data;
        // The whole picture goes in one LineData at the first-line field, and the result is not
        // checked.
        for (int i = 0; i < FImage.height(); ++i)
            data += GetLineData(FImage, i, 0, false);
        driver.setLineNumber(seFirstLineNumber->value());
        driver.setLineData(data);
        driver.WideLoadLineData();
    });
}

void TfmPrintImage::LoadGraphics512()
{
    Run([this](TDriver& driver) {
        const int first = seFirstLineNumber->value();
        // Every row is taken to have row 0's cut length; e.g. a 256-byte command and 72-byte rows
        // give (256-12)/72 = 3 rows per block.
        const int length = int(GetLineData(FImage, 0, BufferType(), true).size());
        const int height = FImage.height();
        const int perBlock = (CommandLength(driver) - 12) / length;
        int p = 1;
        while (p <= height) {
            // The block: the cut lines of rows p-1 .. p+N-2, ending at the last row.
            QByteArray block;
            int lines = 0;
            for (int row = p - 1; row < height && lines < perBlock; ++row, ++lines)
                block += GetLineData(FImage, row, BufferType(), true);
            driver.setFirstLineNumber(LineAfter(first, p - 1));
            driver.setLineLength(length);
            driver.setLineData(block);
            // An empty block, as when no row fits in a command, ends the load.
            if (driver.LineData().isEmpty())
                return;
            driver.setLineNumber(lines);
            driver.setGraphBufferType(BufferType());
            // A failed block is sent again on "Да"; the load ends after the last block went
            // through, or on "Нет".
            if (driver.LoadGraphics512() == 0)
                p += lines;
            else if (!ContinueAfterError(driver))
                return;
            // p counts rows from 1: a height of 7 with 3 rows per block sends rows 0-2, 3-5 and 6,
            // with p going 1, 4, 7, 8.
            Progress(qMin(p - 1, height), height);
        }
    });
}

void TfmPrintImage::Monochrome(bool localMean)
{
    // localMean picks MonochromeImage2, otherwise MonochromeImage, and the result replaces the
    // picture through SetPicture.
    Run([this, localMean] {
        const TRasterProgress progress = [this](int done, int total) { Progress(done, total); };
        SetPicture(localMean ? MonochromeImage2(FImage, progress) : MonochromeImage(FImage, progress));
    });
}

void TfmPrintImage::DrawImage()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    // Prints the stored lines between the two fields, as entered.
    driver.setFirstLineNumber(seFirstLineNumber->value());
    driver.setLastLineNumber(seLastLineNumber->value());
    driver.Draw();
}

void TfmPrintImage::ApplyExtended(TDriver& driver)
{
    // Shared by DrawEx, DrawScale and PrintGraphics512: the flags are applied first, then the line
    // range.
    FFlags.Apply(driver);
    driver.setFirstLineNumber(seFirstLineNumber->value());
    driver.setLastLineNumber(seLastLineNumber->value());
}

void TfmPrintImage::DrawEx()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    ApplyExtended(driver);
    driver.DrawEx();
}

void TfmPrintImage::DrawScale()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    ApplyExtended(driver);
    // The scaled prints add the scale factors 1..255 from the form.
    driver.setVertScale(edtVertScale->value());
    driver.setHorizScale(edtHorizScale->value());
    driver.DrawScale();
}

void TfmPrintImage::PrintGraphics512()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    ApplyExtended(driver);
    driver.setVertScale(edtVertScale->value());
    driver.setHorizScale(edtHorizScale->value());
    driver.PrintGraphics512();
}
