// The logo of the main window's band is the picture kept of LumidorLogo at the band's height.
#include "PixelDifference.h"
#include "shell/Logo.h"

#include <QFont>
#include <QFontInfo>
#include <QImage>

#include <gtest/gtest.h>

namespace {

QImage Pixels(const QPixmap& pixmap) { return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied); }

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
    EXPECT_EQ(FirstPixelDifference(drawn, kept, 0, 0, mark), "");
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
        EXPECT_EQ(FirstPixelDifference(drawn, kept), "");
    }
}
