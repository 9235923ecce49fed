#include "EmuStore.h"

#include "common/errors/Errors.h"
#include "emulator/EmuSql.h"
#include "emulator/EmuStoreNotices.h"
#include "emulator/EmuStoreUpgrades.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtGlobal>

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How long a call waits for another program's call on the same store.
std::atomic<int> DefaultBusyMs {15000};

qint64 SizeOf(const QString& file)
{
    struct stat st { };
    return ::stat(file.toLocal8Bit().constData(), &st) == 0 ? qint64(st.st_size) : 0;
}

// The limit on the size of a file this process writes, or -1 when there is none.
qint64 FileSizeLimit()
{
    rlimit limit {};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return -1;
    return qint64(limit.rlim_cur);
}

// The file or its log reached the size limit of the process (the system answers EFBIG, or a
// short write that the database reports as a full disk).
bool AtSizeLimit(const QString& file, int errnoValue)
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

// A commit that failed for want of space: a full disk or the size limit (the system's error
// may be gone by the time the failure is reported: the size of the files tells then).
bool WantsRoom(sqlite3* db, int code, const QString& file)
{
    const int errnoValue = db ? sqlite3_system_errno(db) : 0;
    return (code & 0xFF) == SQLITE_FULL
        || ((code & 0xFF) == SQLITE_IOERR
            && (errnoValue == ENOSPC || errnoValue == EFBIG || AtSizeLimit(file, errnoValue)));
}

bool Writable(const QString& path) { return ::access(path.toLocal8Bit().constData(), W_OK) == 0; }

// Why a statement on `file` failed, in Russian, from its code and the system's error.
QString Reason(sqlite3* db, int code, const QString& file)
{
    const int errnoValue = db ? sqlite3_system_errno(db) : 0;
    const QString folder = QFileInfo(file).absolutePath();
    const auto sizeLimit = [] {
        return QStringLiteral("файл достиг предельного размера, разрешённого программе (%1 КБ)")
            .arg(FileSizeLimit() / 1024);
    };
    const auto readOnly = [&](const QString& otherwise) {
        // The file itself, or its folder, where the log is made beside it.
        if (!file.isEmpty() && QFileInfo::exists(file) && !Writable(file))
            return QStringLiteral("файл доступен только для чтения");
        if (!file.isEmpty() && QFileInfo::exists(folder) && !Writable(folder))
            return QStringLiteral("папка «%1» доступна только для чтения").arg(QDir::toNativeSeparators(folder));
        return otherwise;
    };
    switch (code & 0xFF) {
    case SQLITE_FULL: return AtSizeLimit(file, errnoValue) ? sizeLimit() : QStringLiteral("нет места на диске");
    case SQLITE_IOERR:
        if (errnoValue == ENOSPC)
            return QStringLiteral("нет места на диске");
        if (AtSizeLimit(file, errnoValue))
            return sizeLimit();
        if (errnoValue == EACCES || errnoValue == EPERM || errnoValue == EROFS)
            return readOnly(QStringLiteral("нет доступа к файлу или его папке"));
        return QStringLiteral("ошибка чтения или записи файла");
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return QStringLiteral("файл занят другой программой");
    case SQLITE_READONLY:
        if (code == SQLITE_READONLY_DIRECTORY || code == SQLITE_READONLY_CANTINIT)
            return readOnly(
                QStringLiteral("папка «%1» доступна только для чтения").arg(QDir::toNativeSeparators(folder)));
        return readOnly(QStringLiteral("файл доступен только для чтения"));
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_CANTOPEN: return readOnly(QStringLiteral("нет доступа к файлу или его папке"));
    case SQLITE_NOMEM: return QStringLiteral("недостаточно памяти");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return QStringLiteral("файл повреждён");
    default:
        return QStringLiteral("ошибка базы данных %1 (%2)")
            .arg(code)
            .arg(QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(code)));
    }
}

// A file whose header was never written: no bytes, or (up to a bound) nothing but zeroes.
bool NeverWritten(const QString& file)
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

// Where a file this process has open is now, found by its device and inode among the process's
// open files: its path, and whether it was deleted (then the path is its last name).
bool FindOpenFile(quint64 device, quint64 inode, QString& path, bool& deleted)
{
#ifdef Q_OS_LINUX
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds)
        return false;
    bool found = false;
    while (const dirent* entry = ::readdir(fds)) {
        const QByteArray link = QByteArray("/proc/self/fd/") + entry->d_name;
        struct stat st { };
        if (entry->d_name[0] == '.' || ::stat(link.constData(), &st) != 0 || quint64(st.st_dev) != device
            || quint64(st.st_ino) != inode)
            continue;
        char target[4096];
        const ssize_t size = ::readlink(link.constData(), target, sizeof target - 1);
        if (size <= 0)
            continue;
        path = QString::fromLocal8Bit(target, int(size));
        deleted = st.st_nlink == 0;
        if (deleted && path.endsWith(QLatin1String(" (deleted)")))
            path.chop(10);
        found = true;
        break;
    }
    ::closedir(fds);
    return found;
#else
    Q_UNUSED(device);
    Q_UNUSED(inode);
    Q_UNUSED(path);
    Q_UNUSED(deleted);
    return false;
#endif
}

// A free name beside `file`: "<file>.<what>-<date>", numbered when taken.
QString DatedName(const QString& file, const char* what)
{
    const QString base = file + QLatin1Char('.') + QLatin1String(what) + QLatin1Char('-')
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = base;
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = base + QStringLiteral("-%1").arg(n);
    return name;
}

} // namespace

using namespace EmuStoreNotices;

std::shared_ptr<TEmuStore> TEmuStore::inMemory()
{
    std::shared_ptr<TEmuStore> store(new TEmuStore({}));
    TEmuStoreTables& tables = store->FTables;
    const bool ok = tables.openMemory().ok()
        && tables.exec(QStringLiteral("PRAGMA page_size=%1").arg(NewPageSize).toUtf8().constData())
        && tables.exec("BEGIN IMMEDIATE") && tables.makeTables().ok() && tables.exec("COMMIT");
    if (!ok) {
        // The reason is taken before the connection is closed.
        const QString why = QString::fromUtf8(tables.isOpen() ? tables.lastMessage() : "недостаточно памяти");
        tables.close(true);
        throw EError(QStringLiteral("Не удалось создать память эмулятора ККТ: %1").arg(why));
    }
    store->FCondition = TCondition::Open;
    return store;
}

std::shared_ptr<TEmuStore> TEmuStore::openFile(const QString& path, int waitMs)
{
#ifdef SIGXFSZ
    // A file grown past the size limit is a failed write the call answers, not the end of the program.
    static std::once_flag ignored;
    std::call_once(ignored, [] { std::signal(SIGXFSZ, SIG_IGN); });
#endif
    std::shared_ptr<TEmuStore> store(new TEmuStore(QFileInfo(path).absoluteFilePath()));
    std::lock_guard guard(store->FLock);
    const int usual = store->FBusyMs;
    if (waitMs >= 0)
        store->FBusyMs = waitMs;
    if (!store->tryOpen()) {
        // Told as the first failure of its cause.
        store->FFailures.set(Unavailable(store->problem()), store->problem(), true);
        store->FFailures.raise();
    }
    store->FBusyMs = usual;
    store->FTables.setBusyTimeout(usual);
    return store;
}

QString TEmuStore::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Lumidor/Emulator/registers.db");
}

void TEmuStore::setDefaultBusyTimeout(int ms) { DefaultBusyMs = ms; }

void TEmuStore::setBusyTimeout(int ms)
{
    std::lock_guard guard(FLock);
    FBusyMs = ms;
    FTables.setBusyTimeout(ms);
}

int TEmuStore::busyTimeout() const
{
    std::lock_guard guard(FLock);
    return FBusyMs;
}

TEmuStore::TEmuStore(QString fileName) : FFileName(std::move(fileName)), FBusyMs(DefaultBusyMs) { }

TEmuStore::~TEmuStore()
{
    if (FCondition == TCondition::Open && !FFileName.isEmpty())
        letGo(sameFile());
    else
        close(false);
}

void TEmuStore::close(bool checkpoint) { FTables.close(checkpoint); }

bool TEmuStore::tryOpen()
{
    TFound found;
    TEmuOutcome outcome = prepareFile();
    if (outcome.ok())
        outcome = connect();
    if (outcome.ok())
        outcome = readFound(found);
    if (outcome.ok())
        outcome = checkFound(found);
    if (outcome.ok())
        outcome = configure(found);
    if (outcome.ok())
        outcome = makeOrBringUp(found);
    if (outcome.ok())
        outcome = identify();
    if (outcome.ok()) {
        FCondition = TCondition::Open;
        FProblem.clear();
        return true;
    }
    // Proof marks the store damaged; any other failure leaves the file as it is, with its reason.
    if (outcome.damaged())
        markDamaged(outcome.why(), outcome.damage());
    else if (outcome.code() != 0 && EmuSqlIsDamage(outcome.code()))
        markDamaged(QString::fromUtf8(FTables.lastMessage()));
    else if (outcome.code() != 0)
        FProblem = Reason(FTables.handle(), outcome.code(), FFileName);
    else
        FProblem = outcome.why();
    close(true);
    return false;
}

TEmuOutcome TEmuStore::prepareFile()
{
    const QFileInfo info(FFileName);
    const bool unborn = !info.exists() || NeverWritten(FFileName);
    // A log beside a file that holds nothing is another file's (one moved away while a program
    // still had it open): the database would remove it as it makes the new file. It is kept
    // under a dated name instead, with every commit it holds.
    const QString wal = FFileName + QStringLiteral("-wal");
    if (unborn && QFileInfo(wal).size() > 0) {
        const QString kept = DatedName(wal, "kept");
        if (!QFile::rename(wal, kept))
            return TEmuOutcome::unavailable(
                QStringLiteral("рядом с файлом лежит журнал другого файла («%1»), и его не удалось переименовать")
                    .arg(QDir::toNativeSeparators(wal)));
        qWarning("The emulated registers' memory %s: the log of another file beside it is kept as %s",
            qPrintable(FFileName), qPrintable(kept));
    }
    // A file whose header was never written holds nothing: it is made as a new store. One of
    // zeroes is cut back to no bytes first, as the database takes it.
    if (unborn && info.exists() && info.size() > 0) {
        QFile empty(FFileName);
        if (!empty.resize(0))
            return TEmuOutcome::unavailable(empty.error() == QFileDevice::ResizeError && !Writable(FFileName)
                    ? QStringLiteral("файл доступен только для чтения")
                    : QStringLiteral("не удалось подготовить пустой файл: %1").arg(empty.errorString()));
    }
    if (!QDir().mkpath(info.absolutePath()))
        return TEmuOutcome::unavailable(
            QStringLiteral("не удалось создать папку «%1»").arg(QDir::toNativeSeparators(info.absolutePath())));
    return TEmuOutcome::done();
}

TEmuOutcome TEmuStore::connect()
{
    const TEmuOutcome opened = FTables.openFile(FFileName, FBusyMs);
    if (opened.ok() && sqlite3_db_readonly(FTables.handle(), "main") == 1)
        return TEmuOutcome::failure(SQLITE_READONLY);
    return opened;
}

TEmuOutcome TEmuStore::readFound(TFound& found)
{
    const TEmuOutcome read = FTables.number("PRAGMA application_id", found.application);
    return read.ok() ? readLayout(found) : read;
}

TEmuOutcome TEmuStore::readLayout(TFound& found)
{
    const TEmuOutcome read = FTables.number("PRAGMA user_version", found.layout);
    return read.ok() ? FTables.number("SELECT count(*) FROM sqlite_schema", found.tables) : read;
}

TEmuOutcome TEmuStore::checkFound(const TFound& found)
{
    const bool made = found.tables != 0;
    if (made && found.application != ApplicationId)
        return TEmuOutcome::proof(QStringLiteral("not a register store"), TDamage::Foreign);
    if (found.layout > Layout)
        return newer(found.layout);
    if (made && found.layout < 1)
        return TEmuOutcome::proof(QStringLiteral("layout %1").arg(found.layout), TDamage::Unreadable);
    if (made && found.layout < Layout && !EmuCanUpgrade(int(found.layout)))
        return TEmuOutcome::proof(
            QStringLiteral("layout %1 has no step up to %2").arg(found.layout).arg(Layout), TDamage::Older);
    // A store of this layout that lost a table is damaged, not busy.
    if (made && found.layout == Layout)
        return FTables.checkTables();
    return TEmuOutcome::done();
}

TEmuOutcome TEmuStore::newer(qint64 layout)
{
    return TEmuOutcome::proof(
        QStringLiteral("layout %1, this program writes %2").arg(layout).arg(Layout), TDamage::Newer);
}

TEmuOutcome TEmuStore::configure(const TFound& found)
{
    // Nothing was written before this point: a file found damaged is kept as it was. A new file
    // takes small pages (before anything is written, while it still can).
    if (found.tables == 0)
        FTables.exec(QStringLiteral("PRAGMA page_size=%1").arg(NewPageSize).toUtf8().constData());
    QString mode;
    FTables.each("PRAGMA journal_mode=WAL", {}, [&mode](const TEmuStatement& row) { mode = row.text(0); });
    if (mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        return TEmuOutcome::failure(FTables.lastCode() != SQLITE_OK ? FTables.lastCode() : SQLITE_BUSY);
    FTables.exec("PRAGMA synchronous=NORMAL");
    // The log is copied into the file once it holds 1 MB of pages (1,024 of a new file's 1 KB
    // pages, 256 of an older file's 4 KB ones) and cut back to 1 MB after, so that it stays small
    // beside the data: a volume with a few megabytes free or a file-size limit of 2 MB takes it
    // as long as the database itself fits.
    qint64 pageSize = 0;
    if (!FTables.number("PRAGMA page_size", pageSize).ok() || pageSize <= 0)
        pageSize = 4096;
    FTables.exec(QStringLiteral("PRAGMA wal_autocheckpoint=%1").arg(1048576 / pageSize).toUtf8().constData());
    FTables.exec("PRAGMA journal_size_limit=1048576");
    return TEmuOutcome::done();
}

TEmuOutcome TEmuStore::makeOrBringUp(TFound& found)
{
    if (found.tables != 0 && found.layout == Layout)
        return TEmuOutcome::done();
    // A new file gets the tables; an older one its steps up, each with its layout number, all or
    // nothing.
    if (!FTables.exec("BEGIN IMMEDIATE"))
        return TEmuOutcome::failure(FTables.lastCode());
    // Another program may have made or brought up the file meanwhile: as it is now.
    TEmuOutcome outcome = readLayout(found);
    if (outcome.ok() && found.layout > Layout) {
        FTables.exec("ROLLBACK");
        return newer(found.layout);
    }
    if (outcome.ok() && found.tables == 0) {
        outcome = FTables.makeTables();
        found.layout = Layout;
    }
    if (outcome.ok() && found.layout < Layout) {
        outcome = EmuUpgrade(FTables, int(found.layout));
        if (outcome.damaged()) {
            // Nothing of the steps is kept: the file is put aside as it was found.
            FTables.exec("ROLLBACK");
            return TEmuOutcome::proof(
                QStringLiteral("%1: %2").arg(QLatin1String(OlderLayout), outcome.why()), TDamage::Older);
        }
    }
    if (outcome.ok() && FTables.exec(QStringLiteral("PRAGMA user_version=%1").arg(Layout).toUtf8().constData())
        && FTables.exec(QStringLiteral("PRAGMA application_id=%1").arg(ApplicationId).toUtf8().constData())
        && FTables.exec("COMMIT"))
        return TEmuOutcome::done();
    const int code = outcome.code() != 0 ? outcome.code() : FTables.lastCode();
    FTables.exec("ROLLBACK");
    return TEmuOutcome::failure(code);
}

TEmuOutcome TEmuStore::identify()
{
    struct stat st { };
    if (::stat(FFileName.toLocal8Bit().constData(), &st) != 0)
        return TEmuOutcome::failure(SQLITE_CANTOPEN);
    int pageSize = 0;
    if (const TEmuOutcome read = FTables.readPageSize(pageSize); !read.ok())
        return read;
    FFile = {quint64(st.st_dev), quint64(st.st_ino)};
    return TEmuOutcome::done();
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
    bool logLeft = false;
    if (!other) {
        // Moved or deleted, and nothing made at the path since: the log at the old name is
        // still this file's. It is written into the file through this connection, wherever the
        // file is, and cut back, so that a new file at the path never takes it for its own.
        int log = 0, copied = 0;
        logLeft = !FTables.checkpoint(SQLITE_CHECKPOINT_TRUNCATE, &log, &copied) || log != copied;
        if (logLeft)
            qWarning("The emulated registers' memory %s: its log could not be written into it: %s",
                qPrintable(FFileName), FTables.lastMessage());
    }
    const QString wal = FFileName + QStringLiteral("-wal");
    if (logLeft && found && !deleted && !QFileInfo::exists(now + QStringLiteral("-wal"))) {
        // What could not be written goes with the file: its log is put beside it, where the
        // next opening of it finds it, never left at the path for a new file to remove.
        QFile::rename(wal, now + QStringLiteral("-wal"));
    }
    if (other) {
        FGone = TGone::Replaced;
        FGoneTo = found && !deleted ? now : QString();
    } else if (found && !deleted) {
        FGone = TGone::Moved;
        FGoneTo = now;
    } else {
        // Deleted while open: what it held is kept in a copy beside the path (unless its folder
        // went with it). The copy is written under a name of its own and takes its dated name
        // only when whole, so that a copy cut short is never taken for the memory.
        FGone = TGone::Deleted;
        const QString copy = DatedName(FFileName, "deleted");
        const QString partial = copy + QStringLiteral(".part");
        bool kept = QFileInfo::exists(QFileInfo(FFileName).absolutePath());
        if (kept) {
            TEmuStatement vacuum(FTables.handle(), "VACUUM INTO ?1");
            kept = vacuum.prepared() && vacuum.bind({partial}).step() == TEmuStatement::TStep::Done;
        }
        kept = kept && QFile::rename(partial, copy);
        if (kept) {
            FGoneTo = copy;
        } else if (QFileInfo::exists(QFileInfo(FFileName).absolutePath())) {
            qWarning("The emulated registers' memory %s was deleted and could not be kept: %s", qPrintable(FFileName),
                FTables.lastMessage());
            QFile::remove(partial);
        }
    }
    // Closed with no checkpoint and no log removed by its name (which may be another file's).
    close(false);
    FCondition = TCondition::Gone;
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

bool TEmuStore::sameFile() const
{
    struct stat st { };
    return ::stat(FFileName.toLocal8Bit().constData(), &st) == 0
        && TFileId {quint64(st.st_dev), quint64(st.st_ino)} == FFile;
}

bool TEmuStore::ensureOpen()
{
    if (FCondition == TCondition::Open)
        return true;
    if (FCondition != TCondition::Unavailable || FFileName.isEmpty())
        return false;
    return tryOpen();
}

bool TEmuStore::available() const
{
    std::lock_guard guard(FLock);
    return FCondition == TCondition::Open;
}

QString TEmuStore::problem() const
{
    std::lock_guard guard(FLock);
    switch (FCondition) {
    case TCondition::Open: return {};
    case TCondition::Unavailable: return FProblem;
    case TCondition::Damaged: return QStringLiteral("файл повреждён");
    case TCondition::Gone:
        switch (FGone) {
        case TGone::Moved: return QStringLiteral("файл перемещён");
        case TGone::Deleted: return QStringLiteral("файл удалён");
        case TGone::No:
        case TGone::Replaced: break;
        }
        return QStringLiteral("файл заменён другим");
    }
    return {};
}

bool TEmuStore::damaged() const
{
    std::lock_guard guard(FLock);
    return FCondition == TCondition::Damaged;
}

bool TEmuStore::replaced() const
{
    std::lock_guard guard(FLock);
    return FCondition == TCondition::Gone;
}

QString TEmuStore::damage() const
{
    std::lock_guard guard(FLock);
    return FDamage.why();
}

TEmuStore::TDamage TEmuStore::damageKind() const
{
    std::lock_guard guard(FLock);
    return FDamage.damage();
}

void TEmuStore::markDamaged(const QString& why, TDamage kind)
{
    std::lock_guard guard(FLock);
    if (FCondition == TCondition::Damaged || FCondition == TCondition::Gone)
        return;
    FCondition = TCondition::Damaged;
    FDamage = TEmuOutcome::proof(why, kind);
    // Proof of damage: the transaction that found it commits nothing, so that the file is put
    // aside as it was found.
    if (FTx.depth > 0 && FTx.ok) {
        FTx.ok = false;
        FTx.stoppedByDamage = true;
        FFailures.setError(Damaged());
    }
    qWarning("The emulated registers' memory %s is damaged: %s", qPrintable(FFileName), qPrintable(why));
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

QString TEmuStore::reason(int code) const { return Reason(FTables.handle(), code, FFileName); }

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

bool TEmuStore::usable() const { return FTables.isOpen() && !(FTx.depth > 0 && !FTx.ok); }

TEmuOutcome::TKind TEmuStore::checked(const TEmuOutcome& outcome)
{
    if (outcome.damaged())
        markDamaged(outcome.why(), outcome.damage());
    else if (outcome.failed())
        fail(outcome.why().toUtf8().constData(), outcome.code());
    return outcome.kind();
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
    // A file moved, deleted or replaced is let go before anything runs on it (its log into it).
    if (FCondition == TCondition::Open && !FFileName.isEmpty() && !sameFile())
        letGo(false);
    if (!ensureOpen())
        return refused(problem());
    if (!FTables.exec("BEGIN IMMEDIATE")) {
        const int code = FTables.lastCode();
        if (EmuSqlIsDamage(code))
            markDamaged(QString::fromUtf8(FTables.lastMessage()));
        return refused(reason(code));
    }
    // A file put aside or replaced by another program is never written again.
    if (!FFileName.isEmpty() && !sameFile()) {
        letGo(false);
        return refused(problem());
    }
    // The store works: a cause told when a transaction could not be begun is over.
    FFailures.begun();
    FTx.changes = FTables.totalChanges();
    FTx.stoppedByDamage = false;
    FTx.ok = true;
    // Its writes are kept, to be made again should its commit want room.
    FTables.keepWrites();
    return true;
}

bool TEmuStore::commit() { return finish(true); }

void TEmuStore::rollback() { finish(false); }

bool TEmuStore::finish(bool keep)
{
    if (!keep && FTx.depth == 1 && FTx.ok)
        FTx.abandoned = true;
    bool ok = FTx.ok && keep;
    if (!keep)
        FTx.ok = false;
    if (--FTx.depth == 0) {
        const qint64 changes = ok ? FTables.totalChanges() - FTx.changes : 0;
        if (ok && !FTables.exec("COMMIT")) {
            const int code = FTables.lastCode();
            qWarning("The emulated registers' memory: COMMIT: %s", FTables.lastMessage());
            const QString why = reason(code);
            // Refused for want of space: once more, with the log written into the file first.
            ok = WantsRoom(FTables.handle(), code, FFileName) && commitAgain();
            if (!ok)
                FFailures.set(NotSaved(why), why, false);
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
    for (auto it = FTx.versions.cbegin(); ok && it != FTx.versions.cend(); ++it) {
        qint64 now = -1;
        const TEmuOutcome read = FTables.version(it.key(), now);
        checked(read);
        ok = !read.failed() && now == it.value();
    }
    if (ok)
        ok = done(FTables.makeWritesAgain());
    ok = ok && FTables.exec("COMMIT");
    if (!ok && FTables.inTransaction())
        FTables.exec("ROLLBACK");
    return ok;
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
    // A device the store knows has made at least one change.
    if (found && version < 1) {
        markDamaged(QStringLiteral("%1: the device's version is %2").arg(device).arg(version));
        return 0;
    }
    return quint64(version);
}

void TEmuStore::setVersion(const QString& device, quint64 version)
{
    std::lock_guard guard(FLock);
    if (usable())
        checked(FTables.setVersion(device, version));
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

QString TEmuStore::takeFailure()
{
    if (!FFailures.pending())
        return {};
    std::lock_guard guard(FLock);
    return FFailures.take();
}
