#include "EmuStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtGlobal>
#include <sqlite3.h>

namespace {

// How long a call waits for another program's call on the same store.
constexpr int BusyTimeoutMs = 15000;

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

// Runs a statement that returns at most one integer; -1 when it fails.
qint64 QueryInt(sqlite3* db, const char* sql)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        return -1;
    qint64 value = -1;
    if (sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return value;
}

QString QueryText(sqlite3* db, const char* sql)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(db));
    QString value;
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW)
        value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    else if (rc != SQLITE_DONE)
        value = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    return value;
}

bool Exec(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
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

// The connection settings every store uses; the schema made when missing.
bool Prepare(sqlite3* db, bool file)
{
    sqlite3_busy_timeout(db, BusyTimeoutMs);
    if (file) {
        if (QueryText(db, "PRAGMA journal_mode=WAL").compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
            return false;
        Exec(db, "PRAGMA synchronous=NORMAL");
        // The log is copied into the file (and the file synced) every 8000 pages, not every 1000:
        // a sync per few dozen calls would make the calls wait on the disk. After a copy the log
        // is cut back to 8 MB.
        Exec(db, "PRAGMA wal_autocheckpoint=8000");
        Exec(db, "PRAGMA journal_size_limit=8388608");
    }
    if (!Exec(db, "BEGIN IMMEDIATE"))
        return false;
    bool ok = true;
    for (const char* sql : Schema)
        ok = ok && Exec(db, sql);
    ok = ok && Exec(db, QStringLiteral("PRAGMA user_version=%1").arg(TEmuStore::Layout).toUtf8().constData())
        && Exec(db, QStringLiteral("PRAGMA application_id=%1").arg(TEmuStore::ApplicationId).toUtf8().constData());
    return Exec(db, ok ? "COMMIT" : "ROLLBACK") && ok;
}

// Why an existing file cannot be used as this program's store (empty: it can).
QString Unusable(sqlite3* db)
{
    const qint64 application = QueryInt(db, "PRAGMA application_id");
    const qint64 layout = QueryInt(db, "PRAGMA user_version");
    if (application < 0 || layout < 0)
        return QString::fromUtf8(sqlite3_errmsg(db));
    const qint64 tables = QueryInt(db, "SELECT count(*) FROM sqlite_schema");
    if (application != TEmuStore::ApplicationId && tables != 0)
        return QStringLiteral("not a register store");
    if (layout > TEmuStore::Layout)
        return QStringLiteral("written by a newer layout %1").arg(layout);
    const QString check = QueryText(db, "PRAGMA quick_check");
    if (check != QLatin1String("ok"))
        return check.isEmpty() ? QStringLiteral("damaged") : check;
    return {};
}

} // namespace

sqlite3* TEmuStore::openPrepared(const QString& path, QString& why)
{
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr) != SQLITE_OK) {
        why = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, BusyTimeoutMs);
    why = Unusable(db);
    if (why.isEmpty() && !Prepare(db, true))
        why = QString::fromUtf8(sqlite3_errmsg(db));
    if (!why.isEmpty()) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

std::shared_ptr<TEmuStore> TEmuStore::inMemory()
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK
        || !Prepare(db, false)) {
        sqlite3_close(db);
        throw std::runtime_error("the emulated registers' memory cannot be made");
    }
    return std::shared_ptr<TEmuStore>(new TEmuStore(db, {}));
}

std::shared_ptr<TEmuStore> TEmuStore::openFile(const QString& path, QString* aside, QString* error)
{
    if (aside)
        aside->clear();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QDir().mkpath(QFileInfo(absolute).absolutePath());
    QString why;
    sqlite3* db = openPrepared(absolute, why);
    if (!db && QFileInfo::exists(absolute)) {
        // Kept beside itself with its log, so that nothing of it is lost; a new store starts.
        const QString kept = absolute + QStringLiteral(".damaged-")
            + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        QString target = kept;
        for (int n = 2; QFileInfo::exists(target); ++n)
            target = kept + QStringLiteral("-%1").arg(n);
        if (QFile::rename(absolute, target)) {
            QFile::rename(absolute + QStringLiteral("-wal"), target + QStringLiteral("-wal"));
            QFile::remove(absolute + QStringLiteral("-shm"));
            qWarning("The emulated registers' memory %s cannot be used (%s); kept as %s",
                qPrintable(absolute), qPrintable(why), qPrintable(target));
            if (aside)
                *aside = target;
            db = openPrepared(absolute, why);
        }
    }
    if (!db) {
        if (error)
            *error = why;
        return nullptr;
    }
    return std::shared_ptr<TEmuStore>(new TEmuStore(db, absolute));
}

QString TEmuStore::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Lumidor/Emulator/registers.db");
}

TEmuStore::TEmuStore(sqlite3* db, QString fileName) : FDb(db), FFileName(std::move(fileName)) {}

TEmuStore::~TEmuStore()
{
    for (sqlite3_stmt* stmt : std::as_const(FStatements))
        sqlite3_finalize(stmt);
    sqlite3_close(FDb);
}

sqlite3_stmt* TEmuStore::statement(const char* sql)
{
    sqlite3_stmt*& stmt = FStatements[sql];
    if (!stmt && sqlite3_prepare_v3(FDb, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
        fail(sql);
        stmt = nullptr;
    }
    if (stmt) {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
    return stmt;
}

void TEmuStore::fail(const char* what)
{
    FError = QStringLiteral("%1: %2").arg(QString::fromUtf8(what), QString::fromUtf8(sqlite3_errmsg(FDb)));
    FFailed = true;
    qWarning("The emulated registers' memory: %s", qPrintable(FError));
}

bool TEmuStore::exec(const char* sql)
{
    sqlite3_stmt* stmt = statement(sql);
    return stmt && step(stmt);
}

bool TEmuStore::step(sqlite3_stmt* stmt)
{
    const int rc = sqlite3_step(stmt);
    const bool ok = rc == SQLITE_DONE || rc == SQLITE_ROW;
    if (!ok)
        fail(sqlite3_sql(stmt));
    sqlite3_reset(stmt);
    return ok;
}

bool TEmuStore::begin()
{
    FLock.lock();
    if (FDepth++ > 0)
        return true;
    if (exec("BEGIN IMMEDIATE"))
        return true;
    // Nothing is open: the matching commit() only gives the lock back.
    FDepth = -1;
    return false;
}

bool TEmuStore::commit()
{
    bool ok = true;
    if (FDepth < 0) {
        FDepth = 0;
        ok = false;
    } else if (--FDepth == 0 && !exec("COMMIT")) {
        exec("ROLLBACK");
        ok = false;
    }
    FLock.unlock();
    return ok;
}

sqlite3_stmt* TEmuStore::query(const char* sql, std::initializer_list<TValue> values)
{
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
void TEmuStore::eachRow(sqlite3_stmt* stmt, Fn fn)
{
    if (!stmt)
        return;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        fn(stmt);
    if (rc != SQLITE_DONE)
        fail(sqlite3_sql(stmt));
    sqlite3_reset(stmt);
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

bool TEmuStore::record(const QString& device, const QString& family, QByteArray& data, quint64& version)
{
    std::lock_guard guard(FLock);
    bool found = false;
    eachRow(query("SELECT version, data FROM records WHERE device=?1 AND family=?2", {device, family}),
        [&](sqlite3_stmt* stmt) {
            found = true;
            version = quint64(sqlite3_column_int64(stmt, 0));
            data = ColumnBlob(stmt, 1);
        });
    return found;
}

void TEmuStore::putRecord(const QString& device, const QString& family, quint64 version, const QByteArray& data)
{
    std::lock_guard guard(FLock);
    if (sqlite3_stmt* stmt = query("INSERT OR REPLACE INTO records(device, family, version, data) VALUES(?1, ?2, ?3, ?4)",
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

QList<QByteArray> TEmuStore::rows(const QString& device, const QString& family, int list)
{
    std::lock_guard guard(FLock);
    QList<QByteArray> result;
    eachRow(query("SELECT data FROM rows WHERE device=?1 AND family=?2 AND list=?3 ORDER BY idx", {device, family, qint64(list)}),
        [&result](sqlite3_stmt* stmt) { result.append(ColumnBlob(stmt, 0)); });
    return result;
}

void TEmuStore::putRow(const QString& device, const QString& family, int list, qint64 index, const QByteArray& data)
{
    std::lock_guard guard(FLock);
    if (sqlite3_stmt* stmt = query("INSERT OR REPLACE INTO rows(device, family, list, idx, data) VALUES(?1, ?2, ?3, ?4, ?5)",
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

QString TEmuStore::lastError() const
{
    std::lock_guard guard(const_cast<std::recursive_mutex&>(FLock));
    return FError;
}

QString TEmuStore::takeFailure()
{
    if (!FFailed.load(std::memory_order_relaxed))
        return {};
    std::lock_guard guard(FLock);
    if (FError.isEmpty() || FFailureTold)
        return {};
    FFailureTold = true;
    return FError;
}
