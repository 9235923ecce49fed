#pragma once
// Sizes that keep texts whole: window titles and the items of lists.
class QListWidget;
class QString;
class QWidget;

// The width a window needs for its title bar to show the whole title beside the bar's icon and
// buttons.
int TitleBarWidth(const QString& title);
// Makes the window at least as wide as its title needs. The width goes through the window's
// layout, so a window whose layout fixes its size (a message box, a fixed dialog) grows too.
void KeepTitleWhole(QWidget* window);
// Makes the list at least as wide as its widest item, with room for a vertical scroll bar.
void FitListToItems(QListWidget* list);
