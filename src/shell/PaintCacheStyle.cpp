#include "PaintCacheStyle.h"

#include "common/widgets/PaintedImage.h"

#include <QGroupBox>
#include <QHash>
#include <QIcon>
#include <QIconEngine>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QPointer>
#include <QStyleOption>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <vector>

namespace {

std::atomic<int> Misses {0};
std::atomic<int> TextPicturesMade {0};

// True when a picture drawn beforehand and copied gives what drawing on the painter would give.
bool CanCopy(const QPainter* painter)
{
    return painter->transform().type() <= QTransform::TxTranslate && qFuzzyCompare(painter->opacity(), 1.0)
        && painter->compositionMode() == QPainter::CompositionMode_SourceOver
        && qFuzzyCompare(painter->device()->devicePixelRatioF(), 1.0);
}

using TKey = TPictureKey;

// What every picture's look depends on.
TKey CommonKey(char kind, const QStyleOption& option)
{
    TKey key(kind);
    key << option.rect.width() << option.rect.height() << static_cast<qint64>(option.state)
        << static_cast<qint64>(option.direction) << option.palette.cacheKey();
    return key;
}

// A panel's rim: inside it a line edit's panel is one colour.
constexpr int Rim = 4;

// The colour of a picture inside its rim, when it is one opaque colour there.
std::optional<QRgb> InsideColour(const QPixmap& picture)
{
    const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.width() <= 2 * Rim || image.height() <= 2 * Rim)
        return std::nullopt;
    const QRgb colour = image.pixel(Rim, Rim);
    if (qAlpha(colour) != 255)
        return std::nullopt;
    for (int y = Rim; y < image.height() - Rim; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = Rim; x < image.width() - Rim; ++x)
            if (line[x] != colour)
                return std::nullopt;
    }
    return colour;
}

// Draws the picture kept under the key at the place, drawn first over what lies under it on
// the painter's image where that is rows of one colour each and the paint reaches it all: the
// same pixels as drawing there, copied without blending. False, with nothing drawn, elsewhere.
template <typename Draw> bool DrawOverRows(QPainter* painter, const QRect& place, TKey key, Draw draw)
{
    const std::optional<QPoint> offset = WholeOffset(painter);
    if (!offset || !qFuzzyCompare(painter->opacity(), 1.0)
        || painter->compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    const QRect device = place.translated(*offset);
    const QImage* image = Reached(painter, device);
    thread_local std::vector<QRgb> rows;
    if (!image || !RowColours(*image, device, rows))
        return false;
    key << static_cast<qint64>(image->format()) << static_cast<qint64>(painter->renderHints()) << rows;
    const QString name = key.text();
    QPixmap picture;
    if (!QPixmapCache::find(name, &picture)) {
        QImage canvas(place.size(), image->format());
        canvas.setDotsPerMeterX(image->dotsPerMeterX());
        canvas.setDotsPerMeterY(image->dotsPerMeterY());
        for (int y = 0; y < canvas.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(canvas.scanLine(y));
            std::fill(line, line + canvas.width(), rows[static_cast<size_t>(y)]);
        }
        QPainter on(&canvas);
        on.setRenderHints(~QPainter::RenderHints(), false);
        on.setRenderHints(painter->renderHints(), true);
        on.translate(-place.topLeft()); // drawn at its own place
        draw(on);
        on.end();
        picture = QPixmap::fromImage(std::move(canvas));
        QPixmapCache::insert(name, picture);
        ++Misses;
    }
    painter->drawPixmap(place.topLeft(), picture);
    return true;
}

// Draws the picture kept under the key at the option's place, drawing it first when it is not
// kept (or no longer: the cache lets the least used go). With `insides`, a picture that is one
// opaque colour inside its rim is drawn as that colour filled (which costs less than a copy
// that blends) and its rim copied; `insides` keeps the colour of such pictures.
template <typename Draw>
void DrawKept(
    QPainter* painter, const QStyleOption& option, const TKey& key, Draw draw, QHash<QString, QRgb>* insides = nullptr)
{
    if (DrawOverRows(painter, option.rect, key, draw))
        return;
    const QString name = key.text();
    QPixmap picture;
    if (!QPixmapCache::find(name, &picture)) {
        picture = QPixmap(option.rect.size());
        picture.fill(Qt::transparent);
        QPainter on(&picture);
        on.translate(-option.rect.topLeft()); // the option is drawn at its own place
        draw(on);
        on.end();
        QPixmapCache::insert(name, picture);
        ++Misses;
        if (insides) {
            if (insides->size() > 4000)
                insides->clear();
            if (const auto colour = InsideColour(picture))
                insides->insert(name, *colour);
            else
                insides->remove(name);
        }
    }
    const QRect& place = option.rect;
    const auto inside = insides ? insides->constFind(name) : QHash<QString, QRgb>::const_iterator();
    if (!insides || inside == insides->constEnd()) {
        painter->drawPixmap(place.topLeft(), picture);
        return;
    }
    const int w = place.width(), h = place.height();
    painter->fillRect(place.adjusted(Rim, Rim, -Rim, -Rim), QColor::fromRgba(*inside));
    painter->drawPixmap(place.topLeft(), picture, QRect(0, 0, w, Rim));
    painter->drawPixmap(place.topLeft() + QPoint(0, h - Rim), picture, QRect(0, h - Rim, w, Rim));
    painter->drawPixmap(place.topLeft() + QPoint(0, Rim), picture, QRect(0, Rim, Rim, h - 2 * Rim));
    painter->drawPixmap(place.topLeft() + QPoint(w - Rim, Rim), picture, QRect(w - Rim, Rim, Rim, h - 2 * Rim));
}

// The small picture Fusion's group box frame is drawn from (see the header).
constexpr int Edge = 8; // columns and rows of a corner: more than Fusion's 6
constexpr int SmallWidth = 2 * Edge + 1;
constexpr int SmallHeight = 64;
constexpr int MiddleRow = SmallHeight - Edge - 1;

// Where the glyphs of a laid text fall, drawn at a fraction of a pixel past a whole one with
// the render hints: the rectangle of every pixel they touch, from that whole pixel.
struct TInk {
    qreal fx = 0, fy = 0;
    QPainter::RenderHints hints;
    QRect box;
    bool kept = true; // false: glyphs that reach too far to be kept
};

// A laid text drawn over rows of one colour each: what was under it, and the pixels after.
struct TTextPicture {
    qreal fx = 0, fy = 0;
    QPainter::RenderHints hints;
    QRgb pen = 0;
    std::vector<QRgb> rows;
    QImage image;
};

// A text laid out in one line as QPainter::drawText lays out a text of one line in a rectangle.
struct TLaidText {
    QFont font;
    int dpi = 0;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    std::unique_ptr<QTextLayout> layout;
    qreal width = 0; // the line's natural width
    qreal height = 0; // its ascent and descent
    qreal advance = 0;
    std::vector<TInk> inks;
    std::vector<TTextPicture> pictures;
};

} // namespace

struct TLaidTexts {
    std::unordered_map<QString, std::vector<TLaidText>> byText;
    int count = 0;
    int pictures = 0; // the text pictures kept
};

namespace {

// Draws the laid text's line at the point (in the painter's coordinates) from a picture of it
// kept over what lies under it, where that is rows of one colour each: the same pixels for a
// copy of them. False, with nothing drawn, where the picture does not apply (another paint
// device or format, a clip that cuts the glyphs, a painter that clips or a pen that is not one
// opaque colour, or what lies under the text varies along a row).
bool DrawTextPicture(QPainter* painter, TLaidText& laid, const QPointF& at, TLaidTexts& all)
{
    int& pictures = all.pictures;
    const QImage* image = RasterImage(painter);
    if (!image || painter->pen().brush().style() != Qt::SolidPattern || painter->pen().color().alpha() != 255)
        return false;
    const QPointF device = painter->deviceTransform().map(at);
    const QPoint whole(qFloor(device.x()), qFloor(device.y()));
    const qreal fx = device.x() - whole.x(), fy = device.y() - whole.y();
    const QPainter::RenderHints hints = painter->renderHints();
    const QRgb pen = painter->pen().color().rgba();
    const QTextLine line = laid.layout->lineAt(0);

    auto ink = std::find_if(laid.inks.begin(), laid.inks.end(),
        [&](const TInk& each) { return each.fx == fx && each.fy == fy && each.hints == hints; });
    if (ink == laid.inks.end()) {
        // Drawn once on a clear picture with room around it: the pixels its glyphs touch.
        const int room = qCeil(laid.height) + 4;
        QImage probe(qCeil(laid.advance + laid.width) + 2 * room, qCeil(laid.height) + 2 * room,
            QImage::Format_ARGB32_Premultiplied);
        probe.setDotsPerMeterX(image->dotsPerMeterX());
        probe.setDotsPerMeterY(image->dotsPerMeterY());
        probe.fill(Qt::transparent);
        {
            QPainter on(&probe);
            on.setRenderHints(~QPainter::RenderHints(), false);
            on.setRenderHints(hints, true);
            on.setPen(QColor(Qt::black));
            line.draw(&on, QPointF(room + fx, room + fy));
        }
        int left = probe.width(), top = probe.height(), right = -1, bottom = -1;
        for (int y = 0; y < probe.height(); ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(probe.constScanLine(y));
            for (int x = 0; x < probe.width(); ++x)
                if (qAlpha(row[x]) != 0) {
                    left = qMin(left, x), right = qMax(right, x);
                    top = qMin(top, y), bottom = qMax(bottom, y);
                }
        }
        if (laid.inks.size() >= 8)
            laid.inks.clear();
        TInk found {fx, fy, hints, {}, true};
        if (right >= 0)
            found.box = QRect(QPoint(left - room, top - room), QPoint(right - room, bottom - room));
        // Glyphs that touch the picture's edge may reach beyond it: drawn as they are.
        found.kept = right < 0 || (left > 0 && top > 0 && right < probe.width() - 1 && bottom < probe.height() - 1);
        laid.inks.push_back(found);
        ink = laid.inks.end() - 1;
    }
    if (!ink->kept)
        return false;
    if (ink->box.isEmpty())
        return true; // nothing to draw: a text of blanks
    const QRect box = ink->box.translated(whole);
    std::vector<QRgb> rows;
    if (!Reached(painter, box) || !RowColours(*image, box, rows))
        return false;

    auto picture = std::find_if(laid.pictures.begin(), laid.pictures.end(), [&](const TTextPicture& each) {
        return each.fx == fx && each.fy == fy && each.hints == hints && each.pen == pen && each.rows == rows
            && each.image.format() == image->format();
    });
    if (picture == laid.pictures.end()) {
        if (pictures > 2000) { // each a few kilobytes: the least of them drawn again later
            for (auto& [text, laidOut] : all.byText)
                for (TLaidText& each : laidOut)
                    each.pictures.clear();
            pictures = 0;
        }
        // Drawn where the text's origin falls at the same fraction of a pixel past a whole one, and
        // never left or above the picture's corner: the glyphs' places are rounded as they are
        // on the device only where they are not negative.
        const QRect& relative = ink->box;
        const QPoint corner(qMin(0, relative.x()), qMin(0, relative.y()));
        QImage canvas(relative.right() - corner.x() + 1, relative.bottom() - corner.y() + 1, image->format());
        canvas.setDotsPerMeterX(image->dotsPerMeterX());
        canvas.setDotsPerMeterY(image->dotsPerMeterY());
        for (int y = 0; y < canvas.height(); ++y) {
            const int row = qBound(0, y + corner.y() - relative.y(), box.height() - 1);
            auto* line = reinterpret_cast<QRgb*>(canvas.scanLine(y));
            std::fill(line, line + canvas.width(), rows[static_cast<size_t>(row)]);
        }
        {
            QPainter on(&canvas);
            on.setRenderHints(~QPainter::RenderHints(), false);
            on.setRenderHints(hints, true);
            on.setPen(painter->pen());
            line.draw(&on, QPointF(fx - corner.x(), fy - corner.y()));
        }
        TTextPicture made {fx, fy, hints, pen, rows, canvas.copy(QRect(relative.topLeft() - corner, box.size()))};
        if (laid.pictures.size() >= 4) {
            pictures -= static_cast<int>(laid.pictures.size());
            laid.pictures.clear();
        }
        laid.pictures.push_back(std::move(made));
        ++pictures;
        ++TextPicturesMade;
        picture = laid.pictures.end() - 1;
    }
    // Placed in the painter's coordinates, where the device's whole pixel falls.
    const QPointF place = painter->deviceTransform().inverted().map(QPointF(box.topLeft()));
    painter->drawImage(place, picture->image);
    return true;
}

// An icon of the style stood in for, asked for when it is first drawn or measured.
class TLaterIcon : public QIconEngine {
public:
    TLaterIcon(QStyle* style, QStyle::StandardPixmap which) : FStyle(style), FWhich(which) { }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return Icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().availableSizes(mode, state);
    }
    bool isNull() override { return !FStyle; }
    QString key() const override { return QStringLiteral("lumidor-later"); }
    QIconEngine* clone() const override { return new TLaterIcon(*this); }

private:
    const QIcon& Icon()
    {
        if (!FRead) {
            FRead = true;
            if (FStyle)
                FIcon = FStyle->standardIcon(FWhich);
        }
        return FIcon;
    }

    QPointer<QStyle> FStyle;
    QStyle::StandardPixmap FWhich;
    bool FRead = false;
    QIcon FIcon;
};

} // namespace

TPaintCacheStyle::TPaintCacheStyle(QStyle* base) : QProxyStyle(base), FTexts(std::make_unique<TLaidTexts>())
{
    // Room for the pictures of every page group's controls (some 1.5 MB a group), so that a
    // switch finds them kept instead of drawing them again and letting others go.
    QPixmapCache::setCacheLimit(qMax(QPixmapCache::cacheLimit(), 32 * 1024));
}

TPaintCacheStyle::~TPaintCacheStyle() = default;

void TPaintCacheStyle::drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette,
    bool enabled, const QString& text, QPalette::ColorRole textRole) const
{
    // Only what QPainter::drawText lays out as one line of plain text, left to right, and draws
    // without clipping; and as Fusion draws it (in the pen of the colour role). The layout is made
    // as drawText makes it: the painter's font and direction, one line as wide as need be.
    constexpr int others = Qt::TextWordWrap | Qt::TextWrapAnywhere | Qt::TextJustificationForced | Qt::TextDontPrint
        | Qt::TextForceRightToLeft | Qt::AlignJustify;
    const QFont& font = painter->font();
    const bool plain = !text.isEmpty() && !(flags & others) && baseStyle()->name() == QLatin1String("fusion")
        && painter->transform().type() <= QTransform::TxTranslate
        && (painter->layoutDirection() != Qt::RightToLeft || (flags & Qt::TextForceLeftToRight)) && !font.underline()
        && !font.strikeOut() && !font.overline() && !text.isRightToLeft()
        && std::none_of(text.cbegin(), text.cend(),
            [](QChar c) {
                return c == u'&' || c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator
                    || c == QChar::ParagraphSeparator || c == u'\x9c';
            })
        && !((flags & Qt::AlignRight) && text.front().isSpace());
    TLaidText* laid = nullptr;
    if (plain) {
        const int dpi = painter->device()->logicalDpiY();
        const Qt::LayoutDirection direction
            = flags & Qt::TextForceLeftToRight ? Qt::LeftToRight : painter->layoutDirection();
        std::vector<TLaidText>& laidOut = FTexts->byText[text];
        for (TLaidText& each : laidOut)
            if (each.dpi == dpi && each.direction == direction && each.font == font)
                laid = &each;
        if (!laid) {
            if (FTexts->count > 4000) {
                FTexts->byText.clear();
                FTexts->count = 0;
                FTexts->pictures = 0;
            }
            TLaidText made;
            made.font = font;
            made.dpi = dpi;
            made.direction = direction;
            made.layout = std::make_unique<QTextLayout>(text, font, painter->device());
            QTextOption option;
            option.setTextDirection(direction);
            option.setAlignment(Qt::AlignLeft);
            made.layout->setTextOption(option);
            made.layout->setCacheEnabled(true);
            made.layout->beginLayout();
            QTextLine line = made.layout->createLine();
            line.setLineWidth(0x01000000);
            line.setPosition(QPointF(0, 0));
            const bool one = !made.layout->createLine().isValid();
            made.layout->endLayout();
            if (!one) {
                QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
                return;
            }
            made.width = line.naturalTextWidth();
            made.height = line.ascent() + line.descent();
            made.advance = line.horizontalAdvance();
            std::vector<TLaidText>& slot = FTexts->byText[text];
            slot.push_back(std::move(made));
            ++FTexts->count;
            laid = &slot.back();
        }
    }
    const QRectF place(rect);
    qreal x = 0, y = 0;
    if (laid) {
        if (flags & Qt::AlignBottom)
            y = place.height() - laid->height;
        else if (flags & Qt::AlignVCenter)
            y = (place.height() - laid->height) / 2;
        const qreal left = flags & Qt::AlignRight ? place.width() - laid->width
            : flags & Qt::AlignHCenter            ? (place.width() - laid->width) / 2
                                                  : 0;
        if (!place.contains(QRectF(place.x() + left, place.y() + y, laid->width, laid->height)))
            laid = nullptr; // drawn clipped to its place
        else if (flags & Qt::AlignRight)
            x = place.width() - laid->advance;
        else if (flags & Qt::AlignHCenter)
            x = (place.width() - laid->advance) / 2;
    }
    if (!laid) {
        QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
        return;
    }
    const QPen saved = painter->pen();
    if (textRole != QPalette::NoRole)
        painter->setPen(QPen(palette.brush(textRole), saved.widthF()));
    const QPointF at(place.x() + x, place.y() + y);
    if (!DrawTextPicture(painter, *laid, at, *FTexts))
        laid->layout->lineAt(0).draw(painter, at);
    painter->setPen(saved);
}

int TPaintCacheStyle::Drawn() { return Misses; }

int TPaintCacheStyle::TextPictures() { return TextPicturesMade; }

QIcon TPaintCacheStyle::standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const
{
    if (which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton)
        return QIcon(new TLaterIcon(baseStyle(), which));
    return QProxyStyle::standardIcon(which, option, widget);
}

QRect TPaintCacheStyle::subControlRect(
    ComplexControl control, const QStyleOptionComplex* option, SubControl part, const QWidget* widget) const
{
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (control != CC_GroupBox || !box || !widget)
        return QProxyStyle::subControlRect(control, option, part, widget);
    TKey key = CommonKey('p', *box);
    key << box->rect.x() << box->rect.y() << static_cast<qint64>(part) << static_cast<qint64>(box->subControls)
        << static_cast<qint64>(box->activeSubControls) << static_cast<qint64>(box->features)
        << static_cast<qint64>(box->textAlignment) << box->lineWidth << box->midLineWidth << box->text << widget->font()
        << QString::fromLatin1(widget->metaObject()->className());
    const QString name = key.text();
    if (const auto found = FGroupBoxParts.constFind(name); found != FGroupBoxParts.constEnd())
        return *found;
    if (FGroupBoxParts.size() > 4000)
        FGroupBoxParts.clear();
    const QRect rect = QProxyStyle::subControlRect(control, option, part, widget);
    FGroupBoxParts.insert(name, rect);
    return rect;
}

void TPaintCacheStyle::drawComplexControl(
    ComplexControl control, const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const
{
    if (control == CC_ScrollBar && CanCopy(painter) && !option->rect.isEmpty()
        && !baseStyle()->styleHint(SH_ScrollBar_Transient, option, widget))
        if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
            TKey key = CommonKey('s', *bar);
            key << static_cast<qint64>(bar->orientation) << bar->minimum << bar->maximum << bar->sliderPosition
                << bar->sliderValue << bar->singleStep << bar->pageStep << bar->upsideDown
                << static_cast<qint64>(bar->activeSubControls) << static_cast<qint64>(bar->subControls);
            DrawKept(painter, *bar, key,
                [&](QPainter& on) { QProxyStyle::drawComplexControl(control, option, &on, widget); });
            return;
        }
    // A combo box's frame and button (its text is drawn apart, as any text).
    if (control == CC_ComboBox && CanCopy(painter) && !option->rect.isEmpty())
        if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option)) {
            TKey key = CommonKey('c', *combo);
            key << static_cast<qint64>(combo->activeSubControls) << static_cast<qint64>(combo->subControls)
                << combo->editable << combo->frame << combo->iconSize.width() << combo->iconSize.height()
                << combo->currentIcon.cacheKey() << static_cast<qint64>(combo->textAlignment)
                << QString::fromLatin1(widget ? widget->metaObject()->className() : "");
            DrawKept(painter, *combo, key,
                [&](QPainter& on) { QProxyStyle::drawComplexControl(control, option, &on, widget); });
            return;
        }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

void TPaintCacheStyle::drawControl(
    ControlElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option);
    if (element != CE_TabBarTabShape || !tab || !CanCopy(painter) || option->rect.isEmpty()) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    TKey key = CommonKey('t', *tab);
    key << static_cast<qint64>(tab->shape) << static_cast<qint64>(tab->position)
        << static_cast<qint64>(tab->selectedPosition) << static_cast<qint64>(tab->cornerWidgets)
        << static_cast<qint64>(tab->features) << tab->documentMode
        << QString::fromLatin1(widget ? widget->metaObject()->className() : "");
    DrawKept(painter, *tab, key, [&](QPainter& on) { QProxyStyle::drawControl(element, option, &on, widget); });
}

void TPaintCacheStyle::drawPrimitive(
    PrimitiveElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    if (element == PE_FrameGroupBox && DrawGroupBoxFrame(option, painter, widget))
        return;
    if ((element == PE_IndicatorCheckBox || element == PE_IndicatorRadioButton) && CanCopy(painter)
        && !option->rect.isEmpty()) {
        TKey key = CommonKey(element == PE_IndicatorCheckBox ? 'x' : 'r', *option);
        DrawKept(
            painter, *option, key, [&](QPainter& on) { QProxyStyle::drawPrimitive(element, option, &on, widget); });
        return;
    }
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    if (element != PE_PanelLineEdit || !frame || !CanCopy(painter) || option->rect.isEmpty()) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // The style may draw a line edit inside another control in a way of its own.
    const QWidget* holder = widget ? widget->parentWidget() : nullptr;
    TKey key = CommonKey('e', *frame);
    key << frame->lineWidth << frame->midLineWidth << static_cast<qint64>(frame->features)
        << static_cast<qint64>(frame->frameShape)
        << QString::fromLatin1(holder ? holder->metaObject()->className() : "");
    DrawKept(
        painter, *frame, key, [&](QPainter& on) { QProxyStyle::drawPrimitive(element, option, &on, widget); },
        &FInsides);
}

bool TPaintCacheStyle::DrawGroupBoxFrame(const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    const QRect& box = option->rect;
    const auto* group = qobject_cast<const QGroupBox*>(widget);
    if (!group || baseStyle()->name() != QLatin1String("fusion") || !CanCopy(painter) || box.width() < SmallWidth
        || box.height() < SmallHeight)
        return false;
    // The pieces are drawn over the window colour: it must be what lies under the box.
    const QColor background = option->palette.color(QPalette::Window);
    const QWidget* filler = group;
    while (filler && !filler->autoFillBackground() && !filler->isWindow())
        filler = filler->parentWidget();
    if (!filler || filler->palette().color(filler->backgroundRole()) != background)
        return false;

    // Fusion's frame depends on the font's height, on whether the box has a title and on
    // whether it can be ticked.
    TKey smallKey('g');
    smallKey << background.rgba() << option->fontMetrics.height() << group->title().isEmpty() << group->isCheckable()
             << static_cast<qint64>(option->state);
    const QString& key = smallKey.text();
    auto found = FSmalls.constFind(key);
    if (found == FSmalls.constEnd()) {
        QImage small(SmallWidth, SmallHeight, QImage::Format_RGB32);
        small.fill(background);
        QPainter on(&small);
        QStyleOption smallOption(*option);
        smallOption.rect = small.rect();
        QProxyStyle::drawPrimitive(PE_FrameGroupBox, &smallOption, &on, widget);
        on.end();
        ++Misses;
        // The frame alone: what is the background (around the frame) or the inside colour
        // (within it) is left as it is.
        const QRgb inside = small.pixel(Edge, MiddleRow);
        QImage frame = small.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < SmallHeight; ++y)
            for (int x = 0; x < SmallWidth; ++x)
                if (small.pixel(x, y) == background.rgb() || small.pixel(x, y) == inside)
                    frame.setPixel(x, y, qRgba(0, 0, 0, 0));
        // The middle row and column must be the stretched middle of the frame (a title taller
        // than the small picture allows is not).
        bool stretched = true;
        for (int x = 0; x < SmallWidth; ++x)
            stretched = stretched && small.pixel(x, MiddleRow - 1) == small.pixel(x, MiddleRow);
        for (int y = 0; y < SmallHeight; ++y)
            stretched = stretched && small.pixel(Edge, y) == small.pixel(Edge + 1, y);
        if (FSmalls.size() > 16)
            FSmalls.clear();
        found = FSmalls.insert(key, stretched ? frame : QImage());
    }
    const QImage& frame = *found;
    if (frame.isNull())
        return false;

    const int x = box.x(), y = box.y(), w = box.width(), h = box.height();
    const int middle = h - MiddleRow - Edge; // rows of the target's middle band
    const auto fill = [&](int left, int top, int width, int height, QRgb colour) {
        if (qAlpha(colour) != 0)
            painter->fillRect(left, top, width, height, QColor::fromRgba(colour));
    };
    // The rows of the top and of the bottom: the corners as they are, each row between them
    // one fill; the middle band: each column of the edges one fill.
    const auto rows = [&](int target, int source, int count) {
        painter->drawImage(QPoint(x, y + target), frame, QRect(0, source, Edge, count));
        painter->drawImage(QPoint(x + w - Edge, y + target), frame, QRect(SmallWidth - Edge, source, Edge, count));
        for (int r = 0; r < count; ++r)
            fill(x + Edge, y + target + r, w - 2 * Edge, 1, frame.pixel(Edge, source + r));
    };
    rows(0, 0, MiddleRow);
    for (int c = 0; c < Edge; ++c) {
        fill(x + c, y + MiddleRow, 1, middle, frame.pixel(c, MiddleRow));
        fill(x + w - Edge + c, y + MiddleRow, 1, middle, frame.pixel(SmallWidth - Edge + c, MiddleRow));
    }
    rows(h - Edge, SmallHeight - Edge, Edge);
    return true;
}
