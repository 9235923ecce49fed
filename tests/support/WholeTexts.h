#pragma once
// Whether texts show whole: a window's title in its title bar, the items of a list.
#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QWidget>

// The title bar shows the whole title (in the bar's font, bold as many window managers draw
// it) beside at least 100 pixels for the bar's icon and buttons.
inline bool TitleShowsWhole(const QWidget* window)
{
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    return window->width() >= QFontMetrics(font).horizontalAdvance(window->windowTitle()) + 100;
}

// Every item of the column fits the column's width.
inline bool ColumnShowsWhole(const QAbstractItemView* view, int column, int width)
{
    return width >= view->sizeHintForColumn(column);
}
