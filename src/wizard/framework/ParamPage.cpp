/*
 * Implements matching of steps by class name and the owning list of steps. A step and its list
 * point at each other: Add sets the step's owner, while Remove and the list's destructor clear it.
 * A step destroyed while still owned takes itself out of its list and releases the pointer, so it
 * is not deleted twice. Lookups run in list order, and the first match wins.
 */
#include "ParamPage.h"

#include <QMetaObject>

bool TPageClass::Matches(const QObject* page) const
{
    // A null step or a TPageClass with no name never matches.
    if (!page || FName.isEmpty())
        return false;
    // Walks from the object's class up through its bases' meta-objects. className() is the name of
    // the nearest class declared with Q_OBJECT, so a class without Q_OBJECT answers with its
    // base's name.
    for (const QMetaObject* meta = page->metaObject(); meta; meta = meta->superClass())
        if (FName == meta->className())
            return true;
    return false;
}

TParamPage::TParamPage(QWidget* parent) : QWidget(parent) { }

TParamPage::~TParamPage()
{
    // A step destroyed by someone else than its list leaves the list; the list does
    // not own it any more (its own destruction clears FOwner first).
    if (FOwner)
        FOwner->Remove(this).release();
}

TParamPages::~TParamPages()
{
    while (!FList.empty()) {
        // Each step is moved out and erased before its owner is cleared. When `first` then deletes
        // it, the step's destructor sees no owner and does not call Remove on the list being torn
        // down.
        std::unique_ptr<TParamPage> first = std::move(FList.front());
        FList.erase(FList.begin());
        first->FOwner = nullptr;
    }
}

TParamPage* TParamPages::GetItem(int index) const
{
    return index >= 0 && index < Count() ? FList[static_cast<size_t>(index)].get() : nullptr;
}

int TParamPages::IndexOf(const TParamPage* page) const
{
    for (int i = 0; i < Count(); ++i)
        if (FList[static_cast<size_t>(i)].get() == page)
            return i;
    return -1;
}

TParamPage* TParamPages::Add(std::unique_ptr<TParamPage> page)
{
    // A step may belong to one list only.
    Q_ASSERT(!page->FOwner);
    page->FOwner = this;
    FList.push_back(std::move(page));
    return FList.back().get();
}

std::unique_ptr<TParamPage> TParamPages::Remove(TParamPage* page)
{
    const int index = IndexOf(page);
    if (index < 0)
        return nullptr;
    std::unique_ptr<TParamPage> removed = std::move(FList[static_cast<size_t>(index)]);
    FList.erase(FList.begin() + index);
    removed->FOwner = nullptr;
    return removed;
}

TParamPage* TParamPages::PageByClass(const TPageClass& pageClass) const { return GetItem(IndexOfClass(pageClass)); }

int TParamPages::IndexOfClass(const TPageClass& pageClass) const
{
    for (int i = 0; i < Count(); ++i)
        if (pageClass.Matches(FList[static_cast<size_t>(i)].get()))
            return i;
    return -1;
}

void TParamPages::CloseEvent()
{
    for (int i = 0; i < Count(); ++i)
        GetItem(i)->CloseEvent();
}
