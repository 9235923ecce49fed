/*
 * The system clock pins TZ once per process and sleeps for real; the test clock keeps a time and
 * its millisecond stamp, which now(), sleep(), advance() and set() change together under one
 * mutex.
 */
#include "EmuClock.h"

#include <QThread>

#include <chrono>
#include <mutex>

TEmuSystemClock::TEmuSystemClock()
{
    static std::once_flag zoneRead;
    std::call_once(zoneRead, [] {
        // A TZ already set is left alone.
        if (!qEnvironmentVariableIsSet("TZ"))
            qputenv("TZ", ":/etc/localtime");
    });
}

QDateTime TEmuSystemClock::now() { return QDateTime::currentDateTime(); }

qint64 TEmuSystemClock::stamp()
{
    // std::chrono: no time-zone work on each journal entry.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void TEmuSystemClock::sleep(int ms)
{
    if (ms > 0)
        QThread::msleep(ulong(ms));
}

TEmuTestClock::TEmuTestClock(QDateTime start, int stepMs)
    : FTime(std::move(start)), FStamp(FTime.toMSecsSinceEpoch()), FStep(stepMs)
{ }

void TEmuTestClock::moveBy(qint64 ms)
{
    FTime = FTime.addMSecs(ms);
    FStamp += ms;
}

QDateTime TEmuTestClock::now()
{
    std::lock_guard guard(FLock);
    // The first now() returns the start time unmoved; with stepMs 500 the second returns
    // start+500ms and the third start+1000ms.
    if (FStarted)
        moveBy(FStep);
    FStarted = true;
    return FTime;
}

qint64 TEmuTestClock::stamp()
{
    std::lock_guard guard(FLock);
    return FStamp;
}

void TEmuTestClock::sleep(int ms)
{
    // Zero or negative sleeps neither move the time nor count as slept.
    if (ms <= 0)
        return;
    std::lock_guard guard(FLock);
    moveBy(ms);
    FSlept += ms;
}

void TEmuTestClock::advance(qint64 ms)
{
    std::lock_guard guard(FLock);
    moveBy(ms);
}

void TEmuTestClock::set(const QDateTime& time)
{
    std::lock_guard guard(FLock);
    FTime = time;
    FStamp = time.toMSecsSinceEpoch();
}

qint64 TEmuTestClock::slept() const
{
    std::lock_guard guard(FLock);
    return FSlept;
}
