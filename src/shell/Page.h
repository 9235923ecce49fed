#pragma once
// The base of every test page, the owning page list and the page bracket.
#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"
#include "shell/BaseForm.h"

#include <QEventLoop>
#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

class QPushButton;
class TPages;

class TPage : public TBaseForm {
    Q_OBJECT
public:
    explicit TPage(QWidget* parent = nullptr);
    ~TPage() override;

    // Marks the page busy (false) or not (true) and reports the start or end of an operation
    // to the page notifier, then disables every push button of the page, or enables every one
    // (also those that were disabled before) and gives the focus back to the one that had it.
    void EnableButtons(bool value) override;
    // True from EnableButtons(false) to the next EnableButtons(true): an operation of the
    // page is under way. Calls need not pair: a second start or end changes nothing.
    bool Busy() const { return FBusy; }
    // Called once, when the page has been made and placed, before its combo boxes are reset and
    // its stored values restored (see the page life at TPages). Other pages may not be made yet:
    // a page it needs is looked up through its list, which makes that page then.
    virtual void Initialize() { }
    // Copies driver properties or the page's own state into its controls.
    virtual void UpdatePage() { }
    // Copies the page's controls into driver properties.
    virtual void UpdateObject() { }
    virtual int LoadDefaults() { return 0; }
    // Stops every worker thread the page started and waits until each has ended. The main
    // window calls it for every page before it frees the pages and the driver object.
    virtual void StopWorkers() { }

    // Moves the page from its current list (if any) into the given one (if not null).
    void SetOwner(TPages* owner);
    TPages* PagesOwner() const { return FOwner; }
    // The page's position in its list (-1 without one).
    int Index() const;

protected:
    // A push button of the page with a translatable caption; its click runs the handler
    // through Bind.
    template <typename Fn> QPushButton* Button(const char* name, const char* caption, Fn handler)
    {
        return NewButton(this, name, GetRes(caption), std::move(handler));
    }

private:
    friend class TPages;
    QPointer<QPushButton> FButton;
    TPages* FOwner = nullptr;
    bool FBusy = false;
};

// The owning list of pages: frees every page it holds when it is destroyed.
// A place in the list may be taken by a page that is made only when it is first needed
// (InsertLater): Items and PageByClass make it then, so that to every caller the list holds
// all its pages, in their order, from the start. A page made so is announced to the list's
// OnMade handler before the call that needed it returns.
//
// The life of a page of the main window (TfmMain), in this order:
// 1. Placed: at the start every group and every page has its place in this list and its tab
//    in its group; the groups are made then, the pages only wait (InsertLater).
// 2. Made: its factory builds it with all its widgets, its tab gets its caption, and it is
//    put on its tab's sheet.
// 3. Initialize runs (once per page).
// 4. Its combo boxes are reset to their first item.
// 5. Its values are restored from the settings as the start read them (one reading shared by
//    every page made while the start's copy is kept).
// Steps 2 to 5 run together (the main window's OnMade handler), at whichever comes first: the
// page is needed (its group is about to be shown, or it is looked up by index or class), or
// the window waits for the user once it has been painted (one page at a time, input handled
// between two). Showing the page later only refreshes it (UpdatePage). Every page is made
// before the settings are saved: a window closed earlier makes the others first, so that
// every page's values are stored.
class TPages {
public:
    TPages();
    TPages(const TPages&) = delete;
    TPages& operator=(const TPages&) = delete;
    ~TPages();

    int Count() const { return static_cast<int>(FList.size()); }
    // The page at the index, made now if it was not yet; a bad index raises an error.
    TPage* Items(int index) const;
    int GetItemIndex(const TPage* page) const;
    bool ValidIndex(int index) const { return index >= 0 && index < Count(); }
    // Appends the page and makes this list its owner.
    TPage* InsertItem(TPage* page);
    // Appends a place for a page that `make` creates when it is first needed; `pageClass` is
    // its class (null when not known: PageByClass then makes it to see).
    void InsertLater(const QMetaObject* pageClass, std::function<TPage*()> make);
    void SetOnMade(std::function<void(TPage*)> handler) { FOnMade = std::move(handler); }
    // True when the page at the index exists already.
    bool Made(int index) const { return ValidIndex(index) && FList[static_cast<size_t>(index)].page; }
    // Makes the first page that waits to be made; false when none waits.
    bool MakeNext() const;
    // True when an operation of a page of the list is under way (Busy); pages still to be made
    // run none.
    bool AnyBusy() const;
    // Removes the page (which then has no owner).
    void RemoveItem(TPage* page);
    // The first page in list order of the class or a descendant of it (made now when it
    // waits); null when there is none.
    TPage* PageByClass(const QMetaObject& pageClass) const;
    template <typename T> T* PageByClass() const
    {
        return dynamic_cast<T*>(
            Find(&T::staticMetaObject, [](TPage* page) { return dynamic_cast<T*>(page) != nullptr; }));
    }
    // Ends every page operation: the loops that process window messages stop at their next
    // pass (ProcessPageMessages), then the workers of every page stop and are waited for.
    void StopWorkers();

private:
    struct TSlot {
        TPage* page = nullptr;
        const QMetaObject* pageClass = nullptr; // of a page still to be made
        std::function<TPage*()> make;
    };
    // The first page in list order that `is` accepts; a page still to be made is made when
    // its class may be one that `pageClass` names.
    TPage* Find(const QMetaObject* pageClass, const std::function<bool(TPage*)>& is) const;
    TPage* Make(size_t index) const;

    mutable std::vector<TSlot> FList;
    std::function<void(TPage*)> FOnMade;
};

// The frame of every page operation: disables the form's buttons (the notifier reports the
// start) when created and enables them again (the notifier reports the end) when the scope
// ends, however it ends. In between it keeps the driver object and holds its lock, so that
// the operation's set-call-read sequences and the result panel's read at its end are not
// interleaved with a worker's calls; the lock is let go while window messages are processed
// (ProcessPageMessages) and while a worker is waited for. The operation calls on that object
// (driver()), never on another one the program may have made meanwhile.
class TPageBracket {
public:
    explicit TPageBracket(TBaseForm& form);
    ~TPageBracket();
    TPageBracket(const TPageBracket&) = delete;
    TPageBracket& operator=(const TPageBracket&) = delete;

    // The object the bracket keeps and holds locked. When it could not be made at the start,
    // making it is tried again here, and a failure raises the creation error.
    TDriver& driver() const;
    // The same object as a handle, for work that goes on after the bracket has ended.
    TDriverRef driverRef() const;

private:
    TBaseForm& FForm;
    mutable TDriverRef FDriver;
    mutable std::optional<TFendrixLock> FLock;
};

// When the driver's last call failed, keeps its result for the result panel: the follow-up
// calls the operation still makes (closing what was printed) do not hide the failure.
void KeepFailureShown(const TFendrix& driver);

// Processes pending window messages from inside a page operation, with the driver locks of
// this thread let go meanwhile. When the main window has closed meanwhile, the operation ends
// silently (EAbort), so that no loop outlives the window.
void ProcessPageMessages(QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);
