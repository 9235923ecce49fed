#pragma once
// A worker thread that runs one closure.
//
// Life of a run: construct (the thread does not run yet), optionally setOnTerminate,
// then start(). The closure polls the stop flag of its owner (or Terminated()). When it
// returns, the OnTerminate hand-back runs on the thread that created the object (the
// user-interface thread), once, either from the event loop or from WaitFor.
//
// Synchronize runs a call on the creating thread and blocks the worker until it is done.
// WaitFor, called on the creating thread, keeps serving those calls while it waits, so a
// worker that hands something over during its last steps never deadlocks the wait.
//
// Destroying the object while the worker runs sets Terminated(), drops pending and new
// Synchronize calls (they return false) and waits for the worker; the hand-back is not
// run then, as its owner is going away.
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

class TNotifyThread : public QThread {
    Q_OBJECT
public:
    using TExecuteEvent = std::function<void(TNotifyThread& sender)>;

    explicit TNotifyThread(TExecuteEvent onExecute, QObject* parent = nullptr);
    explicit TNotifyThread(std::function<void()> onExecute, QObject* parent = nullptr);
    ~TNotifyThread() override;

    // The hand-back after the closure has ended; exceptions from it go to the default handler.
    void setOnTerminate(std::function<void()> handler) { FOnTerminate = std::move(handler); }

    void Terminate() noexcept { FTerminated = true; }
    bool Terminated() const noexcept { return FTerminated; }

    // Waits until the closure has ended, then runs the hand-back if it is still due.
    // Returns at once when the thread was never started.
    void WaitFor();

    // From the worker: runs fn on the creating thread and waits for it. An exception of fn
    // is rethrown in the worker. False when the call was dropped because the object is
    // being destroyed.
    bool Synchronize(const std::function<void()>& fn);

    // The exception that ended the closure, if any (EAbort included).
    std::exception_ptr FatalException() const;

protected:
    void run() override;

private:
    struct TSyncCall;

    void ServeSyncCalls();
    void DeliverTerminate();

    TExecuteEvent FOnExecute;
    std::function<void()> FOnTerminate;
    std::atomic<bool> FTerminated {false};
    bool FTerminateDelivered = false; // creating thread only

    mutable std::mutex FMutex;
    std::condition_variable FChanged;
    std::deque<std::shared_ptr<TSyncCall>> FSyncCalls;
    bool FRunEnded = false;
    bool FDestroying = false;
    std::exception_ptr FFatalException;
};
