// An image file holding the input's bytes, given to the register as the image pages give it:
// - the register's LoadImage takes exactly the files that read as an image, and then holds
//   in its graphics buffer, from the first line it names to the last, the rows of the image
//   as they show on white paper: a dot wherever a pixel is darker than half way;
// - the page's filters keep the picture's size and leave nothing but black and white, and a
//   raster line holds a dot exactly for each black pixel of its row (pictures of up to 65,536
//   pixels, so that a run stays short).
#include "FuzzSupport.h"
#include "common/graphics/RasterLine.h"
#include "driver/Fendrix.h"
#include "emulator/EmuErrors.h"
#include "emulator/EmuTesting.h"
#include "emulator/families/emuGraphics.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

using enum TFendrixMember;

namespace {

bool Dot(const QByteArray& line, int x) { return x / 8 < line.size() && (quint8(line[x / 8]) & (1u << (x % 8))) != 0; }

void CheckFilter(const QImage& picture, const QImage& filtered)
{
    FUZZ_CHECK(filtered.size() == picture.size(),
        QStringLiteral("%1x%2 filtered to %3x%4")
            .arg(picture.width())
            .arg(picture.height())
            .arg(filtered.width())
            .arg(filtered.height()));
    const QImage rgb = filtered.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb pixel = rgb.pixel(x, y) & 0xFFFFFFu;
            FUZZ_CHECK(pixel == 0 || pixel == 0xFFFFFFu, QStringLiteral("a grey pixel at %1, %2").arg(x).arg(y));
        }
    for (const int buffer : {0, 1})
        for (const bool cut : {false, true})
            for (int y = 0; y < filtered.height(); ++y) {
                const QByteArray line = GetLineData(filtered, y, buffer, cut);
                const int length
                    = cut ? qMin(RasterLineLength(buffer), (filtered.width() + 7) / 8) : RasterLineLength(buffer);
                FUZZ_CHECK(line.size() == length, QStringLiteral("a line of %1 bytes").arg(line.size()));
                for (int x = 0; x < length * 8; ++x)
                    FUZZ_CHECK(Dot(line, x) == (x < filtered.width() && IsBlackPixel(filtered.pixel(x, y))),
                        QStringLiteral("dot %1 of row %2").arg(x).arg(y));
            }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzEnvironment();
    static QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("picture.png"));
    {
        QFile f(file);
        FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate)
                && f.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size),
            f.errorString());
    }
    QImage picture;
    const bool loads = ReadImageFile(file, picture);

    auto setup = ResetEmuWorld(TEmuWorldConfig {});
    TFendrix driver;
    const int first = 1 + int(size % 7);
    driver.setFileName(file);
    driver.setCenterImage(false);
    driver.setLineNumber(first);
    const int code = driver.LoadImage();
    if (!loads) {
        FUZZ_CHECK(code == EmuCode::BadArgument, QStringLiteral("a file that is no image: %1").arg(code));
        return 0;
    }
    FUZZ_CHECK(code == 0, QStringLiteral("an image refused: %1 %2").arg(code).arg(driver.ResultCodeDescription()));
    const int rows = qMin(picture.height(), EmuGraphics::ExtendedLines - first + 1);
    FUZZ_CHECK(driver.FirstLineNumber() == first && driver.LastLineNumber() == first + rows - 1,
        QStringLiteral("lines %1..%2 of %3 rows").arg(driver.FirstLineNumber()).arg(driver.LastLineNumber()).arg(rows));
    const QImage paper = OnWhitePaper(picture);
    const int dots = qMin(picture.width(), EmuGraphics::LineBytes * 8);
    for (int y = 0; y < rows; ++y) {
        const QByteArray line = EmuGraphics::Line(setup.world.device(0), EmuGraphics::TBuffer::Extended, first + y);
        for (int x = 0; x < EmuGraphics::LineBytes * 8; ++x)
            FUZZ_CHECK(Dot(line, x) == (x < dots && qGray(paper.pixel(x, y)) < 128),
                QStringLiteral("dot %1 of row %2").arg(x).arg(y));
    }

    if (qint64(picture.width()) * picture.height() <= (1 << 16)) {
        CheckFilter(picture, MonochromeImage(picture));
        CheckFilter(picture, MonochromeImage2(picture));
    }
    return 0;
}
