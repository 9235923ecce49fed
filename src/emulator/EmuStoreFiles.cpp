#include "EmuStoreFiles.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

qint64 SizeOf(const QString& file)
{
    struct stat st { };
    return ::stat(file.toLocal8Bit().constData(), &st) == 0 ? qint64(st.st_size) : 0;
}

#ifdef Q_OS_LINUX
// Whether anybody holds a lock (POSIX or open file description, as SQLite takes them) on any
// byte of the file open as `fd`; unknown (nullopt) when the system does not answer.
std::optional<bool> LockedByAnyone(int fd)
{
    // A write lock over the whole file conflicts with every lock another holds (a lock taken with
    // flock, which SQLite does not take, is not seen).
    struct flock probe { };
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_GETLK, &probe) != 0)
        return std::nullopt;
    return probe.l_type != F_UNLCK;
}

// How long the second reading of the system's list of locks waits after the first.
constexpr useconds_t StrangerRecheckUs = 20000;

// A file as the system's list of locks names it: "<major>:<minor>:<inode>", the device's numbers
// in hex.
QString LockKey(const EmuStoreFiles::TFileId& id)
{
    return QStringLiteral("%1:%2:%3")
        .arg(uint(major(dev_t(id.device))), 2, 16, QLatin1Char('0'))
        .arg(uint(minor(dev_t(id.device))), 2, 16, QLatin1Char('0'))
        .arg(id.inode);
}

// The process `pid` is ending or gone: its state ("Z" or "X") or the flag the system sets as it
// begins to end (PF_EXITING, before it closes any of the process's descriptors) in
// /proc/<pid>/stat, or no such process. A number that names no process (an open file
// description's lock, or a process this one cannot see) is not.
bool Ending(const QString& pid)
{
    bool number = false;
    if (const long id = pid.toLong(&number); !number || id <= 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    // "<pid> (<name>) <state> <ppid> <pgrp> <session> <tty> <tpgid> <flags> ...": the name may
    // hold spaces and parentheses, so the fields are counted from its last ')'.
    const QByteArray line = stat.readAll();
    const qsizetype named = line.lastIndexOf(')');
    if (named < 0)
        return true;
    const QList<QByteArray> fields = line.mid(named + 1).simplified().split(' ');
    if (fields.size() < 7)
        return true;
    constexpr quint64 PfExiting = 0x4;
    return fields[0] == "Z" || fields[0] == "X" || (fields[6].toULongLong() & PfExiting) != 0;
}

// The holders of a lock on the index `shmKey` that hold none on the file `dbKey`, less those
// ending, from one reading of the system's list of locks (none when it cannot be read).
QSet<QString> Strangers(const QString& shmKey, const QString& dbKey)
{
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return {};
    // "<n>: POSIX|OFDLCK ADVISORY READ|WRITE <pid> <major>:<minor>:<inode> <start> <end>" (an
    // open file description's lock has the pid -1); a lock waited for is marked "->" and held by
    // nobody yet.
    QSet<QString> indexHolders, fileHolders;
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || fields[1] == "->")
            continue;
        const QString pid = QString::fromLatin1(fields[4]);
        const QString where = QString::fromLatin1(fields[5]);
        if (where == shmKey)
            indexHolders.insert(pid);
        else if (where == dbKey)
            fileHolders.insert(pid);
    }
    QSet<QString> strangers;
    for (const QString& pid : indexHolders - fileHolders)
        if (!Ending(pid))
            strangers.insert(pid);
    return strangers;
}
#endif

} // namespace

qint64 EmuStoreFiles::FileSizeLimit()
{
    rlimit limit {};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return -1;
    return qint64(limit.rlim_cur);
}

bool EmuStoreFiles::AtSizeLimit(const QString& file, int errnoValue)
{
    const qint64 limit = FileSizeLimit();
    if (limit < 0)
        return false;
    if (errnoValue == EFBIG)
        return true;
    // A write that stopped short of the limit by less than a page or two.
    constexpr qint64 Slack = 65536;
    return SizeOf(file) + Slack >= limit || SizeOf(file + QStringLiteral("-wal")) + Slack >= limit;
}

bool EmuStoreFiles::Writable(const QString& path) { return ::access(path.toLocal8Bit().constData(), W_OK) == 0; }

bool EmuStoreFiles::NeverWritten(const QString& file)
{
    QFile f(file);
    if (f.size() == 0)
        return true;
    if (f.size() > 1024 * 1024 || !f.open(QIODevice::ReadOnly))
        return false;
    const auto zeroes = [](const QByteArray& bytes) {
        return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; });
    };
    // A store's file starts with its header: the rest is read only when that is missing.
    const QByteArray head = f.read(100);
    if (!zeroes(head))
        return false;
    const QByteArray rest = f.readAll();
    return head.size() + rest.size() == f.size() && zeroes(rest);
}

EmuStoreFiles::TFileId EmuStoreFiles::FileIdOf(const QString& name) { return FileIdOf(name.toLocal8Bit()); }

EmuStoreFiles::TFileId EmuStoreFiles::FileIdOf(const QByteArray& name)
{
    struct stat st { };
    if (name.isEmpty() || ::stat(name.constData(), &st) != 0)
        return {};
    return {quint64(st.st_dev), quint64(st.st_ino)};
}

namespace {

// The descriptor of this process that holds `file`: its link in /proc/self/fd, and the file's
// state; false when none does.
bool HeldDescriptor(const EmuStoreFiles::TFileId& file, QByteArray& link, struct stat& st)
{
#ifdef Q_OS_LINUX
    if (!file.known())
        return false;
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds)
        return false;
    bool found = false;
    while (const dirent* entry = ::readdir(fds)) {
        if (entry->d_name[0] == '.')
            continue;
        link = QByteArray("/proc/self/fd/") + entry->d_name;
        if (::stat(link.constData(), &st) == 0 && quint64(st.st_dev) == file.device
            && quint64(st.st_ino) == file.inode) {
            found = true;
            break;
        }
    }
    ::closedir(fds);
    return found;
#else
    Q_UNUSED(file);
    Q_UNUSED(link);
    Q_UNUSED(st);
    return false;
#endif
}

// The name of `file` in `folder`, or empty when it has none there.
QString NameInFolder(const QString& folder, const EmuStoreFiles::TFileId& file)
{
    DIR* dir = ::opendir(folder.toLocal8Bit().constData());
    if (!dir)
        return {};
    QString name;
    while (const dirent* entry = ::readdir(dir)) {
        if (quint64(entry->d_ino) != file.inode || entry->d_name[0] == '.')
            continue;
        const QString candidate = folder + QLatin1Char('/') + QString::fromLocal8Bit(entry->d_name);
        if (EmuStoreFiles::FileIdOf(candidate) == file) {
            name = candidate;
            break;
        }
    }
    ::closedir(dir);
    return name;
}

} // namespace

bool EmuStoreFiles::IsOpenHere(const TFileId& file)
{
    QByteArray link;
    struct stat st { };
    return HeldDescriptor(file, link, st);
}

QString EmuStoreFiles::HeldName(const TFileId& file)
{
    QByteArray link;
    struct stat st { };
    return HeldDescriptor(file, link, st) ? QString::fromLocal8Bit(link) : QString();
}

bool EmuStoreFiles::FindOpenFile(const TFileId& file, QString& path, bool& deleted)
{
    QByteArray link;
    struct stat st { };
    if (!HeldDescriptor(file, link, st))
        return false;
    char target[4096];
    const ssize_t size = ::readlink(link.constData(), target, sizeof target - 1);
    if (size <= 0)
        return false;
    path = QString::fromLocal8Bit(target, int(size));
    deleted = false;
    // The system marks the name a descriptor was reached by once that name is gone.
    const QLatin1String gone(" (deleted)");
    if (!path.endsWith(gone) || FileIdOf(path) == file)
        return true;
    path.chop(gone.size());
    if (st.st_nlink > 0) {
        // Still linked under another name: the one beside its old name, if that is where it is.
        const QString other = NameInFolder(QFileInfo(path).absolutePath(), file);
        if (!other.isEmpty()) {
            path = other;
            return true;
        }
    }
    deleted = true;
    return true;
}

bool EmuStoreFiles::IndexServesAnotherFile(const QString& index, const QString& file)
{
#ifdef Q_OS_LINUX
    const TFileId shm = FileIdOf(index);
    const TFileId db = FileIdOf(file);
    if (!shm.known())
        return false;
    // Most often nobody holds the index (one left beside the file by a program that ended without
    // letting go): asking the index itself costs nothing, where reading the system's list of
    // locks stops every lock operation of the system until it is read (8 to 27 ms under load). An
    // index this process holds open is not opened again here, since closing another descriptor of
    // it would drop the locks SQLite holds on it. The index is opened once and held open while
    // the system's list is read, so that its device and inode name it throughout: one removed
    // meanwhile (a program letting go of the file removes it) frees its inode for the next file
    // made on the volume, whose holder would be taken for one of this index. One this process
    // holds open is pinned already.
    const bool openHere = IsOpenHere(shm);
    const int pin = openHere ? -1 : ::open(index.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    const auto unpin = qScopeGuard([pin] {
        if (pin >= 0)
            ::close(pin);
    });
    if (!openHere) {
        struct stat pinned { };
        // An index whose name no longer gives the file first asked is no evidence.
        if (pin < 0 || ::fstat(pin, &pinned) != 0 || TFileId {quint64(pinned.st_dev), quint64(pinned.st_ino)} != shm)
            return false;
        if (LockedByAnyone(pin) == false)
            return false;
    }
    // Evidence is a holder of the index that holds no lock on the file and is not ending, found so
    // on two readings of the list a moment apart (the second read only when the first finds one).
    // A program that ends without letting go has its descriptors closed by the system one by one,
    // so that for a moment it may hold the index's lock and no longer the file's: it is marked as
    // ending before the first is closed, and a holder the list names by no process (a lock of an
    // open file description) or a number taken since by another process is told by the second
    // reading, by which the ending program holds nothing.
    const QString shmKey = LockKey(shm), dbKey = db.known() ? LockKey(db) : QString();
    const QSet<QString> first = Strangers(shmKey, dbKey);
    if (first.isEmpty())
        return false;
    ::usleep(StrangerRecheckUs);
    return first.intersects(Strangers(shmKey, dbKey));
#else
    Q_UNUSED(index);
    Q_UNUSED(file);
    return false;
#endif
}

namespace {

// SQLite's locks (its unix build): a connection holds a read lock on the file's 510 shared bytes
// (from 2 past its pending byte, 0x40000000) while it is open in the log mode; a last connection
// closing takes a write lock over them before it checkpoints and removes the log. In the index,
// byte 120 is the lock of its writer and 121 that of its checkpointer, each taken for writing.
constexpr off_t SharedBytes = 0x40000000 + 2;
constexpr off_t SharedLength = 510;
constexpr off_t WriterByte = 120;
constexpr off_t LockedIndexBytes = 2;

// A read lock of the open file description `fd` on `length` bytes from `start`, not waited for.
bool ReadLock(int fd, off_t start, off_t length)
{
#ifdef Q_OS_LINUX
    struct flock lock { };
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
#else
    Q_UNUSED(fd);
    Q_UNUSED(start);
    Q_UNUSED(length);
    return false;
#endif
}

} // namespace

EmuStoreFiles::TQuietLog::TQuietLog(const QString& file, const QString& index) : FIndex(index)
{
    // The file first: held, it cannot be closed by its last connection, whose index alone is
    // removed with it, so that an index found now stays the file's index while this lives.
    FFile = ::open(file.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (FFile < 0)
        return;
    if (!ReadLock(FFile, SharedBytes, SharedLength)) {
        FBusy = errno == EAGAIN || errno == EACCES;
        return;
    }
    FIndexFd = ::open(index.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (FIndexFd < 0) {
        FHeld = errno == ENOENT;
        return;
    }
    // An index removed since it was opened (by a program setting aside the log beside it) is
    // another moment's: taken as busy, to be asked again.
    struct stat opened { };
    if (::fstat(FIndexFd, &opened) != 0
        || FileIdOf(index) != TFileId {quint64(opened.st_dev), quint64(opened.st_ino)}) {
        FBusy = true;
        return;
    }
    FHeld = ReadLock(FIndexFd, WriterByte, LockedIndexBytes);
    FBusy = !FHeld && (errno == EAGAIN || errno == EACCES);
}

EmuStoreFiles::TQuietLog::~TQuietLog()
{
    // The index first, then the file, so that a program reading the system's list of locks never
    // finds this process holding the index without the file.
    if (FIndexFd >= 0)
        ::close(FIndexFd);
    if (FFile >= 0)
        ::close(FFile);
}

bool EmuStoreFiles::TQuietLog::indexMade() const { return FIndexFd < 0 && FileIdOf(FIndex).known(); }

bool EmuStoreFiles::RemoveIfSame(const QString& name, const TFileId& file)
{
    return file.known() && FileIdOf(name) == file && ::unlink(name.toLocal8Bit().constData()) == 0;
}

bool EmuStoreFiles::RenameIfSame(const QString& name, const TFileId& file, const QString& to)
{
    return file.known() && FileIdOf(name) == file
        && ::rename(name.toLocal8Bit().constData(), to.toLocal8Bit().constData()) == 0;
}

QString EmuStoreFiles::DatedName(const QString& file, const char* what)
{
    const QString base = file + QLatin1Char('.') + QLatin1String(what) + QLatin1Char('-')
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = base;
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = base + QStringLiteral("-%1").arg(n);
    return name;
}

QString EmuStoreFiles::PublishAs(const QString& made, const QString& file, const char* what)
{
    // A link is made only where no file is: taken meanwhile, the next name is tried. A volume
    // with no links (a memory card's) takes a rename, which Qt makes only where no file is.
    for (int tries = 0; tries < 100; ++tries) {
        const QString name = DatedName(file, what);
        if (::link(made.toLocal8Bit().constData(), name.toLocal8Bit().constData()) == 0)
            return name;
        if (errno != EEXIST)
            return QFile::rename(made, name) ? name : QString();
    }
    return {};
}
