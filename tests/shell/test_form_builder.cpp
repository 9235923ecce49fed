// The form builder: named controls, labels with buddies, nested layouts, bound buttons.
#include "ScriptedDialogs.h"
#include "common/widgets/FormBuilder.h"
#include "common/widgets/RadioGroup.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace Layouting;

TEST(FormBuilder, LaysOutNamedControlsWithLabelsAndGroups)
{
    QWidget form;
    QLineEdit* edtPrice = NewEdit(&form, "edtPrice", "1", 16);
    QComboBox* cbTax = NewCombo(&form, "cbTax", {{"НДС 20%", 1}, {"НДС 10%", 2}, {"Без НДС", 6}}, 1);
    QSpinBox* seCount = NewSpin(&form, "seCount", 1, 10, 3);
    QPushButton* btnRun = NewButton(&form, "btnRun", "Выполнить");
    Column {
        Group("Позиция", Form {"Цена:", edtPrice, br, "Налог:", cbTax, seCount}),
        Row {btnRun, st},
        st,
    }
        .attachTo(&form);

    EXPECT_EQ(form.findChild<QLineEdit*>("edtPrice"), edtPrice);
    EXPECT_EQ(edtPrice->maxLength(), 16);
    auto* group = qobject_cast<QGroupBox*>(edtPrice->parentWidget());
    ASSERT_NE(group, nullptr) << "controls end up inside their group";
    EXPECT_EQ(group->title(), "Позиция");
    EXPECT_EQ(cbTax->parentWidget(), group);
    EXPECT_EQ(btnRun->parentWidget(), &form);
    QStringList buddies;
    for (QLabel* label : group->findChildren<QLabel*>())
        buddies << label->text() + "->" + (label->buddy() ? label->buddy()->objectName() : "");
    EXPECT_EQ(buddies, QStringList({"Цена:->edtPrice", "Налог:->cbTax"}));
    EXPECT_EQ(ComboCode(cbTax), 2);
    EXPECT_TRUE(SetComboCode(cbTax, 6));
    EXPECT_EQ(cbTax->currentIndex(), 2);
    EXPECT_FALSE(SetComboCode(cbTax, 4));
    EXPECT_EQ(ComboCode(cbTax), 6);
}

TEST(FormBuilder, ButtonHandlersRunGuarded)
{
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

TEST(RadioGroup, ItemIndexKeepsWithinItsItems)
{
    TRadioGroup group("Режим", {"Первый", "Второй"});
    QList<int> changes;
    QObject::connect(&group, &TRadioGroup::itemIndexChanged, [&](int i) { changes << i; });
    EXPECT_EQ(group.ItemIndex(), -1);
    group.setItemIndex(1);
    group.setItemIndex(5);
    EXPECT_EQ(group.ItemIndex(), 1);
    group.setItemIndex(-3);
    EXPECT_EQ(group.ItemIndex(), -1);
    group.setItemIndex(0);
    EXPECT_TRUE(group.button(0)->isChecked());
    EXPECT_EQ(changes, QList<int>({1, -1, 0}));
    group.setColumns(2);
    EXPECT_EQ(group.ItemIndex(), 0) << "relaying out keeps the choice";
}
