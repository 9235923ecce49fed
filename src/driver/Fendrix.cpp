#include "Fendrix.h"

#include "common/errors/Errors.h"

#include <thread>
#include <vector>

namespace {

// Any failure of the backend reaches the caller as EError with its message.
template <typename Fn> auto Guarded(Fn&& fn)
{
    try {
        return fn();
    } catch (const EBaseError&) {
        throw;
    } catch (const std::exception& e) {
        throw EError(QString::fromLocal8Bit(e.what()));
    }
}

} // namespace

TFendrix::TFendrix() : FBackend(CreateFendrixBackend()) { }

TFendrix::TFendrix(std::unique_ptr<IFendrixBackend> backend) : FBackend(std::move(backend))
{
    if (!FBackend)
        throw EError(QStringLiteral("Объект драйвера не создан"));
}

TFendrix::~TFendrix() = default;

// Answers are converted to the member's type here, so no answer of any backend can make a
// typed read overflow or read a date the programs cannot handle.
QVariant TFendrix::get(TFendrixMember member) const
{
    return FendrixNormalize(FendrixMemberInfo(member).type, Guarded([&] { return FBackend->getProperty(member); }));
}

void TFendrix::set(TFendrixMember member, const QVariant& value)
{
    Guarded([&] { FBackend->setProperty(member, value); });
}

int TFendrix::call(TFendrixMember member)
{
    return Guarded([&] { return FBackend->invoke(member); });
}

namespace {
// The innermost lock this thread holds through TFendrixLock.
thread_local TFendrixLock* InnermostLock = nullptr;
constexpr int MaxYields = 1000;
} // namespace

TFendrixLock::TFendrixLock(const TFendrix& driver) : FBackend(driver.backend()), FOuter(InnermostLock)
{
    ++FBackend.FLockWaiters;
    FBackend.lock();
    --FBackend.FLockWaiters;
    InnermostLock = this;
}

TFendrixLock::~TFendrixLock()
{
    InnermostLock = FOuter;
    if (!FHeld)
        return;
    FBackend.unlock();
    for (const TFendrixLock* lock = FOuter; lock; lock = lock->FOuter)
        if (lock->FHeld && &lock->FBackend == &FBackend)
            return; // still held by this thread: nobody can come in now
    // Let a waiting thread in before this one may lock again (bounded: a waiter that does not
    // come holds nobody up for long).
    for (int i = 0; i < MaxYields && FBackend.FLockWaiters > 0; ++i)
        std::this_thread::yield();
}

TFendrixUnlock::TFendrixUnlock()
{
    for (TFendrixLock* lock = InnermostLock; lock; lock = lock->FOuter)
        if (lock->FHeld) {
            lock->FBackend.unlock();
            lock->FHeld = false;
            FReleased.push_back(lock);
        }
}

TFendrixUnlock::~TFendrixUnlock()
{
    // Taken again outermost first, the order in which they were taken.
    for (auto it = FReleased.rbegin(); it != FReleased.rend(); ++it) {
        (*it)->FBackend.lock();
        (*it)->FHeld = true;
    }
}
