// The start of the main window with the program's own groups and pages on a 1280x1024 screen:
// the size of a first start; the values a start and close store and the order the pages are
// created in, both compared with what the window stored and created before its start was made
// cheaper (tests/shell/data).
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
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <gtest/gtest.h>

namespace {

QString DataFile(const char* name) { return QStringLiteral(SHELL_TEST_DATA "/") + QLatin1String(name); }

class MainWindowStart : public ::testing::Test {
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

// The names of one list missing from the other, for a readable failure.
QStringList Missing(const QStringList& from, const QStringList& in)
{
    QStringList missing;
    for (const QString& name : from)
        if (!in.contains(name))
            missing << name;
    return missing;
}

} // namespace

TEST_F(MainWindowStart, FirstStartAndCloseStoreTheSameNamesAndValuesAsBefore)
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

    EXPECT_EQ(Missing(before.allKeys(), stored->allKeys()), QStringList()) << "names no longer stored";
    EXPECT_EQ(Missing(stored->allKeys(), before.allKeys()), QStringList()) << "names stored anew";
    // The window's bounds are left out: a first start opens at the size the pages need.
    const QStringList bounds{"MPWidth", "MPHeigth", "MPTop", "MPLeft"};
    for (const QString& name : before.allKeys()) {
        if (!bounds.contains(name)) {
            EXPECT_EQ(stored->value(name), before.value(name)) << name.toStdString();
        }
    }
}

TEST_F(MainWindowStart, PagesAreCreatedInTheOrderOfThePageTable)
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
        now << QStringLiteral("%1 %2 %3").arg(QLatin1String(page->metaObject()->className()), page->objectName(),
                   page->windowTitle());
    }
    EXPECT_EQ(now, before);
}

TEST_F(MainWindowStart, FirstStartFitsTheScreenAndShowsEveryPageWhole)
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
            auto* scroller = qobject_cast<QScrollArea*>(page->parentWidget()->parentWidget());
            ASSERT_NE(scroller, nullptr) << "a shown page lies in its scroll area";
            EXPECT_FALSE(scroller->horizontalScrollBar()->isVisible()) << page->objectName().toStdString();
            EXPECT_FALSE(scroller->verticalScrollBar()->isVisible()) << page->objectName().toStdString();
        }
    }
}
