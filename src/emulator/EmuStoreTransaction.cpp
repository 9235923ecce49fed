// The store's transaction, in which a call reads and writes: begun, committed (once more after
// room was made) or rolled back, every failure in it told once; the devices' versions and the
// records read and written in it.
#include "EmuStore.h"
#include "emulator/EmuStoreFiles.h"
#include "emulator/EmuStoreNotices.h"

#include <sqlite3.h>

using namespace EmuStoreFiles;
using namespace EmuStoreNotices;

bool TEmuStore::usable() const { return FTables.isOpen() && !(FTx.depth > 0 && !FTx.ok); }

TEmuOutcome::TKind TEmuStore::checked(const TEmuOutcome& outcome)
{
    if (outcome.damaged())
        markDamaged(outcome.why(), outcome.damage());
    else if (outcome.failed())
        fail(outcome.why().toUtf8().constData(), outcome.code());
    return outcome.kind();
}

void TEmuStore::fail(const char* what, int code)
{
    const QString why = reason(code);
    qWarning("The emulated registers' memory: %s: %s", what, FTables.lastMessage());
    // A part of the store gone or unreadable is proof of damage, told as such.
    if (EmuSqlIsDamage(code) || EmuSqlIsMissingPart(FTables.handle(), code)) {
        markDamaged(QString::fromUtf8(FTables.isOpen() ? FTables.lastMessage() : "damaged"));
        if (FTx.depth == 0)
            FFailures.setError(Damaged());
        return;
    }
    // Within a transaction the first failure is the one told; nothing more is run.
    if (FTx.depth > 0 && FTx.ok) {
        FTx.ok = false;
        FFailures.set(NotSaved(why), why, false);
    } else if (FTx.depth == 0) {
        FFailures.set(NotSaved(why), why, false);
    }
}

bool TEmuStore::begin()
{
    FLock.lock();
    if (FTx.depth++ > 0)
        return FTx.ok;
    FTx.ok = false;
    FTx.versions.clear();
    const auto refused = [this](const QString& why) {
        FFailures.set(Unavailable(why), why, true);
        FFailures.raise();
        return false;
    };
    if (!ensureOpen())
        return refused(problem());
    // The path is looked at once the transaction holds the file, so that no other program can
    // move it after: a file moved, deleted or replaced is let go (the transaction rolled back,
    // nothing having been written, and its log into it), and the call runs on the file the path
    // names now. A file put aside or replaced by another program is never written again.
    bool begun = FTables.execKept("BEGIN IMMEDIATE");
    if (!FFileName.isEmpty() && !sameFile()) {
        letGo(false);
        if (!ensureOpen())
            return refused(problem());
        begun = FTables.execKept("BEGIN IMMEDIATE");
        if (begun && !sameFile()) {
            letGo(false);
            return refused(problem());
        }
    }
    if (!begun) {
        const int code = FTables.lastCode();
        if (EmuSqlIsDamage(code))
            markDamaged(QString::fromUtf8(FTables.lastMessage()));
        return refused(reason(code));
    }
    // The store works: a cause told when a transaction could not be begun is over.
    FFailures.begun();
    FTx.changes = FTables.totalChanges();
    FTx.stoppedByDamage = false;
    FTx.ok = true;
    // Its writes are kept, to be made again should its commit want room.
    FTables.keepWrites();
    // What the last call's commit left is used while nothing was committed since.
    FTables.beginKept();
    return true;
}

bool TEmuStore::commit() { return finish(true); }

void TEmuStore::rollback() { finish(false); }

bool TEmuStore::finish(bool keep)
{
    if (!keep && FTx.depth == 1 && FTx.ok)
        FTx.abandoned = true;
    // A transaction that changed something counts itself in the file's identity.
    if (keep && FTx.depth == 1 && FTx.ok && FTables.totalChanges() > FTx.changes)
        checked(FTables.countCommit());
    bool ok = FTx.ok && keep;
    if (!keep)
        FTx.ok = false;
    if (--FTx.depth == 0) {
        const qint64 changes = ok ? FTables.totalChanges() - FTx.changes : 0;
        const bool committed = ok && FTables.execKept("COMMIT");
        // What it read and wrote is kept only after its own commit: a commit made again read
        // afresh, and a rollback leaves the file as the last commit kept it.
        if (committed)
            FTables.keptCommitted();
        else
            FTables.dropKept();
        if (ok && !committed) {
            const int code = FTables.lastCode();
            qWarning("The emulated registers' memory: COMMIT: %s", FTables.lastMessage());
            const QString why = reason(code);
            // Refused for want of space: once more, with the log written into the file first.
            const bool room = WantsRoom(FTables.handle(), code, FFileName);
            ok = room && commitAgain();
            if (!ok && EmuSqlIsDamage(code)) {
                // Proof of damage the commit found (a page it had to change is malformed):
                // nothing of the call is kept, and the file is put aside as it was before it.
                markDamaged(QString::fromUtf8(FTables.lastMessage()));
                FFailures.setError(Damaged());
            } else if (!ok) {
                FFailures.set(NotSaved(why), why, false);
            }
            if (!ok && room)
                FFailures.wantRoom(NotSaved(why));
        }
        // A transaction that failed is rolled back (unless the failure already ended it); the
        // first failure stays the one told.
        if (!ok && FTables.inTransaction())
            FTables.exec("ROLLBACK");
        // Only a commit tells whether it was stopped by damage (a rollback that reads the records
        // back after it leaves that as it was).
        if (keep)
            FCommitStoppedByDamage = !ok && FTx.stoppedByDamage;
        // A change kept: the store works, and a cause told is over.
        if (ok && changes > 0)
            FFailures.kept();
        else if (!ok && !FTx.abandoned)
            FFailures.raise();
        else if (ok && keep && !FFailures.roomWanted().isEmpty())
            tryRoom();
        FTx.abandoned = false;
        FTx.ok = false;
        FTables.forgetWrites();
        FTx.versions.clear();
    }
    FLock.unlock();
    return ok;
}

bool TEmuStore::commitAgain()
{
    if (FTables.inTransaction())
        FTables.exec("ROLLBACK");
    // The log into the file and cut back to nothing: it takes no space until the next commit.
    if (!FTables.checkpoint(SQLITE_CHECKPOINT_TRUNCATE) || !FTables.exec("BEGIN IMMEDIATE"))
        return false;
    bool ok = true;
    // Made again only on what the call read: no device changed since.
    for (auto it = FTx.versions.begin(); ok && it != FTx.versions.end(); ++it) {
        qint64 now = -1;
        const TEmuOutcome read = FTables.version(it->first, now);
        checked(read);
        ok = !read.failed() && now == it->second;
    }
    if (ok)
        ok = done(FTables.makeWritesAgain()) && done(FTables.countCommit());
    ok = ok && FTables.exec("COMMIT");
    if (!ok && FTables.inTransaction())
        FTables.exec("ROLLBACK");
    return ok;
}

void TEmuStore::tryRoom()
{
    // A file at the size limit stays there (a limit is the process's for its life): only a change
    // kept ends the want then, such as a receipt cancelled, which takes no more room.
    if (AtSizeLimit(FFileName, 0))
        return;
    // A write that changes nothing (the layout number set to itself, which writes the file's
    // first page): kept, it shows there is room on the disk again.
    const QByteArray probe = QStringLiteral("PRAGMA user_version=%1").arg(Layout).toUtf8();
    if (FTables.exec("BEGIN IMMEDIATE") && FTables.exec(probe.constData()) && FTables.exec("COMMIT")) {
        FFailures.wantRoom({});
        return;
    }
    if (FTables.inTransaction())
        FTables.exec("ROLLBACK");
}

QString TEmuStore::wantsRoom() const
{
    std::lock_guard guard(FLock);
    return FCondition == TCondition::Open ? FFailures.roomWanted() : QString();
}

bool TEmuStore::stoppedByDamage() const
{
    std::lock_guard guard(FLock);
    return FCommitStoppedByDamage;
}

bool TEmuStore::failed() const
{
    std::lock_guard guard(FLock);
    return FTx.depth > 0 && !FTx.ok;
}

QString TEmuStore::error() const
{
    std::lock_guard guard(FLock);
    return FFailures.error();
}

quint64 TEmuStore::version(const QString& device)
{
    std::lock_guard guard(FLock);
    qint64 version = 0;
    bool found = false;
    if (usable()) {
        qint64 read = 0;
        found = checked(FTables.version(device, read)) == TRead::Found;
        if (found)
            version = read;
    }
    if (FTx.depth > 0)
        FTx.versions.insert(device, found ? version : -1);
    // A device the store knows has made at least one change, and far fewer than could wrap.
    if (found && (version < 1 || quint64(version) > MaxVersion)) {
        markDamaged(QStringLiteral("%1: the device's version is %2").arg(device).arg(version));
        return 0;
    }
    return quint64(version);
}

void TEmuStore::setVersion(const QString& device, quint64 version)
{
    std::lock_guard guard(FLock);
    // Never written beyond what is read back (unreachable but by a version found damaged).
    if (usable())
        checked(version <= MaxVersion
                ? FTables.setVersion(device, version)
                : TEmuOutcome::failure(SQLITE_RANGE, QStringLiteral("a version beyond its range")));
}

void TEmuStore::removeDevice(const QString& device)
{
    std::lock_guard guard(FLock);
    if (usable())
        checked(FTables.removeDevice(device));
}

quint64 TEmuStore::recordRowsRead() { return TEmuStoreTables::recordRowsRead(); }

bool TEmuStore::record(const QString& device, const QString& family, QByteArray& head, quint64& version)
{
    std::lock_guard guard(FLock);
    return usable() && checked(FTables.recordHead(device, family, head, version)) == TRead::Found;
}

TEmuStore::TRead TEmuStore::readRecord(
    const QString& device, const QString& family, QByteArray& bytes, quint64& version)
{
    std::lock_guard guard(FLock);
    return usable() ? checked(FTables.readRecord(device, family, bytes, version)) : TRead::Failed;
}

void TEmuStore::writeRecord(
    const QString& device, const QString& family, quint64 version, const QByteArray& bytes, const QByteArray* saved)
{
    std::lock_guard guard(FLock);
    if (usable())
        checked(FTables.writeRecord(device, family, version, bytes, saved));
}

void TEmuStore::markReset(const QString& device, const QString& family, quint64 version)
{
    std::lock_guard guard(FLock);
    if (usable())
        checked(FTables.markReset(device, family, version));
}

QList<QString> TEmuStore::changedSince(const QString& device, quint64 version)
{
    std::lock_guard guard(FLock);
    QList<QString> families;
    const quint64 current = this->version(device);
    QList<QPair<QString, qint64>> changed;
    if (usable())
        checked(FTables.changedSince(device, version, changed));
    // A record's version lies within 1..the device's: any other is proof of damage.
    bool sound = true;
    for (const auto& [family, at] : std::as_const(changed)) {
        if (at < 1 || quint64(at) > current) {
            if (sound)
                markDamaged(QStringLiteral("%1: the record %2 has version %3, the device %4")
                                .arg(device, family)
                                .arg(at)
                                .arg(current));
            sound = false;
        }
        families.append(family);
    }
    return sound ? families : QList<QString>();
}
