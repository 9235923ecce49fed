#pragma once
// Another program holding locks on files as a connection of the store's database holds them
// (locks of its process), until it is told to end. Ending, it lets go of nothing itself: the
// system closes its descriptors in their order.
#include <QList>
#include <QString>

#include <functional>
#include <sys/types.h>

struct TLockSpec {
    QString file;
    off_t start = 0;
    off_t length = 1;
    bool write = false;
    // As many descriptors as the process may open are opened after this lock's (so that, ending,
    // the system closes them all between this file's descriptor and the next's).
    bool crowdAfter = false;
};

class TLockHolder {
public:
    explicit TLockHolder(const QList<TLockSpec>& locks);
    ~TLockHolder();
    TLockHolder(const TLockHolder&) = delete;
    TLockHolder& operator=(const TLockHolder&) = delete;
    // It holds every lock asked for.
    bool holding() const { return FHolding; }
    // Tells it to end; `meanwhile` is asked until the system has ended it: how many times.
    int end(const std::function<void()>& meanwhile = [] {});

private:
    pid_t FPid = -1;
    int FGo = -1;
    bool FHolding = false;
    bool FEnded = false;
};
