#pragma once
// The emulator's clock: the system time and real sleeps by default; tests use a test clock
// whose time is fixed (or stepped) and whose sleep only advances it.
#include <QDateTime>

#include <mutex>

class TEmuClock {
public:
    virtual ~TEmuClock() = default;
    virtual QDateTime now() = 0;
    virtual void sleep(int ms) = 0;
    // The current time in ms since the epoch, cheaply and without stepping (journal stamps).
    virtual qint64 stamp() = 0;
};

// The system's time. Its first one in a process leaves the C library reading the system's time
// zone once: with TZ unset it looks at the zone's file again at every local time taken or
// converted (a register call takes several), and TZ naming that same file (":/etc/localtime",
// which is what an unset TZ means) makes it read the zone once, and again whenever TZ is changed.
class TEmuSystemClock final : public TEmuClock {
public:
    TEmuSystemClock();
    QDateTime now() override;
    void sleep(int ms) override;
    qint64 stamp() override;
};

class TEmuTestClock final : public TEmuClock {
public:
    // Starts at `start`; each now() after the first advances the time by stepMs.
    explicit TEmuTestClock(QDateTime start = QDateTime(QDate(2024, 3, 15), QTime(10, 0)), int stepMs = 0);
    QDateTime now() override;
    void sleep(int ms) override;
    qint64 stamp() override;
    void advance(qint64 ms);
    void set(const QDateTime& time);
    // Total time slept so far, in ms.
    qint64 slept() const;

private:
    void moveBy(qint64 ms);

    mutable std::mutex FLock;
    QDateTime FTime;
    qint64 FStamp; // FTime in ms since the epoch, kept without time-zone work
    int FStep;
    bool FStarted = false;
    qint64 FSlept = 0;
};
