/*
 * Keeps the replaceable source in function-local statics behind one mutex; Now copies the source
 * under the lock and calls it outside it.
 */
#include "Now.h"

#include <mutex>

namespace {
std::mutex& Lock()
{
    static std::mutex lock;
    return lock;
}

std::function<QDateTime()>& Source()
{
    static std::function<QDateTime()> source;
    return source;
}
} // namespace

QDateTime Now()
{
    std::function<QDateTime()> source;
    {
        const std::lock_guard guard(Lock());
        source = Source();
    }
    return source ? source() : QDateTime::currentDateTime();
}

void SetNowSource(std::function<QDateTime()> source)
{
    const std::lock_guard guard(Lock());
    Source() = std::move(source);
}

// A replaced source moves the ticks too.
qint64 TickCount() { return Now().toMSecsSinceEpoch(); }
