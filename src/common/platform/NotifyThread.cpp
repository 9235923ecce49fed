/*
 * Joins the worker to the thread that created the object: run records the closure's end and its
 * exception under one mutex, queued calls on the creating thread serve Synchronize requests and
 * deliver the hand-back, and WaitFor does both without the event loop. A single mutex and
 * condition variable guard the call queue, the end flag and the destroying flag, and the worker in
 * Synchronize and the creating thread in WaitFor both sleep on that condition.
 */
#include "NotifyThread.h"

#include "common/errors/Errors.h"

// Shared by the worker and the creating thread; done and dropped change only under FMutex, and the
// shared_ptr keeps the call alive after ServeSyncCalls pops it or the destructor clears the queue.
struct TNotifyThread::TSyncCall {
    std::function<void()> fn;
    std::exception_ptr error;
    bool done = false;
    bool dropped = false;
};

TNotifyThread::TNotifyThread(TExecuteEvent onExecute, QObject* parent)
    : QThread(parent), FOnExecute(std::move(onExecute))
{ }

TNotifyThread::TNotifyThread(std::function<void()> onExecute, QObject* parent) : QThread(parent)
{
    if (onExecute)
        FOnExecute = [fn = std::move(onExecute)](TNotifyThread&) { fn(); };
}

TNotifyThread::~TNotifyThread()
{
    {
        std::lock_guard lock(FMutex);
        // Once this is set under the lock no Synchronize can queue a call, and each call already
        // waiting is marked done and dropped, so its worker wakes and returns false.
        FDestroying = true;
        for (const auto& call : FSyncCalls) {
            call->dropped = true;
            call->done = true;
        }
        FSyncCalls.clear();
    }
    FChanged.notify_all();
    FTerminated = true;
    // Marking the hand-back as delivered keeps it from running for an owner that is going away.
    FTerminateDelivered = true;
    wait();
}

void TNotifyThread::run()
{
    std::exception_ptr error;
    try {
        if (FOnExecute)
            FOnExecute(*this);
    } catch (...) {
        // The exception is kept for FatalException instead of leaving the thread.
        error = std::current_exception();
    }
    {
        std::lock_guard lock(FMutex);
        FFatalException = error;
        FRunEnded = true;
    }
    FChanged.notify_all();
    // Queued to the object's thread, so the hand-back runs on the creating thread from its event
    // loop.
    QMetaObject::invokeMethod(
        this, [this] { DeliverTerminate(); }, Qt::QueuedConnection);
}

void TNotifyThread::WaitFor()
{
    // Waiting from the worker itself would never end.
    if (QThread::currentThread() == this || (!isRunning() && !isFinished()))
        return;
    if (QThread::currentThread() != thread()) {
        wait();
        return;
    }
    for (;;) {
        // Calls are served before the end is checked, so a worker blocked in Synchronize during
        // its last steps can finish.
        ServeSyncCalls();
        std::unique_lock lock(FMutex);
        if (FRunEnded)
            break;
        FChanged.wait(lock, [this] { return FRunEnded || !FSyncCalls.empty(); });
    }
    DeliverTerminate();
}

bool TNotifyThread::Synchronize(const std::function<void()>& fn)
{
    // On the creating thread the call runs at once; queueing it and waiting would block that
    // thread forever.
    if (QThread::currentThread() == thread()) {
        fn();
        return true;
    }
    auto call = std::make_shared<TSyncCall>();
    call->fn = fn;
    {
        std::lock_guard lock(FMutex);
        if (FDestroying)
            return false;
        FSyncCalls.push_back(call);
    }
    FChanged.notify_all();
    // Whichever comes first serves the queue: this queued call from the event loop, or WaitFor
    // woken by the notify.
    QMetaObject::invokeMethod(
        this, [this] { ServeSyncCalls(); }, Qt::QueuedConnection);
    {
        std::unique_lock lock(FMutex);
        FChanged.wait(lock, [&] { return call->done; });
    }
    if (call->error)
        std::rethrow_exception(call->error);
    return !call->dropped;
}

std::exception_ptr TNotifyThread::FatalException() const
{
    std::lock_guard lock(FMutex);
    return FFatalException;
}

void TNotifyThread::ServeSyncCalls()
{
    for (;;) {
        std::shared_ptr<TSyncCall> call;
        {
            std::lock_guard lock(FMutex);
            if (FSyncCalls.empty())
                return;
            call = FSyncCalls.front();
            FSyncCalls.pop_front();
        }
        try {
            // fn runs with the mutex released, so the worker's Synchronize and other members stay
            // usable meanwhile.
            call->fn();
        } catch (...) {
            call->error = std::current_exception();
        }
        {
            std::lock_guard lock(FMutex);
            call->done = true;
        }
        FChanged.notify_all();
    }
}

void TNotifyThread::DeliverTerminate()
{
    if (FTerminateDelivered)
        return;
    FTerminateDelivered = true;
    // Second and later calls, from WaitFor or the queued call, return at the flag above.
    wait(); // the closure has ended; let the thread finish so that isFinished() holds
    // The hand-back may destroy this object: keep a copy and touch no member afterwards.
    const auto handler = FOnTerminate;
    if (handler)
        RunGuarded(handler);
}
