/*
 * Keeps a task's progress readable from the user-interface thread while a worker thread writes it,
 * and runs each task's work on one worker at a time. Flags are separate atomics and texts are
 * mutex-guarded strings. Execute ends any previous worker, then starts one that runs DoExecute.
 * The worker's terminate handler calls Completed, which clears FStarted and raises OnCompleted.
 * Stop and Shutdown request a stop through the state, then wait.
 */
#include "WorkThread.h"

#include "common/errors/Errors.h"
#include "common/platform/NotifyThread.h"
#include "common/platform/SystemUtils.h"
#include "common/text/Texts.h"

namespace {
QString CancelledText() { return GetRes(QStringLiteral("Операция отменена")); }
} // namespace

QString TThreadString::Value() const
{
    std::lock_guard lock(FLock);
    return FValue;
}

void TThreadString::setValue(const QString& value)
{
    std::lock_guard lock(FLock);
    FValue = value;
}

// Start resets every flag and counter but not FReleased, so a released task keeps reporting a
// stop.
void TTaskState::Start(int itemCount)
{
    FDataSpeed = 0;
    FItemNumber = 0;
    FErrorCount = 0;
    FStartTime = QDateTime::currentMSecsSinceEpoch();
    FCompleted = false;
    FSucceeded = false;
    FStopFlag = false;
    FUserCancelled = false;
    FTickCount = GetTickCount();
    FIsRunning = true;
    FItemCount = itemCount;
    FFailedInfo.setValue({});
}

void TTaskState::StepProgress(int count) { FItemNumber += count; }

void TTaskState::CheckStopFlag() const
{
    // A stop reaches the work only where the work calls this.
    if (StopFlag())
        throw EAbort(CancelledText());
}

void TTaskState::Stop(const QString& text, bool succeeded)
{
    // The text is set first. A failure also copies it into FFailedInfo.
    setText(text);
    FStopFlag = true;
    FCompleted = true;
    FSucceeded = succeeded;
    FIsRunning = false;
    if (!succeeded)
        FFailedInfo.setValue(text);
}

void TTaskState::Success() { Stop(SuccessText(), true); }

void TTaskState::UserCancel()
{
    Stop(CancelledText(), false);
    FUserCancelled = true;
    FFailedInfo.setValue(GetRes(QStringLiteral("Операция отменена пользователем")));
}

QDateTime TTaskState::StartTime() const { return QDateTime::fromMSecsSinceEpoch(FStartTime); }

TWorkThread::TWorkThread() : FState(std::make_unique<TTaskState>()) { }

TWorkThread::~TWorkThread() { Shutdown(); }

void TWorkThread::Shutdown() noexcept
{
    if (!FThread)
        return;
    // This makes StopFlag true, so the work can end at its next check before the thread is
    // destroyed.
    FState->Release();
    FThread.reset(); // terminates, drops the hand-back and waits for the worker
    FStarted = false;
}

void TWorkThread::Execute()
{
    if (FThread) {
        FThread->Terminate();
        FThread->WaitFor();
        FThread.reset();
    }
    // The lambdas capture this, so the task must outlive its worker.
    FThread = std::make_unique<TNotifyThread>([this] { Run(); });
    FThread->setOnTerminate([this] { Completed(); });
    FThread->start();
}

void TWorkThread::Run()
{
    // FStarted is set on the worker, so Started() may still be false just after Execute returns.
    FStarted = true;
    DoExecute();
}

void TWorkThread::Completed()
{
    FStarted = false;
    if (FOnCompleted)
        FOnCompleted(*this);
}

void TWorkThread::Cancel()
{
    FState->setText(GetRes(QStringLiteral("Операция отменяется...")));
    // Cancel only shows a text and waits. It does not set the stop flag.
    if (FThread)
        FThread->WaitFor();
}

void TWorkThread::Stop()
{
    if (!FStarted)
        return;
    // Stop sets the stop flag, so CheckStopFlag throws in the work, and Cancel then waits for the
    // worker to end.
    FState->Stop(GetRes(QStringLiteral("Операция прервана")), false);
    Cancel();
    FThread->Terminate();
    FThread->WaitFor();
}
