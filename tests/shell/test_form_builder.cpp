// The form builder: named controls, labels with buddies, nested layouts, bound buttons.
#include "ScriptedDialogs.h"
#include "common/widgets/FormBuilder.h"
#include "common/widgets/RadioGroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace Layouting;

// Builds a two-row Form inside a titled group box, followed by a row holding a button, then checks
// where attaching put each control. It also checks that each caption became a label whose buddy is
// its row's first field, and how the combo box helpers map codes to items.
TEST(FormBuilder, LaysOutNamedControlsWithLabelsAndGroups)
{
    QWidget form;
    QLineEdit* edtPrice = NewEdit(&form, "edtPrice", "1", 16);
    // Each item pairs its text with a code, and the last argument selects item index 1, so
    // ComboCode reads back that item's code, 2.
    QComboBox* cbTax = NewCombo(&form, "cbTax", {{"НДС 20%", 1}, {"НДС 10%", 2}, {"Без НДС", 6}}, 1);
    QSpinBox* seCount = NewSpin(&form, "seCount", 1, 10, 3);
    QPushButton* btnRun = NewButton(&form, "btnRun", "Выполнить");
    Column {
        Group("Позиция",
            Form {
                {"Цена:", edtPrice},
                {"Налог:", cbTax, seCount},
            }),
        Row {btnRun, st},
        st,
    }
        .attachTo(&form);

    EXPECT_EQ(form.findChild<QLineEdit*>("edtPrice"), edtPrice);
    EXPECT_EQ(edtPrice->maxLength(), 16);
    // Parents are read after attachTo, so a null cast here means the builder left the field on the
    // form rather than moving it into the group box.
    auto* group = qobject_cast<QGroupBox*>(edtPrice->parentWidget());
    ASSERT_NE(group, nullptr) << "controls end up inside their group";
    EXPECT_EQ(group->title(), "Позиция");
    EXPECT_EQ(cbTax->parentWidget(), group);
    // A control in a Row outside the Group stays a direct child of the form.
    EXPECT_EQ(btnRun->parentWidget(), &form);
    // Joins each label's text with its buddy's object name, in the order findChildren returns
    // them; a label without a buddy would show an empty name after the arrow.
    QStringList buddies;
    for (QLabel* label : group->findChildren<QLabel*>())
        buddies << label->text() + "->" + (label->buddy() ? label->buddy()->objectName() : "");
    // Only two labels are expected: the second row's caption takes the first of its two fields,
    // cbTax, as buddy, and seCount gets no label of its own.
    EXPECT_EQ(buddies, QStringList({"Цена:->edtPrice", "Налог:->cbTax"}));
    EXPECT_EQ(ComboCode(cbTax), 2);
    // SetComboCode looks for the item that carries code 6 and selects it, which is index 2; code 4
    // matches no item, so it returns false and the selection stays on code 6.
    EXPECT_TRUE(SetComboCode(cbTax, 6));
    EXPECT_EQ(cbTax->currentIndex(), 2);
    EXPECT_FALSE(SetComboCode(cbTax, 4));
    EXPECT_EQ(ComboCode(cbTax), 6);
}

// Where a Form puts each kind of row and a Grid each cell: a caption in the first column and
// its field (or its fields side by side) in the second, a row without a caption across both
// columns, an empty row holding nothing.
TEST(FormBuilder, FormAndGridRowsTakeTheirCells)
{
    QWidget form;
    QLineEdit* edtPrice = NewEdit(&form, "edtPrice");
    QComboBox* cbTax = NewCombo(&form, "cbTax", QStringList {"НДС 20%"});
    QSpinBox* seCount = NewSpin(&form, "seCount", 1, 10);
    QCheckBox* chkAll = NewCheckBox(&form, "chkAll", "Все");
    QPushButton* btnA = NewButton(&form, "btnA", "А");
    QPushButton* btnB = NewButton(&form, "btnB", "Б");
    QLineEdit* edtTotal = NewEdit(&form, "edtTotal");
    QPushButton* btnC = NewButton(&form, "btnC", "В");
    QPushButton* btnD = NewButton(&form, "btnD", "Г");
    QPushButton* btnE = NewButton(&form, "btnE", "Д");
    Column {
        Form {
            {"Цена:", edtPrice},
            {"Налог:", cbTax, seCount},
            {chkAll},
            {btnA, btnB},
            {},
            {"Итог:", edtTotal},
        },
        Grid {
            {btnC, btnD},
            {btnE},
        },
    }
        .attachTo(&form);

    // Defaulted equality lets each table row compare all four numbers at once.
    struct TCell {
        int row, column, rowSpan, columnSpan;
        bool operator==(const TCell&) const = default;
    };
    // The cell of the widget, or of the box that holds it, in the grid it lies in.
    const auto cell = [](QWidget* widget) {
        // Starts at -1,-1 with zero spans, so a widget that no grid holds fails every expected
        // cell instead of matching by chance.
        TCell at {-1, -1, 0, 0};
        // Every grid layout under the widget's parent is searched, and an item counts as the
        // widget's cell when it is the widget or a nested layout containing it. That is why cbTax
        // and seCount share one cell, and btnA and btnB share one span.
        for (auto* grid : widget->parentWidget()->findChildren<QGridLayout*>()) {
            for (int i = 0; i < grid->count(); ++i) {
                QLayoutItem* item = grid->itemAt(i);
                const bool inBox = item->layout() && item->layout()->indexOf(widget) >= 0;
                // Each match overwrites the position, so if several grid items held the widget,
                // the last one found decides.
                if (item->widget() == widget || inBox)
                    grid->getItemPosition(i, &at.row, &at.column, &at.rowSpan, &at.columnSpan);
            }
        }
        return at;
    };
    // Finds a caption by its exact text among all of the form's labels, or returns null, which the
    // loop turns into a failed assertion naming the case.
    const auto label = [&](const QString& text) -> QWidget* {
        for (QLabel* l : form.findChildren<QLabel*>())
            if (l->text() == text)
                return l;
        return nullptr;
    };
    // The empty row {} still uses row 4, so the caption after it lands on row 5. A row with no
    // caption, whether it holds one control or two, spans both columns from column 0.
    const struct {
        const char* what;
        QWidget* widget;
        TCell expected;
    } cases[] = {
        {"caption", label("Цена:"), {0, 0, 1, 1}},
        {"its field", edtPrice, {0, 1, 1, 1}},
        {"caption of two fields", label("Налог:"), {1, 0, 1, 1}},
        {"first of its fields", cbTax, {1, 1, 1, 1}},
        {"second of its fields", seCount, {1, 1, 1, 1}},
        {"a row of one control", chkAll, {2, 0, 1, 2}},
        {"a row without caption", btnA, {3, 0, 1, 2}},
        {"its second control", btnB, {3, 0, 1, 2}},
        {"the caption after an empty row", label("Итог:"), {5, 0, 1, 1}},
        {"its field", edtTotal, {5, 1, 1, 1}},
        {"grid cell", btnD, {0, 1, 1, 1}},
        {"grid's second row", btnE, {1, 0, 1, 1}},
    };
    for (const auto& c : cases) {
        // The assertion stops a case before cell() would dereference a null widget.
        ASSERT_NE(c.widget, nullptr) << c.what;
        const TCell at = cell(c.widget);
        // TCell has no printer, so the check compares with EXPECT_TRUE and prints the found cell
        // itself.
        EXPECT_TRUE(at == c.expected) << c.what << ": row " << at.row << ", column " << at.column << ", spans "
                                      << at.rowSpan << "x" << at.columnSpan;
    }
    // With two fields in a row, the caption's buddy is still the first field.
    EXPECT_EQ(qobject_cast<QLabel*>(label("Налог:"))->buddy(), cbTax);
}

// The handler counts its run and then raises an error. The click must run it once, and the error
// text must reach the scripted dialogs as exactly one message, rather than leave the click
// unhandled.
TEST(FormBuilder, ButtonHandlersRunGuarded)
{
    // Installed before the button is made and clicked, so the message shown by the guard is
    // recorded.
    auto& dialogs = InstallScriptedDialogs();
    QWidget form;
    int runs = 0;
    QPushButton* btn = NewButton(&form, "btnFail", "Ошибка", [&] {
        ++runs;
        RaiseError("Отказ");
    });
    QTest::mouseClick(btn, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(dialogs.messages(), QStringList {"Отказ"});
}

// Out-of-range indexes: above the item count they are ignored, and below zero they clear the
// choice. Only real changes emit itemIndexChanged.
TEST(RadioGroup, ItemIndexKeepsWithinItsItems)
{
    TRadioGroup group("Режим", {"Первый", "Второй"});
    QList<int> changes;
    QObject::connect(&group, &TRadioGroup::itemIndexChanged, [&](int i) { changes << i; });
    // With no item chosen at start, the index is -1.
    EXPECT_EQ(group.ItemIndex(), -1);
    group.setItemIndex(1);
    // Index 5 is past both items, so it is ignored: the index stays 1 and no signal is sent.
    group.setItemIndex(5);
    EXPECT_EQ(group.ItemIndex(), 1);
    // A negative index clears the choice to -1, and that change is signalled.
    group.setItemIndex(-3);
    EXPECT_EQ(group.ItemIndex(), -1);
    group.setItemIndex(0);
    EXPECT_TRUE(group.button(0)->isChecked());
    // Three signals for four calls, because the ignored call to 5 sends none.
    EXPECT_EQ(changes, QList<int>({1, -1, 0}));
    // Relaying the buttons out in two columns must not lose the checked button.
    group.setColumns(2);
    EXPECT_EQ(group.ItemIndex(), 0) << "relaying out keeps the choice";
}
