#include "pages/service/LinkTestDriver.h"

#include "common/errors/Errors.h"
#include "common/platform/NotifyThread.h"

#include <utility>

namespace {

// Disconnects the object the test used, under the object's lock, and lets go of it; nothing
// when the test holds none. A driver error goes to the default handler.
void DisconnectAndLetGo(TDriverRef& driver)
{
    if (const TDriverRef used = std::exchange(driver, nullptr))
        RunGuarded([&used] {
            const TFendrixLock lock(*used);
            used->Disconnect();
        });
}

} // namespace

TLinkTestRun::TLinkTestRun() = default;

TLinkTestRun::~TLinkTestRun()
{
    FStop = true;
    const TFendrixUnlock unlock; // the worker may be waiting for a driver lock of this thread
    FThread.reset(); // waits for the worker; the hand-back is not run any more
}

void TLinkTestRun::StopAndWait()
{
    FStop = true;
    if (FThread) {
        const TFendrixUnlock unlock;
        FThread->WaitFor();
    }
}

void TLinkTestRun::Start(
    TDriverRef driver, std::function<void(TDriver&)> work, std::function<void(std::exception_ptr)> finished)
{
    FStop = false;
    FRunning = true;
    FThread.reset();
    FDriver = driver;
    FThread = std::make_unique<TNotifyThread>([driver, work = std::move(work)] { work(*driver); });
    FThread->setOnTerminate([this, finished = std::move(finished)] {
        DisconnectAndLetGo(FDriver);
        FRunning = false;
        finished(FThread ? FThread->FatalException() : nullptr);
    });
    FThread->start();
}
