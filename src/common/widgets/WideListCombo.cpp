#include "WideListCombo.h"

#include <QAbstractItemView>
#include <QGuiApplication>
#include <QLayout>
#include <QListView>
#include <QScreen>
#include <QStyledItemDelegate>

TWideListCombo::TWideListCombo(QWidget* parent, int listWidth) : QComboBox(parent), FListWidth(listWidth)
{
    // The plain item delegate wraps the text at the list's width (a menu-like one does not).
    setItemDelegate(new QStyledItemDelegate(this));
    if (auto* list = qobject_cast<QListView*>(view()))
        list->setWordWrap(true);
    view()->setTextElideMode(Qt::ElideNone);
    view()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void TWideListCombo::showPopup()
{
    const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    const int room = shown ? shown->availableGeometry().width() : FListWidth;
    // The list's frame lies around the list: the frame is what must fit the screen.
    int frame = 0;
    if (const QWidget* popup = view()->parentWidget()) {
        frame = popup->contentsMargins().left() + popup->contentsMargins().right();
        if (popup->layout())
            frame += popup->layout()->contentsMargins().left() + popup->layout()->contentsMargins().right();
    }
    view()->setMinimumWidth(qMax(0, qMin(FListWidth, room - frame)));
    QComboBox::showPopup();
}
