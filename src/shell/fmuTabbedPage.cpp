#include "fmuTabbedPage.h"
#include "TabControl.h"

#include "common/Errors.h"
#include "common/FormBuilder.h"

#include "common/ControlParams.h"

#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

TfmTabbedPage::TfmTabbedPage(QWidget* parent)
    : TPage(parent), FPageControl(Named(new TTabControl(this), "PageControl"))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FPageControl);
    Bind(FPageControl, &TTabControl::currentChanged, this, [this](int index) { TabChanged(index); });
}

QWidget* TfmTabbedPage::AddSheet(const QString& caption)
{
    auto* sheet = new QWidget;
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    const QSignalBlocker blocker(FPageControl);
    FPageControl->addTab(sheet, caption);
    FShownTab = FPageControl->currentIndex();
    return sheet;
}

void TfmTabbedPage::PlacePage(QWidget* sheet, TPage* page)
{
    auto* scroller = new QScrollArea(sheet);
    MarkLayoutOnly(scroller);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setWidget(page);
    sheet->layout()->addWidget(scroller);
}

TPage* TfmTabbedPage::SheetPage(int index) const
{
    QWidget* sheet = FPageControl->widget(index);
    return sheet ? sheet->findChild<TPage*>() : nullptr;
}

int TfmTabbedPage::TabCount() const { return FPageControl->count(); }

int TfmTabbedPage::ActiveTab() const { return FPageControl->currentIndex(); }

void TfmTabbedPage::SetActiveTab(int index)
{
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
