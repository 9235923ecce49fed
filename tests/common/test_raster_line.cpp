// Raster lines from images and the two monochrome filters.
#include "common/graphics/RasterLine.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QImage White(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::white);
    return image;
}

} // namespace

TEST(RasterLine, PacksRowsLowestBitLeftmostPaddedToTheBufferLine)
{
    QImage image = White(100, 3);
    for (int x : {0, 9, 23, 99})
        image.setPixel(x, 1, qRgb(0, 0, 0));
    image.setPixel(1, 1, qRgb(0, 0, 1)); // almost black prints nothing

    const QByteArray line = GetLineData(image, 1, 0, false);
    ASSERT_EQ(line.size(), 40);
    EXPECT_EQ(quint8(line[0]), 0x01);
    EXPECT_EQ(quint8(line[1]), 0x02);
    EXPECT_EQ(quint8(line[2]), 0x80);
    EXPECT_EQ(quint8(line[12]), 0x08); // x = 99 is bit 3 of byte 12
    EXPECT_EQ(line.mid(13), QByteArray(27, '\0'));
    EXPECT_EQ(GetLineData(image, 1, 1, false).size(), 64);
    EXPECT_EQ(GetLineData(image, 1, 0, true), line.left(13));
    EXPECT_EQ(GetLineData(image, 0, 0, false), QByteArray(40, '\0'));

    // A wide image keeps only the dots of the line.
    QImage wide = White(700, 1);
    wide.setPixel(319, 0, qRgb(0, 0, 0));
    wide.setPixel(320, 0, qRgb(0, 0, 0));
    EXPECT_EQ(GetLineData(wide, 0, 0, true).size(), 40);
    EXPECT_EQ(quint8(GetLineData(wide, 0, 0, false)[39]), 0x80);
    EXPECT_EQ(quint8(GetLineData(wide, 0, 1, false)[40]), 0x01);
}

TEST(RasterLine, TransparentPixelsShowThePaperWhateverTheirColour)
{
    QImage image(16, 1, QImage::Format_ARGB32);
    image.fill(qRgba(0, 0, 0, 0)); // transparent black
    image.setPixel(2, 0, qRgba(0, 0, 0, 255));
    image.setPixel(3, 0, qRgba(0, 0, 0, 254));
    EXPECT_EQ(GetLineData(image, 0, 0, true), QByteArray::fromHex("0400"));
    // Filters see the same white paper through the transparency.
    EXPECT_EQ(MonochromeImage(image).pixel(0, 0), qRgb(255, 255, 255));
}

TEST(RasterLine, MatchesTheBytesOfAPortableBitmapWithEachByteReversed)
{
    // PBM stores the leftmost dot in the highest bit, the raster line in the lowest.
    QImage image(203, 37, QImage::Format_Mono);
    image.setColor(0, qRgb(255, 255, 255));
    image.setColor(1, qRgb(0, 0, 0));
    QRandomGenerator random(14);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, random.bounded(2));
    QByteArray pbm;
    QBuffer buffer(&pbm);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PBM"));
    // "P4\n203 37\n" then the rows.
    const qsizetype header = pbm.indexOf('\n', pbm.indexOf('\n') + 1) + 1;
    const int rowBytes = (image.width() + 7) / 8;
    ASSERT_EQ(pbm.size() - header, qsizetype(rowBytes) * image.height());
    for (int y = 0; y < image.height(); ++y) {
        QByteArray expected = SwapLineBytes(pbm.mid(header + qsizetype(y) * rowBytes, rowBytes));
        expected[rowBytes - 1] = char(expected[rowBytes - 1] & ((1 << (image.width() % 8)) - 1)); // PBM pad bits
        EXPECT_EQ(GetLineData(image, y, 0, true), expected) << "row " << y;
        EXPECT_EQ(GetLineData(image, y, 0, false).mid(rowBytes), QByteArray(40 - rowBytes, '\0'));
    }
}

// A picture file cut short reads as far as it goes: what it does not hold is white, the same
// at every read, never what the memory held.
TEST(RasterLine, AnImageFileCutShortIsWhiteWhereItEnds)
{
    QTemporaryDir folder;
    // A black bitmap of 24-bit pixels whose rows lie bottom up in the file, and a copy that
    // keeps only its two lowest rows; the same with 8-bit indexed pixels, white first in the
    // palette.
    const auto bitmap = [](int width, int height, int bits) {
        const int row = ((width * bits / 8) + 3) & ~3;
        const int palette = bits == 8 ? 256 * 4 : 0;
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setByteOrder(QDataStream::LittleEndian);
        out.writeRawData("BM", 2);
        out << quint32(54 + palette + row * height) << quint32(0) << quint32(54 + palette);
        out << quint32(40) << qint32(width) << qint32(height) << quint16(1) << quint16(bits) << quint32(0)
            << quint32(row * height) << qint32(2835) << qint32(2835) << quint32(bits == 8 ? 256 : 0) << quint32(0);
        for (int i = 0; i < palette / 4; ++i)
            out << quint32(i == 0 ? 0xFFFFFF : 0);
        bytes += QByteArray(row * height, bits == 8 ? '\x01' : '\0');
        return bytes;
    };
    for (const int bits : {24, 8}) {
        SCOPED_TRACE(bits);
        const QByteArray whole = bitmap(64, 6, bits);
        const int row = 64 * bits / 8;
        const QString file = folder.filePath(QStringLiteral("cut%1.bmp").arg(bits));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(whole.left(whole.size() - 4 * row));
        f.close();
        QImage image;
        ASSERT_TRUE(ReadImageFile(file, image));
        ASSERT_EQ(image.size(), QSize(64, 6));
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 64; ++x)
                ASSERT_EQ(image.pixel(x, y) & 0xFFFFFF, y >= 4 ? 0u : 0xFFFFFFu) << x << ", " << y;
    }
    QImage image;
    const QString notAnImage = folder.filePath(QStringLiteral("text.bmp"));
    QFile f(notAnImage);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not an image");
    f.close();
    EXPECT_FALSE(ReadImageFile(notAnImage, image));
}

TEST(MonochromeFilters, UniformImagesBecomeWhite)
{
    for (QRgb colour : {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(120, 30, 200), qRgb(1, 1, 1)}) {
        QImage image(12, 9, QImage::Format_RGB32);
        image.fill(colour);
        for (const QImage& filtered : {MonochromeImage(image), MonochromeImage2(image)}) {
            EXPECT_EQ(filtered.format(), QImage::Format_Mono);
            for (int y = 0; y < filtered.height(); ++y)
                EXPECT_EQ(GetLineData(filtered, y, 0, true), QByteArray(2, '\0')) << std::hex << colour;
        }
    }
}

TEST(MonochromeFilters, MeanThresholdAndLocalMeanMarkTheDarkPixels)
{
    QImage image(6, 5, QImage::Format_RGB32);
    image.fill(qRgb(200, 200, 200));
    image.setPixel(2, 2, qRgb(100, 100, 100)); // darker than its neighbours and the mean
    image.setPixel(0, 0, qRgb(0, 0, 0)); // dark, but on the border
    EXPECT_DOUBLE_EQ(GetAvColor(image), (28.0 * 3 * 200 * 200 + 3 * 100 * 100) / 30.0);
    EXPECT_EQ(ColorToInt(qRgb(1, 2, 3)), 6);
    EXPECT_EQ(GetPixelColor(qRgb(1, 2, 3)), 14);

    const QImage mean = MonochromeImage(image);
    EXPECT_EQ(GetLineData(mean, 0, 0, true), QByteArray::fromHex("01"));
    EXPECT_EQ(GetLineData(mean, 2, 0, true), QByteArray::fromHex("04"));
    EXPECT_EQ(GetLineData(mean, 1, 0, true), QByteArray::fromHex("00"));

    const QImage local = MonochromeImage2(image);
    EXPECT_EQ(GetLineData(local, 0, 0, true), QByteArray::fromHex("00")); // border stays white
    EXPECT_EQ(GetLineData(local, 2, 0, true), QByteArray::fromHex("04"));
    // The neighbours of the dark pixel are lighter than their own neighbourhood: white.
    EXPECT_EQ(GetLineData(local, 1, 0, true), QByteArray::fromHex("00"));
    EXPECT_EQ(GetLineData(local, 3, 0, true), QByteArray::fromHex("00"));
}
