#include "Page.h"

#include "PageNotifier.h"
#include "common/errors/Errors.h"

#include <QCoreApplication>
#include <QPushButton>

#include <algorithm>
#include <atomic>
#include <utility>

namespace {
// Set when the pages' operations are to end (the main window closes); a new page list starts
// without it.
std::atomic<bool> PagesStopping {false};
} // namespace

TPage::TPage(QWidget* parent) : TBaseForm(parent) { }

TPage::~TPage() { SetOwner(nullptr); }

void TPage::EnableButtons(bool value)
{
    FBusy = !value;
    PageNotifier().DoChange(value ? ctStop : ctStart);
    ForEachPushButton(this, [this, value](QPushButton* button) {
        if (!value) {
            if (button->hasFocus())
                FButton = button;
            button->setEnabled(false);
        } else {
            button->setEnabled(true);
            if (button == FButton && CanFocus(button))
                button->setFocus();
        }
    });
}

void TPage::SetOwner(TPages* owner)
{
    if (FOwner)
        FOwner->RemoveItem(this);
    if (owner)
        owner->InsertItem(this);
}

int TPage::Index() const { return FOwner ? FOwner->GetItemIndex(this) : -1; }

TPages::TPages() { PagesStopping = false; }

TPages::~TPages()
{
    // Each page's destructor removes it from the list; places still waiting go with the list.
    for (;;) {
        const auto made = std::find_if(FList.begin(), FList.end(), [](const TSlot& slot) { return slot.page; });
        if (made == FList.end())
            break;
        delete made->page;
    }
    FList.clear();
    PagesStopping = false;
}

TPage* TPages::Items(int index) const
{
    if (!ValidIndex(index))
        RaiseError(QStringLiteral("Индекс списка вне допустимого диапазона (%1)").arg(index));
    return Make(static_cast<size_t>(index));
}

int TPages::GetItemIndex(const TPage* page) const
{
    if (!page)
        return -1;
    const auto it = std::find_if(FList.begin(), FList.end(), [page](const TSlot& slot) { return slot.page == page; });
    return it == FList.end() ? -1 : static_cast<int>(it - FList.begin());
}

TPage* TPages::InsertItem(TPage* page)
{
    FList.push_back({page, nullptr, {}});
    page->FOwner = this;
    return page;
}

void TPages::InsertLater(const QMetaObject* pageClass, std::function<TPage*()> make)
{
    FList.push_back({nullptr, pageClass, std::move(make)});
}

TPage* TPages::Make(size_t index) const
{
    TSlot& slot = FList[index];
    if (slot.page || !slot.make)
        return slot.page;
    // Taken out first: a page that needs itself while it is being made is not made twice.
    std::function<TPage*()> make = std::exchange(slot.make, nullptr);
    TPage* page = nullptr;
    try {
        page = make();
    } catch (...) {
        FList[index].make = std::move(make); // tried again when next needed
        throw;
    }
    FList[index].page = page;
    page->FOwner = const_cast<TPages*>(this);
    if (FOnMade)
        FOnMade(page);
    return page;
}

bool TPages::MakeNext() const
{
    for (size_t i = 0; i < FList.size(); ++i)
        if (!FList[i].page && FList[i].make) {
            Make(i);
            return true;
        }
    return false;
}

bool TPages::AnyBusy() const
{
    return std::any_of(FList.begin(), FList.end(), [](const TSlot& slot) { return slot.page && slot.page->Busy(); });
}

void TPages::RemoveItem(TPage* page)
{
    page->FOwner = nullptr;
    FList.erase(std::remove_if(FList.begin(), FList.end(), [page](const TSlot& slot) { return slot.page == page; }),
        FList.end());
    if (FList.empty())
        std::vector<TSlot>().swap(FList);
}

TPage* TPages::Find(const QMetaObject* pageClass, const std::function<bool(TPage*)>& is) const
{
    for (size_t i = 0; i < FList.size(); ++i) {
        TPage* page = FList[i].page;
        if (!page) {
            const QMetaObject* waiting = FList[i].pageClass;
            // A class that is no kind of the one asked for is left unmade.
            if (!FList[i].make || (waiting && pageClass && !waiting->inherits(pageClass)))
                continue;
            page = Make(i);
        }
        if (page && is(page))
            return page;
    }
    return nullptr;
}

TPage* TPages::PageByClass(const QMetaObject& pageClass) const
{
    return Find(&pageClass, [&pageClass](TPage* page) { return page->metaObject()->inherits(&pageClass); });
}

void TPages::StopWorkers()
{
    PagesStopping = true;
    // Pages not made yet run nothing. A worker's end may free a page: the list is read anew.
    for (size_t i = 0; i < FList.size(); ++i)
        if (TPage* page = FList[i].page)
            page->StopWorkers();
}

TPageBracket::TPageBracket(TBaseForm& form) : FForm(form)
{
    FForm.EnableButtons(false);
    try {
        FDriver = Driver();
        FLock.emplace(*FDriver);
    } catch (...) {
        // No object: the handler's access to it (driver()) raises the creation error.
    }
}

TDriver& TPageBracket::driver() const { return *driverRef(); }

TDriverRef TPageBracket::driverRef() const
{
    if (!FDriver) {
        FDriver = Driver();
        FLock.emplace(*FDriver);
    }
    return FDriver;
}

TPageBracket::~TPageBracket()
{
    // The panel reads the results under the lock: they are the operation's own.
    RunGuarded([this] { FForm.EnableButtons(true); });
    FLock.reset();
}

void KeepFailureShown(const TFendrix& driver)
{
    const int code = driver.ResultCode();
    if (code != 0)
        PageNotifier().KeepResult(
            {code, driver.ResultCodeDescription(), driver.ECRInput(), driver.ECROutput(), driver.OperatorNumber()});
}

void ProcessPageMessages(QEventLoop::ProcessEventsFlags flags)
{
    {
        const TFendrixUnlock unlock;
        QCoreApplication::processEvents(flags);
    }
    if (PagesStopping)
        Abort();
}
