#pragma once
// A group of the main window's list: its caption and the factories of its pages.
#include <QString>

#include <vector>

class QWidget;
class TPage;
struct QMetaObject;

// Creates one page; `pageClass` is the class it creates, when known, so that the page can be
// looked for by class before it is made.
struct TPageFactory {
    TPageFactory(TPage* (*make)(QWidget* parent), const QMetaObject* made = nullptr) : create(make), pageClass(made) { }
    TPage* (*create)(QWidget* parent);
    const QMetaObject* pageClass;
};

template <typename T> TPage* NewPage(QWidget* parent)
{
    return new T(parent); // owned by its Qt parent (the tab sheet, once placed) and freed early by TPages
}

// The factory of a page class, as the page table names it: CreatePage<TfmFN>.
template <typename T> inline const TPageFactory CreatePage {NewPage<T>, &T::staticMetaObject};

struct TPageGroup {
    QString caption; // the group's caption in the list (translated)
    std::vector<TPageFactory> pages; // its pages, in tab order
};
