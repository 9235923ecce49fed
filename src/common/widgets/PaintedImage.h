#pragma once
// What a painter paints on, where it paints on an image, and what lies under a place there: a
// picture of a control drawn once over what lies under it gives, copied, the pixels drawing it
// there would give.
#include <QFont>
#include <QImage>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QVarLengthArray>

#include <optional>
#include <vector>

class QPainter;

// The image a raster painter draws on, when it is of a format the pictures over what lies
// under them are kept in (32 bits a pixel, opaque or premultiplied).
const QImage* RasterImage(const QPainter* painter);
// True when the region holds the whole rectangle (QRegion::contains tells an overlap).
bool Holds(const QRegion& region, const QRect& rect);
// The image the painter draws on, when every pixel of the rectangle (in the image's
// coordinates) is on it and reached by this paint and by the painter's clip: there a picture
// copied gives what drawing gives.
const QImage* Reached(const QPainter* painter, const QRect& device);
// The painter's place on its device in whole pixels, when it only moves by whole pixels.
std::optional<QPoint> WholeOffset(const QPainter* painter);
// True when each row of the image within the rectangle is one colour; then `rows` holds them.
bool RowColours(const QImage& image, const QRect& rect, std::vector<QRgb>& rows);

// A kept picture's key: a kind, numbers as four 16-bit units each, texts with their length
// (keys are compared, not read), built in place and made a text once.
class TPictureKey {
public:
    explicit TPictureKey(char kind) { FUnits.append(static_cast<char16_t>(kind)); }
    TPictureKey& operator<<(qint64 value)
    {
        const auto bits = static_cast<quint64>(value);
        const char16_t units[4] = {static_cast<char16_t>(bits), static_cast<char16_t>(bits >> 16),
            static_cast<char16_t>(bits >> 32), static_cast<char16_t>(bits >> 48)};
        FUnits.append(units, 4);
        return *this;
    }
    TPictureKey& operator<<(const QString& text)
    {
        *this << text.size();
        FUnits.append(reinterpret_cast<const char16_t*>(text.utf16()), text.size());
        return *this;
    }
    TPictureKey& operator<<(const QRect& rect)
    {
        return *this << rect.x() << rect.y() << rect.width() << rect.height();
    }
    TPictureKey& operator<<(const QMargins& margins)
    {
        return *this << margins.left() << margins.top() << margins.right() << margins.bottom();
    }
    // Everything a font is asked for by (QFont::key() writes much the same as a text, for more).
    TPictureKey& operator<<(const QFont& font);
    // The colours of the rows under a place (RowColours), as runs of one colour.
    TPictureKey& operator<<(const std::vector<QRgb>& rows)
    {
        for (size_t at = 0; at < rows.size();) {
            size_t next = at + 1;
            while (next < rows.size() && rows[next] == rows[at])
                ++next;
            *this << static_cast<qint64>(rows[at]) << static_cast<qint64>(next - at);
            at = next;
        }
        return *this;
    }
    QString text() const { return QString(reinterpret_cast<const QChar*>(FUnits.constData()), FUnits.size()); }

private:
    QVarLengthArray<char16_t, 256> FUnits;
};
