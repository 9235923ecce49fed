/*
 * Tests the wizard's main window: navigation over a small table of test steps, the caption and the
 * X5 marker file, the enabling of buttons, the order of close handlers, window sizing on the real
 * step table, and the order in which a window tears down its steps and the driver. Each
 * WizardWindow test resets the emulated world, installs scripted dialogs, clears the shared event
 * list and then opens a TfmMain over four test steps. Each test step logs its handlers to that
 * list. Its Next either names the next class through Controller(), raises an error, or aborts.
 * Tests then compare the logged events, the page index and the controller's current page and next
 * class.
 */
#include "QtPrinters.h"
#include "ScriptedDialogs.h"
#include "common/errors/Errors.h"
#include "common/platform/Version.h"
#include "common/text/ReasonCodes.h"
#include "driver/Fendrix.h"
#include "emulator/EmuTesting.h"
#include "wizard/driver/WizardDriver.h"
#include "wizard/fmuMain.h"
#include "wizard/framework/Controller.h"
#include "wizard/framework/StepTable.h"
#include "wizard/registration/fmuReasonCodes.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <atomic>
#include <gtest/gtest.h>

using wizard::MainCaption;
using wizard::TfmMain;
#include <thread>

namespace {

// What the test steps did, in order.
QStringList& Events()
{
    // A function-local static, so every step writes to one list; it outlives each test, and SetUp
    // clears it.
    static QStringList events;
    return events;
}

// A step whose Next names the class held in `next` (nothing when empty) or raises `error`.
class TstStep : public TParamPage {
    Q_OBJECT
public:
    // An empty value leaves the controller's NextPageClass as it was, so the class named last is
    // followed again.
    QByteArray next;
    QString error;
    bool abort = false;
    // Lets a test show that a show handler cannot keep Back disabled.
    bool disablePrevOnShow = false;
    QSize minimum;

    void FormShow() override
    {
        Events() << objectName() + ".show";
        if (disablePrevOnShow)
            Controller().EnablePrev(false);
    }
    // The error comes first. When it is set, the step stays and the class named in next is not
    // followed, as the failing-Next test shows.
    void Next() override
    {
        Events() << objectName() + ".next";
        if (!error.isEmpty())
            RaiseError(error);
        if (abort)
            Abort();
        if (!next.isEmpty())
            Controller().NextPageClass = TPageClass(next.constData());
    }
    void Prev() override { Events() << objectName() + ".prev"; }
    void Home() override { Events() << objectName() + ".home"; }
    void CloseEvent() override { Events() << objectName() + ".close"; }
};

// TstFirst, TstSecond and TstBase differ from TstStep only in type, so the table can find each by
// class; TstDerived derives from TstBase to test descendant lookup.
class TstFirst : public TstStep {
    Q_OBJECT
};
class TstSecond : public TstStep {
    Q_OBJECT
};
class TstBase : public TstStep {
    Q_OBJECT
};
class TstDerived : public TstBase {
    Q_OBJECT
};

// Builds one table row from a position, the class, a caption, an empty field and a factory. The
// factory names the step, and that name prefixes its events. A default QSize is invalid, so the
// step keeps its own minimum unless a size is given.
template <class T> TStepInfo Row(int position, const char* name, const QString& caption, QSize minimum = {})
{
    // The name is captured as a pointer; every caller passes a string literal, which outlives the
    // factory.
    return {position, TPageClass::Of<T>(), caption, {}, [name, minimum] {
                auto step = std::make_unique<T>();
                step->setObjectName(QString::fromLatin1(name));
                if (minimum.isValid())
                    step->setMinimumSize(minimum);
                return step;
            }};
}

// The derived step sits at index 2, before its base at index 3, which the descendant-lookup test
// relies on.
QList<TStepInfo> TestSteps()
{
    return {
        Row<TstFirst>(0, "first", "Первый шаг"),
        Row<TstSecond>(1, "second", "Второй шаг"),
        Row<TstDerived>(2, "derived", "Потомок"),
        Row<TstBase>(3, "base", "Основа"),
    };
}

class WizardWindow : public ::testing::Test {
protected:
    // The world, the dialogs and the event list are reset before the window is built, so the first
    // step's show is the first event logged.
    void SetUp() override
    {
        ResetEmuWorld();
        dialogs = &InstallScriptedDialogs();
        Events().clear();
        window = std::make_unique<TfmMain>(TestSteps(), folder.path());
        window->show();
    }
    void TearDown() override { window.reset(); }

    // A static_cast, valid because every step in TestSteps derives from TstStep.
    template <class T = TstStep> T* Step(int index) const { return static_cast<T*>(window->Pages().GetItem(index)); }
    QPushButton* Button(const char* name) const { return window->findChild<QPushButton*>(name); }
    QToolButton* Tool(const char* name) const { return window->findChild<QToolButton*>(name); }
    QString Title() const { return window->findChild<QLabel*>("pnlTop")->text(); }
    void ClickNext() const { QTest::mouseClick(Button("btnNext"), Qt::LeftButton); }
    void ClickPrev() const { QTest::mouseClick(Button("btnPrev"), Qt::LeftButton); }
    void ClickHome() const { QTest::mouseClick(Tool("btnHome"), Qt::LeftButton); }

    // Given to TfmMain as the folder where it looks for X5.ini.
    QTemporaryDir folder;
    TScriptedDialogs* dialogs = nullptr;
    std::unique_ptr<TfmMain> window;
};

} // namespace

TEST(WizardCaption, ProductVersionAnd64BitWithX5WhenTheMarkerFileExists)
{
    QTemporaryDir folder;
    const QString plain = QStringLiteral("Морантис ") + GetModuleVersion() + QStringLiteral(" (64-bit)");
    {
        TfmMain window({}, folder.path());
        EXPECT_EQ(window.windowTitle(), plain);
        EXPECT_FALSE(Controller().X5Mode);
    }
    QFile marker(folder.filePath("X5.ini"));
    // Existing comment covers the empty marker.
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly)); // empty: only its presence counts
    marker.close();
    TfmMain window({}, folder.path());
    EXPECT_EQ(window.windowTitle(), plain + QStringLiteral(" [X5]"));
    EXPECT_TRUE(Controller().X5Mode);
    // MainCaption(false) gives the plain caption even while the marker exists.
    EXPECT_EQ(MainCaption(false), plain);
}

TEST_F(WizardWindow, StartShowsTheFirstStepWithBackDisabled)
{
    EXPECT_EQ(window->PageIndex(), 0);
    EXPECT_EQ(Controller().CurrentPage, Step(0));
    // At start the next class is "TfmSelectWorkType" even though the test table has no such step.
    EXPECT_EQ(Controller().NextPageClass, TPageClass("TfmSelectWorkType"));
    EXPECT_EQ(Title(), "Первый шаг");
    EXPECT_FALSE(Button("btnPrev")->isEnabled());
    EXPECT_TRUE(Button("btnNext")->isEnabled());
    EXPECT_TRUE(Step(0)->isVisible());
    EXPECT_FALSE(Step(1)->isVisible());
    EXPECT_EQ(Events(), QStringList({"first.show"}));
    EXPECT_EQ(Controller().FindPageByClass(TPageClass::Of<TstFirst>()), Step(0));
    // Lookup of a class no step has returns null.
    EXPECT_EQ(Controller().FindPageByClass("TfmNoSuchStep"), nullptr);
}

TEST_F(WizardWindow, NextShowsTheNamedStepAndBackReturnsToThePrevious)
{
    Step(0)->next = "TstSecond";
    Step(1)->disablePrevOnShow = true; // a show handler cannot keep Back disabled
    ClickNext();
    EXPECT_EQ(window->PageIndex(), 1);
    EXPECT_EQ(Controller().CurrentPage, Step(1));
    EXPECT_EQ(Step(1)->PrevPage, Step(0));
    EXPECT_EQ(Title(), "Второй шаг");
    EXPECT_TRUE(Button("btnPrev")->isEnabled());
    EXPECT_TRUE(Step(1)->isVisible());
    EXPECT_FALSE(Step(0)->isVisible());

    ClickPrev();
    EXPECT_EQ(window->PageIndex(), 0);
    EXPECT_EQ(Controller().CurrentPage, Step(0));
    EXPECT_FALSE(Button("btnPrev")->isEnabled());
    EXPECT_EQ(Step(1)->PrevPage, Step(0)); // Back does not change the remembered step
    EXPECT_EQ(Events(), QStringList({"first.show", "first.next", "second.show", "second.prev", "first.show"}));
    EXPECT_TRUE(dialogs->shown.isEmpty());
}

TEST_F(WizardWindow, AFailingNextChangesNothing)
{
    Step(0)->next = "TstSecond";
    ClickNext();
    // The error is set only after the second step is shown, so the first Next succeeds.
    Step(1)->error = QStringLiteral("Введите РНМ!");
    Step(1)->next = "TstBase";
    Events().clear();
    ClickNext();
    EXPECT_EQ(dialogs->messages(), QStringList({"Введите РНМ!"}));
    EXPECT_EQ(window->PageIndex(), 1);
    EXPECT_EQ(Controller().CurrentPage, Step(1));
    EXPECT_EQ(Step(1)->PrevPage, Step(0));
    // The base step was never reached, so its remembered step is still null.
    EXPECT_EQ(Step(2)->PrevPage, nullptr);
    EXPECT_EQ(Events(), QStringList({"second.next"}));
    // A silent abort shows nothing and stays too.
    Step(1)->error.clear();
    Step(1)->abort = true;
    ClickNext();
    // The count stays at one: the abort adds no message.
    EXPECT_EQ(dialogs->messages().size(), 1);
    EXPECT_EQ(window->PageIndex(), 1);
    EXPECT_EQ(Controller().CurrentPage, Step(1));
}

TEST_F(WizardWindow, NextFindsTheFirstStepOfTheClassOrADescendant)
{
    Step(0)->next = "TstBase"; // the descendant comes first in the list
    ClickNext();
    EXPECT_EQ(window->PageIndex(), 2);
    EXPECT_EQ(Title(), "Потомок");
    // A class that no step has leads to the first step.
    Step(2)->next = "TfmNoSuchStep";
    ClickNext();
    EXPECT_EQ(window->PageIndex(), 0);
    // Wrapping to the first step records the derived step as its previous one.
    EXPECT_EQ(Step(0)->PrevPage, Step(2));
    // A step that names nothing keeps the class named last: "TfmNoSuchStep" again.
    Step(0)->next.clear();
    ClickNext();
    EXPECT_EQ(window->PageIndex(), 0);
}

TEST_F(WizardWindow, AStepNamingItsOwnClassStaysAndOnlyHomeLeadsAway)
{
    Step(0)->next = "TstSecond";
    ClickNext();
    Step(1)->next = "TstSecond";
    Events().clear();
    ClickNext();
    EXPECT_EQ(window->PageIndex(), 1);
    // The step remembers itself as previous, so Back below stays on it.
    EXPECT_EQ(Step(1)->PrevPage, Step(1));
    EXPECT_EQ(Events(), QStringList({"second.next"})); // the show handler does not run again
    ClickPrev();
    EXPECT_EQ(window->PageIndex(), 1);
    EXPECT_EQ(Controller().CurrentPage, Step(1));

    // Set to a class that exists, to show that Home ignores it and restores the start class.
    Controller().NextPageClass = "TstBase";
    Events().clear();
    ClickHome();
    EXPECT_EQ(Events(), QStringList({"second.home", "first.show"}));
    EXPECT_EQ(window->PageIndex(), 0);
    EXPECT_EQ(Controller().CurrentPage, Step(0));
    EXPECT_EQ(Controller().NextPageClass, TPageClass("TfmSelectWorkType"));
    EXPECT_FALSE(Button("btnPrev")->isEnabled());
}

TEST_F(WizardWindow, ButtonsSwitchedByStepsAndEnterActsAsNext)
{
    Controller().EnableNext(false);
    Controller().EnableHome(false);
    Controller().EnableSettings(false);
    EXPECT_FALSE(Button("btnNext")->isEnabled());
    EXPECT_FALSE(Tool("btnHome")->isEnabled());
    EXPECT_FALSE(Tool("btnMenu")->isEnabled());
    Step(0)->next = "TstSecond";
    // A disabled Next ignores both the direct call and the Return key.
    Controller().Next(); // Next disabled: nothing happens
    QTest::keyClick(window.get(), Qt::Key_Return);
    EXPECT_EQ(window->PageIndex(), 0);
    Controller().EnableNext(true);
    QTest::keyClick(window.get(), Qt::Key_Return);
    EXPECT_EQ(window->PageIndex(), 1);
    // Showing a step enables every navigation button again.
    EXPECT_TRUE(Tool("btnHome")->isEnabled());
    EXPECT_TRUE(Tool("btnMenu")->isEnabled());
    Step(1)->next = "TstFirst";
    Controller().Next();
    EXPECT_EQ(window->PageIndex(), 0);
}

TEST_F(WizardWindow, SettingsButtonDisconnectsAndOpensTheDriverSettings)
{
    auto setup = ResetEmuWorld();
    QTest::mouseClick(Tool("btnMenu"), Qt::LeftButton);
    ASSERT_TRUE(wizard::DriverExists());
    // Only the wizard driver's calls are read: a disconnect, then the properties dialog.
    EXPECT_EQ(setup.world.journal().callsText({EmuObjectId(wizard::Driver())}),
        QStringLiteral("Disconnect→0; ShowProperties→0"));
    EXPECT_EQ(setup.ui.propertiesShown.size(), 1);
    // Exchange with the OFD is left suspended after the settings dialog.
    EXPECT_TRUE(wizard::Driver().OFDExchangeSuspended());
}

TEST_F(WizardWindow, ClosingTellsEveryStepInOrder)
{
    Events().clear();
    window->close();
    // Close handlers run in table order, one per step.
    EXPECT_EQ(Events(), QStringList({"first.close", "second.close", "derived.close", "base.close"}));
}

TEST(WizardWindowSize, GrowsToTheLargestStepAndCentresTheButtons)
{
    QList<TStepInfo> steps = TestSteps();
    // Two steps grow past the default, one in width and one in height, so the site must take the
    // largest of each.
    steps[2] = Row<TstDerived>(2, "derived", "Потомок", QSize(1000, 300));
    steps[3] = Row<TstBase>(3, "base", "Основа", QSize(200, 700));
    QTemporaryDir folder;
    TfmMain window(steps, folder.path());
    window.show();
    const QWidget* site = window.findChild<QWidget*>("pnlSite");
    EXPECT_GE(site->width(), 1000);
    EXPECT_GE(site->height(), 700);
    const QWidget* buttons = window.findChild<QWidget*>("pnlButtons");
    // The buttons panel is centred with integer division: a window 1101 wide and buttons 300 wide
    // give x = 400.
    EXPECT_EQ(buttons->x(), (window.width() - buttons->width()) / 2);
    // An odd width increase checks the centring again after a resize.
    window.resize(window.width() + 101, window.height());
    EXPECT_EQ(buttons->x(), (window.width() - buttons->width()) / 2);

    QTemporaryDir other;
    TfmMain small(TestSteps(), other.path());
    // With only small steps the window keeps its default size.
    EXPECT_EQ(small.size(), QSize(730, 458));
    // Centred in the screen's available area, frame and title bar included.
    small.show();
    QApplication::processEvents();
    const QRect area = small.screen()->availableGeometry();
    EXPECT_TRUE(area.contains(small.frameGeometry()));
    // Allows two pixels of rounding between the frame's centre and the area's centre.
    EXPECT_LE((small.frameGeometry().center() - area.center()).manhattanLength(), 2);
}

namespace {

// The scroll area a step is shown in.
QScrollArea* HolderOf(const QWidget* step)
{
    // Walks up the parents to the first QScrollArea, or null when there is none.
    for (QWidget* w = step->parentWidget(); w; w = w->parentWidget())
        if (auto* holder = qobject_cast<QScrollArea*>(w))
            return holder;
    return nullptr;
}

// The room a step takes without scrolling: what its layout needs, or where its hand-placed
// controls end, with every control it may show or hide shown at once (the widest it gets).
QSize RoomOf(QWidget* step)
{
    // Collects every hidden non-window child and shows them all, so the measured room is the
    // widest the step gets; they are hidden again before returning.
    QList<QWidget*> hidden;
    for (QWidget* child : step->findChildren<QWidget*>())
        if (!child->isWindow() && child->isHidden())
            hidden << child;
    for (QWidget* child : hidden)
        child->setVisible(true);
    if (step->layout())
        step->layout()->activate();
    // The larger of the layout's hint and any fixed minimum in each dimension.
    QSize room = step->minimumSizeHint().expandedTo(step->minimumSize());
    if (!step->layout()) {
        const QRect placed = step->childrenRect();
        // QRect::right is left + width - 1, so a child at x 10 and 100 wide ends at 109 and needs
        // 110.
        room = room.expandedTo(QSize(placed.right() + 1, placed.bottom() + 1));
    }
    for (QWidget* child : hidden)
        child->setVisible(false);
    return room;
}

} // namespace

TEST(WizardWindowSize, EveryStepFitsA1024By768ScreenWithoutScrolling)
{
    ResetEmuWorld();
    InstallScriptedDialogs();
    QTemporaryDir folder;
    TfmMain window(StepTable(), folder.path());
    window.show();
    auto* stack = qobject_cast<QStackedLayout*>(window.findChild<QWidget*>("pnlSite")->layout());
    ASSERT_NE(stack, nullptr);
    // 1024x768 less a title bar and a task bar.
    const QSize screen(1014, 728);
    for (int i = 0; i < window.Pages().Count(); ++i) {
        TParamPage* step = window.Pages().GetItem(i);
        QScrollArea* holder = HolderOf(step);
        ASSERT_NE(holder, nullptr) << i;
        // Each step's holder is shown in turn and the layout is activated, so the window's minimum
        // hint reflects that step.
        stack->setCurrentWidget(holder);
        window.layout()->activate();
        const QString where = QStringLiteral("%1 %2").arg(i).arg(step->windowTitle());
        const QSize least = window.minimumSizeHint().expandedTo(window.minimumSize());
        // boundedTo returns the size unchanged only when it fits the screen in both width and
        // height.
        EXPECT_EQ(least.boundedTo(screen), least)
            << where.toStdString() << ": the window needs at least " << least.width() << "x" << least.height();
        // The window at that size shows the whole step.
        window.resize(screen);
        QApplication::processEvents();
        const QSize room = RoomOf(step);
        // The holder's parent is the site panel, whose size is the room the window gives a step.
        const QSize site = holder->parentWidget()->size();
        EXPECT_EQ(room.boundedTo(site), room)
            << where.toStdString() << ": the step needs " << room.width() << "x" << room.height() << ", the window has "
            << site.width() << "x" << site.height();
    }
}

// The reasons dialog the work-mode step opens: its longer reasons take two or three lines, each
// whole, so that it fits the same screen.
TEST(WizardWindowSize, TheReasonsDialogFitsA1024By768Screen)
{
    wizard::TfmReasonCodes dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QSize screen(1014, 728);
    EXPECT_EQ(dialog.size().boundedTo(screen), dialog.size()) << dialog.width() << "x" << dialog.height();
    const QSize least = dialog.minimumSizeHint().expandedTo(dialog.minimumSize());
    EXPECT_EQ(least.boundedTo(screen), least) << least.width() << "x" << least.height();
    // The caption is the whole reason, broken between words only.
    const auto* box = dialog.findChild<QCheckBox*>("chk15");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().contains(u'\n'));
    // The box is named chk15 and its caption numbers the reason 16, one above the index.
    EXPECT_EQ(box->text().replace(u'\n', u' '), QStringLiteral("16. ") + ReasonCodeText(15));
}

TEST(WizardWindowSize, AStepLargerThanTheScreenScrollsInsideAWindowThatFitsIt)
{
    QList<TStepInfo> steps = TestSteps();
    steps[1] = Row<TstSecond>(1, "second", "Второй шаг", QSize(2400, 1900));
    QTemporaryDir folder;
    TfmMain window(steps, folder.path());
    window.show();
    QApplication::processEvents();
    const QRect area = window.screen()->availableGeometry();
    EXPECT_TRUE(area.contains(window.frameGeometry()));
    // The window's minimum stays within the default size, so an oversized step cannot push it off
    // the screen.
    EXPECT_LE(window.minimumSizeHint().width(), 730);
    EXPECT_LE(window.minimumSizeHint().height(), 458);

    static_cast<TstStep*>(window.Pages().GetItem(0))->next = "TstSecond";
    QTest::mouseClick(window.findChild<QPushButton*>("btnNext"), Qt::LeftButton);
    ASSERT_EQ(window.PageIndex(), 1);
    QApplication::processEvents();
    EXPECT_TRUE(area.contains(window.frameGeometry()));
    QScrollArea* holder = HolderOf(window.Pages().GetItem(1));
    ASSERT_NE(holder, nullptr);
    EXPECT_TRUE(holder->isVisible());
    // A scroll maximum above zero means the step scrolls in that direction.
    EXPECT_GT(holder->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(holder->verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(window.findChild<QPushButton*>("btnNext")->isVisible());
}

namespace {

// A step with background work that uses the global driver object until it is stopped.
class TstWorkerStep : public TParamPage {
    Q_OBJECT
public:
    // The thread is stopped and joined first. Only then is the test told whether the driver still
    // existed, and it expects the driver to outlive the step.
    ~TstWorkerStep() override
    {
        FStop = true;
        if (FThread.joinable())
            FThread.join();
        driverAliveAtStop = wizard::DriverExists();
    }
    void FormShow() override
    {
        // Calls the driver in a loop until stopped. FormShow waits for three calls, so the thread
        // has certainly used the driver before the window is destroyed.
        FThread = std::thread([this] {
            while (!FStop) {
                wizard::Driver().GetECRStatus();
                ++calls;
            }
        });
        while (calls < 3)
            std::this_thread::yield();
    }
    // Static because the step is destroyed inside the test and is read afterwards.
    static inline bool driverAliveAtStop = false;
    std::atomic<int> calls {0};

private:
    std::atomic<bool> FStop {false};
    std::thread FThread;
};

} // namespace

TEST(WizardWindowDestroy, StepsStopTheirWorkBeforeTheDriverIsFreed)
{
    ResetEmuWorld();
    wizard::CreateDriver();
    QTemporaryDir folder;
    {
        TfmMain window(
            {{0, TPageClass::Of<TstWorkerStep>(), "Работа", {}, [] { return std::make_unique<TstWorkerStep>(); }}},
            folder.path());
        window.show();
        // Reset after show and before destruction, so only the destructor can set it back to true.
        TstWorkerStep::driverAliveAtStop = false;
    }
    EXPECT_TRUE(TstWorkerStep::driverAliveAtStop);
    // Destroying the window freed the driver that CreateDriver made.
    EXPECT_FALSE(wizard::DriverExists());
}

#include "test_main_window.moc"
