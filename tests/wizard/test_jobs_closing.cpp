// The settlement report and the closing of the fiscal storage archive driven through the
// real wizard window.
#include "JobStepsFixture.h"
#include "NothingMoreHappens.h"
#include "emulator/EmuClock.h"
#include "emulator/families/emuFN.h"
#include "emulator/families/emuOFD.h"
#include "emulator/families/emuTables.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QThread>

#include <atomic>
#include <thread>

using enum TFendrixMember;

namespace {
// These are row numbers in the job list, matching positions 3 and 4 of the five common jobs.
constexpr int CalculationReportJob = 3, CloseFNJob = 4;

// Only device 0 changes: its fiscal storage is put in the Fiscalised phase, the phase the closing
// test expects to leave on success.
TEmuWorldConfig RegisteredWorld()
{
    TEmuWorldConfig config;
    config.devices[0].fnPhase = TEmuFNPhase::Fiscalised;
    return config;
}

// Whether a call of the method has begun and not yet returned.
bool CallRunning(TFendrixMember method)
{
    // The whole journal is scanned; the method counts as running if any call entry for it is
    // unfinished. The entries are read from the closer thread below.
    for (const auto& e : EmuWorld().journal().entries())
        if (e.kind == TEmuJournalKind::Call && e.member == method && !e.finished)
            return true;
    return false;
}
} // namespace

TEST_F(JobSteps, SettlementReportIsPrintedAndLeadsBackToTheJobChoice)
{
    OpenAtJobChoice(RegisteredWorld());
    ChooseJob(CalculationReportJob);
    ASSERT_TRUE(Shows("TfmCalculationStateReport"));
    // A failure keeps the step and shows the driver's error.
    EmuWorld().scripts().next(FNBuildCalculationStateReport, 2);
    ClickNext();
    EXPECT_TRUE(Shows("TfmCalculationStateReport"));
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages()[0].startsWith("Ошибка 2, "));
    dialogs->clear();

    // The archive size is taken before the successful print, so the checks see exactly one new
    // document, and it is a calculation report.
    const int documents = EmuFN::Archive(EmuWorld().device()).size();
    ClickNext();
    EXPECT_EQ(dialogs->messages(), QStringList({"Отчет успешно распечатан"}));
    EXPECT_EQ(EmuFN::Archive(EmuWorld().device()).size(), documents + 1);
    EXPECT_EQ(EmuFN::Archive(EmuWorld().device()).last().type, EmuFN::FindCalculationReport);
    EXPECT_TRUE(Shows("TfmSelectWorkType"));
}

TEST_F(JobSteps, ClosingTheArchiveWritesTheCashierClosesTheFiscalModeAndReturns)
{
    OpenAtJobChoice(RegisteredWorld());
    EmuOFD::Deliver(EmuWorld().device(), -1);
    ChooseJob(CloseFNJob);
    ASSERT_TRUE(Shows("TFmCheckStatusBeforeCloseFN"));
    ClickNext();
    ASSERT_TRUE(Shows("TfmBeforeCloseFN"));
    EXPECT_EQ(window->findChild<QLabel*>("pnlTop")->text(), "Закрытие архива ФН");

    // The cashier is required.
    ClickNext();
    // Next with an empty cashier field shows this message and keeps the step.
    EXPECT_EQ(dialogs->messages(), QStringList({"Введите имя и должность кассира"}));
    EXPECT_TRUE(Shows("TfmBeforeCloseFN"));

    auto* cashier = Control<QLineEdit>(Controller().CurrentPage, "edtCashier");
    EXPECT_EQ(cashier->maxLength(), 64);
    cashier->setText("Кассир Иванова");
    const quint64 mark = Mark();
    ClickNext();
    ASSERT_TRUE(Shows("TfmCloseFN"));
    // The cashier text goes to table 2, row 30, field 2 as the first journal entries after the
    // mark. The emulator table holds it afterwards.
    EXPECT_TRUE(JournalSince(mark).startsWith("TableNumber=2; RowNumber=30; FieldNumber=2; "
                                              "ValueOfFieldString=Кассир Иванова; WriteTable→0"))
        << JournalSince(mark).toStdString();
    EXPECT_EQ(EmuTables::FieldText(EmuWorld().device(), 2, 30, 2), "Кассир Иванова");
    // The job ends with the closing call and a disconnect, and the fiscal storage phase becomes
    // Closed.
    EXPECT_TRUE(CallsSince(mark).endsWith("FNCloseFiscalMode→0; Disconnect→0"));
    EXPECT_EQ(EmuFN::Phase(EmuWorld().device()), TEmuFNPhase::Closed);
    auto* status = Control<QLabel>(Controller().CurrentPage, "lblStatus");
    // The trailing space is part of the expected label text. Success is shown in black; the
    // failing test below expects red.
    EXPECT_EQ(status->text(), "Архив ФН успешно закрыт ");
    EXPECT_EQ(status->palette().color(QPalette::WindowText), QColor(Qt::black));

    ClickNext();
    EXPECT_TRUE(Shows("TfmSelectWorkType"));
}

TEST_F(JobSteps, AFailedClosingIsShownOnTheStepWithoutAnError)
{
    OpenAtJobChoice(RegisteredWorld());
    EmuOFD::Deliver(EmuWorld().device(), -1);
    ChooseJob(CloseFNJob);
    ClickNext();
    Control<QLineEdit>(Controller().CurrentPage, "edtCashier")->setText("Кассир");
    // The closing call answers code 2 with a message. The step shows both in its status label
    // instead of a dialog, and the phase stays Fiscalised.
    EmuWorld().scripts().next(FNCloseFiscalMode, {TEmuAnswer::Code(2, "Неверное состояние ФН")});
    const quint64 mark = Mark();
    ClickNext();
    ASSERT_TRUE(Shows("TfmCloseFN"));
    auto* status = Control<QLabel>(Controller().CurrentPage, "lblStatus");
    EXPECT_EQ(status->text(), "Ошибка при закрытии архива ФН: 2, Неверное состояние ФН");
    EXPECT_EQ(status->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_TRUE(dialogs->shown.isEmpty());
    EXPECT_TRUE(CallsSince(mark).endsWith("FNCloseFiscalMode→2; Disconnect→0"));
    EXPECT_EQ(EmuFN::Phase(EmuWorld().device()), TEmuFNPhase::Fiscalised);
    // Next still leads back to the job choice after a failed closing.
    ClickNext();
    EXPECT_TRUE(Shows("TfmSelectWorkType"));
}

// The jobs run on the window's thread: a close that comes while the closing call runs is
// handled once the job has returned; the job finishes on its object, the window goes and no
// call follows.
TEST_F(JobSteps, ClosingTheWindowDuringTheClosingJobLetsItFinishThenEnds)
{
    TEmuWorldConfig config = RegisteredWorld();
    // A real system clock makes the scripted 300 delay actually block, giving the closer thread
    // time to see the call running.
    config.clock = std::make_shared<TEmuSystemClock>(); // the scripted delay really sleeps
    EmuWorld().reset(std::move(config));
    InstallScriptedEmuUi();
    // The window is built directly here after the world is reset with this clock, then brought to
    // the job choice by ToJobChoice.
    window = std::make_unique<wizard::TfmMain>(StepTable(), folder.path());
    window->show();
    ToJobChoice();
    EmuOFD::Deliver(EmuWorld().device(), -1);
    ChooseJob(CloseFNJob);
    ClickNext();
    Control<QLineEdit>(Controller().CurrentPage, "edtCashier")->setText("Кассир");
    EmuWorld().scripts().delay(FNCloseFiscalMode, 300);

    std::atomic<bool> closedDuringCall {false};
    wizard::TfmMain* target = window.get();
    // The closer thread polls the journal every millisecond until the closing call has started or
    // 10000 ms pass. It then queues close on the window, which runs on the window's thread.
    std::thread closer([&] {
        const QDeadlineTimer deadline(10000);
        while (!CallRunning(FNCloseFiscalMode) && !deadline.hasExpired())
            QThread::msleep(1);
        // This records whether the call was still running when close was queued; the assertion
        // below fails if the deadline ran out first.
        closedDuringCall = CallRunning(FNCloseFiscalMode);
        QMetaObject::invokeMethod(target, "close", Qt::QueuedConnection);
    });
    const quint64 mark = Mark();
    ClickNext();
    // The join follows ClickNext, which runs the delayed closing call on this thread.
    closer.join();
    ASSERT_TRUE(closedDuringCall);
    // The call still finishes with 0 and a disconnect follows, so the queued close did not cut the
    // job short.
    EXPECT_TRUE(CallsSince(mark).endsWith("FNCloseFiscalMode→0; Disconnect→0")) << CallsSince(mark).toStdString();
    EXPECT_EQ(EmuFN::Phase(EmuWorld().device()), TEmuFNPhase::Closed);
    // The test waits up to 10000 ms for the queued close to hide the window.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 10000));

    window.reset();
    // The journal mark must stay unchanged once the window is destroyed.
    EXPECT_TRUE(StaysAsItIs([] { return Mark(); })) << "no call after the window has gone";
}
