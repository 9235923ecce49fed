/*
 * Implements the checks a picture of a control needs before it can be copied in place of drawing.
 * RasterImage finds the 32-bit image under a raster painter. Reached adds that the rectangle lies
 * on that image and inside both the system clip and the painter's clip. WholeOffset gives the
 * painter's offset when it only moves by whole pixels. RowColours tells whether each row under a
 * place is one colour. The font part of TPictureKey writes every font setting into the key,
 * reusing the last font's units on the widgets thread.
 */
#include "PaintedImage.h"

#include <QCoreApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QStringList>
#include <QThread>
#include <QTransform>

#include <cstring>

const QImage* RasterImage(const QPainter* painter)
{
    const QPaintEngine* engine = painter->paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice()
        || engine->paintDevice()->devType() != QInternal::Image)
        return nullptr;
    const auto* image = static_cast<const QImage*>(engine->paintDevice());
    const QImage::Format format = image->format();
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied ? image : nullptr;
}

bool Holds(const QRegion& region, const QRect& rect)
{
    // Sums the areas of the region's rectangles cut to rect; QRegion's rectangles do not overlap,
    // so full cover gives exactly rect's area. For example, two stacked 10x5 rectangles over a
    // 10x10 rect give 50 + 50 = 100.
    qint64 covered = 0;
    for (const QRect& each : region) {
        const QRect common = each & rect;
        covered += qint64(common.width()) * common.height();
    }
    return covered == qint64(rect.width()) * rect.height();
}

const QImage* Reached(const QPainter* painter, const QRect& device)
{
    const QImage* image = RasterImage(painter);
    if (!image || device.isEmpty() || !image->rect().contains(device))
        return nullptr;
    // An empty system clip limits nothing; otherwise it must hold the whole rectangle.
    const QRegion system = painter->paintEngine()->systemClip();
    if (!system.isEmpty() && !Holds(system, device))
        return nullptr;
    if (painter->hasClipping()) {
        const QTransform& to = painter->deviceTransform();
        // The clip region is in the painter's coordinates, so it is moved by the device
        // transform's offset into the image's coordinates before it is compared.
        if (!Holds(painter->clipRegion().translated(qRound(to.dx()), qRound(to.dy())), device))
            return nullptr;
    }
    return image;
}

std::optional<QPoint> WholeOffset(const QPainter* painter)
{
    const QTransform& to = painter->deviceTransform();
    if (to.type() > QTransform::TxTranslate || to.dx() != qRound(to.dx()) || to.dy() != qRound(to.dy()))
        return std::nullopt;
    return QPoint(qRound(to.dx()), qRound(to.dy()));
}

bool RowColours(const QImage& image, const QRect& rect, std::vector<QRgb>& rows)
{
    rows.resize(static_cast<size_t>(rect.height()));
    // Comparing the row from pixel 0 with the row from pixel 1 over width-1 pixels matches only
    // when every pixel equals its neighbour. For example, width 3 compares pixels 0,1 with 1,2 (8
    // bytes); width 1 compares nothing and always matches.
    const size_t rest = static_cast<size_t>(rect.width() - 1) * sizeof(QRgb);
    for (int y = 0; y < rect.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(rect.y() + y)) + rect.x();
        if (std::memcmp(line, line + 1, rest) != 0) // each pixel the one after it
            return false;
        rows[static_cast<size_t>(y)] = line[0];
    }
    return true;
}

TPictureKey& TPictureKey::operator<<(const QFont& font)
{
    // The pages' controls share a few fonts: on the thread of the widgets, the last one's part of
    // a key is kept (never freed: a font outliving the application would be let go too late).
    struct TLast {
        QFont font;
        QVarLengthArray<char16_t, 256> units;
    };
    static TLast* const last = new TLast {QFont(), {}};
    // The kept font is static and unguarded, so it is read and replaced only on the application's
    // thread.
    const bool widgetsThread
        = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    if (widgetsThread && !last->units.isEmpty() && last->font == font) {
        FUnits.append(last->units.constData(), last->units.size());
        return *this;
    }
    const qsizetype from = FUnits.size();
    // The point size goes in bit for bit, so sizes that differ only slightly still give different
    // keys.
    qint64 bits = 0;
    const qreal points = font.pointSizeF();
    static_assert(sizeof(bits) == sizeof(points));
    std::memcpy(&bits, &points, sizeof(bits));
    *this << font.families().join(QLatin1Char(',')) << font.styleName() << bits << font.pixelSize()
          << static_cast<qint64>(font.weight()) << static_cast<qint64>(font.style()) << font.stretch()
          << static_cast<qint64>(font.styleHint()) << static_cast<qint64>(font.styleStrategy())
          << static_cast<qint64>(font.hintingPreference()) << static_cast<qint64>(font.capitalization())
          << font.underline() << font.overline() << font.strikeOut() << font.fixedPitch() << font.kerning()
          << static_cast<qint64>(font.letterSpacingType()) << qRound64(font.letterSpacing() * 64)
          << qRound64(font.wordSpacing() * 64);
    if (widgetsThread) {
        last->font = font;
        last->units.clear();
        // Copies only this font's units, which start at `from`.
        last->units.append(FUnits.constData() + from, FUnits.size() - from);
    }
    return *this;
}
