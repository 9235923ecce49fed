/*
 * Checks a register's network link from a wizard step. The page starts a background task that
 * takes the register's address and port from the controller for RNDIS, or otherwise from its
 * network tables, first waiting for a DHCP address when static addressing is off. The task then
 * connects over TCP with a TFendrix object of its own. A timer on the page polls the task's state
 * to show its text and keep the buttons and navigation in line. The task's completion callback
 * restores them, and the close, Prev and destructor paths all end the task through StopCheck.
 */
#include "CheckLAN.h"

#include "common/errors/Errors.h"
#include "common/platform/SystemUtils.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Fendrix.h"
#include "wizard/driver/WizardDriver.h"
#include "wizard/framework/Controller.h"
#include "wizard/framework/NetParamsPage.h"

#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include <memory>

using namespace Layouting;

namespace {
constexpr int TCPConnectionType = 6;
constexpr int TimerIntervalMs = 200;

// Absolute difference of two 32-bit tick counts.
quint32 TickDistance(quint32 a, quint32 b) { return a > b ? a - b : b - a; }
} // namespace

TCheckLANWorkTask::~TCheckLANWorkTask() { Shutdown(); }

void TCheckLANWorkTask::Execute()
{
    // Started here rather than on the worker, so that a stop before the worker runs holds.
    State().Start(2);
    TWorkThread::Execute();
}

void TCheckLANWorkTask::StopCheck()
{
    // A task whose worker has started is stopped. One whose state is running but whose worker has
    // not started is cancelled instead. A task in neither condition is left alone.
    if (Started())
        Stop();
    else if (State().IsRunning())
        Cancel();
}

void TCheckLANWorkTask::Cancel()
{
    State().UserCancel();
    TWorkThread::Cancel();
}

void TCheckLANWorkTask::DoExecute()
{
    try {
        Check();
        // Check sets the success text just before it returns, so the final state shows the
        // connected address and port.
        State().Stop(State().SuccessText(), true);
    } catch (const EBaseError& e) {
        // Every failure, RaiseError's included, ends the state with its message and false instead
        // of leaving the worker.
        State().Stop(e.message(), false);
    } catch (const std::exception& e) {
        State().Stop(QString::fromUtf8(e.what()), false);
    } catch (...) {
        State().Stop(QStringLiteral("Неизвестная ошибка"), false);
    }
}

void TCheckLANWorkTask::Check()
{
    TTaskState& state = State();
    state.CheckStopFlag();
    QString address;
    int port = 0;
    {
        // The braces limit the guard to the reads from the controller and the register's tables.
        // It ends before the separate driver below connects.
        const wizard::TDisconnectGuard disconnect;
        const TController& controller = Controller();
        if (controller.IsRNDIS) {
            address = controller.IP;
            port = controller.TCPPort;
        } else {
            using namespace NetTable;
            if (wizard::ReadTableInt(Network, 1, StaticAddress) == 0) {
                state.setText(QStringLiteral("Ожидание получения IP адреса..."));
                const quint32 started = GetTickCount();
                int dhcpState = 0;
                for (;;) {
                    dhcpState = wizard::ReadTableInt(Network, 1, DHCPState);
                    state.CheckStopFlag();
                    // The wait ends on an obtained address or once more than DHCPWaitMs has
                    // passed. For example, with started at tick 1000, a poll at tick 61001 gives
                    // 60001 and breaks the loop. The stop flag is checked on every poll.
                    if (dhcpState == DHCPObtained || TickDistance(GetTickCount(), started) > DHCPWaitMs)
                        break;
                    QThread::msleep(DHCPPollMs);
                }
                if (dhcpState != DHCPObtained)
                    RaiseError(QStringLiteral("Не удается получить IP по DHCP %1").arg(dhcpState));
            }
            state.StepProgress(1);
            address = ReadAddress(Network, Address);
            port = wizard::ReadTableInt(Link, 1, TCPPort);
        }
    }
    state.setText(QStringLiteral("Подключение по сети... %1: %2").arg(address).arg(port));

    const auto driver = std::make_unique<TFendrix>();
    // Runs on every way out of Check, a raised connection error included, so the check's own
    // driver object is not left connected.
    const auto disconnect = qScopeGuard([&] {
        try {
            driver->Disconnect();
        } catch (...) {
            // the object goes anyway
        }
    });
    driver->setConnectionType(TCPConnectionType);
    driver->setComputerName(address);
    driver->setTCPPort(port);
    driver->setTCPConnectionTimeout(ConnectionTimeoutMs);
    if (driver->GetECRStatus() != 0)
        RaiseError(QStringLiteral("Ошибка подключения к : %1:%2, %3 \r\nПроверьте настройки сети")
                       .arg(address)
                       .arg(port)
                       .arg(driver->ResultCodeDescription()));
    state.StepProgress(1);
    state.setSuccessText(
        QStringLiteral("Связь успешно установлена: %1:%2\r\nНажмите \"Далее\"").arg(address).arg(port));
    state.Success();
}

TCheckLANPage::TCheckLANPage(QWidget* parent)
    : TParamPage(parent), lblStatus(NewLabel(this, "lblStatus", QStringLiteral("Подключение..."))),
      btnStart(NewButton(this, "btnStart", QStringLiteral("Повторить"), [this] { Start(); })),
      btnStop(NewButton(this, "btnStop", QStringLiteral("Остановить"), [this] { FTask.StopCheck(); })),
      Timer(new QTimer(this))
{
    QFont font = lblStatus->font();
    font.setBold(true);
    lblStatus->setFont(font);
    lblStatus->setWordWrap(true);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(TimerIntervalMs);
    Bind(Timer, &QTimer::timeout, this, [this] { TimerTick(); });
    FTask.setOnCompleted([this](TWorkThread&) { TaskCompleted(); });
    Column {
        lblStatus,
        Space(10),
        Row {btnStart, btnStop, st},
        st,
    }
        .attachTo(this);
}

TCheckLANPage::~TCheckLANPage()
{
    // Nothing on the screen is updated once the step goes.
    FTask.setOnCompleted(nullptr);
    FTask.StopCheck();
}

void TCheckLANPage::FormShow()
{
    lblStatus->setText(QStringLiteral("Проверка соединения..."));
    Start();
}

void TCheckLANPage::Next() { Controller().NextPageClass = TPageClass("TfmOFDExchangeState"); }

void TCheckLANPage::CloseEvent() { FTask.StopCheck(); }

// Leaving before the first timer tick ends the check first: the step left would read the
// register's tables through the same driver object.
void TCheckLANPage::Prev() { FTask.StopCheck(); }

void TCheckLANPage::Start()
{
    EnableNavigation(false);
    lblStatus->setText(QStringLiteral("Подключение..."));
    btnStart->setEnabled(false);
    btnStop->setEnabled(true);
    Timer->start();
    // The timer starts before the task, so the status label follows the state from the first tick.
    FTask.Execute();
}

void TCheckLANPage::TimerTick()
{
    const bool running = FTask.State().IsRunning();
    btnStart->setEnabled(!running);
    // The window enables "< Назад" after every show handler; a running check takes it back.
    if (running)
        Controller().EnablePrev(false);
    lblStatus->setText(FTask.State().Text());
}

void TCheckLANPage::TaskCompleted()
{
    btnStart->setEnabled(true);
    btnStop->setEnabled(false);
    Timer->stop();
    // One last tick after the timer stops shows the final state text, which the stopped timer
    // would otherwise miss.
    TimerTick();
    EnableNavigation(true);
}

// The settings button is kept off too: the driver's settings dialog would use the global
// driver object that the check reads through.
void TCheckLANPage::EnableNavigation(bool value)
{
    TController& controller = Controller();
    controller.EnablePrev(value);
    controller.EnableNext(value);
    controller.EnableHome(value);
    // Prev, Next, Home and settings are switched together, so a running check leaves no way out of
    // the step except the stop button.
    controller.EnableSettings(value);
}
