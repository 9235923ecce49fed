/*
 * Draws the logo in code at any height, or rebuilds the band-height copy from stored compressed
 * pixels. In LumidorLogo every measure follows from the height: a square mark, quarter-height gaps
 * and bold white text.
 */
#include "Logo.h"

#include "LogoPicture.h"

#include <QByteArray>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QtEndian>

#include <utility>

QPixmap LumidorLogo(int height)
{
    QFont font;
    font.setBold(true);
    // For example, height 29 gives 29 * 5 / 9 = 16 px. The floor of 8 keeps very small logos
    // readable.
    font.setPixelSize(qMax(8, height * 5 / 9));
    const QString text = QStringLiteral("Lumidor");
    const int mark = height * 3 / 4;
    // For example, height 29 gives a mark of 21 and gaps of 7 each, with the text's advance
    // between them.
    const int width = mark + height / 4 + QFontMetrics(font).horizontalAdvance(text) + height / 4;
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // A receipt roll: a white rounded square with three printed lines.
    const QRectF roll(1, (height - mark) / 2.0, mark - 2, mark);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(roll, mark / 6.0, mark / 6.0);
    p.setPen(QPen(QColor(0, 124, 176), qMax(1.0, mark / 12.0)));
    for (int i = 1; i <= 3; ++i) {
        const qreal y = roll.top() + roll.height() * i / 4.0;
        p.drawLine(QPointF(roll.left() + mark / 5.0, y), QPointF(roll.right() - mark / 5.0, y));
    }
    p.setPen(Qt::white);
    p.setFont(font);
    p.drawText(QRect(mark + height / 4, 0, width - mark, height), Qt::AlignVCenter | Qt::AlignLeft, text);
    return pixmap;
}

QPixmap LumidorBandLogo()
{
    const QByteArray pixels = qUncompress(LogoPicture::Compressed, int(sizeof LogoPicture::Compressed));
    constexpr int width = LogoPicture::Width, height = LogoPicture::Height;
    // Four bytes per pixel are expected. A wrong size returns a null pixmap rather than reading
    // past the data.
    if (pixels.size() != width * height * 4)
        return {}; // a mistake in the kept picture (its test finds it)
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    const auto* from = reinterpret_cast<const uchar*>(pixels.constData());
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x, from += 4)
            line[x] = qFromLittleEndian<quint32>(from);
    }
    return QPixmap::fromImage(std::move(image));
}
