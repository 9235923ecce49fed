#include "EmuStore.h"

#include "common/errors/Errors.h"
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

std::atomic<quint64> RecordRowsRead {0};

const char* const Schema[] = {
    "CREATE TABLE IF NOT EXISTS devices(key TEXT PRIMARY KEY, version INTEGER NOT NULL) WITHOUT ROWID",
    "CREATE TABLE IF NOT EXISTS records(device TEXT NOT NULL, family TEXT NOT NULL, version INTEGER NOT NULL,"
    " data BLOB NOT NULL, PRIMARY KEY(device, family)) WITHOUT ROWID",
    "CREATE TABLE IF NOT EXISTS rows(device TEXT NOT NULL, family TEXT NOT NULL, list INTEGER NOT NULL,"
    " idx INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY(device, family, list, idx)) WITHOUT ROWID",
    "CREATE TABLE IF NOT EXISTS documents(device TEXT NOT NULL, number INTEGER NOT NULL, session INTEGER NOT NULL,"
    " ticket INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY(device, number)) WITHOUT ROWID",
    "CREATE INDEX IF NOT EXISTS documents_unconfirmed ON documents(device, number) WHERE ticket=0",
    "CREATE INDEX IF NOT EXISTS documents_sessions ON documents(device, session, number)",
};

// Every table of the layout with every column the store reads of it.
const char* const Columns[] = {
    "SELECT key, version FROM devices",
    "SELECT device, family, version, data FROM records",
    "SELECT device, family, list, idx, data FROM rows",
    "SELECT device, number, session, ticket, data FROM documents",
};

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// What of the layout the file lacks (a table or a column), as SQLite names it; empty when it
// has every table and column the store reads. Nothing is read but the schema.
QString MissingPart(sqlite3* db)
{
    for (const char* sql : Columns) {
        sqlite3_stmt* stmt = nullptr;
        const int code = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        sqlite3_finalize(stmt);
        if (code != SQLITE_OK)
            return QString::fromUtf8(sqlite3_errmsg(db));
    }
    return {};
}

// Runs a statement that returns one integer; false (with the code in `code`) when it fails.
bool QueryInt(sqlite3* db, const char* sql, qint64& value, int& code)
{
    sqlite3_stmt* stmt = nullptr;
    code = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (code != SQLITE_OK)
        return false;
    code = sqlite3_step(stmt);
    if (code == SQLITE_ROW)
        value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    if (code == SQLITE_ROW || code == SQLITE_DONE) {
        code = SQLITE_OK;
        return true;
    }
    code = sqlite3_extended_errcode(db);
    return false;
}

QString QueryText(sqlite3* db, const char* sql)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        return {};
    QString value;
    if (sqlite3_step(stmt) == SQLITE_ROW)
        value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return value;
}

void Bind(sqlite3_stmt* stmt, int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void BindBlob(sqlite3_stmt* stmt, int index, const QByteArray& data)
{
    // An empty blob is still a blob (never NULL).
    sqlite3_bind_blob(stmt, index, data.isEmpty() ? "" : data.constData(), int(data.size()), SQLITE_TRANSIENT);
}

QByteArray ColumnBlob(sqlite3_stmt* stmt, int column)
{
    const void* bytes = sqlite3_column_blob(stmt, column);
    return QByteArray(static_cast<const char*>(bytes), sqlite3_column_bytes(stmt, column));
}

bool IsDamage(int code)
{
    const int primary = code & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// SQLite out of memory while memory is at hand: it asked for more than a store of this program
// ever takes, for what the file says (a damaged page or schema), and no later try changes that.
bool AskedTooMuch(int code)
{
    if ((code & 0xFF) != SQLITE_NOMEM)
        return false;
    void* probe = sqlite3_malloc64(quint64(16) << 20);
    sqlite3_free(probe);
    return probe != nullptr;
}

// A statement failed on what the file holds (not on the disk, access, memory or another
// program): a table or column missing, a value its table does not take, bytes that are no
// database.
bool FailsOnContent(int code)
{
    switch (code & 0xFF) {
    case SQLITE_ERROR:
    case SQLITE_CORRUPT:
    case SQLITE_TOOBIG:
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
    case SQLITE_FORMAT:
    case SQLITE_NOTADB: return true;
    default: return false;
    }
}

// A statement that names a table or column the file does not have: part of the store is gone.
bool IsMissingPart(sqlite3* db, int code)
{
    if ((code & 0xFF) != SQLITE_ERROR || !db)
        return false;
    const char* message = sqlite3_errmsg(db);
    return qstrncmp(message, "no such table", 13) == 0 || qstrncmp(message, "no such column", 14) == 0;
}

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

QString Unavailable(const QString& reason) { return QStringLiteral("Память ККТ недоступна: %1").arg(reason); }

QString NotSaved(const QString& reason) { return QStringLiteral("Не удалось сохранить память ККТ: %1").arg(reason); }

QString Damaged()
{
    return QStringLiteral("Память ККТ повреждена и будет сохранена отдельно; начата работа с новой ККТ");
}

} // namespace

std::shared_ptr<TEmuStore> TEmuStore::inMemory()
{
    std::shared_ptr<TEmuStore> store(new TEmuStore({}));
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK
        && Exec(db, QStringLiteral("PRAGMA page_size=%1").arg(NewPageSize).toUtf8().constData())
        && Exec(db, "BEGIN IMMEDIATE");
    for (const char* sql : Schema)
        ok = ok && Exec(db, sql);
    if (!ok || !Exec(db, "COMMIT")) {
        sqlite3_close(db);
        throw EError(QStringLiteral("Не удалось создать память эмулятора ККТ: %1")
                         .arg(QString::fromUtf8(db ? sqlite3_errmsg(db) : "недостаточно памяти")));
    }
    store->FDb = db;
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
    if (waitMs >= 0)
        store->FBusyMs = waitMs;
    if (!store->tryOpen()) {
        // Told as the first failure of its cause.
        store->FError = Unavailable(store->problem());
        store->FCause = store->problem();
        store->FCauseAtBegin = true;
        store->FFailed = true;
    }
    store->FBusyMs = DefaultBusyMs;
    if (store->FDb)
        sqlite3_busy_timeout(store->FDb, store->FBusyMs);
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
    if (FDb)
        sqlite3_busy_timeout(FDb, ms);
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

void TEmuStore::close(bool checkpoint)
{
    // A file put aside or replaced is closed as it is: no checkpoint into it, and no log
    // removed by its name (which may be another file's by now).
    if (FDb && !checkpoint)
        sqlite3_db_config(FDb, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    for (sqlite3_stmt* stmt : std::as_const(FStatements))
        sqlite3_finalize(stmt);
    FStatements.clear();
    sqlite3_close(FDb);
    FDb = nullptr;
}

bool TEmuStore::tryOpen()
{
    const QFileInfo info(FFileName);
    const bool unborn = !info.exists() || NeverWritten(FFileName);
    // A log beside a file that holds nothing is another file's (one moved away while a program
    // still had it open): the database would remove it as it makes the new file. It is kept
    // under a dated name instead, with every commit it holds.
    const QString wal = FFileName + QStringLiteral("-wal");
    if (unborn && QFileInfo(wal).size() > 0) {
        const QString kept = DatedName(wal, "kept");
        if (!QFile::rename(wal, kept)) {
            FProblem
                = QStringLiteral("рядом с файлом лежит журнал другого файла («%1»), и его не удалось переименовать")
                      .arg(QDir::toNativeSeparators(wal));
            return false;
        }
        qWarning("The emulated registers' memory %s: the log of another file beside it is kept as %s",
            qPrintable(FFileName), qPrintable(kept));
    }
    // A file whose header was never written holds nothing: it is made as a new store. One of
    // zeroes is cut back to no bytes first, as the database takes it.
    if (unborn && info.exists() && info.size() > 0) {
        QFile empty(FFileName);
        if (!empty.resize(0)) {
            FProblem = empty.error() == QFileDevice::ResizeError && !Writable(FFileName)
                ? QStringLiteral("файл доступен только для чтения")
                : QStringLiteral("не удалось подготовить пустой файл: %1").arg(empty.errorString());
            return false;
        }
    }
    if (!QDir().mkpath(info.absolutePath())) {
        FProblem = QStringLiteral("не удалось создать папку «%1»").arg(QDir::toNativeSeparators(info.absolutePath()));
        return false;
    }
    sqlite3* db = nullptr;
    int code = sqlite3_open_v2(
        FFileName.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // What the file holds, then the checks and settings; every failure closes it again.
    const auto refuse = [&](int failed) {
        if (IsDamage(failed) || AskedTooMuch(failed))
            markDamaged(QString::fromUtf8(sqlite3_errmsg(db)));
        else
            FProblem = Reason(db, failed, FFileName);
        sqlite3_close(db);
        return false;
    };
    if (code != SQLITE_OK)
        return refuse(db ? sqlite3_extended_errcode(db) : code);
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, FBusyMs);
    if (sqlite3_db_readonly(db, "main") == 1)
        return refuse(SQLITE_READONLY);
    const auto damaged = [&](const QString& why, TDamage kind) {
        markDamaged(why, kind);
        sqlite3_close(db);
        return false;
    };
    // The header and the schema read: a failure on what they hold (a format SQLite does not
    // support, a schema it cannot parse) is damage; one for want of access or time is not.
    qint64 application = 0, layout = 0, tables = 0;
    if (!QueryInt(db, "PRAGMA application_id", application, code) || !QueryInt(db, "PRAGMA user_version", layout, code)
        || !QueryInt(db, "SELECT count(*) FROM sqlite_schema", tables, code))
        return FailsOnContent(code) ? damaged(QString::fromUtf8(sqlite3_errmsg(db)), TDamage::Unreadable)
                                    : refuse(code);
    if (tables != 0 && application != ApplicationId)
        return damaged(QStringLiteral("not a register store"), TDamage::Foreign);
    if (layout > Layout)
        return damaged(QStringLiteral("layout %1, this program writes %2").arg(layout).arg(Layout), TDamage::Newer);
    if (tables != 0 && layout < 1)
        return damaged(QStringLiteral("layout %1").arg(layout), TDamage::Unreadable);
    if (tables != 0 && layout < Layout && !EmuCanUpgrade(int(layout)))
        return damaged(QStringLiteral("layout %1 has no step up to %2").arg(layout).arg(Layout), TDamage::Older);
    if (tables != 0 && layout == Layout) {
        // Every table of the layout is there: a store that lost one is damaged, not busy.
        for (const char* table : {"devices", "records", "rows", "documents"}) {
            qint64 found = 0;
            const QByteArray sql
                = QByteArray("SELECT count(*) FROM sqlite_schema WHERE type='table' AND name='") + table + "'";
            if (!QueryInt(db, sql.constData(), found, code))
                return refuse(code);
            if (found != 1)
                return damaged(
                    QStringLiteral("the table %1 is missing").arg(QLatin1String(table)), TDamage::Unreadable);
        }
    }
    // Nothing was written before this point: a file found damaged is kept as it was. A new file
    // takes small pages (before anything is written, while it still can).
    if (tables == 0)
        Exec(db, QStringLiteral("PRAGMA page_size=%1").arg(NewPageSize).toUtf8().constData());
    if (QueryText(db, "PRAGMA journal_mode=WAL").compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        return refuse(sqlite3_extended_errcode(db) != SQLITE_OK ? sqlite3_extended_errcode(db) : SQLITE_BUSY);
    Exec(db, "PRAGMA synchronous=NORMAL");
    // The log is copied into the file once it holds 1 MB of pages (1,024 of a new file's 1 KB
    // pages, 256 of an older file's 4 KB ones) and cut back to 1 MB after, so that it stays small
    // beside the data: a volume with a few megabytes free or a file-size limit of 2 MB takes it
    // as long as the database itself fits.
    qint64 logPageSize = 0;
    if (!QueryInt(db, "PRAGMA page_size", logPageSize, code) || logPageSize <= 0)
        logPageSize = 4096;
    Exec(db, QStringLiteral("PRAGMA wal_autocheckpoint=%1").arg(1048576 / logPageSize).toUtf8().constData());
    Exec(db, "PRAGMA journal_size_limit=1048576");
    if (tables == 0 || layout < Layout) {
        // A new file gets the schema; an older one its steps up, each with its bump, all or nothing.
        if (!Exec(db, "BEGIN IMMEDIATE"))
            return refuse(sqlite3_extended_errcode(db));
        // Another program may have made or brought up the file meanwhile: as it is now.
        bool ok = QueryInt(db, "PRAGMA user_version", layout, code)
            && QueryInt(db, "SELECT count(*) FROM sqlite_schema", tables, code);
        if (ok && layout > Layout) {
            Exec(db, "ROLLBACK");
            return damaged(QStringLiteral("layout %1, this program writes %2").arg(layout).arg(Layout), TDamage::Newer);
        }
        if (ok && tables == 0) {
            for (const char* sql : Schema)
                ok = ok && Exec(db, sql);
            layout = Layout;
        }
        if (ok && layout < Layout) {
            QString why;
            TEmuUpgrade upgrade = EmuUpgrade(db, int(layout), why);
            // A statement of the steps that the file's content fails (a table or a column of
            // its layout missing, a value the layout's tables do not take) is no upgrade
            // either; one that failed for want of space, access or time is tried again later.
            if (upgrade == TEmuUpgrade::Failed && FailsOnContent(sqlite3_extended_errcode(db))) {
                why = QString::fromUtf8(sqlite3_errmsg(db));
                upgrade = TEmuUpgrade::Unreadable;
            }
            // The steps brought up what they read: the file now has every table and column of
            // the layout, or it is no store of the layout it said.
            if (upgrade == TEmuUpgrade::Done && !(why = MissingPart(db)).isEmpty())
                upgrade = TEmuUpgrade::Unreadable;
            if (upgrade == TEmuUpgrade::Unreadable) {
                // Nothing of the steps is kept: the file is put aside as it was found.
                Exec(db, "ROLLBACK");
                return damaged(QStringLiteral("%1: %2").arg(QLatin1String(OlderLayout), why), TDamage::Older);
            }
            ok = upgrade == TEmuUpgrade::Done;
        }
        ok = ok && Exec(db, QStringLiteral("PRAGMA user_version=%1").arg(Layout).toUtf8().constData())
            && Exec(db, QStringLiteral("PRAGMA application_id=%1").arg(ApplicationId).toUtf8().constData())
            && Exec(db, "COMMIT");
        if (!ok) {
            const int failed = sqlite3_extended_errcode(db);
            Exec(db, "ROLLBACK");
            return refuse(failed);
        }
    }
    struct stat st { };
    if (::stat(FFileName.toLocal8Bit().constData(), &st) != 0)
        return refuse(SQLITE_CANTOPEN);
    qint64 pageSize = 0;
    if (!QueryInt(db, "PRAGMA page_size", pageSize, code))
        return refuse(code);
    FPageSize = int(pageSize);
    FDeviceId = quint64(st.st_dev);
    FInode = quint64(st.st_ino);
    FDb = db;
    FCondition = TCondition::Open;
    FProblem.clear();
    return true;
}

void TEmuStore::letGo(bool here)
{
    if (!FDb)
        return;
    if (!sqlite3_get_autocommit(FDb))
        rawExec("ROLLBACK");
    if (here) {
        // Whatever the log holds goes into the file now; the last connection to close removes
        // the log, which is this file's.
        sqlite3_wal_checkpoint_v2(FDb, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        close(true);
        return;
    }
    // The path names no file or another one. Where this one is now, and whether it still is.
    QString now;
    bool deleted = false;
    const bool found = FindOpenFile(FDeviceId, FInode, now, deleted);
    const bool other = QFileInfo::exists(FFileName);
    bool logLeft = false;
    if (!other) {
        // Moved or deleted, and nothing made at the path since: the log at the old name is
        // still this file's. It is written into the file through this connection, wherever the
        // file is, and cut back, so that a new file at the path never takes it for its own.
        int log = 0, copied = 0;
        const int rc = sqlite3_wal_checkpoint_v2(FDb, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &log, &copied);
        logLeft = rc != SQLITE_OK || log != copied;
        if (logLeft)
            qWarning("The emulated registers' memory %s: its log could not be written into it: %s",
                qPrintable(FFileName), sqlite3_errmsg(FDb));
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
        sqlite3_stmt* stmt = nullptr;
        bool kept = QFileInfo::exists(QFileInfo(FFileName).absolutePath())
            && sqlite3_prepare_v2(FDb, "VACUUM INTO ?1", -1, &stmt, nullptr) == SQLITE_OK;
        if (kept) {
            Bind(stmt, 1, partial);
            kept = sqlite3_step(stmt) == SQLITE_DONE;
        }
        sqlite3_finalize(stmt);
        kept = kept && QFile::rename(partial, copy);
        if (kept) {
            FGoneTo = copy;
        } else if (QFileInfo::exists(QFileInfo(FFileName).absolutePath())) {
            qWarning("The emulated registers' memory %s was deleted and could not be kept: %s", qPrintable(FFileName),
                sqlite3_errmsg(FDb));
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
    return ::stat(FFileName.toLocal8Bit().constData(), &st) == 0 && quint64(st.st_dev) == FDeviceId
        && quint64(st.st_ino) == FInode;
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
    return FDamage;
}

TEmuStore::TDamage TEmuStore::damageKind() const
{
    std::lock_guard guard(FLock);
    return FDamageKind;
}

void TEmuStore::markDamaged(const QString& why, TDamage kind)
{
    std::lock_guard guard(FLock);
    if (FCondition == TCondition::Damaged || FCondition == TCondition::Gone)
        return;
    FCondition = TCondition::Damaged;
    FDamage = why;
    FDamageKind = kind;
    // Proof of damage: the transaction that found it commits nothing, so that the file is put
    // aside as it was found.
    if (FDepth > 0 && FTxOk) {
        FTxOk = false;
        FTxStoppedByDamage = true;
        FError = Damaged();
    }
    qWarning("The emulated registers' memory %s is damaged: %s", qPrintable(FFileName), qPrintable(why));
}

QString TEmuStore::putAside(QString* error)
{
    std::lock_guard guard(FLock);
    if (FDb && !sqlite3_get_autocommit(FDb))
        rawExec("ROLLBACK");
    // The log is written into the file first (it is the file's as long as the path names it),
    // so that the copy holds every commit as the file holds it.
    const bool here = FDb && sameFile();
    if (here)
        sqlite3_wal_checkpoint_v2(FDb, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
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
    qWarning("The emulated registers' memory %s (%s) is kept as %s", qPrintable(FFileName), qPrintable(FDamage),
        qPrintable(target));
    return target;
}

bool TEmuStore::rawExec(const char* sql) { return FDb && Exec(FDb, sql); }

sqlite3_stmt* TEmuStore::statement(const char* sql)
{
    if (!FDb)
        return nullptr;
    sqlite3_stmt*& stmt = FStatements[sql];
    if (!stmt) {
        const int code = sqlite3_prepare_v3(FDb, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        if (code != SQLITE_OK) {
            fail(sql, sqlite3_extended_errcode(FDb));
            stmt = nullptr;
            FStatements.remove(sql);
            return nullptr;
        }
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return stmt;
}

QString TEmuStore::reason(int code) const { return Reason(FDb, code, FFileName); }

void TEmuStore::fail(const char* what, int code)
{
    const QString why = reason(code);
    qWarning("The emulated registers' memory: %s: %s", what, FDb ? sqlite3_errmsg(FDb) : "closed");
    // A part of the store gone or unreadable is proof of damage, told as such.
    if (IsDamage(code) || IsMissingPart(FDb, code) || AskedTooMuch(code)) {
        markDamaged(QString::fromUtf8(FDb ? sqlite3_errmsg(FDb) : "damaged"));
        if (FDepth == 0)
            FError = Damaged();
        return;
    }
    // Within a transaction the first failure is the one told; nothing more is run.
    if (FDepth > 0 && FTxOk) {
        FTxOk = false;
        FError = NotSaved(why);
        FCause = why;
        FCauseAtBegin = false;
    } else if (FDepth == 0) {
        FError = NotSaved(why);
        FCause = why;
        FCauseAtBegin = false;
    }
}

bool TEmuStore::step(sqlite3_stmt* stmt)
{
    const int rc = sqlite3_step(stmt);
    const bool ok = rc == SQLITE_DONE || rc == SQLITE_ROW;
    if (!ok)
        fail(sqlite3_sql(stmt), sqlite3_extended_errcode(FDb));
    sqlite3_reset(stmt);
    return ok;
}

bool TEmuStore::begin()
{
    FLock.lock();
    if (FDepth++ > 0)
        return FTxOk;
    FTxOk = false;
    FTxWrites.clear();
    FTxVersions.clear();
    const auto refused = [this](const QString& why) {
        FError = Unavailable(why);
        FCause = why;
        FCauseAtBegin = true;
        FFailed = true;
        return false;
    };
    // A file moved, deleted or replaced is let go before anything runs on it (its log into it).
    if (FCondition == TCondition::Open && !FFileName.isEmpty() && !sameFile())
        letGo(false);
    if (!ensureOpen())
        return refused(problem());
    if (!rawExec("BEGIN IMMEDIATE")) {
        const int code = sqlite3_extended_errcode(FDb);
        if (IsDamage(code))
            markDamaged(QString::fromUtf8(sqlite3_errmsg(FDb)));
        return refused(reason(code));
    }
    // A file put aside or replaced by another program is never written again.
    if (!FFileName.isEmpty() && !sameFile()) {
        letGo(false);
        return refused(problem());
    }
    // The store works: a cause told when a transaction could not be begun is over.
    if (FToldAtBegin)
        FToldCause.clear();
    FTxChanges = sqlite3_total_changes64(FDb);
    FTxStoppedByDamage = false;
    FTxOk = true;
    return true;
}

bool TEmuStore::commit() { return finish(true); }

void TEmuStore::rollback() { finish(false); }

bool TEmuStore::finish(bool keep)
{
    if (!keep && FDepth == 1 && FTxOk)
        FAbandoned = true;
    bool ok = FTxOk && keep;
    if (!keep)
        FTxOk = false;
    if (--FDepth == 0) {
        const qint64 changes = ok ? sqlite3_total_changes64(FDb) - FTxChanges : 0;
        if (ok && !rawExec("COMMIT")) {
            const int code = sqlite3_extended_errcode(FDb);
            qWarning("The emulated registers' memory: COMMIT: %s", sqlite3_errmsg(FDb));
            const QString why = reason(code);
            // Refused for want of space: once more, with the log written into the file first.
            ok = WantsRoom(FDb, code, FFileName) && commitAgain();
            if (!ok && (IsDamage(code) || AskedTooMuch(code))) {
                // Proof of damage the commit found (a page it had to change is malformed):
                // nothing of the call is kept, and the file is put aside as it was before it.
                markDamaged(QString::fromUtf8(sqlite3_errmsg(FDb)));
                FError = Damaged();
            } else if (!ok) {
                FError = NotSaved(why);
                FCause = why;
                FCauseAtBegin = false;
            }
        }
        // A transaction that failed is rolled back (unless the failure already ended it); the
        // first failure stays the one told.
        if (!ok && FDb && !sqlite3_get_autocommit(FDb))
            rawExec("ROLLBACK");
        // Only a commit tells whether it was stopped by damage (a rollback that reads the records
        // back after it leaves that as it was).
        if (keep)
            FCommitStoppedByDamage = !ok && FTxStoppedByDamage;
        // A change kept: the store works, and a cause told is over.
        if (ok && changes > 0)
            FToldCause.clear();
        else if (!ok && !FAbandoned)
            FFailed = true;
        FAbandoned = false;
        FTxOk = false;
        FTxWrites.clear();
        FTxVersions.clear();
    }
    FLock.unlock();
    return ok;
}

bool TEmuStore::commitAgain()
{
    if (!sqlite3_get_autocommit(FDb))
        rawExec("ROLLBACK");
    // The log into the file and cut back to nothing: it takes no space until the next commit.
    if (sqlite3_wal_checkpoint_v2(FDb, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) != SQLITE_OK
        || !rawExec("BEGIN IMMEDIATE"))
        return false;
    FReplaying = true;
    bool ok = true;
    // Made again only on what the call read: no device changed since.
    for (auto it = FTxVersions.cbegin(); ok && it != FTxVersions.cend(); ++it) {
        qint64 now = -1;
        ok = eachRow(query("SELECT version FROM devices WHERE key=?1", {it.key()}), [&now](sqlite3_stmt* stmt) {
            now = sqlite3_column_int64(stmt, 0);
        }) && now == it.value();
    }
    for (const TWrite& write : std::as_const(FTxWrites)) {
        if (!ok)
            break;
        sqlite3_stmt* stmt = statement(write.sql);
        ok = stmt != nullptr;
        for (int i = 0; ok && i < write.values.size(); ++i) {
            const TValue& value = write.values[i];
            if (const auto* text = std::get_if<QString>(&value))
                Bind(stmt, i + 1, *text);
            else if (const auto* blob = std::get_if<QByteArray>(&value))
                BindBlob(stmt, i + 1, *blob);
            else
                sqlite3_bind_int64(stmt, i + 1, std::get<qint64>(value));
        }
        ok = ok && step(stmt);
    }
    FReplaying = false;
    ok = ok && rawExec("COMMIT");
    if (!ok && !sqlite3_get_autocommit(FDb))
        rawExec("ROLLBACK");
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
    return FDepth > 0 && !FTxOk;
}

QString TEmuStore::error() const
{
    std::lock_guard guard(FLock);
    return FError;
}

sqlite3_stmt* TEmuStore::query(const char* sql, std::initializer_list<TValue> values)
{
    // Nothing runs in a transaction that has failed: its changes are rolled back as one.
    if (FDepth > 0 && !FTxOk)
        return nullptr;
    sqlite3_stmt* stmt = statement(sql);
    if (!stmt)
        return nullptr;
    // A write of the transaction is kept to be made again, should its commit want room.
    if (FDepth > 0 && !FReplaying && qstrncmp(sql, "SELECT", 6) != 0)
        FTxWrites.append({sql, QList<TValue>(values)});
    int index = 1;
    for (const TValue& value : values) {
        if (const auto* text = std::get_if<QString>(&value))
            Bind(stmt, index, *text);
        else if (const auto* blob = std::get_if<QByteArray>(&value))
            BindBlob(stmt, index, *blob);
        else
            sqlite3_bind_int64(stmt, index, std::get<qint64>(value));
        ++index;
    }
    return stmt;
}

template <typename Fn> bool TEmuStore::eachRow(sqlite3_stmt* stmt, Fn fn)
{
    if (!stmt)
        return false;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        fn(stmt);
    const bool ok = rc == SQLITE_DONE;
    if (!ok)
        fail(sqlite3_sql(stmt), sqlite3_extended_errcode(FDb));
    sqlite3_reset(stmt);
    return ok;
}

quint64 TEmuStore::version(const QString& device)
{
    std::lock_guard guard(FLock);
    qint64 version = 0;
    bool found = false;
    eachRow(query("SELECT version FROM devices WHERE key=?1", {device}), [&](sqlite3_stmt* stmt) {
        version = sqlite3_column_int64(stmt, 0);
        found = true;
    });
    if (FDepth > 0 && !FReplaying)
        FTxVersions.insert(device, found ? version : -1);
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
    if (sqlite3_stmt* stmt = query("INSERT INTO devices(key, version) VALUES(?1, ?2)"
                                   " ON CONFLICT(key) DO UPDATE SET version=excluded.version",
            {device, qint64(version)}))
        step(stmt);
}

void TEmuStore::removeDevice(const QString& device)
{
    std::lock_guard guard(FLock);
    for (const char* sql : {"DELETE FROM devices WHERE key=?1", "DELETE FROM records WHERE device=?1",
             "DELETE FROM rows WHERE device=?1", "DELETE FROM documents WHERE device=?1"})
        if (sqlite3_stmt* stmt = query(sql, {device}))
            step(stmt);
}

int TEmuStore::pageSize() const
{
    std::lock_guard guard(FLock);
    return FPageSize;
}

quint64 TEmuStore::recordRowsRead() { return RecordRowsRead.load(); }

bool TEmuStore::record(const QString& device, const QString& family, QByteArray& data, quint64& version)
{
    std::lock_guard guard(FLock);
    bool found = false;
    eachRow(query("SELECT version, data FROM records WHERE device=?1 AND family=?2", {device, family}),
        [&](sqlite3_stmt* stmt) {
            ++RecordRowsRead;
            found = true;
            version = quint64(sqlite3_column_int64(stmt, 0));
            data = ColumnBlob(stmt, 1);
        });
    return found;
}

void TEmuStore::putRecord(const QString& device, const QString& family, quint64 version, const QByteArray& data)
{
    std::lock_guard guard(FLock);
    if (sqlite3_stmt* stmt
        = query("INSERT INTO records(device, family, version, data) VALUES(?1, ?2, ?3, ?4) ON CONFLICT(device, family)"
                " DO UPDATE SET version=excluded.version, data=excluded.data",
            {device, family, qint64(version), data}))
        step(stmt);
}

QList<QString> TEmuStore::changedSince(const QString& device, quint64 version)
{
    std::lock_guard guard(FLock);
    QList<QString> families;
    const quint64 current = this->version(device);
    // A record's version lies within 1..the device's: any other is proof of damage.
    bool sound = true;
    eachRow(query("SELECT family, version FROM records WHERE device=?1 AND (version>?2 OR version<1)",
                {device, qint64(version)}),
        [&](sqlite3_stmt* stmt) {
            const qint64 at = sqlite3_column_int64(stmt, 1);
            const QString family = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
            if (at < 1 || quint64(at) > current) {
                if (sound)
                    markDamaged(QStringLiteral("%1: the record %2 has version %3, the device %4")
                                    .arg(device, family)
                                    .arg(at)
                                    .arg(current));
                sound = false;
            }
            families.append(family);
        });
    return sound ? families : QList<QString>();
}

bool TEmuStore::rows(const QString& device, const QString& family, int list, QList<QPair<qint64, QByteArray>>& result)
{
    std::lock_guard guard(FLock);
    result.clear();
    return eachRow(query("SELECT idx, data FROM rows WHERE device=?1 AND family=?2 AND list=?3 ORDER BY idx",
                       {device, family, qint64(list)}),
        [&result](sqlite3_stmt* stmt) {
            ++RecordRowsRead;
            result.append({sqlite3_column_int64(stmt, 0), ColumnBlob(stmt, 1)});
        });
}

void TEmuStore::putRow(const QString& device, const QString& family, int list, qint64 index, const QByteArray& data)
{
    std::lock_guard guard(FLock);
    if (sqlite3_stmt* stmt = query("INSERT INTO rows(device, family, list, idx, data) VALUES(?1, ?2, ?3, ?4, ?5)"
                                   " ON CONFLICT(device, family, list, idx) DO UPDATE SET data=excluded.data",
            {device, family, qint64(list), index, data}))
        step(stmt);
}

void TEmuStore::removeRows(const QString& device, const QString& family, int list, qint64 fromIndex)
{
    std::lock_guard guard(FLock);
    if (sqlite3_stmt* stmt = query("DELETE FROM rows WHERE device=?1 AND family=?2 AND list=?3 AND idx>=?4",
            {device, family, qint64(list), fromIndex}))
        step(stmt);
}

QString TEmuStore::takeFailure()
{
    if (!FFailed.load(std::memory_order_relaxed))
        return {};
    std::lock_guard guard(FLock);
    FFailed = false;
    // Told once per cause: the same cause again, before the store worked, is not news.
    if (FError.isEmpty() || FCause == FToldCause)
        return {};
    FToldCause = FCause;
    FToldAtBegin = FCauseAtBegin;
    return FError;
}
