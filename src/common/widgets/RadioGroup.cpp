/*
 * Keeps the item texts, a column count and a button group whose button ids are the item indices,
 * so the group's checked id is the selected index. Changing the items or the columns deletes and
 * recreates every button, then checks the previous index again when it still exists. Checks are
 * reported through the group's idToggled signal, so a user click and setItemIndex both emit
 * itemIndexChanged; only unchecking to -1 emits it directly.
 */
#include "RadioGroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

TRadioGroup::TRadioGroup(QWidget* parent)
    : QGroupBox(parent), FGroup(new QButtonGroup(this)), FLayout(new QGridLayout(this))
{
    connect(FGroup, &QButtonGroup::idClicked, this, &TRadioGroup::clicked);
    // Only the button that became checked reports; the toggle(false) of the one it replaced is
    // dropped, so one change emits once.
    connect(FGroup, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            emit itemIndexChanged(id);
    });
}

TRadioGroup::TRadioGroup(const QString& title, const QStringList& items, QWidget* parent) : TRadioGroup(parent)
{
    setTitle(title);
    setItems(items);
}

void TRadioGroup::setItems(const QStringList& items)
{
    FItems = items;
    rebuild();
}

void TRadioGroup::setColumns(int columns)
{
    FColumns = qMax(1, columns);
    rebuild();
}

void TRadioGroup::rebuild()
{
    // Read before the buttons are deleted, because afterwards no button is checked and this would
    // be -1.
    const int index = ItemIndex();
    for (QAbstractButton* b : FGroup->buttons()) {
        FGroup->removeButton(b);
        delete b; // owned by this group box; replaced below
    }
    // Items fill column by column: 5 items in 2 columns give 3 rows, so items 0-2 go down column 0
    // and items 3-4 down column 1. No items give 0 rows, which the guards below keep from dividing
    // by zero.
    const int rows = (FItems.size() + FColumns - 1) / FColumns;
    for (int i = 0; i < FItems.size(); ++i) {
        auto* b = new QRadioButton(FItems[i], this);
        FGroup->addButton(b, i);
        FLayout->addWidget(b, rows ? i % rows : 0, rows ? i / rows : 0);
    }
    // The new buttons start unchecked, so this check emits itemIndexChanged even when the index is
    // the same as before.
    if (index >= 0 && index < FItems.size())
        setItemIndex(index);
}

int TRadioGroup::ItemIndex() const { return FGroup->checkedId(); }

QRadioButton* TRadioGroup::button(int index) const { return qobject_cast<QRadioButton*>(FGroup->button(index)); }

void TRadioGroup::setItemIndex(int index)
{
    index = qBound(-1, index, static_cast<int>(FItems.size()) - 1);
    if (index == ItemIndex())
        return;
    if (index < 0) {
        // An exclusive group cannot uncheck its last checked button.
        FGroup->setExclusive(false);
        // This is never null here: an index of -1 that differs from ItemIndex means some button is
        // checked.
        FGroup->checkedButton()->setChecked(false);
        FGroup->setExclusive(true);
        emit itemIndexChanged(-1);
    } else {
        FGroup->button(index)->setChecked(true);
    }
}
