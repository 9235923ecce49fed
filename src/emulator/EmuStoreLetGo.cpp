// Letting go of the store's file and putting a damaged one aside: its log written into it
// through this connection wherever the file now is, nothing of it left under the path's names,
// a deleted one kept in a copy, a file put aside kept as found, never a commit lost.
#include "EmuStore.h"
#include "emulator/EmuStoreFiles.h"
#include "emulator/EmuStoreLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <sqlite3.h>
#include <unistd.h>

using namespace EmuStoreFiles;

namespace {

QString LogOf(const QString& file) { return file + QStringLiteral("-wal"); }
QString IndexOf(const QString& file) { return file + QStringLiteral("-shm"); }

} // namespace

void TEmuStore::close(bool checkpoint) { FTables.close(checkpoint); }

bool TEmuStore::sameFile() const { return FFile.known() && FileIdOf(FFileNameLocal) == FFile; }

void TEmuStore::letGo(bool here)
{
    if (!FTables.isOpen())
        return;
    if (FTables.inTransaction())
        FTables.exec("ROLLBACK");
    if (here && sameFile()) {
        // Whatever the log holds goes into the file now. The last connection to close removes
        // the log and the index by their names: only while they are still this file's (a log
        // taken away is written into the file through this connection and left where it is).
        if (!FLog.known() || FileIdOf(LogOf(FFileName)) == FLog) {
            FTables.checkpoint(SQLITE_CHECKPOINT_PASSIVE);
            close(true);
        } else {
            writeLogIntoFile();
            close(false);
        }
        return;
    }
    // The path names another file or none. Where this one is now, and whether it still is.
    QString now;
    bool deleted = false;
    const bool found = FindOpenFile(FFile, now, deleted);
    const bool other = QFileInfo::exists(FFileName);
    // Another program found it damaged and put it aside: it is kept as found, nothing written.
    const bool setAside = found && !deleted && now.startsWith(FFileName + QStringLiteral(".damaged-"));
    // A log another file's program took for its own (it opened that file at the path before this
    // one let go) is neither written into this file nor touched by its names.
    const bool own = logIsOwn();
    // First the path's names stop giving this file's log and index, so that a program opening the
    // file now at the path never takes them: the log is parked under a name no file takes until
    // it is written, the index (which holds nothing the file needs) removed. Names that give
    // another file's are left alone.
    const QString parked = DatedName(LogOf(FFileName), "kept");
    const bool moved = own && RenameIfSame(LogOf(FFileName), FLog, parked);
    if (own)
        RemoveIfSame(IndexOf(FFileName), FIndex);
    const bool written = own && !setAside && writeLogIntoFile();
    if (!found || deleted) {
        FGone = TGone::Deleted;
        FGoneTo = keepDeleted(own);
    } else if (other) {
        FGone = TGone::Replaced;
        FGoneTo = now;
    } else {
        FGone = TGone::Moved;
        FGoneTo = now;
    }
    // Written into the file, or copied with a deleted one: the log is no longer needed. Else it
    // goes beside the file where it is now, or stays parked with every commit it holds.
    if (moved && (written || (FGone == TGone::Deleted && !FGoneTo.isEmpty())))
        QFile::remove(parked);
    else if (moved && FGone != TGone::Deleted)
        carryLog(parked, now);
    // Closed with no checkpoint and no log removed by its name (which may be another file's).
    close(false);
    FCondition = TCondition::Gone;
}

bool TEmuStore::logIsOwn()
{
    // Read by hand through this process's own descriptor of it, wherever its name now is.
    const QString log = HeldName(FLog);
    int pageSize = 0;
    if (log.isEmpty() || !FTables.readPageSize(pageSize).ok())
        return true;
    EmuStoreLog::TFileFacts facts;
    facts.pageSize = pageSize;
    facts.application = ApplicationId;
    facts.identity = FIdentity;
    facts.identityPage = FIdentityPage;
    const EmuStoreLog::TVerdict verdict = EmuStoreLog::Judge(log, facts);
    if (verdict.owner != EmuStoreLog::TOwner::Foreign)
        return true;
    qWarning("The emulated registers' memory %s: its log is another file's by now (%s): it is left as it is",
        qPrintable(FFileName), qPrintable(verdict.why));
    return false;
}

bool TEmuStore::writeLogIntoFile()
{
    // Through this connection, wherever the file is, and cut to nothing, so that no file ever
    // takes the log for its own.
    int log = 0, copied = 0;
    if (FTables.checkpoint(SQLITE_CHECKPOINT_TRUNCATE, &log, &copied) && log == copied)
        return true;
    qWarning("The emulated registers' memory %s: its log could not be written into it: %s", qPrintable(FFileName),
        FTables.lastMessage());
    return false;
}

void TEmuStore::carryLog(const QString& log, const QString& now)
{
    // What could not be written goes with the file: its log is put beside it, where the next
    // opening of it finds it, never over another.
    const QString beside = QFileInfo::exists(LogOf(now)) ? DatedName(LogOf(now), "kept") : LogOf(now);
    if (!QFile::rename(log, beside))
        qWarning("The emulated registers' memory %s: its log could not be put beside it: it is kept as %s",
            qPrintable(now), qPrintable(log));
}

QString TEmuStore::keepDeleted(bool throughLog)
{
    // What it held is kept in a copy beside the path (unless its folder went with it). The copy
    // is written under a name of its own and takes its dated name only when whole, so that a
    // copy cut short is never taken for the memory. Read through this connection, with its log;
    // when the log is another file's by now, the file alone (its log was written into it before
    // another program could take it).
    const QString folder = QFileInfo(FFileName).absolutePath();
    if (!QFileInfo::exists(folder))
        return {};
    // Another program that held it may keep it too. A copy of the file as it is now (the same
    // identity and the same count of commits) is named rather than a second one kept: the first
    // by name of those there, which every program that held it names alike.
    QByteArray id;
    qint64 commits = -1;
    const bool known = throughLog && FTables.identity(id, commits).ok();
    const auto first = [&]() -> QString {
        const QString prefix = QFileInfo(FFileName).fileName() + QStringLiteral(".deleted-");
        for (const QString& name : QDir(folder).entryList({prefix + QLatin1Char('*')}, QDir::Files, QDir::Name)) {
            EmuStoreLog::TFileFacts facts;
            const QString candidate = QDir(folder).filePath(name);
            if (!name.contains(QLatin1String(".part")) && EmuStoreLog::ReadFileFacts(candidate, facts)
                && facts.identity == id && facts.commits == commits)
                return candidate;
        }
        return {};
    };
    if (const QString kept = known ? first() : QString(); !kept.isEmpty())
        return kept;
    // Written under a name of this copy's own (another program may be keeping its copy at the
    // same moment), then given the first free dated name, never over another's.
    static std::atomic<int> copies {0};
    const QString partial = FFileName + QStringLiteral(".deleted.part-%1-%2").arg(::getpid()).arg(++copies);
    const QString held = HeldName(FFile);
    const bool made = throughLog ? FTables.copyTo(partial).ok() : !held.isEmpty() && QFile::copy(held, partial);
    QString copy;
    if (made)
        copy = PublishAs(partial, FFileName, "deleted");
    if (copy.isEmpty())
        qWarning("The emulated registers' memory %s was deleted and could not be kept: %s", qPrintable(FFileName),
            made ? "its copy could not be named" : FTables.lastMessage());
    QFile::remove(partial);
    // Another program kept the same at the same moment: one of the two stays.
    if (const QString kept = known && !copy.isEmpty() ? first() : QString(); !kept.isEmpty() && kept != copy) {
        QFile::remove(copy);
        return kept;
    }
    return copy;
}

bool TEmuStore::letGoIfMoved()
{
    std::lock_guard guard(FLock);
    if (FCondition != TCondition::Open || FFileName.isEmpty() || sameFile())
        return false;
    letGo(false);
    return true;
}

TEmuStore::TGone TEmuStore::gone() const
{
    std::lock_guard guard(FLock);
    return FGone;
}

QString TEmuStore::goneTo() const
{
    std::lock_guard guard(FLock);
    return FGoneTo;
}

QString TEmuStore::takeKeptLog()
{
    std::lock_guard guard(FLock);
    return std::exchange(FKeptLog, QString());
}

QString TEmuStore::putAside(QString* error)
{
    std::lock_guard guard(FLock);
    if (FTables.inTransaction())
        FTables.exec("ROLLBACK");
    // A store closed at its opening left the file at the path as it found it, with the log beside
    // it; an open one still names its own file and log only while the names give them.
    const bool open = FTables.isOpen();
    const bool here = !open || sameFile();
    const bool logHere = !open || !FLog.known() || FileIdOf(LogOf(FFileName)) == FLog;
    QString now;
    bool deleted = false;
    const bool found = open && !here && FindOpenFile(FFile, now, deleted) && !deleted;
    // Nothing is written into it: the file and its log are kept exactly as found.
    close(false);
    FCondition = TCondition::Gone;
    if (!here) {
        // Moved or deleted meanwhile: whatever is at the path now is not this file.
        if (found)
            return now;
        if (error)
            *error = QStringLiteral("файл «%1» удалён").arg(QDir::toNativeSeparators(FFileName));
        return {};
    }
    // Kept beside itself with its log, so that nothing of it is lost; a new store starts.
    const QString target = DatedName(FFileName, "damaged");
    if (!QFile::rename(FFileName, target)) {
        if (error)
            *error = QStringLiteral("не удалось переименовать файл «%1»").arg(QDir::toNativeSeparators(FFileName));
        return {};
    }
    if (logHere && QFileInfo::exists(LogOf(FFileName)) && !QFile::rename(LogOf(FFileName), LogOf(target)))
        qWarning("The emulated registers' memory %s: its log could not be kept beside it", qPrintable(target));
    if (!open || !FIndex.known() || FileIdOf(IndexOf(FFileName)) == FIndex)
        QFile::remove(IndexOf(FFileName));
    qWarning("The emulated registers' memory %s (%s) is kept as %s", qPrintable(FFileName), qPrintable(FDamage.why()),
        qPrintable(target));
    return target;
}
