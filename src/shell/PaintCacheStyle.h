#pragma once
// The application's style as it is (Fusion on Linux), drawing the same pixels for less:
// Zelvik's window paints a whole page at every group switch.
//
// Qt's raster painting hands every fill taller than about a hundred lines with a gradient or a
// translucent colour to the threads of its global pool and waits for them, and lays a text out
// anew at every paint. The tall parts of the pages were drawn that way: a scroll bar's groove
// and slider (the report memos keep both their scroll bars shown) and a group box's frame
// (Fusion stretches a translucent picture over the whole box); and the pages show dozens of
// captions, line edits, buttons and combo boxes. This style draws:
//
// - a scroll bar, a line edit's panel, a tab's shape, a combo box's frame and button, a check
//   box's or radio button's mark once by the style it stands in for, into a picture kept in
//   Qt's picture cache under everything that decides its look (size, state, palette, layout
//   direction and what the control shows: a scroll bar's range and position, ...); later
//   paints copy the picture. Where what lies under the control on the window's image is rows
//   of one colour each and the paint reaches all of it, the picture is drawn over those rows
//   and copied as it is (the same pixels, nothing blended); elsewhere it is drawn on a clear
//   picture and blended (a line edit's panel: its inside filled with its one colour, its rim
//   copied). The texts of these controls are drawn as any text;
// - a text the style draws (labels, buttons, check boxes, group box titles, combo boxes) from
//   its layout, made once and kept: later paints draw the glyphs of the kept layout where the
//   style would have laid the same text out again (a single line of plain text that fits its
//   place; any other text is drawn by the style itself, as is any text on a painter that
//   scales or turns). Where what lies under the text on the window's image is rows of one
//   colour each (a page's background, a button's gradient) and the paint reaches all of it,
//   the text is copied from a picture of its glyphs drawn once over those rows, which gives
//   the same pixels (blending the glyphs at every paint cost a page with thirty captions
//   more than anything else it drew);
// - a group box's parts (frame, title, contents) worked out once for each size, title and
//   font: Fusion lays the title out again for each part, several times a paint;
// - Fusion's group box frame without the tint Fusion gives its inside (a group box only
//   frames; the page's background shows through): the frame is drawn by Fusion once, small,
//   over the window colour (the colour the page under the box fills its background with), and
//   then at any size from the pieces of that small picture: the corners as they are, each line
//   of the edges as one fill. Small boxes, and boxes on another background, are Fusion's own.
//
// Everything else, and anything drawn on a painter that scales, turns, or draws translucent or
// with another composition mode, is drawn by the style stood in for.
#include <QHash>
#include <QImage>
#include <QProxyStyle>

#include <memory>

struct TLaidTexts;

class TPaintCacheStyle : public QProxyStyle {
public:
    // Stands in for the given style (owned), or else the application's default style.
    explicit TPaintCacheStyle(QStyle* base = nullptr);
    ~TPaintCacheStyle() override;
    TPaintCacheStyle(const TPaintCacheStyle&) = delete;
    TPaintCacheStyle& operator=(const TPaintCacheStyle&) = delete;

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
    // A group box's parts, worked out once for each look (Fusion lays the title out again at
    // every call, several times a paint).
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
        const QWidget* widget = nullptr) const override;
    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
        const QString& text, QPalette::ColorRole textRole = QPalette::NoRole) const override;
    // The icons of a tool or menu bar's extension button are read when first drawn or measured,
    // not when the button is made: a menu bar makes its button hidden (it shows only when the
    // menus do not fit), and reading the icon's picture loads Qt's image format plugins.
    QIcon standardIcon(
        StandardPixmap which, const QStyleOption* option = nullptr, const QWidget* widget = nullptr) const override;

    // How many pictures were drawn by the style stood in for (cache misses), for tests.
    static int Drawn();
    // How many text pictures were made (see drawItemText), for tests.
    static int TextPictures();

private:
    // False when the piece drawing does not apply (another style, a small or scaled box).
    bool DrawGroupBoxFrame(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;

    mutable QHash<QString, QRgb> FInsides; // the line edit pictures that are one colour inside
    mutable QHash<QString, QImage> FSmalls; // the small group box pictures, by what they depend on
    mutable QHash<QString, QRect> FGroupBoxParts; // a group box's parts, by what they depend on
    std::unique_ptr<TLaidTexts> FTexts; // the texts laid out
};
