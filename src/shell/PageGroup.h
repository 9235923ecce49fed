#pragma once
// A group of the main window's list: its caption and the factories of its pages.
#include <QString>
#include <vector>

class QWidget;
class TPage;

using TPageFactory = TPage* (*)(QWidget* parent);

template <typename T>
TPage* CreatePage(QWidget* parent)
{
    return new T(parent); // owned by its Qt parent (the tab sheet, once placed) and freed early by TPages
}

struct TPageGroup {
    QString caption;                 // the group's caption in the list (translated)
    std::vector<TPageFactory> pages; // its pages, in tab order
};
