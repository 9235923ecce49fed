// The pages with the most buttons in a main window maximised on a 1280x1024 screen: every
// button on screen whole, caption and all, without scrolling sideways.
#include "app/zelvik/PageTable.h"
#include "shell/Page.h"
#include "shell/TabControl.h"
#include "shell/fmuMain.h"
#include "shell/fmuTabbedPage.h"

#include "common/ControlParams.h"
#include "driver/Driver.h"
#include "emulator/EmuTesting.h"
#include "ScriptedDialogs.h"

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

class PagesFitTheScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        FreeDriver();
        ResetEmuWorld();
        InstallScriptedDialogs();
        QFile::remove(ParamsStoreLocation());
    }
    void TearDown() override
    {
        FreeDriver();
        QFile::remove(ParamsStoreLocation());
    }
};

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

TEST_F(PagesFitTheScreen, EveryButtonShowsWholeWithoutScrollingSideways)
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
            EXPECT_EQ(scroller->horizontalScrollBar()->maximum(), 0) << name << " " << scroller->objectName().toStdString();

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
