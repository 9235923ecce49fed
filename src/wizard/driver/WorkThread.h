#pragma once
// Background tasks of the wizard's steps: a task runs its work on a worker thread, writes
// its progress into a state record that the step polls from a timer, and reports its end
// on the user-interface thread.
//
// A step owns one task for its whole life: set OnCompleted, call Execute to start (again),
// show State().Text() from a timer, call Stop on the stop button and before destroying it.
#include <QDateTime>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class TNotifyThread;

// A string shared between threads; every access takes the lock, so a read is a whole copy.
class TThreadString {
public:
    QString Value() const;
    void setValue(const QString& value);

private:
    mutable std::mutex FLock;
    QString FValue;
};

// Progress and result of a task. The worker writes it, the user-interface thread reads it:
// flags and counters are atomic, texts are guarded strings.
class TTaskState {
public:
    void Start(int itemCount);
    void StepProgress(int count);
    // Raises the silent abort "Операция отменена" once a stop was requested.
    void CheckStopFlag() const;
    void Stop(const QString& text, bool succeeded);
    void Success();
    void UserCancel();
    // A stop request that no later Start clears, for a task that is being released.
    void Release() noexcept { FReleased = true; }

    QString Text() const { return FText.Value(); }
    void setText(const QString& text) { FText.setValue(text); }
    QString FailedInfo() const { return FFailedInfo.Value(); }
    void setFailedInfo(const QString& text) { FFailedInfo.setValue(text); }
    QString SuccessText() const { return FSuccessText.Value(); }
    void setSuccessText(const QString& text) { FSuccessText.setValue(text); }

    bool StopFlag() const { return FStopFlag || FReleased; }
    bool Completed() const { return FCompleted; }
    int ItemNumber() const { return FItemNumber; }
    int ItemCount() const { return FItemCount; }
    QDateTime StartTime() const;
    bool Succeeded() const { return FSucceeded; }
    int DataSpeed() const { return FDataSpeed; }
    quint32 TickCount() const { return FTickCount; }
    bool IsRunning() const { return FIsRunning; }
    int ErrorCount() const { return FErrorCount; }
    bool UserCancelled() const { return FUserCancelled; }

private:
    TThreadString FText;
    std::atomic<bool> FStopFlag {false};
    std::atomic<bool> FReleased {false};
    std::atomic<bool> FCompleted {false};
    std::atomic<int> FItemNumber {0};
    std::atomic<int> FItemCount {0};
    std::atomic<qint64> FStartTime {0}; // ms since the epoch, local time at Start
    std::atomic<bool> FSucceeded {false};
    std::atomic<int> FDataSpeed {0};
    std::atomic<quint32> FTickCount {0};
    std::atomic<bool> FIsRunning {false};
    std::atomic<int> FErrorCount {0};
    TThreadString FFailedInfo;
    std::atomic<bool> FUserCancelled {false};
    TThreadString FSuccessText;
};

// Base of a task. DoExecute runs on the worker thread of the last Execute; OnCompleted
// runs on the user-interface thread once that worker has ended.
//
// DoExecute runs on the derived object, so a derived task ends its worker in its own
// destructor by calling Shutdown(); the base destructor does the same as a last resort.
class TWorkThread {
public:
    using TCompletedEvent = std::function<void(TWorkThread& sender)>;

    TWorkThread();
    virtual ~TWorkThread();
    TWorkThread(const TWorkThread&) = delete;
    TWorkThread& operator=(const TWorkThread&) = delete;

    // Ends the previous worker (waiting for it) and starts the work on a new one.
    virtual void Execute();
    // Asks the running work to end and waits for it.
    virtual void Cancel();
    // Only while the worker runs the work: records "Операция прервана" as a failure,
    // cancels and waits. OnCompleted has run when it returns.
    void Stop();

    TTaskState& State() { return *FState; }
    const TTaskState& State() const { return *FState; }
    void setOnCompleted(TCompletedEvent handler) { FOnCompleted = std::move(handler); }
    bool Started() const { return FStarted; }
    QString Name() const { return FName; }

protected:
    // The task's work; the base does nothing.
    virtual void DoExecute() { }
    // Requests a stop and waits for the worker without handing back: for destructors.
    void Shutdown() noexcept;

private:
    void Run();
    void Completed();

    std::atomic<bool> FStarted {false};
    std::unique_ptr<TNotifyThread> FThread;
    TCompletedEvent FOnCompleted;
    std::unique_ptr<TTaskState> FState;
    QString FName;
};
