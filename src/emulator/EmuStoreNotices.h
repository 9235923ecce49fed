#pragma once
// What the registers' store tells the user, in Russian: the sentence a call answers when the
// memory fails and why, each failure told once per cause, and the notices of a store opened,
// put aside or let go.
#include "emulator/EmuStoreOutcome.h"

#include <QString>

#include <atomic>

struct sqlite3;
class TEmuStore;

namespace EmuStoreNotices {
// The memory cannot be used now: `reason` why.
QString Unavailable(const QString& reason);
// A change could not be kept: `reason` why.
QString NotSaved(const QString& reason);
// The memory is damaged: it is put aside and a new register starts.
QString Damaged();
// Why a statement on `file` failed, in Russian, from its code and the system's error.
QString Reason(sqlite3* db, int code, const QString& file);
// A commit that failed for want of space: a full disk or the size limit (the system's error
// may be gone by the time the failure is reported: the size of the files tells then).
bool WantsRoom(sqlite3* db, int code, const QString& file);

// ---- What the world tells as it opens the store, puts a damaged file aside or goes on after
// a file moved, deleted or replaced (once each, with no emulator lock held) ----
// The store could not be used at the start (`failure`, as takeFailure() gave it): the file is
// left as it is and the register works with it once the cause is gone.
QString LeftAsItIs(const QString& failure, const QString& file);
// A damaged file could not be moved aside (`error` why): the registers work in memory.
QString NotPutAside(const QString& file, const QString& error);
// A damaged file was put aside as `kept`, told by what the proof was.
QString PutAside(TEmuDamage damage, const QString& file, const QString& kept);
// The new store at the path cannot be used now (`problem` why), told after what came before.
QString NewStoreUnavailable(const QString& problem);
// What became of the file the store `failed` opened, and what the registers go on with
// (`existed`: a file stands at the path, else a new register starts).
QString Gone(const TEmuStore& failed, const QString& file, bool existed);
// A log of another file found beside `file` was not applied and is kept as `kept`.
QString LogKept(const QString& file, const QString& kept);
} // namespace EmuStoreNotices

// The store's failures and which of them the user has been told: one notice per cause, until
// the store works again (a transaction could be begun after one could not, or a change was
// kept). Guarded by the store's lock, but for pending().
class TEmuStoreFailures {
public:
    // The last failure: `error` the sentence a call answers, `cause` what is told once,
    // `atBegin` a transaction could not be begun.
    void set(const QString& error, const QString& cause, bool atBegin);
    // The sentence alone (damage found: told as damage, its cause the one before).
    void setError(const QString& error) { FError = error; }
    const QString& error() const { return FError; }
    // There is a failure the user may not have been told about.
    void raise() { FPending = true; }
    bool pending() const { return FPending.load(std::memory_order_relaxed); }
    // A transaction was begun: a cause told when none could be is over.
    void begun();
    // A change was kept: any cause told is over, and room is there.
    void kept()
    {
        FToldCause.clear();
        FRoom.clear();
    }
    // A change was refused for want of space (`error` the sentence that names why), or a write
    // was kept since (empty; the cause told stays told until a change is kept).
    void wantRoom(const QString& error) { FRoom = error; }
    const QString& roomWanted() const { return FRoom; }
    // The failure to tell now, or empty: the same cause again before the store worked is not news.
    QString take();

private:
    QString FError;
    QString FCause;
    bool FCauseAtBegin = false;
    // The cause last told (empty: none since the store last worked), and whether it was one of
    // a transaction that could not be begun.
    QString FToldCause;
    bool FToldAtBegin = false;
    // The sentence of a change refused for want of space, until a change is kept.
    QString FRoom;
    std::atomic<bool> FPending {false};
};
