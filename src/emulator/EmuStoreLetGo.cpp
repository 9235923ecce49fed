// Letting go of the store's file and putting a damaged one aside: its log written into it
// wherever it now is, a deleted one kept in a copy, never a commit lost.
#include "EmuStore.h"
#include "emulator/EmuStoreFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>
#include <sys/stat.h>

using namespace EmuStoreFiles;

void TEmuStore::close(bool checkpoint) { FTables.close(checkpoint); }

bool TEmuStore::sameFile() const
{
    struct stat st { };
    return ::stat(FFileName.toLocal8Bit().constData(), &st) == 0
        && TFileId {quint64(st.st_dev), quint64(st.st_ino)} == FFile;
}

void TEmuStore::letGo(bool here)
{
    if (!FTables.isOpen())
        return;
    if (FTables.inTransaction())
        FTables.exec("ROLLBACK");
    if (here) {
        // Whatever the log holds goes into the file now; the last connection to close removes
        // the log, which is this file's.
        FTables.checkpoint(SQLITE_CHECKPOINT_PASSIVE);
        close(true);
        return;
    }
    // The path names no file or another one. Where this one is now, and whether it still is.
    QString now;
    bool deleted = false;
    const bool found = FindOpenFile(FFile.device, FFile.inode, now, deleted);
    const bool other = QFileInfo::exists(FFileName);
    // Moved or deleted, and nothing made at the path since: the log at the old name is still
    // this file's, and goes into it.
    if (!other && !writeLogIntoFile() && found && !deleted)
        carryLog(now);
    if (other) {
        FGone = TGone::Replaced;
        FGoneTo = found && !deleted ? now : QString();
    } else if (found && !deleted) {
        FGone = TGone::Moved;
        FGoneTo = now;
    } else {
        FGone = TGone::Deleted;
        FGoneTo = keepDeleted();
    }
    // Closed with no checkpoint and no log removed by its name (which may be another file's).
    close(false);
    FCondition = TCondition::Gone;
}

bool TEmuStore::writeLogIntoFile()
{
    // Through this connection, wherever the file is, and cut back, so that a new file at the
    // path never takes the log for its own.
    int log = 0, copied = 0;
    if (FTables.checkpoint(SQLITE_CHECKPOINT_TRUNCATE, &log, &copied) && log == copied)
        return true;
    qWarning("The emulated registers' memory %s: its log could not be written into it: %s", qPrintable(FFileName),
        FTables.lastMessage());
    return false;
}

void TEmuStore::carryLog(const QString& now)
{
    // What could not be written goes with the file: its log is put beside it, where the next
    // opening of it finds it, never left at the path for a new file to remove.
    if (!QFileInfo::exists(now + QStringLiteral("-wal")))
        QFile::rename(FFileName + QStringLiteral("-wal"), now + QStringLiteral("-wal"));
}

QString TEmuStore::keepDeleted()
{
    // What it held is kept in a copy beside the path (unless its folder went with it). The copy
    // is written under a name of its own and takes its dated name only when whole, so that a
    // copy cut short is never taken for the memory.
    const QString copy = DatedName(FFileName, "deleted");
    const QString partial = copy + QStringLiteral(".part");
    const QString folder = QFileInfo(FFileName).absolutePath();
    if (QFileInfo::exists(folder) && FTables.copyTo(partial).ok() && QFile::rename(partial, copy))
        return copy;
    if (QFileInfo::exists(folder)) {
        qWarning("The emulated registers' memory %s was deleted and could not be kept: %s", qPrintable(FFileName),
            FTables.lastMessage());
        QFile::remove(partial);
    }
    return {};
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

QString TEmuStore::putAside(QString* error)
{
    std::lock_guard guard(FLock);
    if (FTables.inTransaction())
        FTables.exec("ROLLBACK");
    // The log is written into the file first (it is the file's as long as the path names it),
    // so that the copy holds every commit as the file holds it.
    const bool here = FTables.isOpen() && sameFile();
    if (here)
        FTables.checkpoint(SQLITE_CHECKPOINT_TRUNCATE);
    close(false);
    FCondition = TCondition::Gone;
    // Kept beside itself with its log, so that nothing of it is lost; a new store starts.
    const QString target = DatedName(FFileName, "damaged");
    if (!QFile::rename(FFileName, target)) {
        if (error)
            *error = QStringLiteral("не удалось переименовать файл «%1»").arg(QDir::toNativeSeparators(FFileName));
        return {};
    }
    const QString wal = FFileName + QStringLiteral("-wal");
    if (QFileInfo::exists(wal))
        QFile::rename(wal, target + QStringLiteral("-wal"));
    QFile::remove(FFileName + QStringLiteral("-shm"));
    qWarning("The emulated registers' memory %s (%s) is kept as %s", qPrintable(FFileName), qPrintable(FDamage.why()),
        qPrintable(target));
    return target;
}
