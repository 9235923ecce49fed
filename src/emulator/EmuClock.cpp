#include "EmuClock.h"

#include <QThread>

QDateTime TEmuSystemClock::now()
{
    return QDateTime::currentDateTime();
}

qint64 TEmuSystemClock::stamp()
{
    return QDateTime::currentMSecsSinceEpoch();
}

void TEmuSystemClock::sleep(int ms)
{
    if (ms > 0)
        QThread::msleep(ulong(ms));
}

TEmuTestClock::TEmuTestClock(QDateTime start, int stepMs) : FTime(std::move(start)), FStep(stepMs) {}

QDateTime TEmuTestClock::now()
{
    std::lock_guard guard(FLock);
    if (FStarted)
        FTime = FTime.addMSecs(FStep);
    FStarted = true;
    return FTime;
}

qint64 TEmuTestClock::stamp()
{
    std::lock_guard guard(FLock);
    return FTime.toMSecsSinceEpoch();
}

void TEmuTestClock::sleep(int ms)
{
    if (ms <= 0)
        return;
    std::lock_guard guard(FLock);
    FTime = FTime.addMSecs(ms);
    FSlept += ms;
}

void TEmuTestClock::advance(qint64 ms)
{
    std::lock_guard guard(FLock);
    FTime = FTime.addMSecs(ms);
}

void TEmuTestClock::set(const QDateTime& time)
{
    std::lock_guard guard(FLock);
    FTime = time;
}

qint64 TEmuTestClock::slept() const
{
    std::lock_guard guard(FLock);
    return FSlept;
}
