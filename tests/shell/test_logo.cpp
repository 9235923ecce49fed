// The logo of the main window's band is the picture kept of LumidorLogo at the band's height.
#include "shell/Logo.h"

#include <QFont>
#include <QFontInfo>
#include <QImage>

#include <gtest/gtest.h>

namespace {

QImage Pixels(const QPixmap& pixmap) { return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied); }

// The first pixel of `columns` where the two differ, or "".
std::string Difference(const QImage& kept, const QImage& drawn, int fromColumn, int toColumn)
{
    for (int y = 0; y < kept.height(); ++y)
        for (int x = fromColumn; x < toColumn; ++x)
            if (kept.pixel(x, y) != drawn.pixel(x, y))
                return QStringLiteral("(%1, %2): %3 instead of %4")
                    .arg(x)
                    .arg(y)
                    .arg(kept.pixel(x, y), 8, 16)
                    .arg(drawn.pixel(x, y), 8, 16)
                    .toStdString();
    return {};
}

} // namespace

TEST(Logo, TheBandsLogoIsTheLogoDrawnAtTheBandsHeight)
{
    constexpr int height = 29;
    const QImage kept = Pixels(LumidorBandLogo());
    const QImage drawn = Pixels(LumidorLogo(height));
    ASSERT_FALSE(kept.isNull());
    ASSERT_EQ(kept.height(), height);
    // The receipt roll at the left is drawn without the font: the same pixels everywhere.
    const int mark = height * 3 / 4 + height / 4;
    EXPECT_EQ(Difference(kept, drawn, 0, mark), "");
    // The name is white on nothing, in the text's place.
    int white = 0;
    for (int y = 0; y < kept.height(); ++y)
        for (int x = mark; x < kept.width(); ++x)
            white += kept.pixel(x, y) == qRgba(255, 255, 255, 255);
    EXPECT_GT(white, 40);
    EXPECT_EQ(kept.pixel(kept.width() - 1, 0), qRgba(0, 0, 0, 0));
    // With the font it was drawn with, the whole picture is what the logo's drawing gives.
    if (QFontInfo(QFont()).family() == QLatin1String("DejaVu Sans")) {
        ASSERT_EQ(kept.size(), drawn.size());
        EXPECT_EQ(Difference(kept, drawn, 0, kept.width()), "");
    }
}
