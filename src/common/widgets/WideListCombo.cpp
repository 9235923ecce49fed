#include "common/widgets/WideListCombo.h"

#include "WidgetPicture.h"

#include <QAbstractItemView>
#include <QGuiApplication>
#include <QLayout>
#include <QListView>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>

TWideListCombo::TWideListCombo(QWidget* parent) : QComboBox(parent)
{
    // The plain item delegate wraps the text at the list's width (a menu-like one does not).
    setItemDelegate(new QStyledItemDelegate(this));
    if (auto* list = qobject_cast<QListView*>(view()))
        list->setWordWrap(true);
    view()->setTextElideMode(Qt::ElideNone);
    view()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void TWideListCombo::KeepCurrentTextWhole()
{
    FWholeText = true;
    connect(this, &QComboBox::currentTextChanged, this, [this] {
        updateGeometry();
        UpdateToolTip();
    });
    updateGeometry();
    UpdateToolTip();
}

int TWideListCombo::ScreenWidth() const
{
    const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    return shown ? shown->availableGeometry().width() : QWIDGETSIZE_MAX;
}

int TWideListCombo::ListWidth() const
{
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = qMax(widest, view()->fontMetrics().horizontalAdvance(itemText(i)));
    // The item's text margins (as the delegate draws them), the list's frame and, where the
    // list scrolls, its scroll bar.
    const QAbstractItemView* list = view();
    int extra
        = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1) + 2 * list->frameWidth();
    if (count() > maxVisibleItems())
        extra += list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    return widest + extra;
}

void TWideListCombo::showPopup()
{
    // The list's frame lies around the list: the frame is what must fit the screen.
    int frame = 0;
    if (const QWidget* popup = view()->parentWidget()) {
        frame = popup->contentsMargins().left() + popup->contentsMargins().right();
        if (popup->layout())
            frame += popup->layout()->contentsMargins().left() + popup->layout()->contentsMargins().right();
    }
    view()->setMinimumWidth(qMax(0, qMin(ListWidth(), ScreenWidth() - frame)));
    QComboBox::showPopup();
}

int TWideListCombo::BoxWidthFor(const QString& text) const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The label is drawn one pixel in from each side of the edit field.
    const int needed = fontMetrics().horizontalAdvance(text) + 2;
    const QSize box
        = style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(needed, fontMetrics().height()), this);
    // A style may give the edit field less than the content it was asked for: what is missing is added.
    option.rect = QRect(QPoint(0, 0), box);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    return box.width() + qMax(0, needed - field.width());
}

QSize TWideListCombo::WithCurrentText(QSize hint) const
{
    if (FWholeText) {
        const int whole = BoxWidthFor(currentText());
        if (whole <= ScreenWidth())
            hint.setWidth(qMax(hint.width(), whole));
    }
    return hint;
}

QSize TWideListCombo::sizeHint() const { return WithCurrentText(QComboBox::sizeHint()); }

QSize TWideListCombo::minimumSizeHint() const { return WithCurrentText(QComboBox::minimumSizeHint()); }

void TWideListCombo::resizeEvent(QResizeEvent* event)
{
    QComboBox::resizeEvent(event);
    if (FWholeText)
        UpdateToolTip();
}

void TWideListCombo::UpdateToolTip()
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    const bool whole = fontMetrics().horizontalAdvance(currentText()) + 2 <= field.width();
    setToolTip(whole ? QString() : currentText());
}

TWideListCombo* NewWideListCombo(QWidget* parent, const char* name, const std::vector<TComboItem>& items, int index)
{
    auto* combo = Named(new TWideListCombo(parent), name);
    FillCombo(combo, items, index);
    KeepPictures(combo);
    return combo;
}

TWideListCombo* NewWideListCombo(QWidget* parent, const char* name, const QStringList& items, int index)
{
    auto* combo = Named(new TWideListCombo(parent), name);
    FillCombo(combo, items, index);
    KeepPictures(combo);
    return combo;
}
