// The network settings steps and the link check driven through the real window: Ethernet
// with DHCP or a static address, RNDIS, Wi-Fi, stopping and leaving a running check, and the
// operator exchange state.
#include "NothingMoreHappens.h"
#include "ScriptedDialogs.h"
#include "WizardWindowTest.h"
#include "driver/Fendrix.h"
#include "emulator/EmuClock.h"
#include "emulator/EmuTesting.h"
#include "emulator/families/emuFN.h"
#include "emulator/families/emuTables.h"
#include "wizard/discovery/CheckLAN.h"
#include "wizard/driver/WizardDriver.h"
#include "wizard/fmuMain.h"
#include "wizard/framework/Controller.h"
#include "wizard/steps/fmuCheckEthernet.h"
#include "wizard/steps/fmuCheckRNDIS.h"
#include "wizard/steps/fmuEthernetParams.h"
#include "wizard/steps/fmuOFDExchangeState.h"
#include "wizard/steps/fmuRNDISParams.h"
#include "wizard/steps/fmuSearchDevice.h"
#include "wizard/steps/fmuSelectNetType.h"
#include "wizard/steps/fmuWiFiParams.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include <functional>
#include <gtest/gtest.h>

using enum TFendrixMember;

namespace {

constexpr int WaitMs = 10000;

// The first step of the test window: its Next leads to the network type choice.
class TstNetStart : public TParamPage {
    Q_OBJECT
public:
    // Next only names the following page class through the controller and writes nothing to the
    // register, so the first Next of every test lands on the network type choice.
    void Next() override { Controller().NextPageClass = TPageClass("TfmSelectNetType"); }
};

// Builds the reduced step list for these tests: the local start step at position 0, then every
// entry of the full table at positions 11 to 16 or 20, kept in the full table's order.
QList<TStepInfo> NetStepTable()
{
    // The factory lambda makes a new start step whenever the window builds its pages, and the list
    // names the one page class this step leads to.
    QList<TStepInfo> steps = {{0, TPageClass::Of<TstNetStart>(), QStringLiteral("Начало"), {"TfmSelectNetType"},
        [] { return std::make_unique<TstNetStart>(); }}};
    // Entries are copied whole from StepTable, so the network steps here are the same classes and
    // factories the full wizard uses; the tests reach them by class through Step<>, not by
    // position.
    for (const TStepInfo& step : StepTable())
        if ((step.Position >= 11 && step.Position <= 16) || step.Position == 20)
            steps << step;
    return steps;
}

// Each test opens its own window through Open or StartEthernetCheckWithoutLease, and TearDown
// releases the window and then the driver.
class NetSteps : public TWizardWindowTest {
protected:
    // The scripted dialogs are installed before any window exists, so each message box a step
    // shows is recorded in dialogs and answered from its queue instead of blocking the test.
    void SetUp() override { dialogs = &InstallScriptedDialogs(); }
    void TearDown() override
    {
        // The window is destroyed before the driver is freed; the closing tests below show that
        // destroying the window ends a running check, so no worker is left calling a driver that
        // is gone.
        window.reset();
        wizard::FreeDriver();
    }

    // A world whose register has a fiscal storage that is not registered yet, as Morantis's.
    static TEmuWorldConfig FreshWorld()
    {
        // A default config with one change: the first device's fiscal storage phase is Fresh.
        TEmuWorldConfig config;
        config.devices[0].fnPhase = TEmuFNPhase::Fresh;
        return config;
    }
    void Open(const TEmuWorldConfig& config = FreshWorld())
    {
        // The world is reset before the driver is recreated, so the new driver talks to the fresh
        // register; freeing first also covers a test that opens more than once.
        ResetEmuWorld(config);
        wizard::FreeDriver();
        wizard::CreateDriver();
        // Built with NetStepTable, so only the start step and the network steps exist; Next after
        // the last of them wraps back to position 0.
        window = std::make_unique<wizard::TfmMain>(NetStepTable(), folder.path());
        window->show();
    }
    // From the start to the settings step of the network type in that row.
    void ChooseNetType(int row)
    {
        ClickNext();
        // Stops the helper at once if the start step did not lead to the network type choice,
        // rather than picking a row on some other page.
        ASSERT_EQ(Controller().CurrentPage, Step<TfmSelectNetType>());
        auto* list = Control<QListWidget>(Step<TfmSelectNetType>(), "listBox");
        // Row 0 is the preselected one; in these tests row 0 leads to Ethernet, row 1 to Wi-Fi and
        // row 2 to RNDIS.
        EXPECT_EQ(list->currentRow(), 0);
        // setCurrentRow changes the selection without a click, and the step reads it only when
        // Next is pressed.
        list->setCurrentRow(row);
        ClickNext();
    }

    bool NavigationEnabled() const
    {
        // True only when all four navigation buttons are enabled; NavigationDisabled needs all
        // four disabled, so a mixed state satisfies neither.
        return Nav("btnNext")->isEnabled() && Nav("btnPrev")->isEnabled() && Nav("btnHome")->isEnabled()
            && Nav("btnMenu")->isEnabled();
    }
    bool NavigationDisabled() const
    {
        return !Nav("btnNext")->isEnabled() && !Nav("btnPrev")->isEnabled() && !Nav("btnHome")->isEnabled()
            && !Nav("btnMenu")->isEnabled();
    }
    void SetText(const QWidget* step, const char* name, const QString& text) const
    {
        // The text is set directly without key events; the steps read their edits only when Next
        // is pressed.
        Control<QLineEdit>(step, name)->setText(text);
    }
    QString Status(const QWidget* step) const { return Control<QLabel>(step, "lblStatus")->text(); }
    // Waits until the check of the step has ended and its completion was handled.
    bool WaitCheckEnded(const QWidget* step) const
    {
        // Start being enabled again and all navigation being enabled together mark a handled end
        // of the check; returns false if that has not happened within WaitMs.
        return QTest::qWaitFor(
            [&] { return Control<QPushButton>(step, "btnStart")->isEnabled() && NavigationEnabled(); }, WaitMs);
    }
    // Ethernet with DHCP on a register that never obtains a lease: the check stays waiting.
    TfmCheckEthernet* StartEthernetCheckWithoutLease()
    {
        TEmuWorldConfig config = FreshWorld();
        // A million DHCP reads before a lease means no lease within any wait here, so the check
        // stays in its DHCP wait until it is stopped or the window goes.
        config.devices[0].dhcpReadsBeforeLease = 1000000;
        Open(config);
        ChooseNetType(0);
        // The DHCP box starts unticked, as the first test shows, so one click ticks it.
        Click(Control<QCheckBox>(Step<TfmEthernetParams>(), "chkDHCP"));
        ClickNext();
        auto* check = Step<TfmCheckEthernet>();
        EXPECT_EQ(Controller().CurrentPage, check);
        return check;
    }
    bool WaitDHCPWait(const QWidget* check) const
    {
        // Polls the status label for the exact waiting text, at which point the check is running
        // and the navigation is disabled.
        return QTest::qWaitFor([&] { return Status(check) == "Ожидание получения IP адреса..."; }, WaitMs);
    }
    static TEmuDevice& Device() { return EmuWorld().device(); }
    // Reads the integer in row 1 of the given table straight from the emulated register, so the
    // tests see what the steps wrote without going through the driver.
    static qint64 Field(int table, int field) { return EmuTables::FieldInt(Device(), table, 1, field); }
    static QString FieldText(int table, int field) { return EmuTables::FieldText(Device(), table, 1, field); }

    // Set in SetUp to the object InstallScriptedDialogs returns; messages, clear and the answer
    // queues are read and reset through it.
    TScriptedDialogs* dialogs = nullptr;
    // Working folder passed to each window; it is removed when the fixture is destroyed.
    QTemporaryDir folder;
};

} // namespace

TEST_F(NetSteps, EthernetWithDHCPWritesTheFlagOnlyAndTheCheckWaitsForTheLease)
{
    Open();
    ChooseNetType(0);
    auto* step = Step<TfmEthernetParams>();
    ASSERT_EQ(Controller().CurrentPage, step);
    // The register's static address is shown; the address edits follow the DHCP box.
    auto* dhcp = Control<QCheckBox>(step, "chkDHCP");
    EXPECT_FALSE(dhcp->isChecked());
    // The address edits are filled from the register's stored values, not left empty.
    EXPECT_EQ(Control<QLineEdit>(step, "ipStatic")->text(), "127.0.0.1");
    EXPECT_EQ(Control<QLineEdit>(step, "ipGateway")->text(), "127.0.0.1");
    EXPECT_EQ(Control<QLineEdit>(step, "ipMask")->text(), "255.255.255.0");
    EXPECT_EQ(Control<QLineEdit>(step, "ipDNS")->text(), "0.0.0.0");
    EXPECT_EQ(Control<QLineEdit>(step, "edtTCPPort")->text(), "7779");
    EXPECT_TRUE(Control<QLineEdit>(step, "ipStatic")->isEnabled());
    // Clicking the box, rather than calling setChecked, runs the step's own handler, which
    // disables the address edits and their labels.
    Click(dhcp);
    EXPECT_FALSE(Control<QLineEdit>(step, "ipStatic")->isEnabled());
    EXPECT_FALSE(Control<QLabel>(step, "lblMask")->isEnabled());
    // Addresses typed while DHCP is ticked are not written.
    SetText(step, "ipStatic", "10.1.1.1");

    // The journal mark taken before Next limits the filter below to calls made from this step's
    // writes onward.
    const quint64 mark = EmuWorld().journal().mark();
    ClickNext();
    EXPECT_EQ(dialogs->messages(),
        QStringList {"Настройки Ethernet успешно записаны.\r\nПерезагрузите устройство и нажмите \"ОК\""});
    // With DHCP ticked the address typed above is not written: Field(16, 1) stays 0 and the port
    // stays 7779.
    EXPECT_EQ(Field(16, 1), 0);
    EXPECT_EQ(Field(21, 3), 1);
    EXPECT_EQ(Field(21, 4), 7779);
    EXPECT_EQ(Field(21, 6), 0);
    EXPECT_EQ(Field(21, 9), 0);
    EXPECT_TRUE(Controller().DHCP);
    // The register reboots with the new settings: the step disconnects after its writes (the
    // link check that follows may have connected again already).
    TEmuJournalFilter writes;
    writes.since = mark;
    writes.object = EmuObjectId(wizard::Driver());
    const QString calls = EmuWorld().journal().callsText(writes);
    // Searching from the last WriteTable requires a Disconnect after the final table write; a
    // result above 0 also excludes -1, not found.
    EXPECT_GT(calls.indexOf("Disconnect", calls.lastIndexOf("WriteTable")), 0) << calls.toStdString();

    auto* check = Step<TfmCheckEthernet>();
    ASSERT_EQ(Controller().CurrentPage, check);
    // The check runs in the background; waiting here lets the emulated register obtain its lease.
    ASSERT_TRUE(WaitCheckEnded(check));
    // The lease the register obtained is the address the check connects to.
    EXPECT_EQ(Status(check), "Связь успешно установлена: 127.0.0.2:7779\r\nНажмите \"Далее\"");
    EXPECT_TRUE(check->Task().State().Succeeded());
    // Stop is disabled again once the check has ended.
    EXPECT_FALSE(Control<QPushButton>(check, "btnStop")->isEnabled());

    ClickNext();
    auto* exchange = Step<TfmOFDExchangeState>();
    ASSERT_EQ(Controller().CurrentPage, exchange);
    EXPECT_EQ(
        Control<QLabel>(exchange, "lblInfo")->text(), "Все документы успешно отправлены в ОФД\r\nНажмите \"Далее\"");
    ClickNext();
    // NetStepTable has no step after the exchange state, so Next wraps the window to position 0.
    EXPECT_EQ(window->PageIndex(), 0); // the final step is not in this window
}

TEST_F(NetSteps, EthernetStaticAddressIsWrittenAndAnUnreachableRegisterGivesTheConnectionError)
{
    TEmuWorldConfig config = FreshWorld();
    config.devices[0].networkAtReboot = true; // the register keeps answering on its old address
    Open(config);
    ChooseNetType(0);
    auto* step = Step<TfmEthernetParams>();
    SetText(step, "ipStatic", "10.0.0.5");
    SetText(step, "ipGateway", "10.0.0.1");
    SetText(step, "ipMask", "255.255.0.0");
    SetText(step, "edtTCPPort", "5555");
    ClickNext();
    EXPECT_EQ(Field(16, 1), 1);
    EXPECT_EQ((QList<qint64> {Field(16, 3), Field(16, 4), Field(16, 5), Field(16, 6)}), (QList<qint64> {10, 0, 0, 5}));
    EXPECT_EQ((QList<qint64> {Field(16, 7), Field(16, 8), Field(16, 9), Field(16, 10)}), (QList<qint64> {10, 0, 0, 1}));
    EXPECT_EQ(
        (QList<qint64> {Field(16, 11), Field(16, 12), Field(16, 13), Field(16, 14)}), (QList<qint64> {255, 255, 0, 0}));
    EXPECT_EQ(Field(21, 4), 5555);
    EXPECT_FALSE(Controller().DHCP);
    // The controller keeps the typed address and port; the check below connects to them.
    EXPECT_EQ(Controller().IP, "10.0.0.5");
    EXPECT_EQ(Controller().TCPPort, 5555);

    auto* check = Step<TfmCheckEthernet>();
    ASSERT_EQ(Controller().CurrentPage, check);
    ASSERT_TRUE(WaitCheckEnded(check));
    const QString status = Status(check);
    // Only the start, naming the target address and port, and the end with the advice are checked;
    // the error text between them is left open.
    EXPECT_TRUE(status.startsWith("Ошибка подключения к : 10.0.0.5:5555, ")) << status.toStdString();
    EXPECT_TRUE(status.endsWith(" \r\nПроверьте настройки сети")) << status.toStdString();
    EXPECT_FALSE(check->Task().State().Succeeded());
    // Whatever the outcome, Next leads on to the exchange state.
    ClickNext();
    EXPECT_EQ(Controller().CurrentPage, Step<TfmOFDExchangeState>());
}

TEST_F(NetSteps, EthernetBadAddressStopsTheWritesAtTheFailingField)
{
    Open();
    ChooseNetType(0);
    auto* step = Step<TfmEthernetParams>();
    SetText(step, "ipStatic", "10.0.0.5");
    SetText(step, "ipGateway", "10.0.0");
    // "10.0.0" has three parts only, so the gateway fails to parse while the address before it is
    // valid.
    SetText(step, "edtTCPPort", "5555");
    ClickNext();
    // A failed write keeps the window on the settings step.
    EXPECT_EQ(Controller().CurrentPage, step);
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_EQ(dialogs->messages().first(), "\"10.0.0\" не является IP адресом");
    // Written before the failing field: the static flag and the address; not the port.
    EXPECT_EQ(Field(16, 1), 1);
    // Fields 3 and 7 show where the writes stopped: 10 is the typed address, 127 is the gateway
    // the register held, and the port keeps 7779 because it comes after the gateway.
    EXPECT_EQ(Field(16, 3), 10);
    EXPECT_EQ(Field(16, 7), 127);
    EXPECT_EQ(Field(21, 4), 7779);
    // The driver is left disconnected after the failed write sequence.
    EXPECT_FALSE(wizard::Driver().Connected());
}

TEST_F(NetSteps, RNDISWritesAStaticAddressAndTheCheckUsesTheTypedAddressWithoutTableReads)
{
    Open();
    ChooseNetType(2);
    auto* step = Step<TfmRNDISParams>();
    ASSERT_EQ(Controller().CurrentPage, step);
    // Choosing row 2 sets the controller's RNDIS flag before the settings step shows.
    EXPECT_TRUE(Controller().IsRNDIS);
    EXPECT_TRUE(Control<QLineEdit>(step, "ipStatic")->isEnabled());
    SetText(step, "ipStatic", "192.168.137.111");
    SetText(step, "ipGateway", "192.168.137.1");
    SetText(step, "edtTCPPort", "7780");
    // The UI thread's id is recorded so that the journal entries the check's worker thread makes
    // can be told apart below.
    const Qt::HANDLE uiThread = QThread::currentThreadId();
    ClickNext();
    EXPECT_EQ(dialogs->messages(),
        QStringList {"Настройки RNDIS успешно записаны.\r\nПерезагрузите устройство и нажмите \"ОК\""});
    EXPECT_EQ(Field(16, 1), 1);
    EXPECT_EQ(Field(16, 3), 192);
    EXPECT_EQ(Field(16, 6), 111);
    EXPECT_EQ(Field(16, 10), 1);
    EXPECT_EQ(Field(21, 3), 1);
    EXPECT_EQ(Field(21, 4), 7780);
    EXPECT_EQ(Field(21, 6), 0);
    EXPECT_EQ(Field(21, 9), 1);

    auto* check = Step<TfmCheckRNDIS>();
    ASSERT_EQ(Controller().CurrentPage, check);
    ASSERT_TRUE(WaitCheckEnded(check));
    EXPECT_EQ(Status(check), "Связь успешно установлена: 192.168.137.111:7780\r\nНажмите \"Далее\"");
    // A ReadTable call from any thread other than the UI thread fails the test: the check has to
    // take the address from the typed values, while calls made on the UI thread by the step itself
    // are allowed.
    for (const auto& e : EmuWorld().journal().entries())
        if (e.thread != uiThread) {
            EXPECT_FALSE(e.kind == TEmuJournalKind::Call && e.member == ReadTable) << e.text().toStdString();
        }
}

TEST_F(NetSteps, WiFiWritesItsOwnTableAndKeepsTheStoredStaticAddress)
{
    Open();
    // The Wi-Fi table holds a stored address in field 2 and 0 in field 1, and table 21 holds the
    // access point name; the step shows 0 in field 1 as DHCP ticked.
    ASSERT_TRUE(EmuTables::SetField(Device(), 22, 1, 2, QStringLiteral("192.168.1.50")));
    ASSERT_TRUE(EmuTables::SetField(Device(), 21, 1, 7, QStringLiteral("Shop")));
    ASSERT_TRUE(EmuTables::SetField(Device(), 22, 1, 1, 0));
    ChooseNetType(1);
    auto* step = Step<TfmWiFiParams>();
    ASSERT_EQ(Controller().CurrentPage, step);
    EXPECT_FALSE(Controller().IsRNDIS);
    EXPECT_EQ(Control<QLineEdit>(step, "edtWiFiSSID")->text(), "Shop");
    auto* dhcp = Control<QCheckBox>(step, "chkDHCP");
    EXPECT_TRUE(dhcp->isChecked());
    EXPECT_TRUE(Control<QLineEdit>(step, "ipStatic")->isHidden());
    Click(dhcp);
    SetText(step, "edtWiFiSSID", "Склад");
    SetText(step, "edtWiFiPass", "secret-1");
    SetText(step, "ipMask", "255.255.255.0");
    SetText(step, "ipGateway", "192.168.1.1");
    SetText(step, "ipDNS", "8.8.8.8");
    // Snapshot of the Ethernet static flag, compared after the Wi-Fi writes to show table 16 is
    // left alone.
    const qint64 ethernetStatic = Field(16, 1);
    ClickNext();
    EXPECT_EQ(dialogs->messages(),
        QStringList {"Настройки WiFi успешно записаны.\r\nПерезагрузите устройство и нажмите \"ОК\""});
    EXPECT_EQ(Field(21, 3), 1);
    EXPECT_EQ(Field(21, 6), 1);
    EXPECT_EQ(Field(21, 9), 0);
    EXPECT_EQ(FieldText(21, 7), "Склад");
    EXPECT_EQ(FieldText(21, 8), "secret-1");
    // Unticking DHCP writes 1 into field 1 of table 22, the opposite of the 0 preset above.
    EXPECT_EQ(Field(22, 1), 1);
    EXPECT_EQ(FieldText(22, 2), "192.168.1.50");
    EXPECT_EQ(FieldText(22, 3), "255.255.255.0");
    EXPECT_EQ(FieldText(22, 4), "192.168.1.1");
    EXPECT_EQ(FieldText(22, 5), "8.8.8.8");
    EXPECT_EQ(Field(16, 1), ethernetStatic); // the Ethernet table is not touched
    // No link check follows Wi-Fi: Next goes straight to the exchange state.
    EXPECT_EQ(Controller().CurrentPage, Step<TfmOFDExchangeState>());
}

TEST_F(NetSteps, WiFiRefusesAnEmptyAccessPointOrAddressAndWritesNothing)
{
    Open();
    ASSERT_TRUE(EmuTables::SetField(Device(), 21, 1, 7, QStringLiteral("Shop")));
    // Field 1 set to 1 shows DHCP unticked, so the mask is required; the preset mask makes any
    // write visible in the checks below.
    ASSERT_TRUE(EmuTables::SetField(Device(), 22, 1, 1, 1));
    ASSERT_TRUE(EmuTables::SetField(Device(), 22, 1, 3, QStringLiteral("255.255.0.0")));
    ChooseNetType(1);
    auto* step = Step<TfmWiFiParams>();
    ASSERT_EQ(Controller().CurrentPage, step);
    struct Case {
        const char* ssid;
        const char* mask;
        QString message;
    };
    const Case cases[] = {
        {"", "255.255.255.0", "Введите значение \"Точка доступа WiFi\"!"},
        {"  ", "255.255.255.0", "Введите значение \"Точка доступа WiFi\"!"},
        {"Склад", "", "Введите значение \"Маска\"!"},
    };
    for (const Case& c : cases) {
        // Cleared per case so only this case's message is compared, and all fields are refilled
        // because a failed Next keeps the step with its text.
        dialogs->clear();
        SetText(step, "edtWiFiSSID", c.ssid);
        SetText(step, "ipStatic", "192.168.1.50");
        SetText(step, "ipMask", c.mask);
        SetText(step, "ipGateway", "192.168.1.1");
        SetText(step, "ipDNS", "8.8.8.8");
        ClickNext();
        EXPECT_EQ(dialogs->messages(), QStringList {c.message}) << c.ssid << c.mask;
        EXPECT_EQ(Controller().CurrentPage, step);
        // The unchanged access point and mask show that validation runs before any write.
        EXPECT_EQ(FieldText(21, 7), "Shop");
        EXPECT_EQ(FieldText(22, 3), "255.255.0.0");
    }
}

TEST_F(NetSteps, WiFiWithAStaticAddressPassesWhateverTheHiddenAddressHoldsAndWritesItBackUnchanged)
{
    // A fresh register holds no Wi-Fi address; the step hides the field, so it neither asks for
    // one nor checks what is there.
    for (const QString& hidden : {QString(), QStringLiteral("10.0.0.7"), QStringLiteral("x.y")}) {
        Open();
        ASSERT_TRUE(EmuTables::SetField(Device(), 22, 1, 1, 1));
        ASSERT_TRUE(EmuTables::SetField(Device(), 22, 1, 2, hidden));
        ChooseNetType(1);
        auto* step = Step<TfmWiFiParams>();
        ASSERT_EQ(Controller().CurrentPage, step);
        EXPECT_FALSE(Control<QCheckBox>(step, "chkDHCP")->isChecked());
        EXPECT_TRUE(Control<QLineEdit>(step, "ipStatic")->isHidden());
        SetText(step, "edtWiFiSSID", "Склад");
        SetText(step, "ipMask", "255.255.255.0");
        SetText(step, "ipGateway", "192.168.1.1");
        SetText(step, "ipDNS", "8.8.8.8");
        dialogs->clear();
        ClickNext();
        EXPECT_EQ(dialogs->messages(),
            QStringList {"Настройки WiFi успешно записаны.\r\nПерезагрузите устройство и нажмите \"ОК\""})
            << hidden.toStdString();
        EXPECT_EQ(Controller().CurrentPage, Step<TfmOFDExchangeState>());
        EXPECT_EQ(Field(22, 1), 1);
        // The value is written back exactly as it was stored, the empty and the malformed ones
        // included.
        EXPECT_EQ(FieldText(22, 2), hidden);
        EXPECT_EQ(FieldText(22, 3), "255.255.255.0");
        // Each pass tears down like TearDown so the next Open starts from a new world and driver;
        // resetting an empty unique_ptr in TearDown afterwards does nothing.
        window.reset();
        wizard::FreeDriver();
    }
}

TEST_F(NetSteps, StopDuringTheDHCPWaitEndsWithTheCancelText)
{
    auto* check = StartEthernetCheckWithoutLease();
    ASSERT_TRUE(WaitDHCPWait(check));
    // While the check waits, all four navigation buttons are disabled.
    EXPECT_TRUE(NavigationDisabled());
    EXPECT_FALSE(Control<QPushButton>(check, "btnStart")->isEnabled());
    Click(Control<QPushButton>(check, "btnStop"));
    // Stop waits for the task, so its end is already handled.
    EXPECT_FALSE(check->Task().State().IsRunning());
    EXPECT_EQ(Status(check), "Операция отменена");
    EXPECT_TRUE(NavigationEnabled());
    EXPECT_TRUE(Control<QPushButton>(check, "btnStart")->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(check, "btnStop")->isEnabled());

    // "Повторить" runs the check again: the register now has its static address.
    ResetEmuWorld();
    Click(Control<QPushButton>(check, "btnStart"));
    // Start disables all navigation synchronously, before the new run has ended.
    EXPECT_TRUE(NavigationDisabled());
    ASSERT_TRUE(WaitCheckEnded(check));
    EXPECT_EQ(Status(check), "Связь успешно установлена: 127.0.0.1:7779\r\nНажмите \"Далее\"");
}

TEST_F(NetSteps, ClosingTheWindowDuringTheCheckWaitsForTheTask)
{
    auto* check = StartEthernetCheckWithoutLease();
    ASSERT_TRUE(WaitDHCPWait(check));
    // The reference stays valid because the step lives until window.reset below.
    const TCheckLANWorkTask& task = check->Task();
    window->close();
    // close alone is enough: when it returns the task is no longer running and shows the cancel
    // text.
    EXPECT_FALSE(task.State().IsRunning());
    EXPECT_EQ(task.State().Text(), "Операция отменена");
    window.reset(); // the step's destructor finds the task ended
}

// Closing the window while a background operation runs: the operation was under way, the
// window's destruction returns, and no worker calls the driver afterwards.
TEST_F(NetSteps, ClosingTheWindowDuringABackgroundOperationEndsItsWork)
{
    // Each case holds a name for the trace, a function that drives a window to its running
    // operation and returns that step, and the status text shown while it runs.
    const struct {
        const char* operation;
        std::function<const QWidget*()> start; // brings the window to the running operation
        const char* runningText; // the step's status while it runs
    } cases[] = {
        {"serial port search",
            [this]() -> const QWidget* {
                TEmuWorldConfig config = FreshWorld();
                config.devices[0].baudCode = 0; // the last rate tried: the probes go on
                // With the system clock the scripted LockPort delay really sleeps, so the search
                // worker spends time inside driver calls.
                config.clock = std::make_shared<TEmuSystemClock>(); // scripted delays really sleep
                EmuWorld().reset(std::move(config));
                InstallScriptedEmuUi();
                EmuWorld().scripts().delay(LockPort, 40);
                wizard::FreeDriver();
                // This case builds a full StepTable window, not the NetStepTable one Open would
                // make.
                window = std::make_unique<wizard::TfmMain>(StepTable(), folder.path());
                window->show();
                ClickNext();
                Control<QListWidget>(Controller().CurrentPage, "listBox")->setCurrentRow(0);
                ClickNext();
                return Step<TfmSearchDevice>();
            },
            "Поиск устройств.."},
        {"link check waiting for the address", [this]() -> const QWidget* { return StartEthernetCheckWithoutLease(); },
            "Ожидание получения IP адреса..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        const QWidget* step = c.start();
        ASSERT_NE(step, nullptr);
        ASSERT_EQ(Controller().CurrentPage, step);
        // The status text shows the operation has started; the journal wait below shows its worker
        // is issuing calls.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Status(step) == c.runningText; }, WaitMs));
        // The worker is calling the driver right now.
        const quint64 before = EmuWorld().journal().mark();
        // The journal mark advances with each recorded call, so a change after before means a call
        // happened once the running text was shown.
        ASSERT_TRUE(QTest::qWaitFor([&] { return EmuWorld().journal().mark() != before; }, WaitMs));

        window->close();
        window.reset();
        // Destroying the window also clears the controller's main window.
        EXPECT_EQ(Controller().MainWindow(), nullptr);
        // StaysAsItIs samples the journal mark over time; an unchanged mark means no call was
        // recorded after the window was gone.
        EXPECT_TRUE(StaysAsItIs([] { return EmuWorld().journal().mark(); })) << "no call after the window has gone";
    }
}

TEST_F(NetSteps, BackRightAfterTheCheckStartedStopsItBeforeLeaving)
{
    auto* check = StartEthernetCheckWithoutLease();
    // Before the first timer tick the window has left "< Назад" enabled.
    ASSERT_TRUE(Nav("btnPrev")->isEnabled());
    QTest::mouseClick(Nav("btnPrev"), Qt::LeftButton);
    EXPECT_EQ(Controller().CurrentPage, Step<TfmEthernetParams>());
    // Going back stops the check before the previous step shows, so by the time the click returns
    // the task has ended with the cancel text.
    EXPECT_FALSE(check->Task().State().IsRunning());
    EXPECT_EQ(Status(check), "Операция отменена");
}

TEST_F(NetSteps, ExchangeStateCountsTheUnsentDocuments)
{
    TEmuWorldConfig config;
    // Default config rather than FreshWorld, so the storage already holds an archive of at least
    // four documents.
    Open(config);
    const QList<TEmuFNDocument> archive = EmuFN::Archive(Device());
    ASSERT_GE(archive.size(), 4);
    // Confirms all but the last three documents: with a last number of 10, documents up to 7 are
    // confirmed and 8, 9 and 10 stay unsent.
    EmuFN::ConfirmUpTo(Device(), archive.last().number - 3);
    ASSERT_EQ(EmuFN::UnconfirmedCount(Device()), 3);
    ASSERT_TRUE(EmuTables::SetField(Device(), 21, 1, 7, QStringLiteral("Shop")));
    // Access point filled and field 1 at 0 (DHCP), so the Wi-Fi step writes without any edit.
    ASSERT_TRUE(EmuTables::SetField(Device(), 22, 1, 1, 0));
    ChooseNetType(1);
    ClickNext(); // Wi-Fi settings as they are
    auto* exchange = Step<TfmOFDExchangeState>();
    ASSERT_EQ(Controller().CurrentPage, exchange);
    auto* info = Control<QLabel>(exchange, "lblInfo");
    EXPECT_EQ(info->text(), "Кол-во неотправленных документов в ОФД: 3\r\nПроверьте настройки соединения с Интернет");
    // The exchange step reads the count and then leaves the driver disconnected.
    EXPECT_FALSE(wizard::Driver().Connected());

    // Confirming up to the last document leaves none unsent; Refresh reads the count again.
    EmuFN::ConfirmUpTo(Device(), archive.last().number);
    Click(Control<QPushButton>(exchange, "btnRefresh"));
    EXPECT_EQ(info->text(), "Все документы успешно отправлены в ОФД\r\nНажмите \"Далее\"");

    dialogs->clear();
    // The next FNGetInfoExchangeStatus call is scripted to return 2, so the refresh shows one
    // message beginning with that code and again leaves the driver disconnected.
    EmuWorld().scripts().next(FNGetInfoExchangeStatus, 2);
    Click(Control<QPushButton>(exchange, "btnRefresh"));
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages().first().startsWith("Ошибка 2, ")) << dialogs->messages().first().toStdString();
    EXPECT_FALSE(wizard::Driver().Connected());
}

#include "test_net_steps.moc"
