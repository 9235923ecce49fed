// The state check before a registration, a re-registration and the closing of the archive,
// driven through the real wizard window.
#include "JobStepsFixture.h"
#include "common/platform/Now.h"
#include "emulator/families/emuDateTime.h"
#include "emulator/families/emuFN.h"
#include "emulator/families/emuOFD.h"
#include "wizard/steps/fmuCheckStatus.h"

#include <QLabel>

using enum TFendrixMember;

namespace {
// Rows of the job list on the job-choice step, passed to ChooseJob. No test here uses rows 2 and
// 3.
constexpr int RegistrationJob = 0, ReRegistrationJob = 1, CloseFNJob = 4;

// A registered register with a closed session and every document confirmed by the operator.
TEmuWorldConfig RegisteredWorld()
{
    TEmuWorldConfig config;
    // The tests pair this world with the re-registration and archive-closing jobs, and FreshWorld
    // with the registration job.
    config.devices[0].fnPhase = TEmuFNPhase::Fiscalised;
    return config;
}

// The session state and the operator's delivery per exchange query; with `confirmed` every
// document already has its ticket.
void PrepareDevice(bool sessionOpen, int deliveryPerExchange, bool confirmed = true)
{
    // Changes the emulated device directly after the wizard has reached the job choice, so the
    // check step reads this state when the job is chosen.
    TEmuDevice& device = EmuWorld().device();
    // With confirmed set to false, the fiscalised world keeps documents without tickets.
    // UnsentMessagesKeepTheLinkOpenAndOfferToSkip relies on this when it finds UnconfirmedCount
    // above zero.
    if (confirmed)
        EmuOFD::Deliver(device, -1);
    EmuFN::SetSessionOpen(device, sessionOpen);
    // The tests pass -1 when everything is confirmed, and 0 when the unsent messages must stay
    // until the test delivers them by hand.
    EmuOFD::SetDeliveryPerExchange(device, deliveryPerExchange);
}

class CheckStatus : public JobSteps {
protected:
    void TearDown() override
    {
        // Restores the default time source that TimeDifferenceAndItsSynchronisation replaces with
        // the emulated clock, so later tests do not read that clock.
        SetNowSource({});
        JobSteps::TearDown();
    }
    // Both look up controls on the current page, so they are only meaningful once ChooseJob has
    // shown the check step. A missing name is recorded as a test failure.
    QLabel* Label(const char* name) const { return Control<QLabel>(Controller().CurrentPage, name); }
    QPushButton* Button(const char* name) const { return Control<QPushButton>(Controller().CurrentPage, name); }
};
} // namespace

TEST(CheckStatusTimeDiff, MinutesOnlyFromAMinuteOn)
{
    // Under a minute only seconds are shown, with a leading space. From 60 seconds on, minutes are
    // never turned into hours: 3600 gives 60 minutes and 0 seconds.
    EXPECT_EQ(TimeDiffText(0), "время совпадает");
    EXPECT_EQ(TimeDiffText(59), " 59 сек.");
    EXPECT_EQ(TimeDiffText(61), "1 мин. 1 сек.");
    EXPECT_EQ(TimeDiffText(3600), "60 мин. 0 сек.");
}

TEST_F(CheckStatus, PassesWithTheSessionClosedAndNothingUnsentAndNamesTheJobsNextStep)
{
    const struct {
        int job;
        const char* step;
        const char* next;
    } cases[] = {
        {RegistrationJob, "TFmCheckStatusBeforeRegistration", "TfmEnterSerial"},
        {ReRegistrationJob, "TFmCheckStatusBeforeReRegistration", "TfmSelectClientType"},
        {CloseFNJob, "TFmCheckStatusBeforeCloseFN", "TfmBeforeCloseFN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        // Each job gets a window of its own, and window.reset at the end of the loop makes the
        // next case start fresh.
        OpenAtJobChoice(c.job == RegistrationJob ? FreshWorld() : RegisteredWorld());
        PrepareDevice(false, -1);
        // The mark is taken after PrepareDevice, so the journal holds only what the check step
        // does.
        const quint64 mark = Mark();
        ChooseJob(c.job);
        ASSERT_TRUE(Shows(c.step));
        EXPECT_EQ(window->findChild<QLabel*>("pnlTop")->text(), "Проверка состояния");
        EXPECT_EQ(Label("lblOFDStatus")->text(),
            "Смена закрыта. Все сообщения отправлены в ОФД.\r\nНажмите \"Далее\" для продолжения");
        EXPECT_TRUE(NextEnabled());
        EXPECT_FALSE(Button("btnSkip")->isVisible());
        EXPECT_FALSE(Button("btnCloseSession")->isEnabled());
        EXPECT_FALSE(Button("btnUpdataState")->isEnabled());
        // A passing check reads the status, the exchange-suspended flag and the exchange status,
        // then disconnects.
        EXPECT_TRUE(JournalSince(mark).endsWith(
            "GetECRStatus→0; OFDExchangeSuspended=False; FNGetInfoExchangeStatus→0; Disconnect→0"))
            << JournalSince(mark).toStdString();
        ClickNext();
        // On the check step, Next only records the following step's class in the controller. Each
        // job names a different step.
        EXPECT_EQ(Controller().NextPageClass, TPageClass(c.next));
        EXPECT_TRUE(dialogs->shown.isEmpty());
        window.reset();
    }
}

TEST_F(CheckStatus, AnOpenSessionStopsTheJobAndTheSessionCanBeClosedHere)
{
    OpenAtJobChoice(RegisteredWorld());
    PrepareDevice(true, -1);
    const quint64 mark = Mark();
    ChooseJob(CloseFNJob);
    ASSERT_TRUE(Shows("TFmCheckStatusBeforeCloseFN"));
    EXPECT_EQ(Label("lblOFDStatus")->text(), "Внимание! Смена не закрыта.\r\nПродолжение невозможно");
    EXPECT_EQ(Label("lblOFDStatus")->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_FALSE(NextEnabled());
    EXPECT_FALSE(Button("btnSkip")->isVisible());
    EXPECT_TRUE(Button("btnCloseSession")->isEnabled());
    // Even with an open session the exchange status is read before the link is closed.
    EXPECT_TRUE(CallsSince(mark).endsWith("FNGetInfoExchangeStatus→0; Disconnect→0"));

    // The Z report closes the session; its document waits for the operator until the next
    // refresh, which then passes.
    Click(Button("btnCloseSession"));
    EXPECT_FALSE(EmuFN::SessionOpen(EmuWorld().device()));
    // Closing the session reads the status, prints the report with cleaning and waits for
    // printing. It then disconnects and reads the status again to refresh the page.
    EXPECT_TRUE(CallsSince(mark).contains(
        "GetECRStatus→0; PrintReportWithCleaning→0; WaitForPrinting→0; Disconnect→0; GetECRStatus→0"));
    EXPECT_FALSE(Button("btnCloseSession")->isEnabled());
    // The one unsent message is the Z report's document, since PrepareDevice had delivered
    // everything before.
    EXPECT_EQ(Label("lblOFDStatus")->text(),
        "Внимание! Есть неотправленные сообщения для ОФД (1 шт.)\r\nПродолжение невозможно");
    EXPECT_FALSE(NextEnabled());
    Click(Button("btnUpdataState"));
    EXPECT_TRUE(NextEnabled());
}

TEST_F(CheckStatus, UnsentMessagesKeepTheLinkOpenAndOfferToSkip)
{
    OpenAtJobChoice(RegisteredWorld());
    PrepareDevice(false, 0, false);
    TEmuDevice& device = EmuWorld().device();
    // The expected count is taken from the emulator, so the label is matched against whatever the
    // fiscalised world holds.
    const int unsent = EmuFN::UnconfirmedCount(device);
    ASSERT_GT(unsent, 0);
    const quint64 mark = Mark();
    ChooseJob(CloseFNJob);
    ASSERT_TRUE(Shows("TFmCheckStatusBeforeCloseFN"));
    EXPECT_EQ(Label("lblOFDStatus")->text(),
        QString("Внимание! Есть неотправленные сообщения для ОФД (%1 шт.)\r\nПродолжение невозможно").arg(unsent));
    EXPECT_FALSE(NextEnabled());
    EXPECT_TRUE(Button("btnSkip")->isVisible());
    EXPECT_TRUE(Button("btnUpdataState")->isEnabled());
    // While messages are unsent there is no Disconnect at the end; the link stays open for the
    // refresh.
    EXPECT_TRUE(CallsSince(mark).endsWith("FNGetInfoExchangeStatus→0")) << CallsSince(mark).toStdString();

    // Once the operator has them, a refresh passes.
    EmuOFD::Deliver(device, -1);
    Click(Button("btnUpdataState"));
    EXPECT_TRUE(NextEnabled());
    EXPECT_FALSE(Button("btnSkip")->isVisible());
    // Once the refresh passes, the disconnect follows.
    EXPECT_TRUE(CallsSince(mark).endsWith("FNGetInfoExchangeStatus→0; Disconnect→0"));
}

TEST_F(CheckStatus, SkippingGoesOnDespiteUnsentMessages)
{
    OpenAtJobChoice(RegisteredWorld());
    PrepareDevice(false, 0, false);
    ChooseJob(CloseFNJob);
    ASSERT_TRUE(Shows("TFmCheckStatusBeforeCloseFN"));
    ASSERT_TRUE(Button("btnSkip")->isVisible());
    // Skip opens the next step itself, whereas Next on this step only names it.
    Click(Button("btnSkip"));
    EXPECT_TRUE(Shows("TfmBeforeCloseFN"));
}

TEST_F(CheckStatus, TimeDifferenceAndItsSynchronisation)
{
    Open(RegisteredWorld());
    auto clock = EmuWorld().clock();
    // The time source is replaced before ToJobChoice, so the wizard and the device share one
    // clock. The device is then set 59 seconds behind, which shows " 59 сек." in red.
    SetNowSource([clock] { return clock->now(); });
    ToJobChoice();
    PrepareDevice(false, -1);
    TEmuDevice& device = EmuWorld().device();
    EmuDateTime::Set(device, clock->now().addSecs(-59));
    ChooseJob(CloseFNJob);
    ASSERT_TRUE(Shows("TFmCheckStatusBeforeCloseFN"));
    EXPECT_EQ(Label("lblTimeDiff")->text(), " 59 сек.");
    EXPECT_EQ(Label("lblTimeDiff")->palette().color(QPalette::WindowText), QColor(Qt::red));

    const quint64 mark = Mark();
    Click(Button("btnSyncDateTime"));
    EXPECT_EQ(Label("lblTimeDiff")->text(), "время совпадает");
    // Synchronising sets the date, confirms it and sets the time, then reads the status to refresh
    // the difference.
    EXPECT_TRUE(CallsSince(mark).startsWith("SetDate→0; ConfirmDate→0; SetTime→0; GetECRStatus→0"));
    EXPECT_TRUE(CallsSince(mark).endsWith("Disconnect→0; Disconnect→0"));
}

TEST_F(CheckStatus, AFailingStatusReadIsShownKeepsNextOffAndDisconnects)
{
    OpenAtJobChoice(RegisteredWorld());
    PrepareDevice(false, -1);
    // The next GetECRStatus answers with code 2. The step shows one message, keeps Next off and
    // still disconnects.
    EmuWorld().scripts().next(GetECRStatus, 2);
    const quint64 mark = Mark();
    ChooseJob(CloseFNJob);
    ASSERT_TRUE(Shows("TFmCheckStatusBeforeCloseFN"));
    EXPECT_EQ(dialogs->messages().size(), 1);
    EXPECT_FALSE(NextEnabled());
    EXPECT_TRUE(CallsSince(mark).endsWith("GetECRStatus→2; Disconnect→0"));
}
