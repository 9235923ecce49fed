#include "Page.h"
#include "PageNotifier.h"

#include "common/Errors.h"

#include <QCoreApplication>
#include <QPushButton>

#include <algorithm>
#include <atomic>

namespace {
// Set when the pages' operations are to end (the main window closes); a new page list starts
// without it.
std::atomic<bool> PagesStopping{false};
} // namespace

TPage::TPage(QWidget* parent) : TBaseForm(parent) {}

TPage::~TPage() { SetOwner(nullptr); }

void TPage::EnableButtons(bool value)
{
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

void TPage::Check(int resultCode)
{
    if (resultCode != 0)
        Abort();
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
    // Each page's destructor removes it from the list.
    while (Count() > 0)
        delete FList.front();
    PagesStopping = false;
}

TPage* TPages::Items(int index) const
{
    if (!ValidIndex(index))
        RaiseError(QStringLiteral("Индекс списка вне допустимого диапазона (%1)").arg(index));
    return FList[static_cast<size_t>(index)];
}

int TPages::GetItemIndex(const TPage* page) const
{
    const auto it = std::find(FList.begin(), FList.end(), page);
    return it == FList.end() ? -1 : static_cast<int>(it - FList.begin());
}

TPage* TPages::InsertItem(TPage* page)
{
    FList.push_back(page);
    page->FOwner = this;
    return page;
}

void TPages::RemoveItem(TPage* page)
{
    page->FOwner = nullptr;
    FList.erase(std::remove(FList.begin(), FList.end(), page), FList.end());
    if (FList.empty())
        std::vector<TPage*>().swap(FList);
}

TPage* TPages::PageByClass(const QMetaObject& pageClass) const
{
    for (TPage* page : FList)
        if (page->metaObject()->inherits(&pageClass))
            return page;
    return nullptr;
}

void TPages::StopWorkers()
{
    PagesStopping = true;
    for (TPage* page : FList)
        page->StopWorkers();
}

TPageBracket::TPageBracket(TBaseForm& form) : FForm(form)
{
    FForm.EnableButtons(false);
    try {
        FDriver = Driver();
        FLock.emplace(*FDriver);
    } catch (...) {
        // No object: the handler's own access raises the creation error with its message.
    }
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
