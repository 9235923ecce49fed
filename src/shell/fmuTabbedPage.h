#pragma once
// One group of the main window: a tab control (tabs on as many rows as needed) whose sheets
// each hold one page.
#include "shell/Page.h"

#include <functional>

class TTabControl;

class TfmTabbedPage : public TPage {
    Q_OBJECT
public:
    explicit TfmTabbedPage(QWidget* parent = nullptr);

    // The tab control (its sheets waiting are made first, see AddSheetsLater).
    TTabControl* PageControl() const
    {
        MakeSheets();
        return FPageControl;
    }
    // Adds an unnamed sheet with the caption and returns it (the page is parented to it).
    QWidget* AddSheet(const QString& caption);
    // Adds that many unnamed sheets without a caption, made when the group's tabs are first
    // needed (the group is shown, or a tab or sheet is asked for): a group that is not shown at
    // start costs the start nothing but its place in the list. They follow the sheets added.
    void AddSheetsLater(int count) { FSheetsLater += count; }
    // Puts the page on a sheet that AddSheet made. The page is shown, inside a scroll area (a
    // page larger than the sheet scrolls in both directions instead of growing the window), when
    // the sheet is shown for the first time.
    void PlacePage(QWidget* sheet, TPage* page);
    // Puts the first page that waits for its sheet's first show in its scroll area now, ahead
    // of that show; false when no page waits.
    bool PrepareNextPage();
    // The page on the sheet (the group's pages are made first when they wait), or null.
    TPage* SheetPage(int index) const;
    // Makes the group's pages that wait to be made (see TPages::InsertLater); the main window
    // sets it. The group runs it before it is shown and when a sheet's page is looked up.
    void SetPageMaker(std::function<void()> makePages) { FMakePages = std::move(makePages); }
    int TabCount() const;
    int ActiveTab() const;
    // Makes a tab active without notifying the pages.
    void SetActiveTab(int index);

    // Forward to the page on the active sheet.
    void UpdatePage() override;
    void UpdateObject() override;

    // Makes the waiting pages before the group is shown: their captions and places are set
    // while the tab control is hidden, so it lays its tabs out once.
    void setVisible(bool visible) override;

private:
    void MakeSheets() const
    {
        if (FSheetsLater > 0)
            const_cast<TfmTabbedPage*>(this)->AddWaitingSheets();
    }
    void AddWaitingSheets();
    void MakePages() const
    {
        if (FMakePages)
            FMakePages();
    }
    // The page being left stores its fields, then the page shown refreshes its own.
    void PageControlChanging();
    void PageControlChange();
    void TabChanged(int index);

    TTabControl* FPageControl;
    int FSheetsLater = 0; // sheets to add when the tabs are first needed
    int FShownTab = -1; // the sheet whose page is shown (the active one outside a change)
    std::function<void()> FMakePages;
};
