#include "FitText.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFontMetrics>
#include <QGridLayout>
#include <QListWidget>
#include <QScrollBar>
#include <QStyle>

namespace {
// The title bar's icon, its buttons (minimise, maximise, close) and the gaps between them.
constexpr int TitleBarDecoration = 160;
} // namespace

int TitleBarWidth(const QString& title)
{
    // Window managers draw titles in the title bar font, often bold.
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(title) + TitleBarDecoration;
}

void KeepTitleWhole(QWidget* window)
{
    const int width = TitleBarWidth(window->windowTitle());
    QLayout* layout = window->layout();
    auto strut = [&] {
        const QMargins margins = layout->contentsMargins();
        // Empty (as spacers are), it adds no spacing: only its width counts.
        return new QSpacerItem(width - margins.left() - margins.right(), 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    };
    auto* box = qobject_cast<QBoxLayout*>(layout);
    if (auto* grid = qobject_cast<QGridLayout*>(layout))
        grid->addItem(strut(), grid->rowCount(), 0, 1, grid->columnCount());
    else if (box && (box->direction() == QBoxLayout::TopToBottom || box->direction() == QBoxLayout::BottomToTop))
        box->addItem(strut());
    else
        window->setMinimumWidth(qMax(window->minimumWidth(), width));
}

void FitListToItems(QListWidget* list)
{
    list->setMinimumWidth(list->sizeHintForColumn(0) + 2 * list->frameWidth()
        + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list));
}
