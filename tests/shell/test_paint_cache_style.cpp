// The style that draws scroll bars, line edit panels and group box frames from pictures gives
// the pixels the style it stands in for gives, for every state those pictures depend on.
#include "PixelDifference.h"
#include "shell/PaintCacheStyle.h"
#include "shell/TabControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmapCache>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionGroupBox>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include <memory>

namespace {

// The widget (with its children) as it is painted over its window's colour.
QImage Rendered(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(widget.palette().color(QPalette::Window));
    widget.render(&image);
    return image;
}

// The widget painted with Fusion and with the picture style standing in for Fusion.
class TBothStyles {
public:
    TBothStyles()
        : FFusion(QStyleFactory::create(QStringLiteral("Fusion"))),
          FCached(QStyleFactory::create(QStringLiteral("Fusion")))
    { }

    // Empty when both give the same pixels (no colour channel further apart than `tolerance`);
    // else where they differ first.
    std::string Differences(QWidget& widget, int tolerance = 0)
    {
        SetStyle(widget, FFusion.get());
        const QImage direct = Rendered(widget);
        SetStyle(widget, &FCached);
        const QImage cached = Rendered(widget);
        SetStyle(widget, FFusion.get());
        return FirstPixelDifference(direct, cached, tolerance);
    }

    // The widget and its children drawn by the picture style or by Fusion.
    void Use(QWidget& widget, bool cached)
    {
        SetStyle(widget, cached ? static_cast<QStyle*>(&FCached) : FFusion.get());
    }

private:
    static void SetStyle(QWidget& widget, QStyle* style)
    {
        widget.setStyle(style);
        for (QWidget* child : widget.findChildren<QWidget*>())
            child->setStyle(style);
    }

    std::unique_ptr<QStyle> FFusion;
    TPaintCacheStyle FCached;
};

} // namespace

TEST(PaintCacheStyle, ScrollBarsLookAsDrawnDirectlyAndAreDrawnOncePerLook)
{
    QPixmapCache::clear();
    TBothStyles styles;
    struct TCase {
        Qt::Orientation orientation;
        QSize size;
        int maximum, value;
        bool enabled;
    };
    const TCase cases[] = {
        {Qt::Vertical, {14, 500}, 0, 0, true}, // a memo with nothing to scroll: the groove alone
        {Qt::Vertical, {14, 500}, 0, 0, false},
        {Qt::Horizontal, {700, 14}, 0, 0, true},
        {Qt::Vertical, {14, 300}, 100, 0, true},
        {Qt::Vertical, {14, 300}, 100, 50, true},
        {Qt::Vertical, {14, 300}, 100, 100, true},
        {Qt::Horizontal, {400, 14}, 1000, 999, true},
    };
    for (const TCase& c : cases) {
        QScrollBar bar(c.orientation);
        bar.resize(c.size);
        bar.setRange(0, c.maximum);
        bar.setValue(c.value);
        bar.setEnabled(c.enabled);
        EXPECT_EQ(styles.Differences(bar), "") << c.size.width() << "x" << c.size.height() << " at " << c.value;
    }

    // Painting the same scroll bar again draws nothing new; moving it draws the new look.
    QScrollBar bar(Qt::Vertical);
    bar.resize(14, 400);
    bar.setRange(0, 10);
    TPaintCacheStyle cached(QStyleFactory::create(QStringLiteral("Fusion")));
    bar.setStyle(&cached);
    const QImage first = Rendered(bar);
    const int drawn = TPaintCacheStyle::Drawn();
    EXPECT_EQ(Rendered(bar), first);
    EXPECT_EQ(TPaintCacheStyle::Drawn(), drawn);
    bar.setValue(10);
    EXPECT_NE(Rendered(bar), first);
    EXPECT_EQ(TPaintCacheStyle::Drawn(), drawn + 1);
    bar.setStyle(nullptr);
}

TEST(PaintCacheStyle, LineEditsLookAsDrawnDirectly)
{
    QPixmapCache::clear();
    TBothStyles styles;
    for (const QSize size : {QSize(120, 22), QSize(300, 24), QSize(60, 40)}) {
        QLineEdit edit(QStringLiteral("1234,56"));
        edit.resize(size);
        EXPECT_EQ(styles.Differences(edit), "") << size.width();
        edit.setReadOnly(true);
        QPalette grey = edit.palette();
        grey.setColor(QPalette::Base, grey.color(QPalette::Window));
        edit.setPalette(grey);
        EXPECT_EQ(styles.Differences(edit), "") << size.width() << " read-only";
        edit.setEnabled(false);
        EXPECT_EQ(styles.Differences(edit), "") << size.width() << " disabled";
    }
}

// Fusion's group box frame with its inside left as the page's background: the frame's pixels
// are Fusion's, within one step of a colour channel (Fusion stretches its picture with
// smoothing); the inside, which Fusion tints, shows the page. Small boxes, and boxes on
// another background than the window colour, are drawn by Fusion itself.
TEST(PaintCacheStyle, GroupBoxesAreFusionsFrameAroundThePage)
{
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    TPaintCacheStyle cached(QStyleFactory::create(QStringLiteral("Fusion")));
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base}) {
        for (const QSize size : {QSize(100, 40), QSize(200, 64), QSize(1050, 234), QSize(300, 700)}) {
            for (const QString& title : {QStringLiteral("Данные коррекции"), QString()}) {
                QWidget page;
                page.setAutoFillBackground(true);
                page.setBackgroundRole(role);
                auto* box = new QGroupBox(title, &page);
                page.resize(size + QSize(20, 20));
                box->setGeometry(QRect(QPoint(10, 10), size));
                box->setStyle(fusion.get());
                const QImage direct = Rendered(page);
                box->setStyle(&cached);
                const QImage drawn = Rendered(page);
                box->setStyle(nullptr);

                const QRgb pageColour = page.palette().color(role).rgb();
                const QRgb tint = direct.pixel(10 + size.width() / 2, 10 + size.height() - 12);
                const bool pieces = role == QPalette::Window && size.height() >= 64;
                int inside = 0;
                std::string first;
                for (int y = 0; y < direct.height() && first.empty(); ++y)
                    for (int x = 0; x < direct.width() && first.empty(); ++x) {
                        const QRgb was = direct.pixel(x, y), now = drawn.pixel(x, y);
                        if (pieces && was == tint && now == pageColour)
                            ++inside;
                        else if (ChannelDistance(was, now) > 1)
                            first = PixelDifferenceText(x, y, now, was);
                    }
                const std::string where = std::to_string(size.width()) + "x" + std::to_string(size.height()) + " '"
                    + title.toStdString() + "' role " + std::to_string(role);
                EXPECT_EQ(first, "") << where;
                if (pieces) {
                    EXPECT_GT(inside, (size.width() - 20) * (size.height() - 40))
                        << where << ": the inside shows the page";
                }
            }
        }
    }
}

// A frame drawn from the kept small picture: a box drawn again at another place, and a paint
// whose region cuts the frame (a partial update), give the pixels of a whole paint, and
// nothing is drawn outside the region.
TEST(PaintCacheStyle, GroupBoxFramesLookTheSameWhereverAndHoweverPartlyPainted)
{
    TPaintCacheStyle cached(QStyleFactory::create(QStringLiteral("Fusion")));
    for (const QSize size : {QSize(200, 64), QSize(431, 277), QSize(120, 500)}) {
        for (const bool checkable : {false, true}) {
            QWidget page;
            page.setAutoFillBackground(true);
            auto* box = new QGroupBox(QStringLiteral("Закрытие чека"), &page);
            box->setCheckable(checkable);
            box->setStyle(&cached);
            page.resize(size + QSize(40, 40));
            box->setGeometry(QRect(QPoint(10, 10), size));
            const QImage whole = Rendered(page);
            const std::string where
                = std::to_string(size.width()) + "x" + std::to_string(size.height()) + (checkable ? " checkable" : "");

            box->move(23, 17); // the same box elsewhere: the kept picture
            const QImage moved = Rendered(page);
            EXPECT_EQ(
                FirstPixelDifference(whole.copy(QRect(QPoint(10, 10), size)), moved.copy(QRect(QPoint(23, 17), size))),
                "")
                << where << ": moved";
            box->move(10, 10);

            // Strips across the top line, down an edge and over a bottom corner.
            const QRegion parts = QRegion(0, 12, page.width(), 30) + QRegion(size.width() + 2, 0, 15, page.height())
                + QRegion(0, size.height() - 4, 40, 20);
            const QColor outside(200, 30, 30);
            QImage part(page.size(), QImage::Format_ARGB32_Premultiplied);
            part.fill(outside);
            page.render(&part, QPoint(), parts);
            std::string first;
            for (int y = 0; y < part.height() && first.empty(); ++y)
                for (int x = 0; x < part.width() && first.empty(); ++x) {
                    const QRgb expected = parts.contains(QPoint(x, y)) ? whole.pixel(x, y) : outside.rgba();
                    if (part.pixel(x, y) != expected)
                        first = PixelDifferenceText(x, y, part.pixel(x, y), expected);
                }
            EXPECT_EQ(first, "") << where << ": a partial paint";
            box->setStyle(nullptr);
        }
    }
}

TEST(PaintCacheStyle, TextsLookAsDrawnDirectly)
{
    TBothStyles styles;
    QWidget page;
    page.setAutoFillBackground(true);
    auto* grid = new QGridLayout(&page);
    const Qt::Alignment places[] = {Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignRight | Qt::AlignVCenter,
        Qt::AlignHCenter | Qt::AlignTop, Qt::AlignRight | Qt::AlignBottom, Qt::AlignCenter};
    int row = 0;
    for (const Qt::Alignment place : places) {
        auto* label = new QLabel(QStringLiteral("Номер ФД:"));
        label->setAlignment(place);
        label->setMinimumSize(150, 30);
        grid->addWidget(label, row, 0);
        auto* disabled = new QLabel(QStringLiteral("Сумма чека: 1 234,56"));
        disabled->setAlignment(place);
        disabled->setEnabled(false);
        grid->addWidget(disabled, row++, 1);
    }
    auto* narrow = new QLabel(QStringLiteral("Текст длиннее своего места")); // drawn clipped
    narrow->setFixedWidth(40);
    grid->addWidget(narrow, row, 0);
    auto* bold = new QLabel(QStringLiteral("Заголовок"));
    QFont font = bold->font();
    font.setBold(true);
    font.setPixelSize(15);
    bold->setFont(font);
    grid->addWidget(bold, row++, 1);
    auto* cramped = new QPushButton(QStringLiteral("Закрыть чек с округлением")); // drawn clipped
    cramped->setFixedWidth(60);
    grid->addWidget(cramped, row++, 0);
    grid->addWidget(new QPushButton(QStringLiteral("Открыть чек")), row, 0);
    grid->addWidget(new QPushButton(QStringLiteral("В&ыход")), row++, 1); // a mnemonic: drawn by the style
    grid->addWidget(new QCheckBox(QStringLiteral("Печатать документ")), row, 0);
    auto* combo = new QComboBox;
    combo->addItems({QStringLiteral("НДС 20%"), QStringLiteral("Без НДС")});
    grid->addWidget(combo, row++, 1);
    auto* box = new QGroupBox(QStringLiteral("Данные коррекции"));
    (new QVBoxLayout(box))->addWidget(new QLabel(QStringLiteral("Тип коррекции:")));
    grid->addWidget(box, row++, 0, 1, 2);
    page.resize(page.sizeHint());

    EXPECT_EQ(styles.Differences(page), "");
    // A text changed after it was drawn is drawn as it is now.
    narrow->setFixedWidth(400);
    bold->setText(QStringLiteral("Другой заголовок"));
    font.setPixelSize(13);
    bold->setFont(font);
    combo->setCurrentIndex(1);
    page.resize(page.sizeHint());
    EXPECT_EQ(styles.Differences(page), "");
}

// A caption is drawn from a picture kept of it over what lies under it when that is rows of one
// colour each (a page's background, a button's gradient); over anything else, where the paint
// event's region cuts it, or on a device other than an image, it is drawn as any text. Every
// case gives the pixels Fusion gives.
TEST(PaintCacheStyle, CaptionsOverTheirBackgroundLookAsDrawnDirectly)
{
    // A page that paints what lies under its captions.
    class TBackground : public QWidget {
    public:
        QBrush brush;

    protected:
        void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), brush); }
    };
    TBothStyles styles;
    QLinearGradient down(0, 0, 0, 120), across(0, 0, 300, 0);
    down.setColorAt(0, QColor(250, 250, 250));
    down.setColorAt(1, QColor(190, 200, 230));
    across.setColorAt(0, QColor(250, 250, 250));
    across.setColorAt(1, QColor(190, 200, 230));
    const QBrush backgrounds[] = {QColor(239, 239, 239), QColor(40, 40, 90), down, across};
    const QImage::Format formats[] = {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32};
    for (const QBrush& background : backgrounds)
        for (const QImage::Format format : formats) {
            TBackground page;
            page.brush = background;
            auto* grid = new QGridLayout(&page);
            auto* left = new QLabel(QStringLiteral("Наименов.: jgÿ"));
            auto* centred = new QLabel(QStringLiteral("Закрытие чека"));
            centred->setAlignment(Qt::AlignCenter);
            centred->setMinimumWidth(151); // centred half a pixel off the grid
            auto* italic = new QLabel(QStringLiteral("Сумма чека: fff"));
            QFont font = italic->font();
            font.setItalic(true);
            font.setPixelSize(17);
            italic->setFont(font);
            auto* disabled = new QLabel(QStringLiteral("Отдел:"));
            disabled->setEnabled(false);
            grid->addWidget(left, 0, 0);
            grid->addWidget(centred, 0, 1);
            grid->addWidget(italic, 1, 0);
            grid->addWidget(disabled, 1, 1);
            grid->addWidget(new QPushButton(QStringLiteral("Открыть чек")), 2, 0);
            page.resize(300, 120);
            const auto rendered = [&](const QRegion& region) {
                QImage image(page.size(), format);
                image.fill(Qt::white);
                page.render(&image, QPoint(), region);
                return image;
            };
            const std::string where = std::to_string(static_cast<int>(background.style())) + " on format "
                + std::to_string(static_cast<int>(format));
            // Painted whole twice (the second time from the kept pictures), then with the paint
            // event's region cutting through the captions.
            for (const QRegion& region : {QRegion(), QRegion(), QRegion(0, 0, 300, 8) + QRegion(0, 50, 120, 70)}) {
                styles.Use(page, false);
                const QImage direct = rendered(region);
                styles.Use(page, true);
                const QImage cached = rendered(region);
                EXPECT_EQ(FirstPixelDifference(direct, cached), "") << where;
            }
        }
    // A caption over one colour is kept once and drawn from its picture after.
    QWidget page;
    page.setAutoFillBackground(true);
    auto* label = new QLabel(QStringLiteral("Итог:"), &page);
    page.resize(200, 40);
    styles.Use(page, true);
    QImage image(page.size(), QImage::Format_RGB32);
    page.render(&image);
    const int kept = TPaintCacheStyle::TextPictures();
    page.render(&image);
    EXPECT_EQ(TPaintCacheStyle::TextPictures(), kept);
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, QColor(200, 230, 200));
    page.setPalette(palette);
    page.render(&image);
    EXPECT_EQ(TPaintCacheStyle::TextPictures(), kept + 1) << "another background, another picture";
    styles.Use(page, false);
    (void)label;
}

// A group box's parts are worked out once per look: the same rectangles as the style gives.
TEST(PaintCacheStyle, GroupBoxPartsAreTheStylesOwn)
{
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    TPaintCacheStyle cached(QStyleFactory::create(QStringLiteral("Fusion")));
    QGroupBox box(QStringLiteral("Позиция"));
    box.resize(300, 200);
    const QStyle::SubControl parts[] = {
        QStyle::SC_GroupBoxFrame, QStyle::SC_GroupBoxLabel, QStyle::SC_GroupBoxContents, QStyle::SC_GroupBoxCheckBox};
    for (const bool checkable : {false, true})
        for (const QString& title : {QStringLiteral("Позиция"), QStringLiteral("Закрытие чека, длиннее"), QString()})
            for (const int width : {300, 120})
                for (int round = 0; round < 2; ++round) { // worked out, then kept
                    box.setCheckable(checkable);
                    box.setTitle(title);
                    box.resize(width, 200);
                    QStyleOptionGroupBox option;
                    option.initFrom(&box);
                    option.text = title;
                    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
                    if (checkable)
                        option.subControls |= QStyle::SC_GroupBoxCheckBox;
                    for (const QStyle::SubControl part : parts)
                        EXPECT_EQ(cached.subControlRect(QStyle::CC_GroupBox, &option, part, &box),
                            fusion->subControlRect(QStyle::CC_GroupBox, &option, part, &box))
                            << title.toStdString() << " " << width << " part " << part;
                }
}

TEST(PaintCacheStyle, TabsLookAsDrawnDirectly)
{
    TBothStyles styles;
    TTabControl tabs;
    for (const char* caption : {"Операции ФН", "Реквизиты", "Тег", "Операции ФН (2)", "КТН", "Агент"})
        tabs.addTab(new QWidget, QString::fromUtf8(caption));
    tabs.resize(400, 200); // two rows
    tabs.show();
    for (const int current : {0, 3, 5}) {
        tabs.setCurrentIndex(current);
        // A tab's shape is drawn in translucent layers, drawn over what lies under it.
        EXPECT_EQ(styles.Differences(tabs), "") << "tab " << current;
    }
}

TEST(PaintCacheStyle, MarksAndComboBoxesLookAsDrawnDirectly)
{
    TBothStyles styles;
    QWidget page;
    page.setAutoFillBackground(true);
    auto* grid = new QGridLayout(&page);
    int row = 0;
    for (const Qt::CheckState state : {Qt::Unchecked, Qt::Checked, Qt::PartiallyChecked}) {
        for (const bool enabled : {true, false}) {
            auto* check = new QCheckBox(QStringLiteral("Печатать документ"));
            check->setTristate(true);
            check->setCheckState(state);
            check->setEnabled(enabled);
            grid->addWidget(check, row, 0);
            auto* radio = new QRadioButton(QStringLiteral("Приход"));
            radio->setChecked(state == Qt::Checked);
            radio->setAutoExclusive(false);
            radio->setEnabled(enabled);
            grid->addWidget(radio, row, 1);
            auto* combo = new QComboBox;
            combo->setEditable(state == Qt::PartiallyChecked);
            combo->addItems({QStringLiteral("1. НДС 22%"), QStringLiteral("2. НДС 10%")});
            combo->setEnabled(enabled);
            grid->addWidget(combo, row++, 2);
        }
    }
    page.resize(page.sizeHint());
    // Marks and frames in translucent layers, drawn over what lies under them.
    EXPECT_EQ(styles.Differences(page), "");
}

// The extension button's icons (read when first drawn) are the style's own.
TEST(PaintCacheStyle, ExtensionIconsAreTheStylesOwn)
{
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    TPaintCacheStyle cached(QStyleFactory::create(QStringLiteral("Fusion")));
    for (const QStyle::StandardPixmap which :
        {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        const QIcon later = cached.standardIcon(which);
        const QIcon own = fusion->standardIcon(which);
        EXPECT_FALSE(later.isNull());
        for (const int side : {16, 32})
            EXPECT_EQ(later.pixmap(side).toImage(), own.pixmap(side).toImage()) << side;
        EXPECT_EQ(later.availableSizes(), own.availableSizes());
    }
}
