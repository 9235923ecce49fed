#include "EmuStore.h"

#include "emulator/EmuUpgradeReceipts.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtGlobal>

#include <cerrno>
#include <csignal>
#include <sqlite3.h>
#include <sys/stat.h>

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

// The steps up: Upgrades[n] brings a file of layout n to layout n + 1 (run in one transaction
// with the bump of user_version). Null: there is no step, and such a file is put aside.
// Layout 1 encoded its records with the generic stream reader; they cannot be trusted, so it
// has none.
// Layout 3 keeps the session's running totals in the receipts record instead of its receipts.
// A step that finds a record it cannot read says which in `unreadable`.
using TUpgrade = bool (*)(sqlite3* db, QString& unreadable);
const TUpgrade Upgrades[TEmuStore::Layout] = {nullptr, nullptr, &EmuUpgradeReceiptsToLayout3};

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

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

// Why a statement failed, in Russian, from its code and the system's error.
QString Reason(sqlite3* db, int code)
{
    const int errnoValue = db ? sqlite3_system_errno(db) : 0;
    switch (code & 0xFF) {
    case SQLITE_FULL: return QStringLiteral("нет места на диске");
    case SQLITE_IOERR:
        if (errnoValue == ENOSPC)
            return QStringLiteral("нет места на диске");
        if (errnoValue == EFBIG)
            return QStringLiteral("превышен допустимый размер файла");
        return QStringLiteral("ошибка чтения или записи файла");
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return QStringLiteral("файл занят другой программой");
    case SQLITE_READONLY: return QStringLiteral("файл доступен только для чтения");
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_CANTOPEN: return QStringLiteral("нет доступа к файлу или его папке");
    case SQLITE_NOMEM: return QStringLiteral("недостаточно памяти");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return QStringLiteral("файл повреждён");
    default:
        return QStringLiteral("ошибка базы данных %1 (%2)")
            .arg(code)
            .arg(QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(code)));
    }
}

QString Unavailable(const QString& reason) { return QStringLiteral("Память ККТ недоступна: %1").arg(reason); }

QString NotSaved(const QString& reason) { return QStringLiteral("Не удалось сохранить память ККТ: %1").arg(reason); }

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
        throw std::runtime_error("the emulated registers' memory cannot be made");
    }
    store->FDb = db;
    store->FCondition = TCondition::Open;
    return store;
}

std::shared_ptr<TEmuStore> TEmuStore::openFile(const QString& path)
{
#ifdef SIGXFSZ
    // A file grown past the size limit is a failed write the call answers, not the end of the program.
    static std::once_flag ignored;
    std::call_once(ignored, [] { std::signal(SIGXFSZ, SIG_IGN); });
#endif
    std::shared_ptr<TEmuStore> store(new TEmuStore(QFileInfo(path).absoluteFilePath()));
    std::lock_guard guard(store->FLock);
    store->tryOpen();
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

TEmuStore::TEmuStore(QString fileName) : FFileName(std::move(fileName)), FBusyMs(DefaultBusyMs) { }

TEmuStore::~TEmuStore() { close(FCondition == TCondition::Open && sameFile()); }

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
    if (info.exists() && info.size() == 0 && !QFileInfo::exists(FFileName + QStringLiteral("-wal"))) {
        markDamaged(QString::fromLatin1(EmptyFile));
        return false;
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
        if (IsDamage(failed))
            markDamaged(QString::fromUtf8(sqlite3_errmsg(db)));
        else
            FProblem = Reason(db, failed);
        sqlite3_close(db);
        return false;
    };
    if (code != SQLITE_OK)
        return refuse(db ? sqlite3_extended_errcode(db) : code);
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, FBusyMs);
    if (sqlite3_db_readonly(db, "main") == 1)
        return refuse(SQLITE_READONLY);
    qint64 application = 0, layout = 0, tables = 0;
    if (!QueryInt(db, "PRAGMA application_id", application, code) || !QueryInt(db, "PRAGMA user_version", layout, code)
        || !QueryInt(db, "SELECT count(*) FROM sqlite_schema", tables, code))
        return refuse(code);
    if (tables != 0 && application != ApplicationId) {
        markDamaged(QStringLiteral("not a register store"));
        sqlite3_close(db);
        return false;
    }
    if (layout > Layout || (tables != 0 && layout < 1)) {
        markDamaged(QStringLiteral("layout %1, this program writes %2").arg(layout).arg(Layout));
        sqlite3_close(db);
        return false;
    }
    for (qint64 l = tables == 0 ? Layout : layout; l < Layout; ++l) {
        if (!Upgrades[l]) {
            markDamaged(QStringLiteral("layout %1 has no step up to %2").arg(layout).arg(Layout));
            sqlite3_close(db);
            return false;
        }
    }
    // Nothing was written before this point: a file found damaged is kept as it was. A new file
    // takes small pages (before anything is written, while it still can).
    if (tables == 0)
        Exec(db, QStringLiteral("PRAGMA page_size=%1").arg(NewPageSize).toUtf8().constData());
    if (QueryText(db, "PRAGMA journal_mode=WAL").compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        return refuse(sqlite3_extended_errcode(db) != SQLITE_OK ? sqlite3_extended_errcode(db) : SQLITE_BUSY);
    Exec(db, "PRAGMA synchronous=NORMAL");
    // The log is copied into the file every 1000 pages (4 MB) and cut back after, so that a
    // nearly full disk can still take a checkpoint.
    Exec(db, "PRAGMA wal_autocheckpoint=1000");
    Exec(db, "PRAGMA journal_size_limit=4194304");
    if (tables == 0 || layout < Layout) {
        // A new file gets the schema; an older one its steps up, each with its bump, all or nothing.
        if (!Exec(db, "BEGIN IMMEDIATE"))
            return refuse(sqlite3_extended_errcode(db));
        bool ok = true;
        if (tables == 0) {
            for (const char* sql : Schema)
                ok = ok && Exec(db, sql);
            layout = Layout;
        }
        QString unreadable;
        for (; ok && layout < Layout; ++layout)
            ok = Upgrades[layout](db, unreadable)
                && Exec(db, QStringLiteral("PRAGMA user_version=%1").arg(layout + 1).toUtf8().constData());
        ok = ok && Exec(db, QStringLiteral("PRAGMA user_version=%1").arg(Layout).toUtf8().constData())
            && Exec(db, QStringLiteral("PRAGMA application_id=%1").arg(ApplicationId).toUtf8().constData())
            && Exec(db, "COMMIT");
        if (!ok) {
            const int failed = sqlite3_extended_errcode(db);
            Exec(db, "ROLLBACK");
            // A record the step cannot read is damage, found before anything was written.
            if (!unreadable.isEmpty()) {
                markDamaged(QStringLiteral("layout %1 cannot be brought up: %2").arg(layout).arg(unreadable));
                sqlite3_close(db);
                return false;
            }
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
    case TCondition::Gone: return QStringLiteral("файл перемещён или заменён другой программой");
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

void TEmuStore::markDamaged(const QString& why)
{
    std::lock_guard guard(FLock);
    if (FCondition == TCondition::Damaged || FCondition == TCondition::Gone)
        return;
    FCondition = TCondition::Damaged;
    FDamage = why;
    qWarning("The emulated registers' memory %s is damaged: %s", qPrintable(FFileName), qPrintable(why));
}

QString TEmuStore::putAside(QString* error)
{
    std::lock_guard guard(FLock);
    if (FDepth > 0 && FDb && !sqlite3_get_autocommit(FDb))
        rawExec("ROLLBACK");
    close(false);
    FCondition = TCondition::Gone;
    // Kept beside itself with its log, so that nothing of it is lost; a new store starts.
    const QString kept = FFileName + QStringLiteral(".damaged-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = kept;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = kept + QStringLiteral("-%1").arg(n);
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

void TEmuStore::fail(const char* what, int code)
{
    const QString reason = Reason(FDb, code);
    qWarning("The emulated registers' memory: %s: %s", what, FDb ? sqlite3_errmsg(FDb) : "closed");
    if (IsDamage(code))
        markDamaged(QString::fromUtf8(FDb ? sqlite3_errmsg(FDb) : "damaged"));
    // Within a transaction the first failure is the one told; nothing more is run.
    if (FDepth > 0 && FTxOk) {
        FTxOk = false;
        FError = NotSaved(reason);
    } else if (FDepth == 0) {
        FError = NotSaved(reason);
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
    if (!ensureOpen()) {
        FError = Unavailable(problem());
        FFailed = true;
        return false;
    }
    if (!rawExec("BEGIN IMMEDIATE")) {
        const int code = sqlite3_extended_errcode(FDb);
        if (IsDamage(code))
            markDamaged(QString::fromUtf8(sqlite3_errmsg(FDb)));
        FError = Unavailable(Reason(FDb, code));
        FFailed = true;
        return false;
    }
    // A file put aside or replaced by another program is never written again.
    if (!FFileName.isEmpty() && !sameFile()) {
        rawExec("ROLLBACK");
        close(false);
        FCondition = TCondition::Gone;
        FError = Unavailable(problem());
        FFailed = true;
        return false;
    }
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
        if (ok && !rawExec("COMMIT")) {
            const int code = sqlite3_extended_errcode(FDb);
            FError = NotSaved(Reason(FDb, code));
            qWarning("The emulated registers' memory: COMMIT: %s", sqlite3_errmsg(FDb));
            ok = false;
        }
        // A transaction that failed is rolled back (unless the failure already ended it); the
        // first failure stays the one told.
        if (!ok && FDb && !sqlite3_get_autocommit(FDb))
            rawExec("ROLLBACK");
        if (ok)
            FFailureTold = false;
        else if (!FAbandoned)
            FFailed = true;
        FAbandoned = false;
        FTxOk = false;
    }
    FLock.unlock();
    return ok;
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

template <typename Fn>
bool TEmuStore::eachRow(sqlite3_stmt* stmt, Fn fn)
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
    quint64 version = 0;
    eachRow(query("SELECT version FROM devices WHERE key=?1", {device}),
        [&version](sqlite3_stmt* stmt) { version = quint64(sqlite3_column_int64(stmt, 0)); });
    return version;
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
    eachRow(query("SELECT family FROM records WHERE device=?1 AND version>?2", {device, qint64(version)}),
        [&families](sqlite3_stmt* stmt) {
            families.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))));
        });
    return families;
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
    if (FError.isEmpty() || FFailureTold)
        return {};
    FFailureTold = true;
    return FError;
}
