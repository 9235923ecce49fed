/*
 * Supplies the real sleep and steady clock behind CallRetrying, and lets a scoped object swap in
 * another timer. The timer in use is an atomic pointer that each call reads once, at its start.
 */
#include "BusyRetry.h"

#include <QThread>

#include <atomic>
#include <chrono>

namespace {

class TThreadTimer final : public IRetryTimer {
public:
    void Sleep(int ms) override { QThread::msleep(ulong(ms)); }
    qint64 NowMs() override
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
};

TThreadTimer DefaultTimer;
std::atomic<IRetryTimer*> CurrentTimer {&DefaultTimer};

} // namespace

// The previous timer is saved and put back by the destructor, so nested scopes must end in reverse
// order.
TScopedRetryTimer::TScopedRetryTimer(IRetryTimer& timer) : FSaved(CurrentTimer.exchange(&timer)) { }

TScopedRetryTimer::~TScopedRetryTimer() { CurrentTimer.store(FSaved); }

int CallRetrying(
    const TRetryPolicy& policy, const std::function<int()>& call, const std::function<void()>& beforeRepeat)
{
    IRetryTimer& timer = *CurrentTimer.load();
    const qint64 start = timer.NowMs();
    int result = call();
    // With PrintLine (5 tries, 50 ms) and five busy answers, each answer is followed by a sleep.
    // After the fifth sleep tries is 5, so the loop breaks and returns that busy code; the pause
    // therefore also follows the last answer.
    for (int tries = 1; policy.repeatOn(result); ++tries) {
        if (policy.pauseMs > 0)
            timer.Sleep(policy.pauseMs);
        if (tries >= policy.maxTries || (policy.maxMs > 0 && timer.NowMs() - start >= policy.maxMs))
            break;
        if (beforeRepeat)
            beforeRepeat();
        result = call();
    }
    return result;
}
