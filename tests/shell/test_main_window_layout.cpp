// The main window on a 1280x1024 screen with the program's own groups and pages: it stays on
// the screen, the group list keeps its width, every button of every page can be reached, the
// busiest pages whole when maximised; the names its values are stored under; Qt's texts and
// the dates in Russian; a first start shows every page whole; the values a start and close
// store and the order the pages are created in, both compared with what the window stored and
// created before its start was made cheaper (tests/shell/data).
#include "MainWindowTest.h"
#include "QtPrinters.h"
#include "ScriptedDialogs.h"
#include "app/zelvik/PageTable.h"
#include "common/errors/Dialogs.h"
#include "common/settings/Language.h"
#include "common/settings/ParamStore.h"
#include "common/text/ValueTexts.h"
#include "driver/Driver.h"
#include "emulator/EmuTesting.h"
#include "pages/fiscal/fmuExpayments.h"
#include "pages/fiscal/fmuFNOperation2.h"
#include "pages/receipts/fmuExpayments2.h"
#include "shell/Page.h"
#include "shell/TabControl.h"
#include "shell/fmuMain.h"
#include "shell/fmuTabbedPage.h"

#include <QApplication>
#include <QDateEdit>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

class MainWindowLayout : public TMainWindowTest {
protected:
    static QStringList StoredNames()
    {
        auto store = OpenParamsForRead();
        return store ? store->allKeys() : QStringList();
    }
};

QString DataFile(const char* name) { return QStringLiteral(SHELL_TEST_DATA "/") + QLatin1String(name); }

// The names of one list missing from the other, for a readable failure.
QStringList Missing(const QStringList& from, const QStringList& in)
{
    QStringList missing;
    for (const QString& name : from)
        if (!in.contains(name))
            missing << name;
    return missing;
}

// A button can be reached when, scrolled into view by every scroll area it lies in (the
// page's own ones and the one the page is shown in), it shows its whole height and as much
// of its width as the narrowest of them allows.
bool Reachable(QPushButton* button, const TPage* page)
{
    QList<QScrollArea*> scrollers;
    for (QWidget* w = button->parentWidget(); w; w = w->parentWidget()) {
        if (auto* scroller = qobject_cast<QScrollArea*>(w))
            scrollers << scroller;
        if (w == page->parentWidget()->parentWidget())
            break;
    }
    if (scrollers.isEmpty() || scrollers.last() != page->parentWidget()->parentWidget())
        return false; // the page is not shown in a scroll area
    for (QScrollArea* scroller : scrollers)
        scroller->ensureWidgetVisible(button, 0, 0);
    for (QScrollArea* scroller : scrollers) {
        const QRect shown(button->mapTo(scroller->viewport(), QPoint(0, 0)), button->size());
        const QRect visible = shown.intersected(scroller->viewport()->rect());
        if (visible.height() < qMin(button->height(), scroller->viewport()->height())
            || visible.width() < qMin(button->width(), scroller->viewport()->width()))
            return false;
    }
    return true;
}

// Shows the page's tab; null when no group holds the page.
TPage* ShowPage(TfmMain& w, const QString& name)
{
    for (int group = 0; group < w.GroupCount(); ++group) {
        TfmTabbedPage* tabs = w.Group(group);
        for (int tab = 0; tab < tabs->TabCount(); ++tab) {
            if (tabs->SheetPage(tab)->objectName() != name)
                continue;
            w.ListBox->setCurrentRow(group);
            tabs->PageControl()->setCurrentIndex(tab);
            QApplication::processEvents();
            return tabs->SheetPage(tab);
        }
    }
    return nullptr;
}

} // namespace

TEST_F(MainWindowLayout, EveryGroupFitsTheScreenAndEveryButtonCanBeReached)
{
    TfmMain w(PageGroups());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QRect screen = w.screen()->availableGeometry();
    ASSERT_EQ(screen.size(), QSize(1280, 1024));
    int longest = 0;
    for (int i = 0; i < w.ListBox->count(); ++i)
        longest = qMax(longest, w.ListBox->fontMetrics().horizontalAdvance(w.ListBox->item(i)->text()));

    for (int group = 0; group < w.GroupCount(); ++group) {
        w.ListBox->setCurrentRow(group);
        TfmTabbedPage* tabs = w.Group(group);
        ASSERT_EQ(w.ShownPage(), tabs);
        for (int tab = 0; tab < tabs->TabCount(); ++tab) {
            tabs->PageControl()->setCurrentIndex(tab);
            QApplication::processEvents();
            const QString where = QStringLiteral("group %1, tab %2").arg(group + 1).arg(tab + 1);
            EXPECT_LE(w.frameGeometry().width(), screen.width()) << where.toStdString();
            EXPECT_LE(w.frameGeometry().height(), screen.height()) << where.toStdString();
            EXPECT_GE(w.ListBox->viewport()->width(), longest) << where.toStdString();
            EXPECT_TRUE(w.rect().contains(QRect(w.btnClose->mapTo(&w, QPoint(0, 0)), w.btnClose->size())))
                << where.toStdString();

            TPage* page = tabs->SheetPage(tab);
            for (QPushButton* button : page->findChildren<QPushButton*>()) {
                if (button->isVisibleTo(page)) {
                    EXPECT_TRUE(Reachable(button, page))
                        << where.toStdString() << ": " << button->objectName().toStdString();
                }
            }
        }
    }
}

TEST_F(MainWindowLayout, GroupListCannotBeNarrowedBelowItsLongestName)
{
    TfmMain w(PageGroups());
    w.show();
    const int minimum = w.ListBox->minimumWidth();
    w.Splitter->setSizes({0, w.Splitter->width()});
    EXPECT_GE(w.ListBox->width(), minimum);
    emit w.Splitter->splitterMoved(1, 1); // as a drag to the far left reports it
    EXPECT_GE(w.ListBox->width(), minimum);
    EXPECT_GT(minimum, w.ListBox->fontMetrics().horizontalAdvance("  03. ФН чеки (ФФД 1.05-1.2)"));
}

TEST_F(MainWindowLayout, QtTextsAndDatesAreRussianWhateverTheSystemLanguage)
{
    const QLocale previous;
    QLocale::setDefault(QLocale::c());
    ASSERT_TRUE(InstallQtRussian());

    QMessageBox box(QMessageBox::Question, "?", "?", QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Save);
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), "Отмена");
    EXPECT_EQ(box.button(QMessageBox::Save)->text(), "Сохранить");

    {
        TfmMain w(PageGroups());
        TPage* page = w.Pages().PageByClass<TfmFNOperation2>();
        ASSERT_NE(page, nullptr);
        auto* date = page->findChild<QDateEdit*>("dtpDate");
        ASSERT_NE(date, nullptr);
        date->setDate(QDate(2023, 3, 15));
        EXPECT_EQ(date->text(), "15.03.2023");
    }
    EXPECT_EQ(ShortDateStr(QDate(2023, 3, 15)), "15.03.2023");
    EXPECT_EQ(DateLocale().toString(QDate(2023, 3, 15), "d MMMM yyyy"), "15 марта 2023");
    QLocale::setDefault(previous);
}

TEST_F(MainWindowLayout, WindowTitleIsTheCaptionAlone)
{
    TfmMain w(PageGroups());
    // A display name would be appended by the platform to every window title.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QGuiApplication::applicationName());
    EXPECT_EQ(AppTitle(), "Тест драйвера кассовой техники");
}

TEST_F(MainWindowLayout, PaymentDialogsOpenCentredOnTheScreen)
{
    TfmExPayments payments;
    TfmExPayments2 payments2;
    for (QWidget* dialog : {static_cast<QWidget*>(&payments), static_cast<QWidget*>(&payments2)}) {
        dialog->move(0, 0);
        dialog->show();
        QApplication::processEvents();
        const QRect screen = dialog->screen()->geometry();
        EXPECT_LE(qAbs(dialog->frameGeometry().center().x() - screen.center().x()), 1)
            << dialog->objectName().toStdString();
        EXPECT_LE(qAbs(dialog->frameGeometry().center().y() - screen.center().y()), 1)
            << dialog->objectName().toStdString();
        dialog->hide();
    }
}

TEST_F(MainWindowLayout, ValuesAreStoredUnderTheNamesOfTheControlPaths)
{
    // The prefix, then every windowed control from the window down: the splitter, the scroll
    // areas the pages are shown in and the layout helpers are no part of a name; an unnamed
    // control (a tab sheet, an untitled group box) gives an empty segment.
    {
        TfmMain w(PageGroups());
    }
    const QString site = "fmMain.pnlMain.pnlSite.";
    const QStringList expected {
        "fmMain.pnlMain.pnlInfo.edtPassword", // edit
        site + "fmTabbedPage_1.PageControl..fmFNFiscalization.cbTimeZone", // combo box
        site + "fmTabbedPage_1.PageControl..fmFNData.Memo", // memo
        site + "fmTabbedPage_1.PageControl..fmFNData.chbShowTag", // check box
        site + "fmTabbedPage_1.PageControl..fmFNArchive..seFirstDocumentNumber", // spin edit
        site + "fmTabbedPage_2.PageControl..fmFNKTN..rbHEX", // radio button
        site + "fmTabbedPage_2.PageControl..fmFNOperation2.dtpDate", // date picker
        site + "fmTabbedPage_2.PageControl..fmFNCheckAttributes.ScrollBox.edtCustomerEmail", // scroll box
        site + "fmTabbedPage_7.PageControl..fmMinimizeEF..chkBit0",
    };
    const QStringList stored = StoredNames();
    for (const QString& name : expected)
        EXPECT_TRUE(stored.contains(name)) << name.toStdString();
    for (const QString& name : stored)
        EXPECT_FALSE(name.contains("Splitter") || name.contains("qt_")) << name.toStdString();
}

TEST_F(MainWindowLayout, FirstStartAndCloseStoreTheSameNamesAndValuesAsBefore)
{
    {
        TfmMain w(PageGroups());
        w.show();
        QApplication::processEvents();
        w.close();
    }
    QSettings before(DataFile("first_start_settings.ini"), QSettings::IniFormat);
    ASSERT_EQ(before.status(), QSettings::NoError);
    ASSERT_FALSE(before.allKeys().isEmpty());
    auto stored = OpenParamsForRead();
    ASSERT_TRUE(stored);

    EXPECT_EQ(Missing(before.allKeys(), stored->allKeys()).join(' ').toStdString(), "") << "names no longer stored";
    EXPECT_EQ(Missing(stored->allKeys(), before.allKeys()).join(' ').toStdString(), "") << "names stored anew";
    // The window's bounds are left out: a first start opens at the size the pages need.
    const QStringList bounds {"MPWidth", "MPHeigth", "MPTop", "MPLeft"};
    for (const QString& name : before.allKeys()) {
        if (!bounds.contains(name)) {
            EXPECT_EQ(stored->value(name), before.value(name)) << name.toStdString();
        }
    }
}

TEST_F(MainWindowLayout, PagesAreCreatedInTheOrderOfThePageTable)
{
    QFile file(DataFile("page_order.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList before = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(before.isEmpty());

    TfmMain w(PageGroups());
    QStringList now;
    for (int i = 0; i < w.Pages().Count(); ++i) {
        const TPage* page = w.Pages().Items(i);
        EXPECT_EQ(page->Index(), i);
        now << QStringLiteral("%1 %2 %3")
                   .arg(QLatin1String(page->metaObject()->className()), page->objectName(), page->windowTitle());
    }
    EXPECT_EQ(now, before);
}

TEST_F(MainWindowLayout, FirstStartFitsTheScreenAndShowsEveryPageWhole)
{
    TfmMain w(PageGroups());
    w.show();
    QApplication::processEvents();
    const QRect area = w.screen()->availableGeometry();
    ASSERT_EQ(area.size(), QSize(1280, 1024));
    EXPECT_TRUE(area.contains(w.frameGeometry()));
    for (int group = 0; group < w.GroupCount(); ++group) {
        w.ListBox->setCurrentRow(group);
        TfmTabbedPage* tabs = w.Group(group);
        for (int tab = 0; tab < tabs->TabCount(); ++tab) {
            tabs->PageControl()->setCurrentIndex(tab);
            QApplication::processEvents();
            TPage* page = tabs->SheetPage(tab);
            EXPECT_EQ(tabs->PageControl()->tabText(tab), page->windowTitle()) << "a tab shows its page's caption";
            auto* scroller = qobject_cast<QScrollArea*>(page->parentWidget()->parentWidget());
            ASSERT_NE(scroller, nullptr) << "a shown page lies in its scroll area";
            EXPECT_FALSE(scroller->horizontalScrollBar()->isVisible()) << page->objectName().toStdString();
            EXPECT_FALSE(scroller->verticalScrollBar()->isVisible()) << page->objectName().toStdString();
        }
    }
}

// Counts the page's painting passes, and those done while the scroll area it is shown in
// showed a scroll bar.
class TSwitchWatch : public QObject {
public:
    TSwitchWatch(TPage* page, QScrollArea* scroller) : FScroller(scroller) { page->installEventFilter(this); }
    int paints = 0;
    int paintsWithBars = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            if (FScroller->verticalScrollBar()->isVisible() || FScroller->horizontalScrollBar()->isVisible())
                ++paintsWithBars;
        }
        return false;
    }

private:
    QScrollArea* FScroller;
};

// A group is laid out at the size of the site from the moment it is shown, also while the group
// shown before is still visible (a layout that shared the site would give it half first: a page
// that needs more than half of it, as these do, would be painted with a scroll bar that is then
// taken away, and painted again). The page is painted once, without scroll bars, on its first
// visit after it was prepared and on later ones.
TEST_F(MainWindowLayout, AGroupSwitchPaintsTheGroupOnceAtTheSiteSize)
{
    TfmMain w(PageGroups());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QApplication::processEvents();
    for (const int group : {2, 3}) {
        TfmTabbedPage* tabbed = w.Group(group);
        TPage* page = tabbed->SheetPage(tabbed->ActiveTab()); // made now
        while (tabbed->PrepareNextPage()) { } // placed, as the window does while it waits
        auto* scroller = qobject_cast<QScrollArea*>(page->parentWidget()->parentWidget());
        ASSERT_NE(scroller, nullptr);
        ASSERT_GT(page->minimumSizeHint().height(), w.pnlSite->height() / 2) << page->objectName().toStdString();

        for (int visit = 1; visit <= 2; ++visit) { // the first after it was prepared, and a later one
            TSwitchWatch watch(page, scroller);
            w.ListBox->setCurrentRow(group);
            for (int i = 0; i < 5; ++i)
                QApplication::processEvents();
            const std::string where = page->objectName().toStdString() + ", visit " + std::to_string(visit);
            EXPECT_EQ(watch.paintsWithBars, 0) << where;
            EXPECT_EQ(watch.paints, 1) << where;
            EXPECT_EQ(tabbed->size(), w.pnlSite->size()) << where;
            w.ListBox->setCurrentRow(0);
            QApplication::processEvents();
        }
    }
}

// The pages with the most buttons in the maximised window: every button on screen whole,
// caption and all, without scrolling sideways.
TEST_F(MainWindowLayout, MaximisedTheBusiestPagesShowEveryButtonWithoutScrollingSideways)
{
    TfmMain w(PageGroups());
    w.showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QApplication::processEvents();
    ASSERT_EQ(w.screen()->availableGeometry().size(), QSize(1280, 1024));
    ASSERT_LE(w.frameGeometry().width(), 1280);

    for (const char* name : {"fmFNCheckAttributes", "fmReceipt", "fmPrintImage", "fmVornix"}) {
        TPage* page = ShowPage(w, QString::fromLatin1(name));
        ASSERT_NE(page, nullptr) << name;
        // No scroll area the page lies in, nor one of its own, scrolls sideways.
        QList<QScrollArea*> scrollers = page->findChildren<QScrollArea*>();
        for (QWidget* up = page->parentWidget(); up; up = up->parentWidget())
            if (auto* scroller = qobject_cast<QScrollArea*>(up))
                scrollers << scroller;
        for (QScrollArea* scroller : scrollers)
            EXPECT_EQ(scroller->horizontalScrollBar()->maximum(), 0)
                << name << " " << scroller->objectName().toStdString();

        const QRect window = w.rect();
        for (QPushButton* button : page->findChildren<QPushButton*>()) {
            if (!button->isVisibleTo(page))
                continue;
            const std::string where = std::string(name) + ": " + button->objectName().toStdString();
            const QRect onWindow(button->mapTo(&w, QPoint(0, 0)), button->size());
            EXPECT_GE(onWindow.left(), window.left()) << where;
            EXPECT_LE(onWindow.right(), window.right()) << where;
            // The caption is whole: the button is as wide as its text needs.
            EXPECT_GE(button->width(), button->minimumSizeHint().width()) << where;
            EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text().remove(u'&')) + 8)
                << where;
        }
    }
}
