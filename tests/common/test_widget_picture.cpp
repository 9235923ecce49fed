// A line edit, a drop-down list or a button painted from a picture of itself gives the pixels it
// paints itself, in every state its look depends on and over every background, and shows every
// change at once.
#include "FilledBackground.h"
#include "PixelDifference.h"
#include "common/widgets/FormBuilder.h"
#include "common/widgets/WidgetPicture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QtTest/QTest>

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// The line edits of a page, each set up by one of the steps.
using TSetUp = std::function<void(QLineEdit*)>;

const std::vector<TSetUp>& States()
{
    static const std::vector<TSetUp> states {
        [](QLineEdit* edit) { edit->setText(QStringLiteral("100")); },
        [](QLineEdit* edit) {
            edit->setText(QStringLiteral("1234,56"));
            edit->setAlignment(Qt::AlignRight);
        },
        [](QLineEdit* edit) {
            edit->setText(QStringLiteral("Товар"));
            edit->setAlignment(Qt::AlignCenter);
        },
        [](QLineEdit* edit) { // longer than its place: scrolled to the caret at its end
            edit->setText(QStringLiteral("Строка для печати, длиннее, чем поле может показать целиком"));
        },
        [](QLineEdit* edit) {
            edit->setText(QStringLiteral("Строка для печати, длиннее, чем поле может показать целиком"));
            edit->setCursorPosition(3);
        },
        [](QLineEdit* edit) {
            edit->setText(QStringLiteral("0"));
            SetReadOnlyLook(edit);
        },
        [](QLineEdit* edit) {
            edit->setText(QStringLiteral("0"));
            edit->setEnabled(false);
        },
        [](QLineEdit* edit) { edit->setPlaceholderText(QStringLiteral("ИНН")); },
        [](QLineEdit* edit) {
            edit->setEchoMode(QLineEdit::Password);
            edit->setText(QStringLiteral("30"));
        },
        [](QLineEdit* edit) {
            edit->setText(QStringLiteral("выделено"));
            edit->selectAll();
        },
        [](QLineEdit* edit) {
            edit->setFrame(false);
            edit->setText(QStringLiteral("без рамки"));
        },
    };
    return states;
}

// A page of line edits in every state over the background; kept: painted from pictures.
std::unique_ptr<QWidget> Page(const QBrush& background, bool kept, std::vector<QLineEdit*>& edits)
{
    auto page = std::make_unique<TFilledBackground>(background);
    auto* grid = new QGridLayout(page.get());
    edits.clear();
    for (size_t i = 0; i < States().size(); ++i) {
        auto* edit = new QLineEdit(page.get());
        if (kept)
            KeepPictures(edit);
        States()[i](edit);
        grid->addWidget(edit, static_cast<int>(i / 2), static_cast<int>(i % 2));
        edits.push_back(edit);
    }
    page->resize(420, 260);
    return page;
}

QImage Rendered(QWidget& page, QImage::Format format)
{
    QImage image(page.size(), format);
    image.fill(Qt::white);
    page.render(&image);
    return image;
}

// The backgrounds a page of pictures is tried on: one colour, and gradients down and across a
// page of the given size (where a picture must not be used).
std::vector<QBrush> Backgrounds(int width, int height)
{
    QLinearGradient down(0, 0, 0, height), across(0, 0, width, 0);
    for (QLinearGradient* gradient : {&down, &across}) {
        gradient->setColorAt(0, QColor(250, 250, 250));
        gradient->setColorAt(1, QColor(180, 190, 230));
    }
    return {QColor(239, 239, 239), down, across};
}

} // namespace

TEST(WidgetPicture, LooksAsTheLineEditPaintsItself)
{
    for (const QBrush& background : Backgrounds(420, 260))
        for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
            std::vector<QLineEdit*> own, kept;
            const auto ownPage = Page(background, false, own);
            const auto keptPage = Page(background, true, kept);
            const std::string where = std::to_string(static_cast<int>(background.style())) + " on format "
                + std::to_string(static_cast<int>(format));
            // Painted first by themselves, then from their pictures.
            for (int round = 0; round < 3; ++round)
                EXPECT_EQ(FirstPixelDifference(Rendered(*ownPage, format), Rendered(*keptPage, format)), "")
                    << where << " round " << round;
            // Every change shows at once.
            const std::vector<std::function<void(QLineEdit*)>> changes {
                [](QLineEdit* edit) { edit->setText(edit->text() + QStringLiteral("7")); },
                [](QLineEdit* edit) { edit->setCursorPosition(0); },
                [](QLineEdit* edit) { edit->setEnabled(!edit->isEnabled()); },
                [](QLineEdit* edit) { edit->setAlignment(Qt::AlignRight); },
                [](QLineEdit* edit) {
                    QFont font = edit->font();
                    font.setPixelSize(15);
                    edit->setFont(font);
                },
                [](QLineEdit* edit) { edit->setReadOnly(true); },
                [](QLineEdit* edit) { edit->deselect(); },
                // A text that fits after one that was scrolled: placed anew, wherever the caret is.
                [](QLineEdit* edit) {
                    edit->setText(QStringLiteral("12"));
                    edit->setCursorPosition(1);
                },
                // A text about as wide as its place, either side of what counts as fitting.
                [](QLineEdit* edit) { edit->setText(QStringLiteral("Строка для печати 123456")); },
                [](QLineEdit* edit) { edit->setText(QStringLiteral("Строка для печати 1234567")); },
                [](QLineEdit* edit) { edit->setText(QStringLiteral("Строка для печати 12345678")); },
            };
            for (size_t c = 0; c < changes.size(); ++c) {
                for (QLineEdit* edit : own)
                    changes[c](edit);
                for (QLineEdit* edit : kept)
                    changes[c](edit);
                for (int round = 0; round < 2; ++round)
                    EXPECT_EQ(FirstPixelDifference(Rendered(*ownPage, format), Rendered(*keptPage, format)), "")
                        << where << " change " << c << " round " << round;
            }
            ownPage->resize(300, 200);
            keptPage->resize(300, 200);
            EXPECT_EQ(FirstPixelDifference(Rendered(*ownPage, format), Rendered(*keptPage, format)), "")
                << where << " resized";
        }
}

// A text longer than its place shows where the line edit has scrolled it to, which the same text
// and caret do not tell: one edit was scrolled to the end and its caret then moved back, the other
// had its caret there from the start.
TEST(WidgetPicture, AScrolledTextIsToldFromOneThatIsNot)
{
    const QString text = QStringLiteral("Строка для печати, длиннее, чем поле может показать целиком");
    std::vector<QImage> looks;
    for (const bool kept : {false, true}) {
        TFilledBackground page(QColor(239, 239, 239));
        auto* grid = new QGridLayout(&page);
        QLineEdit* edits[2] = {new QLineEdit(text, &page), new QLineEdit(&page)};
        for (int i = 0; i < 2; ++i) {
            if (kept)
                KeepPictures(edits[i]);
            grid->addWidget(edits[i], i, 0);
        }
        page.resize(200, 80);
        Rendered(page, QImage::Format_RGB32); // the first scrolled to its caret at the end
        edits[0]->setCursorPosition(3);
        edits[1]->setText(text);
        edits[1]->setCursorPosition(3);
        Rendered(page, QImage::Format_RGB32);
        looks.push_back(Rendered(page, QImage::Format_RGB32));
    }
    EXPECT_EQ(FirstPixelDifference(looks[0], looks[1]), "");
}

// Over rows of one colour the pictures are used: a later paint of the same look draws none (the
// line edit scrolled to its caret is kept from its second paint on: the first one scrolls it).
TEST(WidgetPicture, AKeptLookIsCopied)
{
    std::vector<QLineEdit*> kept;
    const auto page = Page(QColor(239, 239, 239), true, kept);
    Rendered(*page, QImage::Format_RGB32);
    Rendered(*page, QImage::Format_RGB32);
    const int drawn = WidgetPicturesKept();
    Rendered(*page, QImage::Format_RGB32);
    EXPECT_EQ(WidgetPicturesKept(), drawn);
    kept.front()->setText(QStringLiteral("200"));
    Rendered(*page, QImage::Format_RGB32);
    EXPECT_EQ(WidgetPicturesKept(), drawn + 1);
}

// Drop-down lists likewise, over every background, with every change shown at once.
TEST(WidgetPicture, ListsLookAsTheyPaintThemselves)
{
    const auto page = [](const QBrush& background, bool kept, std::vector<QComboBox*>& combos) {
        auto made = std::make_unique<TFilledBackground>(background);
        auto* grid = new QGridLayout(made.get());
        combos = {new QComboBox, new QComboBox, new QComboBox, new QComboBox};
        combos[0]->addItems({QStringLiteral("1. НДС 22%"), QStringLiteral("2. НДС 10%")});
        combos[1]->addItems({QStringLiteral("Приход"), QStringLiteral("Возврат прихода")});
        combos[1]->setEnabled(false);
        combos[2]->setPlaceholderText(QStringLiteral("нет"));
        combos[3]->addItems({QStringLiteral("0. шт. или ед."), QStringLiteral("255. Иное")});
        combos[3]->setEditable(true); // paints itself
        int row = 0;
        for (QComboBox* combo : combos) {
            if (kept)
                KeepPictures(combo);
            grid->addWidget(combo, row++, 0);
        }
        made->resize(300, 160);
        return made;
    };
    for (const QBrush& background : Backgrounds(300, 160)) {
        std::vector<QComboBox*> ownCombos, keptCombos;
        const auto own = page(background, false, ownCombos);
        const auto kept = page(background, true, keptCombos);
        const std::string where = std::to_string(static_cast<int>(background.style()));
        for (int round = 0; round < 2; ++round)
            EXPECT_EQ(
                FirstPixelDifference(Rendered(*own, QImage::Format_RGB32), Rendered(*kept, QImage::Format_RGB32)), "")
                << where << " round " << round;
        const std::vector<std::function<void(QComboBox*)>> changes {
            [](QComboBox* combo) { combo->setCurrentIndex(combo->count() - 1); },
            [](QComboBox* combo) { combo->setEnabled(!combo->isEnabled()); },
            [](QComboBox* combo) {
                QFont font = combo->font();
                font.setBold(true);
                combo->setFont(font);
            },
            [](QComboBox* combo) { combo->setItemText(0, QStringLiteral("другой")); },
            [](QComboBox* combo) { combo->setCurrentIndex(0); },
        };
        for (size_t c = 0; c < changes.size(); ++c) {
            for (size_t i = 0; i < ownCombos.size(); ++i) {
                changes[c](ownCombos[i]);
                changes[c](keptCombos[i]);
            }
            EXPECT_EQ(
                FirstPixelDifference(Rendered(*own, QImage::Format_RGB32), Rendered(*kept, QImage::Format_RGB32)), "")
                << where << " change " << c;
        }
    }
}

// Push buttons and check boxes likewise, in the states a page shows them in, with every change
// shown at once.
TEST(WidgetPicture, ButtonsLookAsTheyPaintThemselves)
{
    const auto page = [](const QBrush& background, bool kept, std::vector<QAbstractButton*>& buttons) {
        auto made = std::make_unique<TFilledBackground>(background);
        auto* grid = new QGridLayout(made.get());
        auto* plain = new QPushButton(QStringLiteral("Открыть чек"));
        auto* byDefault = new QPushButton(QStringLiteral("Продажа"));
        byDefault->setDefault(true);
        auto* flat = new QPushButton(QStringLiteral("Гудок"));
        flat->setFlat(true);
        auto* toggled = new QPushButton(QStringLiteral("&Сторно"));
        toggled->setCheckable(true);
        toggled->setChecked(true);
        auto* disabled = new QPushButton(QStringLiteral("Аннулировать"));
        disabled->setEnabled(false);
        auto* check = new QCheckBox(QStringLiteral("Сумма:"));
        auto* checked = new QCheckBox(QStringLiteral("Налог:"));
        checked->setChecked(true);
        auto* partly = new QCheckBox(QStringLiteral("Передавать НДС"));
        partly->setTristate(true);
        partly->setCheckState(Qt::PartiallyChecked);
        buttons = {plain, byDefault, flat, toggled, disabled, check, checked, partly};
        int row = 0;
        for (QAbstractButton* button : buttons) {
            if (kept)
                KeepPictures(button);
            grid->addWidget(button, row / 2, row % 2);
            ++row;
        }
        made->resize(360, 200);
        return made;
    };
    for (const QBrush& background : Backgrounds(360, 200))
        for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
            std::vector<QAbstractButton*> ownButtons, keptButtons;
            const auto own = page(background, false, ownButtons);
            const auto kept = page(background, true, keptButtons);
            const std::string where = std::to_string(static_cast<int>(background.style())) + " on format "
                + std::to_string(static_cast<int>(format));
            // Painted first by themselves, then from their pictures.
            for (int round = 0; round < 2; ++round)
                EXPECT_EQ(FirstPixelDifference(Rendered(*own, format), Rendered(*kept, format)), "")
                    << where << " round " << round;
            const std::vector<std::function<void(QAbstractButton*)>> changes {
                [](QAbstractButton* button) { button->setText(button->text() + QStringLiteral(" 2")); },
                [](QAbstractButton* button) { button->setEnabled(!button->isEnabled()); },
                [](QAbstractButton* button) {
                    button->setCheckable(true);
                    button->setChecked(!button->isChecked());
                },
                [](QAbstractButton* button) {
                    if (auto* push = qobject_cast<QPushButton*>(button))
                        push->setDefault(!push->isDefault());
                    else if (auto* check = qobject_cast<QCheckBox*>(button))
                        check->setCheckState(Qt::PartiallyChecked);
                },
                [](QAbstractButton* button) {
                    QFont font = button->font();
                    font.setBold(true);
                    button->setFont(font);
                },
                [](QAbstractButton* button) { button->setDown(true); }, // painted by itself
                [](QAbstractButton* button) { button->setDown(false); },
            };
            for (size_t c = 0; c < changes.size(); ++c) {
                for (size_t i = 0; i < ownButtons.size(); ++i) {
                    changes[c](ownButtons[i]);
                    changes[c](keptButtons[i]);
                }
                EXPECT_EQ(FirstPixelDifference(Rendered(*own, format), Rendered(*kept, format)), "")
                    << where << " change " << c;
            }
        }
}

// A shown window paints on its back buffer (the tests above render into an image of their own):
// there too every kind of control looks as it paints itself, on the first paint, from its picture
// on the next ones, and after a change.
TEST(WidgetPicture, AShownWindowLooksAsTheControlsPaintThemselves)
{
    // A page of controls of one kind; kept: painted from pictures. The change is made to each.
    struct TKind {
        std::function<QWidget*()> make;
        std::function<void(QWidget*)> change;
    };
    const std::vector<TKind> kinds {
        {[] { return new QLineEdit(QStringLiteral("1234,56")); },
            [](QWidget* w) { static_cast<QLineEdit*>(w)->setText(QStringLiteral("Товар")); }},
        {[] { return new QComboBox; }, [](QWidget* w) { static_cast<QComboBox*>(w)->setCurrentIndex(1); }},
        {[] { return new QPushButton(QStringLiteral("Продажа")); }, [](QWidget* w) { w->setEnabled(false); }},
        {[] { return new QCheckBox(QStringLiteral("Сумма:")); },
            [](QWidget* w) { static_cast<QCheckBox*>(w)->setChecked(true); }},
    };
    const auto page = [](const TKind& kind, const QBrush& background, bool kept) {
        auto made = std::make_unique<TFilledBackground>(background);
        auto* grid = new QGridLayout(made.get());
        for (int i = 0; i < 6; ++i) {
            QWidget* control = kind.make();
            control->setFocusPolicy(Qt::NoFocus); // focus is shown only in the active window
            if (auto* combo = qobject_cast<QComboBox*>(control))
                combo->addItems({QStringLiteral("1. НДС 22%"), QStringLiteral("2. НДС 10%")});
            if (kept)
                KeepPictures(control);
            grid->addWidget(control, i / 2, i % 2);
        }
        made->resize(360, 160);
        made->show();
        return made;
    };
    // What the window's back buffer holds after a paint.
    const auto shown = [](QWidget& window) {
        window.repaint();
        return window.screen()->grabWindow(window.winId()).toImage();
    };
    for (size_t k = 0; k < kinds.size(); ++k)
        for (const QBrush& background : Backgrounds(360, 160)) {
            const auto own = page(kinds[k], background, false);
            const auto kept = page(kinds[k], background, true);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(own.get()));
            ASSERT_TRUE(QTest::qWaitForWindowExposed(kept.get()));
            const std::string where
                = "kind " + std::to_string(k) + " over " + std::to_string(static_cast<int>(background.style()));
            for (int round = 0; round < 2; ++round)
                EXPECT_EQ(FirstPixelDifference(shown(*own), shown(*kept)), "") << where << " round " << round;
            for (QWidget* window : {own.get(), kept.get()})
                for (QWidget* control : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                    kinds[k].change(control);
            for (int round = 0; round < 2; ++round)
                EXPECT_EQ(FirstPixelDifference(shown(*own), shown(*kept)), "") << where << " changed, round " << round;
        }
}
