// Page framework: button rules of forms and pages, the page bracket, the page list, group pages.
#include "ScriptedDialogs.h"
#include "common/errors/Errors.h"
#include "common/widgets/FormBuilder.h"
#include "emulator/EmuTesting.h"
#include "shell/Page.h"
#include "shell/PageNotifier.h"
#include "shell/TabControl.h"
#include "shell/fmuTabbedPage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Records what the page notifier reports, with the state of a watched button at that moment.
struct TNotifierLog {
    // Each entry is "start" or "stop", with "(enabled)" or "(disabled)" added when a button is
    // watched, giving that button's state at the moment the notifier reported.
    QStringList events;
    QPushButton* watched = nullptr;
    TNotifierLog()
    {
        // The handler captures this log, so the destructor must clear it before the log goes away.
        // Otherwise the notifier would call into a freed object in a later test.
        PageNotifier().setOnChange([this](TPageNotifier*, TChangeType change) {
            // Any change other than ctStart is logged as "stop".
            QString e = change == ctStart ? "start" : "stop";
            if (watched)
                e += watched->isEnabled() ? "(enabled)" : "(disabled)";
            events << e;
        });
    }
    ~TNotifierLog() { PageNotifier().setOnChange(nullptr); }
};

// A form with three buttons: one enabled, one disabled before the operation, one focused.
template <typename Form> struct TThreeButtons {
    Form form;
    // Members are initialised in declaration order, so form exists before the buttons are made
    // with it as their parent. Moving form below the buttons would hand them a parent not yet
    // built.
    QPushButton* enabled = NewButton(&form, "btnEnabled", "A");
    QPushButton* disabled = NewButton(&form, "btnDisabled", "B");
    QPushButton* focused = NewButton(&form, "btnFocused", "C");
    TThreeButtons()
    {
        Layouting::Column {Layouting::Row {enabled, disabled}, focused}.attachTo(&form);
        // Disabled before any EnableButtons call, so a test can tell buttons the form switched off
        // from one that was already off.
        disabled->setEnabled(false);
        form.show();
        // Without an active window, setFocus would not give the button focus, and the hasFocus
        // checks would fail.
        QApplication::setActiveWindow(&form);
        focused->setFocus();
    }
};

} // namespace

TEST(BaseForm, ReenablesOnlyTheButtonsItDisabledAndGivesTheFocusBack)
{
    TThreeButtons<TBaseForm> f;
    ASSERT_TRUE(f.focused->hasFocus());
    f.form.EnableButtons(false);
    EXPECT_FALSE(f.enabled->isEnabled());
    EXPECT_FALSE(f.focused->isEnabled());
    // A tag of 1 marks a button the form disabled itself; EnableButtons(true) re-enables only
    // those and resets the tag to 0.
    EXPECT_EQ(Tag(f.enabled), 1);
    EXPECT_EQ(Tag(f.disabled), 0) << "a button disabled before is left unmarked";

    f.form.EnableButtons(true);
    EXPECT_TRUE(f.enabled->isEnabled());
    EXPECT_TRUE(f.focused->isEnabled());
    EXPECT_FALSE(f.disabled->isEnabled()) << "the form does not enable a button it did not disable";
    EXPECT_EQ(Tag(f.enabled), 0);
    // The focus returns to the button that held it before the buttons were switched off.
    EXPECT_TRUE(f.focused->hasFocus());
}

TEST(Page, ReportsToTheNotifierFirstThenSwitchesEveryButton)
{
    TThreeButtons<TPage> f;
    TNotifierLog log;
    log.watched = f.enabled;
    f.form.EnableButtons(false);
    EXPECT_FALSE(f.enabled->isEnabled());
    f.form.EnableButtons(true);
    // The watched button is still enabled at "start" and still disabled at "stop". The notifier
    // hears of the change before the buttons switch, at both ends.
    EXPECT_EQ(log.events, QStringList({"start(enabled)", "stop(disabled)"}));
    EXPECT_TRUE(f.enabled->isEnabled());
    // Unlike TBaseForm, a page does not remember which buttons it disabled.
    EXPECT_TRUE(f.disabled->isEnabled()) << "a page enables every button, also one disabled before";
    EXPECT_TRUE(f.focused->hasFocus());
}

TEST(PageBracket, NonZeroResultEndsTheHandlerSilentlyAndTheButtonsComeBack)
{
    auto& dialogs = InstallScriptedDialogs();
    TThreeButtons<TPage> f;
    TNotifierLog log;
    bool afterCheck = false;
    // RunGuarded returns false when the handler ended early. Check(0) passes, while Check(-1)
    // leaves the handler without any dialog.
    EXPECT_FALSE(RunGuarded([&] {
        const TPageBracket bracket(f.form);
        EXPECT_FALSE(f.enabled->isEnabled());
        Check(0);
        Check(-1);
        afterCheck = true;
    }));
    EXPECT_FALSE(afterCheck);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    // The bracket's destructor runs while the handler unwinds. So the notifier still hears "stop"
    // and the buttons come back.
    EXPECT_EQ(log.events, QStringList({"start", "stop"}));
    EXPECT_TRUE(f.enabled->isEnabled());

    // An error inside the bracket is shown, and the buttons still come back.
    EXPECT_FALSE(RunGuarded([&] {
        const TPageBracket bracket(f.form);
        RaiseError("Некорректное значение в поле");
    }));
    EXPECT_EQ(dialogs.messages(), QStringList {"Некорректное значение в поле"});
    EXPECT_TRUE(f.focused->isEnabled());
    // Two events from each of the two brackets.
    EXPECT_EQ(log.events.size(), 4);
}

TEST(PageBracket, HandsOutTheObjectItLockedAlsoWhenTheProgramMakesANewOneMeanwhile)
{
    ResetEmuWorld();
    FreeDriver();
    TThreeButtons<TPage> f;
    {
        // The bracket takes the program's driver when it is built and keeps that object for its
        // lifetime.
        const TPageBracket bracket(f.form);
        TDriver& locked = bracket.driver();
        EXPECT_EQ(&locked, Driver().get());
        EXPECT_EQ(bracket.driverRef().get(), &locked);

        // FreeDriver drops the program's object, and Driver() then makes a new one. The bracket
        // must go on handing out the one it locked.
        FreeDriver();
        const TDriverRef fresh = Driver();
        EXPECT_NE(fresh.get(), &locked);
        EXPECT_EQ(&bracket.driver(), &locked) << "the operation stays on the object it began with";
        EXPECT_EQ(locked.GetECRStatus(), 0) << "and that object is still alive";
    }
    FreeDriver();
}

TEST(PageBracket, AnObjectThatCouldNotBeMadeRaisesTheCreationErrorWhereTheHandlerFirstNeedsIt)
{
    auto& dialogs = InstallScriptedDialogs();
    TEmuWorldConfig failing;
    failing.creationFailure = QStringLiteral("Класс не зарегистрирован");
    // With this config the driver object cannot be made, and creation fails with the given text.
    ResetEmuWorld(failing);
    FreeDriver();
    TThreeButtons<TPage> f;
    bool beforeAccess = false;
    bool afterAccess = false;
    EXPECT_FALSE(RunGuarded([&] {
        const TPageBracket bracket(f.form);
        beforeAccess = true;
        // The creation error is raised here, on first use, not in the bracket's constructor.
        bracket.driver();
        afterAccess = true;
    }));
    EXPECT_TRUE(beforeAccess) << "the bracket itself does not fail";
    EXPECT_FALSE(afterAccess);
    // The dialog shows a fixed prefix followed by the failure text given to the emulator.
    EXPECT_EQ(dialogs.messages(), QStringList {"Ошибка создания объекта драйвера: Класс не зарегистрирован"});
    EXPECT_TRUE(f.enabled->isEnabled());

    // Made when the handler first needs it, the object is the program's one and stays the bracket's.
    ResetEmuWorld(failing);
    {
        const TPageBracket bracket(f.form);
        // The world works again after the bracket exists, so the driver is made on this first call
        // to driver().
        ResetEmuWorld();
        TDriver& made = bracket.driver();
        EXPECT_EQ(&made, Driver().get());
        EXPECT_EQ(&bracket.driver(), &made);
    }
    FreeDriver();
}

namespace {
class TPageA : public TPage { };
class TPageB : public TPage { };
// Derives from TPageA so that a lookup by TPageA can match a descendant.
class TPageA2 : public TPageA { };
} // namespace

TEST(Pages, PageByClassFindsTheFirstOfTheClassOrADescendant)
{
    TPages pages;
    auto* b = pages.InsertItem(new TPageB);
    auto* a2 = pages.InsertItem(new TPageA2);
    auto* a = pages.InsertItem(new TPageA);
    // a2 was inserted before a, so it is the first page in list order that is a TPageA or derives
    // from it.
    EXPECT_EQ(pages.PageByClass<TPageA>(), a2);
    EXPECT_EQ(pages.PageByClass<TPageA2>(), a2);
    EXPECT_EQ(pages.PageByClass<TPageB>(), b);
    // No page in the list is a tabbed page, so the lookup gives null.
    EXPECT_EQ(pages.PageByClass(TfmTabbedPage::staticMetaObject), nullptr);
    // Every page is a TPage, so the first in the list, b, is found.
    EXPECT_EQ(pages.PageByClass(TPage::staticMetaObject), b);
    // Indices follow insertion order: b is 0, a2 is 1 and a is 2.
    EXPECT_EQ(a->Index(), 2);
    EXPECT_EQ(a->PagesOwner(), &pages);
}

TEST(Pages, OwnsItsPagesAndKeepsTheListConsistent)
{
    QPointer<TPage> first, second;
    {
        TPages pages;
        first = pages.InsertItem(new TPage);
        EXPECT_EQ(pages.Count(), 1);
        delete first.data(); // a freed page leaves the list
        EXPECT_EQ(pages.Count(), 0);
        // Items on an index outside the list throws EError rather than returning null.
        EXPECT_FALSE(pages.ValidIndex(0));
        EXPECT_THROW(pages.Items(0), EError);

        first = pages.InsertItem(new TPage);
        second = pages.InsertItem(new TPage);
        TPages other;
        // SetOwner moves the page: it leaves this list and joins other.
        second->SetOwner(&other);
        EXPECT_EQ(pages.Count(), 1);
        EXPECT_EQ(other.Items(0), second.data());
        second->SetOwner(&pages);
        // Joining a list again appends the page at its end, after first at index 0.
        EXPECT_EQ(pages.GetItemIndex(second), 1);
        EXPECT_EQ(other.Count(), 0);
        // A page without an owner has index -1. It is put back so the list frees it when it goes
        // out of scope.
        first->SetOwner(nullptr);
        EXPECT_EQ(first->Index(), -1);
        first->SetOwner(&pages);
    }
    // Both pages were deleted with the list that owned them, which nulls the guarded pointers.
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
}

// A page of the list made only when it is first needed: looked up by its class, made once,
// announced once, in its own place; a page whose class cannot be the one looked for is left
// unmade, one of unknown class is made to see.
TEST(Pages, APageMadeWhenFirstNeededKeepsItsPlaceAndIsMadeOnce)
{
    TPages pages;
    QStringList made;
    pages.SetOnMade([&](TPage* page) { made << page->objectName(); });
    // The wrapper names each page made later, so the made log records which one it was.
    const auto later = [&pages](const char* name, const QMetaObject* pageClass, std::function<TPage*()> create) {
        pages.InsertLater(pageClass, [name, create] {
            TPage* page = create();
            page->setObjectName(name);
            return page;
        });
    };
    TPage* b = pages.InsertItem(new TPageB);
    later("plain", &TPage::staticMetaObject, [] { return new TPage; });
    later("group", &TfmTabbedPage::staticMetaObject, [] { return new TfmTabbedPage; });
    later("unknown", nullptr, [] { return new TPageA; });
    // Count includes the pages still waiting to be made.
    EXPECT_EQ(pages.Count(), 4);
    EXPECT_TRUE(pages.Made(0));
    EXPECT_FALSE(pages.Made(1) || pages.Made(2) || pages.Made(3));

    // Index 1 is declared a plain TPage, which cannot be a TfmTabbedPage, so it stays unmade. Only
    // index 2 is made.
    TPage* group = pages.PageByClass<TfmTabbedPage>();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->objectName(), "group");
    EXPECT_EQ(made, QStringList {"group"}) << "a plain page cannot be a group page: it waits";
    EXPECT_EQ(group->Index(), 2);
    EXPECT_EQ(group->PagesOwner(), &pages);
    EXPECT_EQ(pages.PageByClass(TfmTabbedPage::staticMetaObject), group);

    EXPECT_EQ(pages.PageByClass<TPageB>(), b) << "a page made before comes first";
    // The TPageA lookup makes "plain" first, since a page declared TPage might be a TPageA. It
    // turns out a plain TPage, so the lookup goes on and makes "unknown", which is a TPageA.
    TPage* a = pages.PageByClass<TPageA>();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->objectName(), "unknown");
    EXPECT_EQ(made, QStringList({"group", "plain", "unknown"}));
    EXPECT_EQ(pages.Items(3), a);
    EXPECT_EQ(pages.GetItemIndex(a), 3);
    // MakeNext returns false once no page waits.
    EXPECT_FALSE(pages.MakeNext()) << "nothing waits any more";
    EXPECT_EQ(made.size(), 3) << "each made once";
}

TEST(Pages, MakingFollowsTheListOrderAFailureIsTriedAgainAndWaitingPagesAreNeverMade)
{
    int attempts = 0;
    bool fail = true;
    QPointer<TPage> first;
    {
        TPages pages;
        // While fail is set, making this page raises an error, and each try counts an attempt.
        pages.InsertLater(nullptr, [&] {
            ++attempts;
            if (fail)
                RaiseError("не создана");
            return new TPage;
        });
        pages.InsertLater(nullptr, [&] { return new TPage; });
        pages.InsertLater(nullptr, [&] {
            // The third page stays waiting to the end and must never be made, not even when the
            // list is destroyed.
            ADD_FAILURE() << "a page that waits is not made when the list goes";
            return new TPage;
        });
        // Items on a waiting page tries to make it and passes the error on; this is attempt 1.
        EXPECT_THROW(pages.Items(0), EError);
        EXPECT_FALSE(pages.Made(0));
        // Index 0 is still the first page waiting, so MakeNext tries it again and fails on attempt
        // 2.
        EXPECT_THROW(pages.MakeNext(), EError) << "the first that waits is made first";
        fail = false;
        // Attempt 3 succeeds.
        EXPECT_TRUE(pages.MakeNext());
        EXPECT_EQ(attempts, 3);
        first = pages.Items(0);
        // The next MakeNext makes index 1, leaving index 2 waiting.
        EXPECT_TRUE(pages.MakeNext());
        EXPECT_TRUE(pages.Made(1));
        EXPECT_FALSE(pages.Made(2));
        pages.StopWorkers(); // reaches the pages made, makes none
        EXPECT_FALSE(pages.Made(2));
    }
    EXPECT_TRUE(first.isNull()) << "the pages made are freed with the list";
}

namespace {
// FLog is a reference, so the log must outlive the page. Each test declares its log before the
// group or list that owns the pages.
class TRecordingPage : public TPage {
public:
    TRecordingPage(QString name, QStringList& log) : FName(std::move(name)), FLog(log) { }
    void UpdatePage() override { FLog << "UpdatePage " + FName; }
    void UpdateObject() override { FLog << "UpdateObject " + FName; }
    void StopWorkers() override { FLog << "StopWorkers " + FName; }

private:
    QString FName;
    QStringList& FLog;
};
} // namespace

TEST(TabbedPage, SwitchingTabsStoresTheLeftPageBeforeTheShownOneRefreshes)
{
    QStringList log;
    TfmTabbedPage group;
    for (const char* name : {"p1", "p2", "p3"}) {
        QWidget* sheet = group.AddSheet(name);
        sheet->layout()->addWidget(new TRecordingPage(name, log));
    }
    EXPECT_TRUE(log.isEmpty()) << "adding sheets notifies no page";
    EXPECT_EQ(group.TabCount(), 3);

    // Going from tab 0 to tab 2: the page left, p1, stores its object first, then the page shown,
    // p3, refreshes. p2 hears nothing.
    group.PageControl()->setCurrentIndex(2);
    EXPECT_EQ(log, QStringList({"UpdateObject p1", "UpdatePage p3"}));

    log.clear();
    group.SetActiveTab(1);
    EXPECT_TRUE(log.isEmpty()) << "a tab chosen by the program notifies no page";
    // A group forwards both calls only to the page on its current tab, here p2.
    group.UpdatePage();
    group.UpdateObject();
    EXPECT_EQ(log, QStringList({"UpdatePage p2", "UpdateObject p2"}));

    log.clear();
    TfmTabbedPage empty;
    // A group with no tabs does nothing on either call and has no sheet page.
    empty.UpdatePage();
    empty.UpdateObject();
    EXPECT_EQ(empty.SheetPage(0), nullptr);
}

TEST(TabbedPage, APageIsLaidOutInItsScrollAreaOnlyWhenItsSheetIsFirstShown)
{
    QStringList log;
    TfmTabbedPage group;
    std::vector<TRecordingPage*> pages;
    for (const char* name : {"p1", "p2", "p3"}) {
        QWidget* sheet = group.AddSheet(name);
        auto* page = new TRecordingPage(name, log);
        page->setObjectName(name);
        auto* edit = NewEdit(page, "edtValue", name);
        Layouting::Column {Layouting::Group("Значение", Layouting::Form {{"Поле:", edit}})}.attachTo(page);
        // PlacePage leaves the page directly on its sheet until the sheet is first shown.
        group.PlacePage(sheet, page);
        pages.push_back(page);
    }
    // Once shown, the page sits in the scroll area's viewport, so the scroll area is its parent's
    // parent.
    auto shownInScrollArea = [](const TPage* page) {
        return page->parentWidget() && qobject_cast<QScrollArea*>(page->parentWidget()->parentWidget());
    };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pages[size_t(i)]->parentWidget(), group.PageControl()->widget(i)) << "each page is on its sheet";
    group.resize(500, 400);
    group.show();
    QApplication::processEvents();
    EXPECT_TRUE(shownInScrollArea(pages[0]));
    EXPECT_TRUE(pages[0]->isVisible());
    for (int i = 1; i < 3; ++i) {
        TPage* page = pages[size_t(i)];
        EXPECT_FALSE(shownInScrollArea(page)) << i;
        // A null layout geometry means the layout never ran for that page.
        EXPECT_TRUE(page->layout()->geometry().isNull()) << "never laid out: " << i;
        // SheetPage finds a page still on its sheet as well as one moved into its scroll area.
        EXPECT_EQ(group.SheetPage(i), page) << "a page not shown yet is found on its sheet";
    }

    group.PageControl()->setCurrentIndex(2);
    QApplication::processEvents();
    EXPECT_TRUE(shownInScrollArea(pages[2]));
    EXPECT_TRUE(pages[2]->isVisible());
    EXPECT_EQ(pages[2]->findChild<QLineEdit*>("edtValue")->text(), "p3");
    EXPECT_FALSE(pages[2]->layout()->geometry().isNull());
    // p2 was never shown, so it is still not laid out.
    EXPECT_TRUE(pages[1]->layout()->geometry().isNull());
    // The same notifications as a user's tab switch: p1 stores its object and p3 refreshes.
    EXPECT_EQ(log, QStringList({"UpdateObject p1", "UpdatePage p3"}));
}

TEST(Pages, StopWorkersReachesEveryPage)
{
    QStringList log;
    TPages pages;
    pages.InsertItem(new TRecordingPage("a", log));
    pages.InsertItem(new TRecordingPage("b", log));
    pages.StopWorkers();
    // Pages are reached in list order.
    EXPECT_EQ(log, QStringList({"StopWorkers a", "StopWorkers b"}));
}

TEST(TabControl, TabsWrapOntoRowsAndStayInsideTheWidth)
{
    TTabControl tabs;
    QList<int> changes;
    QObject::connect(&tabs, &TTabControl::currentChanged, [&](int i) { changes << i; });
    for (int i = 0; i < 12; ++i)
        tabs.addTab(new QWidget, QStringLiteral("Вкладка %1").arg(i + 1));
    tabs.resize(300, 400);
    tabs.show();
    // At a width of 300, twelve captions cannot fit on one row.
    EXPECT_GT(tabs.rowCount(), 1);
    for (QAbstractButton* tab : tabs.findChildren<QAbstractButton*>())
        EXPECT_LE(tab->geometry().right(), 300) << tab->text().toStdString();
    tabs.resize(5000, 400);
    EXPECT_EQ(tabs.rowCount(), 1);

    EXPECT_EQ(tabs.currentIndex(), 0);
    tabs.setCurrentIndex(7);
    // Index 40 is out of range, so it is ignored and the current tab stays 7.
    tabs.setCurrentIndex(40);
    EXPECT_EQ(tabs.currentIndex(), 7);
    // The 0 comes from adding the first tab, which becomes current. The rejected 40 emits nothing.
    EXPECT_EQ(changes, QList<int>({0, 7}));
    EXPECT_EQ(tabs.tabText(7), "Вкладка 8");
    EXPECT_TRUE(tabs.widget(7)->isVisible());
    // Only the current tab's widget is visible.
    EXPECT_FALSE(tabs.widget(0)->isVisible());
}

// A tab is as wide as its caption in its font, also after either changes (the sizes are kept
// between the placings of the tabs).
TEST(TabControl, ATabFitsItsCaptionAfterTheCaptionOrTheFontChanges)
{
    TTabControl tabs;
    tabs.addTab(new QWidget, QString()); // named later, as the main window names its tabs
    tabs.addTab(new QWidget, QStringLiteral("Вторая"));
    tabs.resize(1000, 300);
    tabs.show();
    QAbstractButton* tab = tabs.findChildren<QAbstractButton*>().value(0);
    ASSERT_NE(tab, nullptr);
    // A tab fits when it is wider than its caption's text, with at most 59 pixels to spare.
    const auto fits = [&] {
        return tab->width() > tab->fontMetrics().horizontalAdvance(tab->text())
            && tab->width() < tab->fontMetrics().horizontalAdvance(tab->text()) + 60;
    };
    tabs.setTabText(0, QStringLiteral("Операции ФН"));
    EXPECT_TRUE(fits()) << tab->width();
    const int narrow = tab->width();
    tabs.setTabText(0, QStringLiteral("Операции ФН с длинным названием"));
    EXPECT_TRUE(fits()) << tab->width();
    EXPECT_GT(tab->width(), narrow);
    QFont larger = tab->font();
    // pixelSize is not positive when the font is sized in points, so 30 pixels is used instead.
    larger.setPixelSize(larger.pixelSize() > 0 ? larger.pixelSize() * 2 : 30);
    const int before = tab->width();
    tab->setFont(larger);
    tabs.resize(1001, 300); // placed again
    EXPECT_TRUE(fits()) << tab->width();
    EXPECT_GT(tab->width(), before);
}
