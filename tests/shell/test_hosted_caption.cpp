// A form's captions drawn by the widget they stand on give the pixels the labels give painting
// themselves (over plain and graded backgrounds, with Fusion and with the picture style, in every
// look a caption can have), on a made form and on the receipt pages with the most captions; a
// change of a caption's look repaints its place; a caption that no longer qualifies paints itself.
#include "FilledBackground.h"
#include "PixelDifference.h"
#include "common/widgets/FormBuilder.h"
#include "common/widgets/HostedCaption.h"
#include "common/widgets/PaintedImage.h"
#include "pages/fiscal/fmuFNOperation.h"
#include "pages/receipts/fmuReceipt.h"
#include "shell/PaintCacheStyle.h"

#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QSpinBox>
#include <QStyleFactory>
#include <QtTest/QTest>

#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace Layouting;

namespace {

QImage Rendered(QWidget& widget, QImage::Format format = QImage::Format_ARGB32_Premultiplied)
{
    QImage image(widget.size(), format);
    image.fill(widget.palette().color(QPalette::Window));
    widget.render(&image);
    return image;
}

void SetStyle(QWidget& widget, QStyle* style)
{
    widget.setStyle(style);
    for (QWidget* child : widget.findChildren<QWidget*>())
        child->setStyle(style);
}

std::vector<QLabel*> Hosted(const QWidget& page)
{
    std::vector<QLabel*> hosted;
    for (QLabel* caption : page.findChildren<QLabel*>())
        if (IsHostedCaption(caption))
            hosted.push_back(caption);
    return hosted;
}

// Puts in the place of each caption its host draws (hidden, its place kept) a label that paints
// itself, of the same look; how many.
int PaintThemselves(QWidget& page)
{
    int replaced = 0;
    for (QLabel* caption : Hosted(page)) {
        auto* own = new QLabel(caption->text(), caption->parentWidget());
        own->setStyle(caption->style());
        if (caption->testAttribute(Qt::WA_SetFont))
            own->setFont(caption->font());
        if (caption->testAttribute(Qt::WA_SetPalette))
            own->setPalette(caption->palette());
        own->setAlignment(caption->alignment());
        own->setEnabled(caption->isEnabledTo(caption->parentWidget()));
        own->setGeometry(caption->geometry());
        QSizePolicy policy = caption->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        caption->setSizePolicy(policy);
        caption->hide();
        own->show();
        ++replaced;
    }
    return replaced;
}

// A form with captions in a group box, in a grid and in a row, on the background.
std::unique_ptr<QWidget> CaptionForm(const QBrush& background)
{
    auto page = std::make_unique<TFilledBackground>(background);
    QLineEdit* edtPrice = NewEdit(page.get(), "edtPrice", QStringLiteral("100"));
    QLineEdit* edtName = NewEdit(page.get(), "edtName", QStringLiteral("Товар"));
    QComboBox* cbTax = NewCombo(page.get(), "cbTax", QStringList {QStringLiteral("1. НДС 22%")});
    QLineEdit* edtSumm1 = NewEdit(page.get(), "edtSumm1", QStringLiteral("0"));
    QLineEdit* edtSumm2 = NewEdit(page.get(), "edtSumm2", QStringLiteral("0"));
    QSpinBox* seDepartment = NewSpin(page.get(), "seDepartment", 0, 16, 1);
    Column {
        Group(QStringLiteral("Позиция"),
            Form {
                {QStringLiteral("Цена:"), edtPrice},
                {QStringLiteral("Наименов.:"), edtName},
                {QStringLiteral("Призн. способа расч.:"), cbTax},
            }),
        Grid {
            {QStringLiteral("НДС 22%, сумма:"), edtSumm1, QStringLiteral("НДС 10/110, сумма:"), edtSumm2},
        },
        Row {QStringLiteral("Отдел:"), seDepartment, st},
        st,
    }
        .attachTo(page.get());
    page->resize(460, 240);
    return page;
}

} // namespace

TEST(HostedCaption, LooksAsTheLabelPaintsItselfInEveryLook)
{
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    TPaintCacheStyle cached(QStyleFactory::create(QStringLiteral("Fusion")));
    QLinearGradient down(0, 0, 0, 240);
    down.setColorAt(0, QColor(250, 250, 250));
    down.setColorAt(1, QColor(180, 190, 230));
    // Each look given to one caption (by its place among them); the first keeps its look.
    const std::vector<std::function<void(QLabel*)>> looks {
        [](QLabel*) {},
        [](QLabel* caption) { caption->setEnabled(false); },
        [](QLabel* caption) {
            QFont font = caption->font();
            font.setBold(true);
            font.setPixelSize(15);
            caption->setFont(font);
        },
        [](QLabel* caption) { SetTextColor(caption, Qt::red); },
        [](QLabel* caption) { caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter); },
        [](QLabel* caption) { caption->setAlignment(Qt::AlignHCenter | Qt::AlignBottom); },
    };
    for (const QBrush& background : {QBrush(QColor(239, 239, 239)), QBrush(down)})
        for (QStyle* style : {fusion.get(), static_cast<QStyle*>(&cached)})
            for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
                const auto page = CaptionForm(background);
                SetStyle(*page, style);
                const std::vector<QLabel*> hosted = Hosted(*page);
                ASSERT_EQ(hosted.size(), looks.size());
                for (size_t i = 0; i < looks.size(); ++i)
                    looks[i](hosted[i]);
                // Drawn twice: the second time from what the picture style kept.
                const QImage first = Rendered(*page, format);
                const QImage second = Rendered(*page, format);
                EXPECT_EQ(PaintThemselves(*page), static_cast<int>(looks.size()));
                const QImage own = Rendered(*page, format);
                const std::string where = std::to_string(static_cast<int>(background.style())) + " "
                    + style->objectName().toStdString() + " format " + std::to_string(static_cast<int>(format));
                EXPECT_EQ(FirstPixelDifference(own, first), "") << where;
                EXPECT_EQ(FirstPixelDifference(own, second), "") << where;
            }
}

// The pages of a group with the most captions, as the main window's style paints them.
TEST(HostedCaption, ReceiptPagesLookAsTheirLabelsPaintThem)
{
    TPaintCacheStyle cached(QStyleFactory::create(QStringLiteral("Fusion")));
    const std::vector<std::function<std::unique_ptr<QWidget>()>> pages {
        [] { return std::make_unique<TfmFNOperation>(); },
        [] { return std::make_unique<TfmReceipt>(); },
    };
    for (size_t i = 0; i < pages.size(); ++i) {
        const auto page = pages[i]();
        SetStyle(*page, &cached);
        page->resize(page->sizeHint());
        const QImage hosted = Rendered(*page);
        EXPECT_GE(PaintThemselves(*page), 20) << "page " << i;
        EXPECT_EQ(FirstPixelDifference(Rendered(*page), hosted), "") << "page " << i;
    }
}

// A shown form: a change of a caption's look repaints its place on its host; a caption whose
// text the label would draw otherwise (here a mnemonic) is handed back and paints itself.
TEST(HostedCaption, AChangeRepaintsItsPlaceAndAnOtherTextPaintsItself)
{
    const auto page = CaptionForm(QColor(239, 239, 239));
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    QLabel* caption = Hosted(*page).front();
    QWidget* host = caption->parentWidget();
    ASSERT_NE(host, page.get()); // in the group box

    // The parts of the host repainted while a change is shown.
    struct TRepaints : QObject {
        QRegion region;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                region += static_cast<QPaintEvent*>(event)->region();
            return false;
        }
    } repaints;
    host->installEventFilter(&repaints);
    const std::vector<std::function<void()>> changes {
        [&] { caption->setEnabled(false); },
        [&] {
            QFont font = caption->font();
            font.setItalic(true);
            caption->setFont(font);
        },
        [&] { SetTextColor(caption, Qt::blue); },
        [&] { caption->move(caption->pos() + QPoint(3, 0)); },
        [&] { caption->resize(caption->width() + 5, caption->height()); },
        [&] { caption->hide(); },
        [&] { caption->show(); },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        QCoreApplication::processEvents();
        repaints.region = QRegion();
        changes[i]();
        EXPECT_TRUE(QTest::qWaitFor([&] { return Holds(repaints.region, caption->geometry()); }, 5000))
            << "change " << i;
    }

    caption->setText(QStringLiteral("&Цена:"));
    host->update();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !IsHostedCaption(caption); }, 5000));
    EXPECT_TRUE(caption->updatesEnabled());
    // A caption made outside the builder paints itself.
    QLabel plain(QStringLiteral("Цена:"), page.get());
    EXPECT_FALSE(IsHostedCaption(&plain));
}
