#pragma once
// A link test's run on the program's driver object: one worker, the object it keeps to the
// run's end and the stop flag the worker watches.
#include "driver/Driver.h"

#include <atomic>
#include <exception>
#include <functional>
#include <memory>

class TNotifyThread;

class TLinkTestRun {
public:
    TLinkTestRun();
    TLinkTestRun(const TLinkTestRun&) = delete;
    TLinkTestRun& operator=(const TLinkTestRun&) = delete;
    // Stops the worker and waits for it; the finish is not run any more (its page is going).
    ~TLinkTestRun();

    bool Running() const { return FRunning; }
    void RequestStop() { FStop = true; }
    // Polled by the worker.
    bool StopRequested() const { return FStop; }

    // Stops a running test and waits until its worker has ended and its finish has run. A
    // page calls it before it prepares a new run: the old worker must see the stop flag
    // before it is cleared, and its finish must not touch the new run's fields.
    void StopAndWait();
    // Runs `work` on a worker with the driver object. When the worker has ended, the object
    // is disconnected under its lock and let go, and `finished` runs on the user-interface
    // thread with the exception that ended the worker (null when none).
    void Start(TDriverRef driver, std::function<void(TDriver&)> work, std::function<void(std::exception_ptr)> finished);

private:
    std::atomic<bool> FStop {false};
    bool FRunning = false;
    TDriverRef FDriver;
    std::unique_ptr<TNotifyThread> FThread;
};
