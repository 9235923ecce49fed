// The wizard's first steps driven through the real window: connection, port type, serial
// port search and the TCP step with its UDP listener.
#include "NothingMoreHappens.h"
#include "ScriptedDialogs.h"
#include "WizardWindowTest.h"
#include "common/text/ValueTexts.h"
#include "driver/Fendrix.h"
#include "emulator/EmuAnnouncer.h"
#include "emulator/EmuTesting.h"
#include "wizard/driver/WizardDriver.h"
#include "wizard/fmuMain.h"
#include "wizard/framework/Controller.h"
#include "wizard/steps/fmuConnectDevice.h"
#include "wizard/steps/fmuSearchDevice.h"
#include "wizard/steps/fmuSelectPortType.h"
#include "wizard/steps/fmuTCPParams.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QUdpSocket>

#include <gtest/gtest.h>

using enum TFendrixMember;

namespace {

// Upper bound for every qWaitFor poll in the fixture; a wait that reaches it returns false, so the
// surrounding ASSERT fails instead of the test hanging.
constexpr int WaitMs = 10000;

// The ids of the driver objects that wrote this value of the member, in order of first write.
QList<int> ObjectsThatWrote(TFendrixMember member, const QVariant& value)
{
    // Walks the whole emulator journal, so writes from every driver object count, including the
    // search's probe objects. The contains check keeps the order of first writes and drops
    // repeats: an object that writes ComNumber=3 twice is listed once.
    QList<int> objects;
    for (const auto& e : EmuWorld().journal().entries())
        if (e.kind == TEmuJournalKind::Write && e.member == member && e.value == value && !objects.contains(e.object))
            objects << e.object;
    return objects;
}

// The values an object wrote into a member, in order.
QVariantList WritesOf(int object, TFendrixMember member)
{
    // Only the object field of the filter is set, so the kind and the member are checked in the
    // loop below; values keep journal order, repeats included.
    QVariantList values;
    TEmuJournalFilter filter;
    filter.object = object;
    for (const auto& e : EmuWorld().journal().entries(filter))
        if (e.kind == TEmuJournalKind::Write && e.member == member)
            values << e.value;
    return values;
}

// A world whose clock really sleeps, so that scripted delays keep probes busy.
void ResetRealTimeWorld(TEmuWorldConfig config)
{
    // Whatever clock the config carried is replaced by the system clock, so a scripted delay
    // really passes and a probe is still running when a test clicks Stop or leaves the step.
    config.clock = std::make_shared<TEmuSystemClock>();
    EmuWorld().reset(std::move(config));
    InstallScriptedEmuUi();
}

// Each test opens a new main window over its own temporary folder, with message boxes scripted:
// they are recorded in the dialogs object and answered from its queues instead of being shown.
class Discovery : public TWizardWindowTest {
protected:
    void SetUp() override
    {
        wizard::FreeDriver(); // a driver object left by an earlier test would hide a failing creation
        // Tests read the recorded boxes through this pointer and enqueue answers or paths on it
        // before the click that asks.
        dialogs = &InstallScriptedDialogs();
    }
    void TearDown() override
    {
        // The window goes first, then the listener port is set back to its default, because
        // several tests set it to 0 or to a port held elsewhere and the setting is static, so it
        // would carry into the next test.
        window.reset();
        TTCPDeviceSearch::setNewListenerPort(TTCPDeviceSearch::DefaultPort);
    }

    void Open()
    {
        // The window gets the step table and the temporary folder's path; showing it is needed for
        // the isVisible checks below.
        window = std::make_unique<wizard::TfmMain>(StepTable(), folder.path());
        window->show();
    }
    void Open(const TEmuWorldConfig& config)
    {
        // The world is reset before the window exists, so the connection step sees the configured
        // driver version and creation failure when it is built.
        ResetEmuWorld(config);
        Open();
    }

    void ClickLine(QTreeWidget* list, int line) const
    {
        // Clicks the centre of the line on the viewport, the path a user takes. The serial search
        // leaves a new line focused but not selected, and only such a click makes it chosen.
        const QRect rect = list->visualItemRect(list->topLevelItem(line));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }

    // From the start to the port type step, choosing the row there.
    void ChoosePortType(int row)
    {
        // An ASSERT here returns only from this helper; the caller's next check of the current
        // page then fails as well.
        ASSERT_EQ(Controller().CurrentPage, Step<TfmConnectDevice>());
        ClickNext();
        ASSERT_EQ(Controller().CurrentPage, Step<TfmSelectPortType>());
        // Row 0 leads to the serial search, row 1 to the TCP step, as the port type test checks.
        Control<QListWidget>(Step<TfmSelectPortType>(), "listBox")->setCurrentRow(row);
        ClickNext();
    }
    QLabel* SearchStatus() const { return Control<QLabel>(Step<TfmSearchDevice>(), "lblStatus"); }
    QTreeWidget* FoundList() const { return Control<QTreeWidget>(Step<TfmSearchDevice>(), "lvDevices"); }
    bool WaitSearchFinished() const
    {
        // The status text must equal the finished text exactly; any other text keeps the poll
        // going until WaitMs runs out.
        return QTest::qWaitFor([&] { return SearchStatus()->text() == "Поиск завершен"; }, WaitMs);
    }
    // After "Повторить поиск": the status first shows the running search, then its end.
    bool WaitSearchRunThrough() const
    {
        // Waiting for the running text first keeps the finished text of the previous run from
        // being taken for the end of the new one.
        return QTest::qWaitFor([&] { return SearchStatus()->text() == "Поиск устройств.."; }, WaitMs)
            && WaitSearchFinished();
    }
    QStringList FoundLines() const
    {
        QStringList lines;
        for (int i = 0; i < FoundList()->topLevelItemCount(); ++i)
            lines << FoundList()->topLevelItem(i)->text(0);
        return lines;
    }
    // The position the window shows after a step named the job choice.
    int JobChoicePosition() const { return std::max(0, window->Pages().IndexOfClass(TPageClass("TfmSelectWorkType"))); }

    // A new temporary folder for each test, removed together with its contents when the fixture is
    // destroyed.
    QTemporaryDir folder;
    TScriptedDialogs* dialogs = nullptr;
};

} // namespace

// Each row sets the emulated driver version and an optional creation failure, then checks the info
// label, Next, the settings menu button and whether the driver object exists. The build just below
// the minimum is refused, the minimum itself passes, and a lower minor version is refused even
// with a large build, so the version is compared field by field from the major down.
TEST_F(Discovery, ConnectionStepChecksTheDriverVersionAndItsCreation)
{
    const QString oldText = "Внимание! Установленная версия драйвера ФР меньше минимальной\r\n"
                            "Для корректной работы необходима версия не ниже 4.13.0.594";
    const QString missingText = "Внимание! Не установлен драйвер ФР\r\n"
                                "Для корректной работы установите драйвер версии не ниже 4.13.0.594"
                                " и перезапустите приложение";
    const struct {
        TVersion4 version;
        QString failure;
        QString info; // empty: the label stays hidden
        bool next;
        bool settings;
    } cases[] = {
        {{4, 13, 0, 593}, {}, oldText, false, true},
        {{4, 12, 99, 9999}, {}, oldText, false, true},
        {{4, 13, 0, 594}, {}, {}, true, true},
        {{5, 0, 0, 0}, {}, {}, true, true},
        {{4, 15, 2, 845}, QStringLiteral("Класс не зарегистрирован"), missingText, false, false},
    };
    for (const auto& c : cases) {
        // The trace names the build number and the failure text, which is enough to tell the rows
        // apart.
        SCOPED_TRACE((QStringList {QString::number(c.version[3]), c.failure}.join(' ')).toStdString());
        TEmuWorldConfig config;
        config.driverMajorVersion = c.version[0];
        config.driverMinorVersion = c.version[1];
        config.driverRelease = c.version[2];
        config.driverBuild = c.version[3];
        config.creationFailure = c.failure;
        Open(config);
        auto* info = Control<QLabel>(Step<TfmConnectDevice>(), "lblInfo");
        EXPECT_EQ(info->isVisible(), !c.info.isEmpty());
        if (!c.info.isEmpty()) {
            EXPECT_EQ(info->text(), c.info);
        }
        EXPECT_EQ(NextEnabled(), c.next);
        EXPECT_EQ(window->findChild<QToolButton*>("btnMenu")->isEnabled(), c.settings);
        // A creation failure leaves no driver object even with a version new enough, and Next and
        // the menu stay disabled.
        EXPECT_EQ(wizard::DriverExists(), c.failure.isEmpty());
        // Both warnings go to the label only; no message box is raised.
        EXPECT_TRUE(dialogs->shown.isEmpty());
        // The window is destroyed at the end of each row so that the next Open builds a new one
        // over a freshly reset world.
        window.reset();
    }
}

// Row 0 must lead to the serial search with a COM connection, row 1 to the TCP step without one.
TEST_F(Discovery, PortTypeStepSetsThePasswordAndChoosesTheWay)
{
    const struct {
        int row;
        const char* step;
        bool com;
    } cases[] = {{0, "TfmSearchDevice", true}, {1, "TfmTCPParams", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        Open(TEmuWorldConfig {});
        ClickNext();
        auto* step = Step<TfmSelectPortType>();
        ASSERT_EQ(Controller().CurrentPage, step);
        auto* list = Control<QListWidget>(step, "listBox");
        EXPECT_EQ(list->count(), 2);
        EXPECT_EQ(list->item(0)->text(), "COM-порт");
        EXPECT_EQ(list->item(1)->text(), "TCP (Ethernet, WiFi, RNDIS)");
        EXPECT_EQ(list->currentRow(), 0);
        auto* password = Control<QLineEdit>(step, "edtSysAdminPassword");
        // The step starts with the password 30 and row 0 chosen.
        EXPECT_EQ(password->text(), "30");

        // A password that is no number keeps the step.
        password->setText("3a");
        ClickNext();
        // Next with a non-numeric password shows one message box and leaves the step as it was.
        EXPECT_EQ(dialogs->messages(), QStringList({"\"3a\" не является целым числом"}));
        EXPECT_EQ(Controller().CurrentPage, step);

        password->setText("29");
        list->setCurrentRow(c.row);
        // The mark is taken just before Next, so the journal text after it starts with the
        // password writes: SysAdminPassword first, then Password, both 29.
        const quint64 mark = EmuWorld().journal().mark();
        ClickNext();
        EXPECT_EQ(Controller().NextPageClass, TPageClass(c.step));
        EXPECT_EQ(Controller().IsComConnection, c.com);
        EXPECT_TRUE(Controller().CurrentPage->inherits(c.step));
        TEmuJournalFilter since;
        since.since = mark;
        EXPECT_TRUE(EmuWorld().journal().text(since).startsWith("SysAdminPassword=29; Password=29"));
        window.reset();
        dialogs->clear();
    }
}

TEST_F(Discovery, ThePasswordAndTheTCPPortTakeDigitsOnlyTypedOrPasted)
{
    // Port 0 lets the TCP step's listener take any free port, so this test cannot collide with a
    // port already in use.
    TTCPDeviceSearch::setNewListenerPort(0);
    Open(TEmuWorldConfig {});
    auto* password = Control<QLineEdit>(Step<TfmSelectPortType>(), "edtSysAdminPassword");
    ChoosePortType(1);
    ASSERT_EQ(Controller().CurrentPage, Step<TfmTCPParams>());
    auto* port = Control<QLineEdit>(Step<TfmTCPParams>(), "edtTCPPort");
    for (QLineEdit* edit : {password, port}) {
        SCOPED_TRACE(edit->objectName().toStdString());
        edit->clear();
        // Typed characters are filtered one key at a time: of "1.2,3 -4e5" only the digits 12345
        // remain.
        QTest::keyClicks(edit, "1.2,3 -4e5");
        EXPECT_EQ(edit->text(), "12345");
        // A paste that would bring anything else is refused whole.
        QGuiApplication::clipboard()->setText("6.7");
        // A paste of "6.7" changes nothing at all rather than inserting 67; a paste of only digits
        // goes in at the cursor, here the end.
        edit->paste();
        EXPECT_EQ(edit->text(), "12345");
        QGuiApplication::clipboard()->setText("67");
        edit->paste();
        EXPECT_EQ(edit->text(), "1234567");
    }
}

TEST_F(Discovery, SerialSearchFindsTheRegisterAtItsPortAndBaudRateAndConnectsToIt)
{
    TEmuWorldConfig config;
    config.devices[0].comNumber = 3;
    config.devices[0].baudCode = 2; // 9600
    Open(config); // with the usual decoys: LPT1, vendor 0x0E8D on 7, product 0x2012 on 8, 9 busy
    ChoosePortType(0);
    ASSERT_EQ(Controller().CurrentPage, Step<TfmSearchDevice>());
    EXPECT_FALSE(NextEnabled());
    // Next stays disabled while the search runs and still after it ends, until a line is chosen.
    ASSERT_TRUE(WaitSearchFinished());

    // One line per register found: name, COM port, baud rate and serial number.
    EXPECT_EQ(FoundLines(), QStringList({"Эмулятор ККТ, COM3, 9600, ЗН: 0012345678"}));
    EXPECT_TRUE(Control<QPushButton>(Step<TfmSearchDevice>(), "btnStart")->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(Step<TfmSearchDevice>(), "btnStop")->isEnabled());
    EXPECT_FALSE(Control<QProgressBar>(Step<TfmSearchDevice>(), "gifProgress")->isVisible());

    // The probe of port 3 tried the rates in their fixed order up to the one that answered.
    const QList<int> probe3 = ObjectsThatWrote(ComNumber, 3);
    ASSERT_EQ(probe3.size(), 1);
    // Eight rates were written, ending at code 2 because the register was configured with baudCode
    // 2 and answered there.
    EXPECT_EQ(WritesOf(probe3[0], BaudRate), QVariantList({6, 1, 7, 8, 9, 5, 3, 2}));
    // QVariantList(8, 600) holds eight copies of 600: one SearchTimeout write for each rate tried.
    EXPECT_EQ(WritesOf(probe3[0], SearchTimeout), QVariantList(8, 600));
    // The two excluded USB chips were not probed; the busy port was.
    for (int port : {7, 8})
        EXPECT_TRUE(ObjectsThatWrote(ComNumber, port).isEmpty()) << port;
    // The busy port 9 is still probed, by one object.
    EXPECT_EQ(ObjectsThatWrote(ComNumber, 9).size(), 1);

    // Nothing is chosen yet: the new line has the focus, not the selection.
    EXPECT_FALSE(NextEnabled());
    ClickLine(FoundList(), 0);
    EXPECT_TRUE(NextEnabled());
    ClickNext();
    EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->messages().join('\n').toStdString();
    EXPECT_EQ(Controller().NextPageClass, TPageClass("TfmSelectWorkType"));
    EXPECT_EQ(window->PageIndex(), JobChoicePosition());
    EXPECT_EQ(Controller().KKTName, "Эмулятор ККТ");
    EXPECT_EQ(Controller().KKTSN, "0012345678");
    // After Next the shared driver keeps the found port and rate; its Timeout is 1000, not the
    // probe's 600.
    TFendrix& driver = wizard::Driver();
    EXPECT_EQ(driver.ConnectionType(), 0);
    EXPECT_EQ(driver.ComNumber(), 3);
    EXPECT_EQ(driver.BaudRate(), 2);
    EXPECT_EQ(driver.Timeout(), 1000);
}

TEST_F(Discovery, SearchWithoutAnAnsweringRegisterEndsWithNothingFound)
{
    ResetEmuWorld();
    // The register is offline, so every port and rate is tried without an answer.
    EmuWorld().device().setOffline(true);
    Open();
    ChoosePortType(0);
    ASSERT_TRUE(WaitSearchFinished());
    EXPECT_TRUE(FoundLines().isEmpty());
    EXPECT_TRUE(Control<QPushButton>(Step<TfmSearchDevice>(), "btnStart")->isEnabled());
    EXPECT_FALSE(NextEnabled());
    // An empty result raises no message box; the step simply stays with Next disabled.
    EXPECT_TRUE(dialogs->shown.isEmpty());
}

TEST_F(Discovery, APositiveMetricsAnswerStillCountsAsFound)
{
    ResetEmuWorld();
    // The next metrics query answers with code 3 and its text; the search still lists the register
    // and appends the code and text to its line.
    EmuWorld().scripts().next(
        GetDeviceMetrics, {TEmuAnswer::Code(3, QStringLiteral("Команда не поддерживается"))}, TEmuScope {0, -1});
    Open();
    ChoosePortType(0);
    ASSERT_TRUE(WaitSearchFinished());
    EXPECT_EQ(FoundLines(), QStringList({"Эмулятор ККТ, COM1, 115200, ЗН: 0012345678: 3, Команда не поддерживается"}));
}

TEST_F(Discovery, StopEndsTheSearchAndRepeatStartsAnew)
{
    TEmuWorldConfig config;
    // With baudCode 0 the answer comes only at the end of the rate list, which keeps the search
    // running long enough to interrupt.
    config.devices[0].baudCode = 0; // 2400: the last rate tried
    ResetRealTimeWorld(config);
    // Each port lock takes 40 ms of real time, so the search is still running when Stop is clicked
    // right after the step opens.
    EmuWorld().scripts().delay(LockPort, 40);
    Open();
    ChoosePortType(0);
    Click(Control<QPushButton>(Step<TfmSearchDevice>(), "btnStop"));
    ASSERT_TRUE(WaitSearchFinished());
    EXPECT_TRUE(FoundLines().isEmpty());

    Click(Control<QPushButton>(Step<TfmSearchDevice>(), "btnStart"));
    // Start is disabled as soon as the repeated search begins.
    EXPECT_FALSE(Control<QPushButton>(Step<TfmSearchDevice>(), "btnStart")->isEnabled());
    ASSERT_TRUE(WaitSearchRunThrough());
    EXPECT_EQ(FoundLines(), QStringList({"Эмулятор ККТ, COM1, 2400, ЗН: 0012345678"}));

    // Repeating clears the list first.
    Click(Control<QPushButton>(Step<TfmSearchDevice>(), "btnStart"));
    // The list is emptied in the click itself, before the new search has found anything.
    EXPECT_TRUE(FoundLines().isEmpty());
    ASSERT_TRUE(WaitSearchRunThrough());
    EXPECT_EQ(FoundLines().size(), 1);
}

TEST_F(Discovery, LeavingOrClosingDuringASearchStopsTheProbesAndWaitsForThem)
{
    TEmuWorldConfig config;
    config.devices[0].baudCode = 0;
    ResetRealTimeWorld(config);
    EmuWorld().scripts().delay(LockPort, 40);
    Open();
    ChoosePortType(0);
    // Going back in the middle of the search must stop it and leave the previous step usable at
    // once.
    ClickPrev();
    EXPECT_EQ(Controller().CurrentPage, Step<TfmSelectPortType>());
    EXPECT_TRUE(NextEnabled());
    ASSERT_TRUE(WaitSearchFinished()); // the cancelled probes end before reaching 2400
    EXPECT_TRUE(FoundLines().isEmpty());

    // Closing the window in the middle of a search: once it is gone no probe calls again.
    ClickNext();
    ASSERT_EQ(Controller().CurrentPage, Step<TfmSearchDevice>());
    window->close();
    window.reset();
    // StaysAsItIs watches the journal mark; a mark that stops moving means no driver call happens
    // once the window is destroyed.
    EXPECT_TRUE(StaysAsItIs([] { return EmuWorld().journal().mark(); })) << "no probe calls after the window has gone";
}

// Two neighbouring firmware dates on either side of the minimum: the earlier is refused on Next,
// the later passes to the job choice.
TEST_F(Discovery, FirmwareOlderThanTheMinimumDateIsRefused)
{
    const struct {
        QDate date;
        bool accepted;
    } cases[] = {{QDate(2018, 10, 23), false}, {QDate(2018, 10, 24), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        TEmuWorldConfig config;
        config.devices[0].softDate = c.date;
        Open(config);
        ChoosePortType(0);
        ASSERT_TRUE(WaitSearchFinished());
        ASSERT_EQ(FoundList()->topLevelItemCount(), 1);
        ClickLine(FoundList(), 0);
        ClickNext();
        if (c.accepted) {
            EXPECT_TRUE(dialogs->shown.isEmpty());
            EXPECT_EQ(window->PageIndex(), JobChoicePosition());
        } else {
            EXPECT_EQ(dialogs->messages(),
                QStringList({"Прошивка ККТ устарела (" + DateOrTimeStr(QDateTime(c.date, QTime(0, 0)))
                    + ").\r\n Требуется обновить прошивку"}));
            EXPECT_EQ(Controller().CurrentPage, Step<TfmSearchDevice>());
        }
        window.reset();
        dialogs->clear();
    }
}

TEST_F(Discovery, TCPStepListsAnnouncedRegistersAndChecksTheChosenOne)
{
    // The TCP step opens its UDP listener as soon as it is shown.
    TTCPDeviceSearch::setNewListenerPort(0); // any free loopback port, told to the announcer below
    Open(TEmuWorldConfig {});
    ChoosePortType(1);
    auto* step = Step<TfmTCPParams>();
    ASSERT_EQ(Controller().CurrentPage, step);
    EXPECT_FALSE(NextEnabled());
    // The search must be active before the announcer below is aimed at its port.
    ASSERT_TRUE(step->Search().Active());
    auto* ip = Control<QLineEdit>(step, "edtIP");
    auto* port = Control<QLineEdit>(step, "edtTCPPort");
    EXPECT_EQ(ip->text(), "127.0.0.1"); // the driver's connection settings
    EXPECT_EQ(port->text(), "7779");
    EXPECT_TRUE(Control<QProgressBar>(step, "gifProgress")->isVisible());

    // The announcer sends to the port the listener actually took, not to the default.
    TEmuAnnouncer announcer(step->Search().Port());
    ASSERT_EQ(announcer.announceNow(), 1);
    for (const char* datagram : {
             "SN:0012345678;IP:127.0.0.9; port:7000", // a known serial: its new address is not taken
             "SN:0055;IP:127.0.0.5; prt:7001", // no port
             "SN:0056;IP:127.0.0.6; port:70x2", // a port that is no number
             "SN:0077;IP:127.0.0.7; port:7003", // the last one tells that all have arrived
         })
        ASSERT_TRUE(announcer.sendRaw(datagram));
    auto* list = Control<QTreeWidget>(step, "ListView");
    // Waits for at least two lines, then checks that exactly two stay: the datagrams without a
    // usable port add nothing and the known serial adds no second line.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->topLevelItemCount() >= 2; }, WaitMs));
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_TRUE(StaysAsItIs([&] { return list->topLevelItemCount(); }));
    const auto row = [&](int i) {
        const auto* item = list->topLevelItem(i);
        return QStringList {item->text(0), item->text(1), item->text(2)};
    };
    // The known serial keeps its first address and port; the later announcement of another address
    // for it is ignored.
    EXPECT_EQ(row(0), QStringList({"0012345678", "127.0.0.1", "7779"}));
    EXPECT_EQ(row(1), QStringList({"0077", "127.0.0.7", "7003"}));

    // Taking a line fills address and port; a check at a wrong port fails, at the right one passes.
    ip->clear();
    ClickLine(list, 1);
    EXPECT_EQ(ip->text(), "127.0.0.7");
    EXPECT_EQ(port->text(), "7003");
    auto* info = Control<QLabel>(step, "lblInfo");
    Click(Control<QPushButton>(step, "btnCheckConnection"));
    EXPECT_EQ(info->text(), "Нет связи с устройством");
    EXPECT_FALSE(NextEnabled());

    ClickLine(list, 0);
    Click(Control<QPushButton>(step, "btnCheckConnection"));
    EXPECT_EQ(info->text(),
        "Найдено устройство Эмулятор ККТ, Зав. номер: 0012345678\r\n"
        "Для продолжения нажмите \"Далее\"");
    EXPECT_TRUE(NextEnabled());
    EXPECT_EQ(Controller().KKTName, "Эмулятор ККТ");
    EXPECT_EQ(Controller().KKTSN, "0012345678");
    EXPECT_TRUE(dialogs->shown.isEmpty());

    ClickNext();
    EXPECT_EQ(Controller().NextPageClass, TPageClass("TfmSelectWorkType"));
    EXPECT_EQ(window->PageIndex(), JobChoicePosition());
    // Leaving the step forward stops the listener and empties its found items.
    EXPECT_FALSE(step->Search().Active());
    EXPECT_EQ(step->Search().Items().Count(), 0);
    // The connection settings of the check stay in the driver for the following steps.
    TFendrix& driver = wizard::Driver();
    EXPECT_EQ(driver.ConnectionType(), 6);
    EXPECT_EQ(driver.ComputerName(), "127.0.0.1");
    EXPECT_EQ(driver.TCPPort(), 7779);
    EXPECT_EQ(driver.TCPConnectionTimeout(), 2000);

    // Coming back to the step starts clean: no earlier "found" text beside a disabled "Далее >".
    ClickPrev();
    ASSERT_EQ(Controller().CurrentPage, Step<TfmConnectDevice>());
    ChoosePortType(1);
    ASSERT_EQ(Controller().CurrentPage, step);
    // The info label is cleared on re-entry and Next is disabled until a new check passes.
    EXPECT_EQ(info->text(), "");
    EXPECT_FALSE(NextEnabled());
}

// The busy bar beside the list moves exactly while the listener runs: it stops with the search
// when the step is left either way, and starts again with it.
TEST_F(Discovery, TCPStepBusyBarStopsWhenTheSearchEnds)
{
    TTCPDeviceSearch::setNewListenerPort(0);
    Open(TEmuWorldConfig {});
    ChoosePortType(1);
    auto* step = Step<TfmTCPParams>();
    ASSERT_EQ(Controller().CurrentPage, step);
    auto* busy = Control<QProgressBar>(step, "gifProgress");
    ASSERT_TRUE(step->Search().Active());
    // isVisibleTo(step) is checked rather than isVisible, so the answer still means something
    // after the step itself is hidden.
    EXPECT_TRUE(busy->isVisibleTo(step));

    ClickPrev();
    ASSERT_EQ(Controller().CurrentPage, Step<TfmSelectPortType>());
    EXPECT_FALSE(step->Search().Active());
    EXPECT_FALSE(busy->isVisibleTo(step));

    Control<QListWidget>(Step<TfmSelectPortType>(), "listBox")->setCurrentRow(1);
    ClickNext();
    ASSERT_EQ(Controller().CurrentPage, step);
    ASSERT_TRUE(step->Search().Active());
    EXPECT_TRUE(busy->isVisibleTo(step));
    // Calling Next on the step directly shows that leaving forward stops the search too, not only
    // the back button.
    step->Next();
    EXPECT_FALSE(step->Search().Active());
    EXPECT_FALSE(busy->isVisibleTo(step));
}

TEST_F(Discovery, TCPStepSaysWhenTheUDPPortIsTakenAndManualEntryStillWorks)
{
    QUdpSocket holder; // another program holding the port
    // DontShareAddress keeps the listener from binding the same port, so its opening must fail.
    ASSERT_TRUE(holder.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress));
    TTCPDeviceSearch::setNewListenerPort(holder.localPort());
    Open(TEmuWorldConfig {});
    ChoosePortType(1);
    auto* step = Step<TfmTCPParams>();
    ASSERT_EQ(Controller().CurrentPage, step);
    EXPECT_TRUE(dialogs->shown.isEmpty());
    // A failed bind leaves the search inactive and raises no message box; the reason goes into the
    // list instead.
    EXPECT_FALSE(step->Search().Active());
    auto* list = Control<QTreeWidget>(step, "ListView");
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(0),
        QStringLiteral("Поиск по UDP недоступен: не удалось открыть UDP-порт %1, возможно, он занят другой "
                       "программой. Введите IP адрес и порт вручную.")
            .arg(holder.localPort()));
    EXPECT_FALSE(Control<QProgressBar>(step, "gifProgress")->isVisible());
    // The message line is no register: clicking it fills nothing.
    auto* ip = Control<QLineEdit>(step, "edtIP");
    ip->setText("127.0.0.1");
    ClickLine(list, 0);
    // Clicking the message line leaves the address as it was.
    EXPECT_EQ(ip->text(), "127.0.0.1");

    auto* port = Control<QLineEdit>(step, "edtTCPPort");
    port->clear();
    QTest::keyClicks(port, "7779");
    Click(Control<QPushButton>(step, "btnCheckConnection"));
    // A manual address and port are enough: the check passes and Next is enabled without the
    // listener.
    EXPECT_TRUE(NextEnabled());
    ClickNext();
    EXPECT_EQ(window->PageIndex(), JobChoicePosition());
    EXPECT_TRUE(dialogs->shown.isEmpty());
}
