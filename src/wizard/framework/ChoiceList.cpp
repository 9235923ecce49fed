/*
 * Builds the large choice lists of the wizard's steps and moves them to the middle of their step.
 * A double click on an item goes through the process-wide controller to the window's "Далее >"
 * handling, so it does nothing while no window is set.
 */
#include "ChoiceList.h"

#include "common/widgets/FormBuilder.h"
#include "wizard/framework/Controller.h"

#include <QListWidget>

namespace {
constexpr int ItemHeight = 30;
constexpr int ListTop = 40;
constexpr int ListWidth = 400;
} // namespace

namespace wizard {

QListWidget* NewChoiceList(QWidget* step, const char* name, const QStringList& items)
{
    QListWidget* list = NewListBox(step, name, items);
    list->setFrameShape(QFrame::NoFrame);
    list->setUniformItemSizes(true);
    // The style sheet gives every item its height. Uniform sizes let the list take one item's
    // height for all of them.
    list->setStyleSheet(QStringLiteral("QListWidget::item { min-height: %1px; }").arg(ItemHeight));
    QFont font = list->font();
    font.setPointSizeF(font.pointSizeF() * 1.3);
    list->setFont(font);
    // The list is seven items tall (7 × 30 = 210 pixels) and starts 40 pixels below the step's
    // top.
    list->setGeometry(0, ListTop, ListWidth, ItemHeight * 7);
    Bind(list, &QListWidget::itemDoubleClicked, list, [] { Controller().Next(); });
    return list;
}

void CentreChoiceList(QListWidget* list)
{
    const QWidget* step = list->parentWidget();
    // Only x changes, so it needs the step's final width. With a step 600 wide and the list 400
    // wide, the list moves to x = 100.
    list->move((step->width() - list->width()) / 2, list->y());
}

} // namespace wizard
