#include "fmuTabbedPage.h"

#include "TabControl.h"
#include "common/errors/Errors.h"
#include "common/settings/ControlParams.h"
#include "common/widgets/FormBuilder.h"

#include <QCoreApplication>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// A sheet of the group's tab control. Its page is its child from the start (so the page's
// values are stored and restored under the sheet), but it is shown, inside a scroll area, only
// from the sheet's first show on: a page nobody looks at is never polished or laid out.
class TPageSheet : public QWidget {
public:
    TPageSheet()
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }

    void SetPage(TPage* page)
    {
        FPage = page;
        page->hide();
        page->setParent(this); // hidden until the sheet is shown
        if (isVisible())
            Place();
    }

    // True when the page waits to be put in its scroll area.
    bool Waiting() const { return FPage && !FScroller; }

    // Puts the page in a scroll area (layout-only for stored names), where it is polished and
    // its size worked out; a page larger than the sheet scrolls in both directions instead of
    // growing the window.
    void Place()
    {
        if (!Waiting())
            return;
        FScroller = new QScrollArea(this);
        MarkLayoutOnly(FScroller);
        FScroller->setFrameShape(QFrame::NoFrame);
        FScroller->setWidgetResizable(true);
        FScroller->setWidget(FPage);
        layout()->addWidget(FScroller);
        FScroller->show();
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        Place();
    }

private:
    QPointer<TPage> FPage;
    QScrollArea* FScroller = nullptr;
};

} // namespace

TfmTabbedPage::TfmTabbedPage(QWidget* parent) : TPage(parent), FPageControl(Named(new TTabControl(this), "PageControl"))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FPageControl);
    Bind(FPageControl, &TTabControl::currentChanged, this, [this](int index) { TabChanged(index); });
}

QWidget* TfmTabbedPage::AddSheet(const QString& caption)
{
    MakeSheets();
    auto* sheet = new TPageSheet;
    const QSignalBlocker blocker(FPageControl);
    FPageControl->addTab(sheet, caption);
    FShownTab = FPageControl->currentIndex();
    return sheet;
}

void TfmTabbedPage::AddWaitingSheets()
{
    const QSignalBlocker blocker(FPageControl);
    for (; FSheetsLater > 0; --FSheetsLater)
        FPageControl->addTab(new TPageSheet, QString());
    FShownTab = FPageControl->currentIndex();
    // Qt asks to polish every new widget soon; a sheet and its tab are polished when first shown,
    // as the window's other widgets made at start are (see TfmMain::CreatePages).
    for (QWidget* made : FPageControl->findChildren<QWidget*>())
        QCoreApplication::removePostedEvents(made, QEvent::PolishRequest);
}

void TfmTabbedPage::PlacePage(QWidget* sheet, TPage* page)
{
    if (auto* pageSheet = dynamic_cast<TPageSheet*>(sheet))
        pageSheet->SetPage(page);
    else if (sheet->layout())
        sheet->layout()->addWidget(page);
}

bool TfmTabbedPage::PrepareNextPage()
{
    MakeSheets();
    for (int i = 0; i < FPageControl->count(); ++i) {
        auto* sheet = dynamic_cast<TPageSheet*>(FPageControl->widget(i));
        if (sheet && sheet->Waiting()) {
            sheet->Place();
            return true;
        }
    }
    return false;
}

TPage* TfmTabbedPage::SheetPage(int index) const
{
    MakeSheets();
    QWidget* sheet = FPageControl->widget(index);
    if (!sheet)
        return nullptr;
    TPage* page = sheet->findChild<TPage*>();
    if (!page) {
        MakePages();
        page = sheet->findChild<TPage*>();
    }
    return page;
}

void TfmTabbedPage::setVisible(bool visible)
{
    if (visible) {
        MakeSheets();
        MakePages();
    }
    TPage::setVisible(visible);
}

int TfmTabbedPage::TabCount() const { return PageControl()->count(); }

int TfmTabbedPage::ActiveTab() const { return PageControl()->currentIndex(); }

void TfmTabbedPage::SetActiveTab(int index)
{
    MakeSheets();
    const QSignalBlocker blocker(FPageControl);
    FPageControl->setCurrentIndex(index);
    FShownTab = FPageControl->currentIndex();
}

void TfmTabbedPage::UpdatePage()
{
    if (TPage* page = SheetPage(FShownTab))
        page->UpdatePage();
}

void TfmTabbedPage::UpdateObject()
{
    if (TPage* page = SheetPage(FShownTab))
        page->UpdateObject();
}

void TfmTabbedPage::PageControlChanging() { UpdateObject(); }

void TfmTabbedPage::PageControlChange() { UpdatePage(); }

void TfmTabbedPage::TabChanged(int index)
{
    if (index == FShownTab)
        return;
    try {
        PageControlChanging();
    } catch (...) {
        FShownTab = index; // the tab has changed anyway
        throw;
    }
    FShownTab = index;
    PageControlChange();
}
