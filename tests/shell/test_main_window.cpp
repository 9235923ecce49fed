// The main window against the emulated driver: start, restore, group switching, the result
// panel, the caption, the password field, persistence, the language menu and the close order.
#include "MainWindowTest.h"
#include "QtPrinters.h"
#include "ScriptedDialogs.h"
#include "app/zelvik/PageTable.h"
#include "app/zelvik/ZelvikForms.h"
#include "common/errors/Dialogs.h"
#include "common/platform/NotifyThread.h"
#include "common/platform/SystemUtils.h"
#include "common/platform/Version.h"
#include "common/settings/Language.h"
#include "common/settings/ParamStore.h"
#include "common/widgets/FormBuilder.h"
#include "common/widgets/PasteCheckEdit.h"
#include "driver/Driver.h"
#include "emulator/EmuTesting.h"
#include "shell/Page.h"
#include "shell/fmuMain.h"
#include "shell/fmuTabbedPage.h"
#ifndef Q_OS_WIN
#include "FileSizeLimit.h"
#endif

#include "shell/TabControl.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QStyle>
#include <QTextDocumentFragment>
#include <QThread>
#include <QtTest/QTest>

#include <atomic>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Points at the fixture's log while a test runs and is null otherwise. Pages made or freed outside
// a test therefore record nothing.
QStringList* gLog = nullptr;
void Log(const QString& line)
{
    if (gLog)
        *gLog << line;
}

// A page that records the framework's calls and runs one driver call in the page bracket.
class TLogPage : public TPage {
public:
    // The body runs after the member initialisers below have made every control, so the layout can
    // place them here.
    explicit TLogPage(QWidget* parent) : TPage(parent)
    {
        Layouting::Column {Layouting::Row {btnRun, btnOther}, edtField, cbChoice,
            Layouting::Panel(pnlSkipped, Layouting::Column {edtSkipped})}
            .attachTo(this);
        // Tag 1000 on the panel makes the window skip its fields when storing and loading, as the
        // persistence test expects for edtSkipped.
        SetTag(pnlSkipped, 1000);
    }
    // Each framework hook logs its name with the page title, so the tests can check the order of
    // Initialize, UpdatePage and UpdateObject calls across pages.
    void Initialize() override { Log("Initialize " + windowTitle()); }
    void UpdatePage() override { Log("UpdatePage " + windowTitle()); }
    void UpdateObject() override { Log("UpdateObject " + windowTitle()); }

    // This is the window's clock during the fixture. The page bracket reads it before and after
    // the handler adds 1234, so the first click's operation shows as 1234 ms.
    static inline quint32 tick = 0;
    // The bracket is made first so its start reading comes before the increment. When Check gets a
    // non-zero result, the handler does not reach the "after Check" log line, and the result-panel
    // test relies on that.
    QPushButton* btnRun = NewButton(this, "btnRun", "Гудок", [this] {
        const TPageBracket bracket(*this);
        tick += 1234;
        Check(Driver()->Beep());
        Log("after Check");
    });
    QPushButton* btnOther = NewButton(this, "btnOther", "Другая");
    QLineEdit* edtField = NewEdit(this, "edtField", "default");
    // Built with index 2, yet the window tests expect index 0 at start, because the window shows
    // every combo box at its first item unless a stored value says otherwise.
    QComboBox* cbChoice = NewCombo(this, "cbChoice", QStringList {"a", "b", "c"}, 2);
    // The object name becomes part of the stored key, giving "pnlSkipped.edtSkipped" for the field
    // inside it.
    QWidget* pnlSkipped = Named(new QWidget(this), "pnlSkipped");
    QLineEdit* edtSkipped = NewEdit(pnlSkipped, "edtSkipped", "default");
};

// Each N gives a distinct factory function for the group table. The page is titled P<N> and named
// fmLog<N>, the name that appears in stored keys.
template <int N> TPage* MakeLogPage(QWidget* parent)
{
    auto* page = new TLogPage(parent);
    page->setWindowTitle(QStringLiteral("P%1").arg(N));
    page->setObjectName(QStringLiteral("fmLog%1").arg(N));
    return page;
}

// A page whose worker calls the driver until the page stops it.
class TWorkerPage : public TPage {
public:
    explicit TWorkerPage(QWidget* parent) : TPage(parent)
    {
        setWindowTitle("W");
        // The thread is made here but started only by Start. Its loop calls the driver until
        // StopWorkers sets the flag.
        FWorker = std::make_unique<TNotifyThread>([this] {
            while (!FStop) {
                Driver()->Beep();
                ++calls;
            }
        });
    }
    void Start() { FWorker->start(); }
    // Logs whether the worker still runs when the page is freed; the close-order test expects 0.
    ~TWorkerPage() override { Log(QStringLiteral("free page, worker running %1").arg(FWorker->isRunning())); }
    // Logs whether the driver exists at this moment, then sets the flag and waits for the thread.
    // The close test therefore sees the worker stopped while the driver is still there.
    void StopWorkers() override
    {
        Log(QStringLiteral("StopWorkers, driver exists %1").arg(DriverExists()));
        FStop = true;
        FWorker->WaitFor();
    }
    // Atomic, because the worker thread increments it while the test thread polls it.
    static inline std::atomic<int> calls {0};

private:
    // Atomic, so the flag set on the GUI thread is seen by the worker's loop.
    std::atomic<bool> FStop {false};
    std::unique_ptr<TNotifyThread> FWorker;
};

TPage* MakeWorkerPage(QWidget* parent) { return new TWorkerPage(parent); }

// A page whose operation processes window messages for a while, noting whether the window
// made a page meanwhile.
class TLoopPage : public TPage {
public:
    explicit TLoopPage(QWidget* parent) : TPage(parent)
    {
        setWindowTitle("L");
        Layouting::Column {btnLoop}.attachTo(this);
    }
    // Set by the test to ask the window whether the waiting page has been made, and called on
    // every pass of the loop.
    static inline std::function<bool()> madeAny;
    static inline bool madeDuringLoop = false;
    // Holds a page bracket across 200 passes of about a millisecond each, processing window
    // messages on every pass. madeDuringLoop turns true if any pass sees the page made, and then
    // stays true.
    QPushButton* btnLoop = NewButton(this, "btnLoop", "Цикл", [] {
        // The handler reaches its page through current, which MakeLoopPage sets for each window
        // under test.
        const TPageBracket bracket(*TLoopPage::current);
        for (int i = 0; i < 200; ++i) {
            ProcessPageMessages();
            QThread::msleep(1);
            madeDuringLoop = madeDuringLoop || madeAny();
        }
    });
    static inline TLoopPage* current = nullptr;
};

// Records the page in current so the test and the button's handler can reach the page the window
// just made.
TPage* MakeLoopPage(QWidget* parent)
{
    auto* page = new TLoopPage(parent);
    TLoopPage::current = page;
    return page;
}

// Three log pages, one log page, and a group without pages. Together they give the window seven
// page entries, with P4 at entry 5.
const std::vector<TPageGroup>& TestGroups()
{
    static const std::vector<TPageGroup> groups = {
        {"Первая", {MakeLogPage<1>, MakeLogPage<2>, MakeLogPage<3>}},
        {"Вторая", {MakeLogPage<4>}},
        {"Пустая", {}},
    };
    return groups;
}

class MainWindow : public TMainWindowTest {
protected:
    void SetUp() override
    {
        TMainWindowTest::SetUp();
        gLog = &log;
        // Ties the window's clock to TLogPage::tick for every test, so operation times are fixed
        // numbers.
        TfmMain::SetTickCount([] { return TLogPage::tick; });
    }
    void TearDown() override
    {
        gLog = nullptr;
        // Cleared before the base teardown, so nothing later reads the test's clock or log.
        TfmMain::SetTickCount(nullptr);
        TMainWindowTest::TearDown();
    }
    // Writes the values and flushes them, so the next window made reads them at its start.
    static void Store(const QMap<QString, QVariant>& values)
    {
        auto store = OpenParamsForWrite();
        for (auto it = values.begin(); it != values.end(); ++it)
            store->setValue(it.key(), it.value());
        FlushParams(*store);
    }
    // The cast holds only for groups built from MakeLogPage, that is TestGroups and the log group
    // of the loop tests.
    static TLogPage* LogPage(TfmMain& w, int group, int tab)
    {
        return static_cast<TLogPage*>(w.Group(group)->SheetPage(tab));
    }
    // The caption's fixed start; each caption test adds the expected connection suffix to it.
    static QString Base() { return "Тест драйвера кассовой техники " + GetFileVersionInfoStr() + " (64-bit)"; }

    QStringList log;
};

} // namespace

// Uses the real page groups: twelve numbered entries, the first group and tab shown, and the
// driver's password 30 in the field. No dialog appears, and the shown window fits the screen,
// centred within a pixel.
TEST_F(MainWindow, FirstStartShowsGroupOneWithItsFirstTabCentredAndWithinTheScreen)
{
    TfmMain w(PageGroups());
    ASSERT_EQ(w.ListBox->count(), 12);
    const QStringList expected {"  01. Состояние", "  02. ФН сервис", "  03. ФН чеки (ФФД 1.05-1.2)",
        "  04. Чеки (ФФД 1.0)", "  05. Отчеты", "  06. Печать текста", "  07. Печать графики",
        "  08. Параметры устройства", "  09. Сервис", "  10. БД чеков", "  11. Прочее", "  12. Vornix"};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(w.ListBox->item(i)->text(), expected[i]);
    EXPECT_EQ(w.ListBox->currentRow(), 0);
    EXPECT_EQ(w.ShownPage(), w.Group(0));
    EXPECT_TRUE(DriverExists());
    EXPECT_EQ(w.edtPassword->text(), "30");
    EXPECT_EQ(AppTitle(), "Тест драйвера кассовой техники");
    EXPECT_TRUE(dialogs->shown.isEmpty());

    w.show();
    const QRect screen = w.screen()->availableGeometry();
    // frameGeometry includes the title bar, so the whole window, not just its client area, must
    // lie in the available area.
    EXPECT_TRUE(screen.contains(w.frameGeometry())) << "the whole window, title bar included, is on the screen";
    EXPECT_GE(w.width(), 745);
    EXPECT_GE(w.height(), 510);
    // A tolerance of one pixel allows for odd differences between window and screen sizes when
    // halving.
    EXPECT_LE(qAbs(w.frameGeometry().center().x() - screen.center().x()), 1);
    EXPECT_LE(qAbs(w.frameGeometry().center().y() - screen.center().y()), 1);
}

// A window system that has not framed the window yet when it is placed (as an X window
// manager before the window is mapped) takes the position given as the client area's: the
// client area goes below the title bar assumed meanwhile, not at the frame's corner.
TEST_F(MainWindow, FirstStartBeforeTheFrameIsKnownLeavesRoomForTheTitleBarAboveTheWindow)
{
    TfmMain w(TestGroups());
    w.setWindowFlag(Qt::FramelessWindowHint); // no frame is known, as before a window manager framed it
    w.show();
    QApplication::processEvents();
    const QRect area = w.screen()->availableGeometry();
    // The title bar height is taken from the style, as no real frame is known.
    const int titleBar = w.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &w);
    ASSERT_GT(titleBar, 0);
    // Adds the assumed title bar above the client area. The resulting frame must fit the screen
    // and be centred on it.
    const QRect framed = w.geometry().adjusted(0, -titleBar, 0, 0);
    EXPECT_TRUE(area.contains(framed)) << "client area at " << w.geometry().y() << ", title bar " << titleBar;
    EXPECT_LE(qAbs(framed.center().x() - area.center().x()), 1);
    EXPECT_LE(qAbs(framed.center().y() - area.center().y()), 1);
}

TEST_F(MainWindow, PagesAreInitialisedInCreationOrderAndTheFirstTabIsShown)
{
    TfmMain w(TestGroups());
    // Every page has its place from the start; the shown group's pages are made, initialised
    // in creation order and refreshed before the window shows, the others when first needed.
    EXPECT_EQ(log, QStringList({"Initialize P1", "Initialize P2", "Initialize P3", "UpdatePage P1"}));
    // Seven entries for four log pages and three groups. P4 is entry 5, after the first group, its
    // three pages, and the second group.
    EXPECT_EQ(w.Pages().Count(), 3 + 4);
    EXPECT_FALSE(w.Pages().Made(5)) << "the second group's page waits";
    EXPECT_EQ(w.Group(0)->PageControl()->tabText(1), "P2");
    // The groups' object names, fmTabbedPage and fmTabbedPage_1, are the segments that stored keys
    // use.
    EXPECT_EQ(w.Group(0)->objectName(), "fmTabbedPage");
    EXPECT_EQ(w.Group(1)->objectName(), "fmTabbedPage_1");
    EXPECT_EQ(w.GetTabIndex(), 0);
    // cbChoice is built at index 2, but with nothing stored the window shows its first item.
    EXPECT_EQ(LogPage(w, 0, 1)->cbChoice->currentIndex(), 0) << "every combo box starts at its first item";

    log.clear();
    // Asking for the entry makes the page on demand and initialises it, once.
    TPage* p4 = w.Pages().Items(5);
    EXPECT_EQ(p4->windowTitle(), "P4");
    EXPECT_EQ(w.Group(1)->PageControl()->tabText(0), "P4");
    EXPECT_EQ(LogPage(w, 1, 0), p4);
    EXPECT_EQ(LogPage(w, 1, 0)->cbChoice->currentIndex(), 0);
    EXPECT_EQ(log, QStringList {"Initialize P4"}) << "made and initialised once";
}

// The first window makes P4 by asking for it and stores its text at close. The second never
// touches P4, yet its close must keep the stored text rather than drop it.
TEST_F(MainWindow, TheWindowMakesEveryPageWhileWaitingAndAPageMadeLaterHasItsStoredValues)
{
    {
        TfmMain w(TestGroups());
        LogPage(w, 1, 0)->edtField->setText("четвёртая");
        LogPage(w, 1, 0)->cbChoice->setCurrentIndex(2);
    }
    // A start that closes before the page is needed keeps its values.
    {
        TfmMain w(TestGroups());
    }
    // The stored key is the path of object names from the window down to the field; the group's
    // tab control contributes an empty segment.
    EXPECT_EQ(Stored("fmMain.pnlMain.pnlSite.fmTabbedPage_1.PageControl..fmLog4.edtField"), "четвёртая");

    log.clear();
    TfmMain w(TestGroups());
    EXPECT_FALSE(w.Pages().Made(5));
    EXPECT_FALSE(w.PagesReady());
    w.show();
    // Once shown, the window makes the waiting pages on its own until PagesReady. The pages are
    // still initialised in creation order and get their stored values.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.PagesReady(); }, 5000));
    for (int i = 0; i < w.Pages().Count(); ++i)
        EXPECT_TRUE(w.Pages().Made(i)) << i;
    EXPECT_EQ(
        log.filter("Initialize"), QStringList({"Initialize P1", "Initialize P2", "Initialize P3", "Initialize P4"}));
    EXPECT_EQ(LogPage(w, 1, 0)->edtField->text(), "четвёртая");
    EXPECT_EQ(LogPage(w, 1, 0)->cbChoice->currentIndex(), 2);
}

TEST_F(MainWindow, AGroupNotShownHasNoTabsUntilItIsNeededAndThenTheSameTabsAndValues)
{
    {
        TfmMain w(TestGroups());
        LogPage(w, 1, 0)->edtField->setText("четвёртая");
    }
    // Counts the tabs the group's tab control actually holds, which stays 0 until the group is
    // made.
    const auto tabsMade
        = [](const TfmMain& w, int group) { return w.Group(group)->findChild<TTabControl*>()->count(); };
    // Shown first: the second group's tabs, its page and the value stored for it.
    Store({{"PageIndex", 1}, {"TabIndex", 0}});
    {
        TfmMain w(TestGroups());
        EXPECT_EQ(tabsMade(w, 0), 0) << "the first group is not shown";
        EXPECT_EQ(tabsMade(w, 1), 1);
        EXPECT_EQ(w.Group(1)->PageControl()->tabText(0), "P4");
        EXPECT_EQ(LogPage(w, 1, 0)->edtField->text(), "четвёртая");
        // Visited before the window made it: its three tabs, in order, and its first page shown.
        w.show();
        // Switching to a group not yet made must make its tabs in order and show the first page.
        w.ListBox->setCurrentRow(0);
        EXPECT_EQ(w.ShownPage(), w.Group(0));
        EXPECT_EQ(w.Group(0)->TabCount(), 3);
        for (int tab = 0; tab < 3; ++tab)
            EXPECT_EQ(w.Group(0)->PageControl()->tabText(tab), QStringLiteral("P%1").arg(tab + 1));
        EXPECT_TRUE(LogPage(w, 0, 0)->isVisible());
    }
    // Closed before the window made the other groups: every group's values are kept.
    Store({{"PageIndex", 0}, {"TabIndex", 2}});
    {
        // Closing at once with the first group shown leaves the other groups unmade. Their stored
        // values and the tab index must still survive the save.
        TfmMain w(TestGroups());
        EXPECT_EQ(tabsMade(w, 1), 0);
        EXPECT_EQ(tabsMade(w, 2), 0);
        EXPECT_EQ(w.GetTabIndex(), 2);
    }
    EXPECT_EQ(Stored("fmMain.pnlMain.pnlSite.fmTabbedPage_1.PageControl..fmLog4.edtField"), "четвёртая");
    EXPECT_EQ(Stored("TabIndex"), 2);
    // The empty group's tab control has no tab, however often it is asked.
    TfmMain w(TestGroups());
    // The empty group answers 0 tabs and no active tab, even after being asked twice.
    EXPECT_EQ(w.Group(2)->TabCount(), 0);
    EXPECT_EQ(w.Group(2)->ActiveTab(), -1);
}

TEST_F(MainWindow, NoPageIsMadeWhileAnOperationProcessesWindowMessages)
{
    // With these groups, entry 3 is the log page P4, after the first group, the loop page, and the
    // second group.
    static const std::vector<TPageGroup> groups = {{"Первая", {MakeLoopPage}}, {"Вторая", {MakeLogPage<4>}}};
    TfmMain w(groups);
    TLoopPage::madeAny = [&w] { return w.Pages().Made(3); };
    TLoopPage::madeDuringLoop = false;
    // The window becomes ready to make pages only after it is painted, which happens inside the
    // operation's message loop.
    w.show(); // painted, and so ready to make the other pages, only inside the operation
    // click runs the handler synchronously, so the whole 200-pass loop finishes before the next
    // line runs.
    TLoopPage::current->btnLoop->click();
    EXPECT_FALSE(TLoopPage::madeDuringLoop);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.PagesReady(); }, 5000)) << "made once the operation has ended";
    EXPECT_TRUE(w.Pages().Made(3));
    TLoopPage::madeAny = nullptr;
}

// Starts and ends of operations need not pair: the documents reader starts one, the selection
// of the first document read starts and ends another inside it; a stop button and the end of
// the worker it stops both end one. The waiting pages are made as soon as no page is busy.
TEST_F(MainWindow, WaitingPagesAreMadeOnceNoPageIsBusyWhateverStartsAndEndsWereReported)
{
    static const std::vector<TPageGroup> groups = {{"Первая", {MakeLoopPage}}, {"Вторая", {MakeLogPage<4>}}};
    // Each letter is an EnableButtons call, F for false and T for true. The page is busy exactly
    // when the last call was F, whatever the balance: FFT has two F yet ends free, and TTF has two
    // T yet ends busy.
    for (const QString calls : {"FFT", "FTT", "TFT", "FFTT", "TTF"}) {
        TfmMain w(groups);
        TLoopPage* page = TLoopPage::current;
        w.show();
        for (const QChar call : calls)
            page->EnableButtons(call == u'T');
        const bool busy = calls.endsWith(u'F');
        EXPECT_EQ(page->Busy(), busy) << calls.toStdString();
        EXPECT_EQ(w.Pages().AnyBusy(), busy) << calls.toStdString();
        if (busy) {
            // Processing events while busy must not make the waiting page; the final T then frees
            // it.
            QApplication::processEvents();
            EXPECT_FALSE(w.Pages().Made(3)) << calls.toStdString() << ": no page is made while one is busy";
            page->EnableButtons(true);
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.PagesReady(); }, 5000)) << calls.toStdString();
        EXPECT_TRUE(w.Pages().Made(3)) << calls.toStdString();
    }
}

TEST_F(MainWindow, LaterStartRestoresSizeGroupAndTabButOpensCentred)
{
    {
        // Resized, set to group one's third tab and moved. The close stores all of these, though
        // the position is not used for placement at the next start.
        TfmMain w(TestGroups());
        w.resize(760, 540);
        w.ListBox->setCurrentRow(0);
        w.Group(0)->PageControl()->setCurrentIndex(2);
        w.move(3, 4);
    }
    // The keys are spelt as the window stores them, MPHeigth included.
    EXPECT_EQ(Stored("PageIndex").toInt(), 0);
    EXPECT_EQ(Stored("TabIndex").toInt(), 2);
    EXPECT_EQ(Stored("MPWidth").toInt(), 760);
    EXPECT_EQ(Stored("MPHeigth").toInt(), 540);
    EXPECT_TRUE(Stored("MPTop").isValid());
    EXPECT_TRUE(Stored("MPLeft").isValid());

    log.clear();
    TfmMain w(TestGroups());
    EXPECT_EQ(w.ShownPage(), w.Group(0));
    EXPECT_EQ(w.GetTabIndex(), 2);
    // The stored size is applied at construction, before the window is shown.
    EXPECT_EQ(w.size(), QSize(760, 540));
    // ShowPage runs before SetTab: the tab chosen at start gets no UpdatePage.
    EXPECT_EQ(log.filter("Update"), QStringList {"UpdatePage P1"});
    // The stored MPTop and MPLeft are present, yet the shown window is centred on the screen.
    w.show();
    const QRect screen = w.screen()->availableGeometry();
    EXPECT_LE(qAbs(w.frameGeometry().center().x() - screen.center().x()), 1);
    EXPECT_LE(qAbs(w.frameGeometry().center().y() - screen.center().y()), 1);
}

TEST_F(MainWindow, StoredSizeAndPositionAreBoundedByTheScreensAvailableArea)
{
    // Extreme stored bounds must be clamped: the size to the available area, and the position so
    // the whole window stays on it.
    Store({{"MPWidth", 32767}, {"MPHeigth", 32767}, {"MPTop", -50000}, {"MPLeft", 40000}});
    TfmMain w(TestGroups());
    const QRect area = w.screen()->availableGeometry();
    EXPECT_LE(w.width(), area.width());
    EXPECT_LE(w.height(), area.height());
    EXPECT_TRUE(area.contains(QRect(w.pos(), w.size()))) << w.x() << "," << w.y();
}

TEST_F(MainWindow, MaximisedWindowIsRestoredMaximisedAndKeepsTheBoundsItReturnsTo)
{
    {
        TfmMain w(TestGroups());
        w.resize(900, 700);
        w.show();
        // Resized while normal, so 900x700 are the bounds that showNormal must return to.
        w.showMaximized();
        QApplication::processEvents();
        ASSERT_TRUE(w.isMaximized());
    }
    EXPECT_EQ(Stored("MPMaximized").toInt(), 1);
    // Even maximised, the stored width and height are the normal bounds, not the maximised size.
    EXPECT_EQ(Stored("MPWidth").toInt(), 900) << "the bounds of the window when it is not maximised";
    EXPECT_EQ(Stored("MPHeigth").toInt(), 700);
    {
        TfmMain w(TestGroups());
        w.show();
        QApplication::processEvents();
        EXPECT_TRUE(w.isMaximized());
        // Restoring from maximised must give back the stored 900x700, with the frame on the
        // screen.
        w.showNormal();
        QApplication::processEvents();
        EXPECT_EQ(w.size(), QSize(900, 700));
        EXPECT_TRUE(w.screen()->availableGeometry().contains(w.frameGeometry()));
    }
    // A close while not maximised removes the mark, so the next start opens normal.
    EXPECT_FALSE(Stored("MPMaximized").isValid()) << "a window closed unmaximised is not marked";
    TfmMain w(TestGroups());
    w.show();
    EXPECT_FALSE(w.isMaximized());
}

TEST_F(MainWindow, RestoredWindowKeepsItsWholeTitleBarOnTheScreen)
{
    struct TCase {
        int width, height, top, left;
    };
    // The screen's size at 0,0 is what a maximised window stored before its state was kept.
    for (const TCase& c : {TCase {1280, 1024, 0, 0}, TCase {1280, 1024, -40, -8}, TCase {800, 600, -500, -300},
             TCase {800, 600, 5000, 5000}, TCase {32767, 300, 100, 100}}) {
        Store({{"MPWidth", c.width}, {"MPHeigth", c.height}, {"MPTop", c.top}, {"MPLeft", c.left}});
        TfmMain w(TestGroups());
        w.show();
        QApplication::processEvents();
        const QRect area = w.screen()->availableGeometry();
        const QRect frame = w.frameGeometry();
        const QString where = QStringLiteral("%1x%2 at %3,%4: frame %5,%6 %7x%8")
                                  .arg(c.width)
                                  .arg(c.height)
                                  .arg(c.left)
                                  .arg(c.top)
                                  .arg(frame.x())
                                  .arg(frame.y())
                                  .arg(frame.width())
                                  .arg(frame.height());
        EXPECT_TRUE(area.contains(frame)) << where.toStdString();
        // The frame's top must be above the client area, showing that room for the title bar was
        // kept.
        EXPECT_LT(frame.top(), w.geometry().top()) << "the window has a title bar or frame above its client area";
        EXPECT_LE(qAbs(frame.center().y() - area.center().y()), 1) << where.toStdString();
    }
}

TEST_F(MainWindow, StoredGroupOutOfRangeShowsGroupOneAndTabBeyondTheCountKeepsTheCurrent)
{
    struct TCase {
        int page;
        int tab;
        int shownGroup;
        int shownTab;
    };
    // The stored group index is used only if it names an existing group, otherwise group one is
    // shown. The stored tab index is applied only if the shown group has that many tabs, otherwise
    // the current tab stays. So -1 still gets tab 1 of group one, {1,5} and {0,3} keep tab 0, and
    // the empty group 2 shows with tab -1.
    for (const TCase& c : {TCase {3, 0, 0, 0}, TCase {-1, 1, 0, 1}, TCase {12, 0, 0, 0}, TCase {1, 5, 1, 0},
             TCase {0, 3, 0, 0}, TCase {2, 0, 2, -1}}) {
        Store({{"PageIndex", c.page}, {"TabIndex", c.tab}});
        TfmMain w(TestGroups());
        EXPECT_EQ(w.ShownPage(), w.Group(c.shownGroup)) << c.page;
        EXPECT_EQ(w.Group(c.shownGroup)->ActiveTab(), c.shownTab) << c.page << " " << c.tab;
    }
}

TEST_F(MainWindow, OnlyTheShownPageIsPreparedAtStartTheOthersOnceTheWindowIsUp)
{
    // Tab 1 stored, so P2 is the page shown at start.
    Store({{"TabIndex", 1}});
    TfmMain w(TestGroups());
    // A page counts as prepared once it sits in a scroll area, which is its parent's parent.
    const auto inScrollArea
        = [](const TPage* page) { return qobject_cast<QScrollArea*>(page->parentWidget()->parentWidget()) != nullptr; };
    // Polishing is the other half of being prepared: the style has been applied.
    const auto polished = [](const TPage* page) { return page->testAttribute(Qt::WA_WState_Polished); };
    const QList<TPage*> hidden {LogPage(w, 0, 0), LogPage(w, 0, 2), LogPage(w, 1, 0)};
    w.show();
    EXPECT_TRUE(inScrollArea(LogPage(w, 0, 1)) && polished(LogPage(w, 0, 1)));
    for (const TPage* page : hidden)
        EXPECT_FALSE(inScrollArea(page)) << page->windowTitle().toStdString();
    EXPECT_FALSE(polished(LogPage(w, 1, 0))) << "a page of a group not shown";

    log.clear();
    // Waits for the window to prepare the hidden pages in the background.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return std::all_of(
            hidden.begin(), hidden.end(), [&](const TPage* page) { return inScrollArea(page) && polished(page); });
    }));
    // Preparing a page must call none of its hooks, so the log stays empty.
    EXPECT_TRUE(log.isEmpty()) << "preparing a page notifies it of nothing";
    EXPECT_FALSE(LogPage(w, 1, 0)->isVisible());
    w.ListBox->setCurrentRow(1);
    EXPECT_TRUE(LogPage(w, 1, 0)->isVisible());
    // Showing the prepared P4 stores the page left, P2, and then refreshes P4.
    EXPECT_EQ(log, QStringList({"UpdateObject P2", "UpdatePage P4"}));
}

TEST_F(MainWindow, SwitchingGroupsStoresTheLeftPageBeforeTheShownOneRefreshes)
{
    TfmMain w(TestGroups());
    w.Group(0)->SetActiveTab(1);
    log.clear();
    w.ListBox->setCurrentRow(1);
    // The page of a group shown for the first time is made (and initialised) before it refreshes.
    EXPECT_EQ(log, QStringList({"UpdateObject P2", "Initialize P4", "UpdatePage P4"}));
    EXPECT_TRUE(w.Group(1)->isVisibleTo(&w));
    EXPECT_FALSE(w.Group(0)->isVisibleTo(&w));

    log.clear();
    // The empty group has no page to refresh, and leaving it stores nothing. Its two switches log
    // only P4 being stored and P2 being refreshed.
    w.ListBox->setCurrentRow(2); // a group without pages
    w.ListBox->setCurrentRow(0);
    EXPECT_EQ(log, QStringList({"UpdateObject P4", "UpdatePage P2"}));
}

TEST_F(MainWindow, OperationWithNonZeroResultShowsOnlyInThePanel)
{
    TfmMain w(TestGroups());
    w.show();
    TLogPage* page = LogPage(w, 0, 0);
    // Only the next Beep answers 80; the second click below gets result 0.
    emu->world.scripts().next(TFendrixMember::Beep, 80);
    // Preset text that the operation's result must replace.
    w.edtResult->setText("old");
    QTest::mouseClick(page->btnRun, Qt::LeftButton);
    EXPECT_FALSE(log.contains("after Check"));
    EXPECT_TRUE(dialogs->shown.isEmpty()) << "a failed Check shows no message box";
    // Both buttons must be enabled again after the failed operation, so the bracket's end ran
    // despite Check leaving early.
    EXPECT_TRUE(page->btnRun->isEnabled());
    EXPECT_TRUE(page->btnOther->isEnabled());
    // The panel shows the code in brackets followed by the driver's description of it.
    EXPECT_EQ(w.edtResult->text(), QString("(80) %1").arg(Driver()->ResultCodeDescription()));
    EXPECT_FALSE(Driver()->ResultCodeDescription().isEmpty());
    // The bracket read tick 0 before the handler added 1234, giving 1234 ms.
    EXPECT_EQ(w.edtTime->text(), "1234 мс");
    EXPECT_EQ(w.edtOperator->text(), QString::number(Driver()->OperatorNumber()));

    QTest::mouseClick(page->btnRun, Qt::LeftButton);
    EXPECT_TRUE(log.contains("after Check"));
    EXPECT_TRUE(w.edtResult->text().startsWith("(0) "));
    // A successful operation also copies the driver's input and output into the panel.
    EXPECT_EQ(w.edtInput->text(), Driver()->ECRInput());
    EXPECT_EQ(w.edtOutput->text(), Driver()->ECROutput());
}

TEST_F(MainWindow, ALongResultIsShownFromItsStartAndWholeInTheTooltip)
{
    TfmMain w(TestGroups());
    w.show();
    TLogPage* page = LogPage(w, 0, 0);
    // The description holds <, > and &, so the tooltip must escape them for its plain text to
    // equal the shown result.
    const QString description = QStringLiteral("Некорректное значение параметров команды: система налогообложения "
                                               "чека \"ОСН\" не зарегистрирована; зарегистрированы: УСН доход, "
                                               "УСН доход минус расход, ЕСХН, ПСН <до перерегистрации> & прочее");
    emu->world.scripts().next(TFendrixMember::Beep, {TEmuAnswer::Code(51, description)});
    QTest::mouseClick(page->btnRun, Qt::LeftButton);
    const QString shown = QStringLiteral("(51) ") + description;
    ASSERT_EQ(w.edtResult->text(), shown);
    // Ensures the text really overflows the field; otherwise the cursor check would prove nothing.
    ASSERT_GT(w.edtResult->fontMetrics().horizontalAdvance(shown), w.edtResult->width()) << "the text is longer";
    // Cursor at 0 means the field shows the result's start, not its end.
    EXPECT_EQ(w.edtResult->cursorPosition(), 0);
    EXPECT_EQ(QTextDocumentFragment::fromHtml(w.edtResult->toolTip()).toPlainText(), shown);

    // The next result replaces the tooltip too.
    QTest::mouseClick(page->btnRun, Qt::LeftButton);
    ASSERT_TRUE(w.edtResult->text().startsWith("(0) "));
    EXPECT_EQ(w.edtResult->cursorPosition(), 0);
    EXPECT_EQ(QTextDocumentFragment::fromHtml(w.edtResult->toolTip()).toPlainText(), w.edtResult->text());
}

TEST_F(MainWindow, CaptionNamesTheConnection)
{
    TfmMain w(PageGroups());
    struct TCase {
        int type;
        QString suffix;
    };
    const TCase cases[] = {
        {0, " [Serial: COM3 Baudrate 9600]"},
        {1, " [DCOM:kassa COM3 Baudrate 9600]"},
        {2, " [DCOM:kassa COM3 Baudrate 9600]"},
        {6, " [TCP: 10.0.0.5: 7778]"},
        {5, ""},
    };
    for (const TCase& c : cases) {
        // A fresh reference each pass, with all connection fields set, so only the type changes
        // the caption.
        const TDriverRef d = Driver();
        d->setConnectionType(c.type);
        d->setComNumber(3);
        d->setBaudRate(2);
        d->setComputerName("kassa");
        d->setIPAddress("10.0.0.5");
        d->setTCPPort(7778);
        // The caption is rebuilt on request from the driver's current settings. Type 5 adds no
        // suffix, and types 1 and 2 both name the computer.
        w.UpdateCaption();
        EXPECT_EQ(w.windowTitle(), Base() + c.suffix) << c.type;
    }
}

TEST_F(MainWindow, DriverSettingsDialogChangesCaptionAndPanel)
{
    TfmMain w(PageGroups());
    EXPECT_EQ(w.windowTitle(), Base() + " [Serial: COM1 Baudrate 115200]");
    TEmuConnectionSettings tcp;
    tcp.connectionType = 6;
    tcp.computerName = "127.0.0.1";
    tcp.tcpPort = 7779;
    // The emulated settings dialog answers with these TCP settings when the button opens it.
    emu->ui.propertiesAnswers.enqueue(tcp);
    // Set on the driver before the dialog, so the field is expected to show 12 after it closes.
    Driver()->setPassword(12);
    QTest::mouseClick(w.btnProperties, Qt::LeftButton);
    EXPECT_EQ(emu->ui.propertiesShown.size(), 1);
    EXPECT_EQ(w.windowTitle(), Base() + " [TCP: 127.0.0.1: 7779]") << "the address is shown at once";
    EXPECT_TRUE(w.edtResult->text().startsWith("(0) "));
    EXPECT_EQ(w.edtPassword->text(), "12");
}

TEST_F(MainWindow, PasswordFieldRules)
{
    TfmMain w(PageGroups());
    w.show();
    QApplication::setActiveWindow(&w);
    w.edtPassword->setFocus();

    // A letter is dropped silently, with no message and no change of the text.
    QTest::keyClicks(w.edtPassword, "a");
    EXPECT_EQ(w.edtPassword->text(), "30") << "letters are dropped";
    // Each accepted digit updates the driver's password at once: 30 becomes 305.
    QTest::keyClicks(w.edtPassword, "5");
    EXPECT_EQ(Driver()->Password(), 305);
    EXPECT_TRUE(dialogs->shown.isEmpty());

    // A dot stays in the field but is reported as not an integer, and the driver keeps 305.
    QTest::keyClicks(w.edtPassword, ".");
    EXPECT_EQ(w.edtPassword->text(), "305.");
    EXPECT_EQ(dialogs->messages(), QStringList {"\"305.\" не является целым числом"});
    EXPECT_EQ(Driver()->Password(), 305);

    dialogs->clear();
    w.edtPassword->selectAll();
    // Clearing the field reports the empty text as not an integer too.
    QTest::keyClick(w.edtPassword, Qt::Key_Backspace);
    EXPECT_EQ(dialogs->messages(), QStringList {"\"\" не является целым числом"});

    // Leaving the field shows the driver's password again.
    w.btnClose->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(w.edtPassword->text(), "305");

    struct TCase {
        QString clip;
        QString message;
        QString text;
    };
    // A paste that is not an integer is refused with its message. 1025 digits give a different
    // message about the field's value, and both leave 305. Pasting 7 at the end gives 3057.
    const TCase pastes[] = {
        {"12a", "\"12a\" не является целым числом", "305"},
        {QString(1025, '1'), "Некорректное значение в поле \"Password\"", "305"},
        {"7", "", "3057"},
    };
    for (const TCase& c : pastes) {
        dialogs->clear();
        w.edtPassword->setFocus();
        // Cursor to the end without selecting, so a paste appends.
        w.edtPassword->end(false);
        QGuiApplication::clipboard()->setText(c.clip);
        QTest::keySequence(w.edtPassword, QKeySequence::Paste);
        EXPECT_EQ(dialogs->messages(), c.message.isEmpty() ? QStringList() : QStringList {c.message});
        EXPECT_EQ(w.edtPassword->text(), c.text);
    }
    EXPECT_EQ(Driver()->Password(), 3057);
}

TEST_F(MainWindow, StoredPasswordIsRestoredAndANonIntegerTextIsIgnored)
{
    {
        TfmMain w(PageGroups());
        // Typed text is stored at close under the field's path in the info panel.
        w.edtPassword->setText("17");
    }
    EXPECT_EQ(Stored("fmMain.pnlMain.pnlInfo.edtPassword").toString(), "17");
    {
        TfmMain w(PageGroups());
        EXPECT_EQ(Driver()->Password(), 17);
        EXPECT_EQ(w.edtPassword->text(), "17");
    }
    // A stored password that is not an integer is skipped without a message. The stored group
    // index after it is still applied.
    Store({{"fmMain.pnlMain.pnlInfo.edtPassword", "12.5"}, {"PageIndex", 1}});
    TfmMain w(TestGroups());
    EXPECT_TRUE(dialogs->shown.isEmpty());
    EXPECT_EQ(w.edtPassword->text(), "30") << "the driver's password is shown";
    EXPECT_EQ(w.ShownPage(), w.Group(1)) << "the rest of the start ran";
    EXPECT_EQ(w.windowTitle(), Base() + " [Serial: COM1 Baudrate 115200]");
}

TEST_F(MainWindow, FieldsPersistExceptReadOnlyAndTag1000)
{
    {
        TfmMain w(TestGroups());
        LogPage(w, 1, 0)->edtField->setText("сохранено");
        LogPage(w, 1, 0)->edtSkipped->setText("не сохранено");
        LogPage(w, 1, 0)->cbChoice->setCurrentIndex(1);
        // The result field's text is not stored at close.
        w.edtResult->setText("результат");
    }
    const QString page = "fmMain.pnlMain.pnlSite.fmTabbedPage_1.PageControl..fmLog4.";
    EXPECT_EQ(Stored(page + "edtField").toString(), "сохранено");
    // The field under the tag-1000 panel is not stored.
    EXPECT_FALSE(Stored(page + "pnlSkipped.edtSkipped").isValid());
    EXPECT_FALSE(Stored("fmMain.pnlMain.pnlInfo.edtResult").isValid());

    // A value stored for it by an earlier version is not loaded, and is gone after the next close.
    Store({{page + "pnlSkipped.edtSkipped", "из хранилища"}});
    {
        TfmMain w(TestGroups());
        EXPECT_EQ(LogPage(w, 1, 0)->edtField->text(), "сохранено");
        EXPECT_EQ(LogPage(w, 1, 0)->edtSkipped->text(), "default");
        EXPECT_EQ(LogPage(w, 1, 0)->cbChoice->currentIndex(), 1);
        // A page with nothing stored shows cbChoice at its first item.
        EXPECT_EQ(LogPage(w, 0, 0)->cbChoice->currentIndex(), 0);
    }
    EXPECT_FALSE(Stored(page + "pnlSkipped.edtSkipped").isValid());
    EXPECT_EQ(Stored(page + "edtField").toString(), "сохранено");
}

#ifndef Q_OS_WIN
TEST_F(MainWindow, ASaveAtCloseThatCannotBeWrittenKeepsTheOldSettingsAndSaysSoOnce)
{
    {
        TfmMain w(TestGroups());
    }
    QFile file(ParamsStoreLocation());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray old = file.readAll();
    file.close();
    dialogs->clear();
    {
        // Declared before the window, so it is destroyed after it and the limit is in force while
        // the window saves at close.
        std::optional<TFileSizeLimit> limit; // destroyed after the window
        TfmMain w(TestGroups());
        // 4000 characters make the new settings longer than the old file.
        LogPage(w, 1, 0)->edtField->setText(QString(4000, u'я'));
        // Set only after the window is made, so loading is unaffected. The limit equals the old
        // file's size, so the longer save cannot be written.
        limit.emplace(rlim_t(old.size())); // as on a disk with no room for a longer file
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), old) << "the old settings byte for byte";
    // Exactly one message starting with the save failure text, however many writes failed.
    EXPECT_EQ(dialogs->messages().filter(QRegularExpression("^Не удалось сохранить настройки")).size(), 1)
        << dialogs->messages().join('\n').toStdString();
}
#endif

#ifndef Q_OS_WIN
TEST_F(MainWindow, SettingsWithKeysTheWriterCannotGiveBackAreRepairedOnceAndSavedAtEveryClose)
{
    const struct {
        const char* name;
        QByteArray text;
    } cases[] = {
        {"the two bytes /=", "/="},
        {"a key that is not UTF-8", "[General]\nk\xff\xfe=1\n"},
    };
    const QString page = "fmMain.pnlMain.pnlSite.fmTabbedPage_1.PageControl..fmLog4.";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes a copy left by an earlier case, so the check below reads this case's copy.
        QFile::remove(ParamsStoreLocation() + ".damaged");
        {
            // Writes the damaged settings directly, creating the folder if needed.
            QDir().mkpath(QFileInfo(ParamsStoreLocation()).absolutePath());
            QFile file(ParamsStoreLocation());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(c.text);
        }
        dialogs->clear();
        // Three starts and closes, each storing a new value, which must be read back after every
        // close.
        for (const char* text : {"первый", "второй", "третий"}) {
            {
                TfmMain w(TestGroups());
                LogPage(w, 1, 0)->edtField->setText(QString::fromUtf8(text));
            }
            EXPECT_EQ(Stored(page + "edtField").toString(), QString::fromUtf8(text));
        }
        // One message, at the first start; the file kept beside itself as it was.
        ASSERT_EQ(dialogs->messages().size(), 1) << dialogs->messages().join('\n').toStdString();
        EXPECT_TRUE(dialogs->messages()[0].contains("повреждён")) << dialogs->messages()[0].toStdString();
        QFile copy(ParamsStoreLocation() + ".damaged");
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), c.text);
        // Removes both files so the next case starts from its own damaged text.
        QFile::remove(ParamsStoreLocation() + ".damaged");
        QFile::remove(ParamsStoreLocation());
    }
}
#endif

TEST_F(MainWindow, ValuesStoredUnderTheEarlierNamesAreRestoredAndMovedToTheRightNames)
{
    // Earlier versions named the splitter between the list and the site in every page value.
    const QString old = "fmMain.pnlMain.Splitter.pnlSite.fmTabbedPage_1.PageControl..fmLog4.";
    const QString now = "fmMain.pnlMain.pnlSite.fmTabbedPage_1.PageControl..fmLog4.";
    // Old and new names hold different cbChoice values, and the new name's value must be the one
    // loaded.
    Store({{old + "edtField", "старое имя"}, {old + "cbChoice", 2}, {now + "cbChoice", 1},
        {"fmMain.pnlMain.pnlInfo.edtPassword", "15"}});
    {
        TfmMain w(TestGroups());
        EXPECT_EQ(LogPage(w, 1, 0)->edtField->text(), "старое имя");
        EXPECT_EQ(LogPage(w, 1, 0)->cbChoice->currentIndex(), 1) << "a value under the right name wins";
        EXPECT_EQ(w.edtPassword->text(), "15");
        // The old key's value is written under the new name during loading, and the old key
        // removed.
        EXPECT_EQ(Stored(now + "edtField").toString(), "старое имя") << "moved while loading";
        EXPECT_FALSE(Stored(old + "edtField").isValid());
    }
    EXPECT_EQ(Stored(now + "edtField").toString(), "старое имя");
    EXPECT_EQ(Stored(now + "cbChoice").toInt(), 1);
}

TEST_F(MainWindow, LanguageMenuStoresTheChoiceAndAsksForARestart)
{
    TfmMain w(PageGroups());
    // The menu's check marks follow the language read at start.
    const bool english = GetLanguage() == "EN";
    EXPECT_EQ(w.miEnglish->isChecked(), english);
    EXPECT_EQ(w.miRussian->isChecked(), !english);

    w.miEnglish->trigger();
    EXPECT_TRUE(w.miEnglish->isChecked());
    EXPECT_FALSE(w.miRussian->isChecked());
    // The choice is written at once to the language settings file under Locale/Lang.
    EXPECT_EQ(QSettings(GetLanguageParamsFileName(), QSettings::IniFormat).value("Locale/Lang").toString(), "EN");
    // One information message with the caption and text below asks for a restart.
    ASSERT_EQ(dialogs->shown.size(), 1);
    EXPECT_EQ(dialogs->shown[0].title, "Внимание");
    EXPECT_EQ(dialogs->shown[0].text, "Для измения языка необходимо перезапустить приложение");
    EXPECT_EQ(dialogs->shown[0].icon, TMsgIcon::Information);

    w.miRussian->trigger();
    EXPECT_TRUE(w.miRussian->isChecked());
    EXPECT_EQ(QSettings(GetLanguageParamsFileName(), QSettings::IniFormat).value("Locale/Lang").toString(), "RU");
    // GetLanguage still answers what was read at start, whatever the menu stored.
    EXPECT_EQ(GetLanguage(), english ? "EN" : "RU") << "the running program keeps the choice read at start";
}

TEST_F(MainWindow, ClosingStopsEveryWorkerBeforeFreeingPagesAndTheDriver)
{
    static const std::vector<TPageGroup> groups = {{"Рабочая", {MakeWorkerPage}}};
    TWorkerPage::calls = 0;
    {
        TfmMain w(groups);
        // The cast holds because the only page of this group comes from MakeWorkerPage.
        static_cast<TWorkerPage*>(w.Group(0)->SheetPage(0))->Start();
        // Waits until the worker has called the driver at least three times, so it is running when
        // the window closes.
        ASSERT_TRUE(QTest::qWaitFor([] { return TWorkerPage::calls >= 3; }, 10000)) << "the worker calls the driver";
    }
    // StopWorkers runs while the driver still exists, and the page is freed only after its worker
    // has stopped. The driver is gone afterwards.
    EXPECT_EQ(log, QStringList({"StopWorkers, driver exists 1", "free page, worker running 0"}));
    EXPECT_FALSE(DriverExists());
}

// Zelvik's start: the main window is shown and painted before the dialogs are made, and they
// exist before the user's input is handled; at the end they store their fields before the
// main window.
TEST_F(MainWindow, TheStartPaintsTheMainWindowBeforeMakingTheDialogs)
{
    {
        TZelvikForms forms;
        // None of the three dialogs exists before the main window is shown.
        EXPECT_EQ(fmReasonCodes, nullptr);
        EXPECT_EQ(fmExPayments, nullptr);
        EXPECT_EQ(fmExPayments2, nullptr);
        // Records whether any dialog already existed at the main window's first paint; later
        // paints are only counted.
        struct TPaintWatch : QObject {
            int paints = 0;
            bool dialogsWhenPainted = false;
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::Paint && paints++ == 0)
                    dialogsWhenPainted = fmReasonCodes || fmExPayments || fmExPayments2;
                return false;
            }
        } watch;
        forms.mainForm.installEventFilter(&watch);
        forms.ShowMainWindow();
        // Removed before the watch goes out of scope, so no event reaches a destroyed filter.
        forms.mainForm.removeEventFilter(&watch);
        EXPECT_GE(watch.paints, 1);
        EXPECT_FALSE(watch.dialogsWhenPainted);
        // After showing, each global dialog pointer refers to the dialog the forms object owns.
        EXPECT_EQ(fmReasonCodes, &*forms.reasonCodes);
        EXPECT_EQ(fmExPayments, &*forms.exPayments);
        EXPECT_EQ(fmExPayments2, &*forms.exPayments2);
        // Bit 3 set in the code checks chk3. The dialog stores that box when the forms object is
        // destroyed, so the key reads 1 below.
        forms.reasonCodes->SetCode(1u << 3);
    }
    EXPECT_EQ(Stored("fmReasonCodes.ScrollBox.chk3"), 1);
}
