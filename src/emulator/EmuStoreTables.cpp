/*
 * Keeps the emulator's store in one SQLite file: it opens the connection, makes and checks the
 * tables, and reads and writes each device's version, its records (a head row in records, long
 * ones cut into pieces in rows) and its fiscal documents. Devices and families get small ids from
 * the file, packed into the rowids of records and rows. Every row carries a CRC check of its
 * values, and a row that fails it comes back as proof of damage, never as a failed statement.
 * Between beginKept() and keptCommitted() the identity's count, the versions and the ids made are
 * gathered and kept after the commit, until any commit moves the file's data version. keepWrites()
 * starts recording the writes so that makeWritesAgain() can run them again.
 */
#include "EmuStoreTables.h"

#include "emulator/EmuRecordBytes.h"
#include "emulator/EmuStoreRowForm.h"

#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <libdeflate.h>
#include <limits>
#include <sqlite3.h>

namespace {

using namespace EmuRowForm;

// Counts of the rows read, shared by every connection of the process (file-scope atomics), handed
// out by recordRowsRead() and documentRowsRead().
std::atomic<quint64> RecordRowsRead {0};
std::atomic<quint64> DocumentRowsRead {0};

// Each statement is IF NOT EXISTS, so makeTables() on a file that has the layout leaves it as it
// is. The unique index on documents(device, number) is what makes addDocument() refuse a number
// already taken; documents has no INTEGER PRIMARY KEY, so its rowid is SQLite's own.
const char* const Schema[] = {
    "CREATE TABLE IF NOT EXISTS device_ids(id INTEGER PRIMARY KEY, key TEXT NOT NULL, crc INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS family_ids(id INTEGER PRIMARY KEY, name TEXT NOT NULL, crc INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS devices(id INTEGER PRIMARY KEY, version INTEGER NOT NULL, crc INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS records(id INTEGER PRIMARY KEY, device INTEGER NOT NULL, family INTEGER NOT NULL,"
    " version INTEGER NOT NULL, data BLOB NOT NULL, crc INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS rows(id INTEGER PRIMARY KEY, device INTEGER NOT NULL, family INTEGER NOT NULL,"
    " idx INTEGER NOT NULL, data BLOB NOT NULL, crc INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS documents(device TEXT NOT NULL, number INTEGER NOT NULL, session INTEGER NOT NULL,"
    " ticket INTEGER NOT NULL, data BLOB NOT NULL, crc INTEGER NOT NULL)",
    "CREATE UNIQUE INDEX IF NOT EXISTS documents_numbers ON documents(device, number)",
    "CREATE INDEX IF NOT EXISTS documents_unconfirmed ON documents(device, number) WHERE ticket=0",
    "CREATE INDEX IF NOT EXISTS documents_sessions ON documents(device, session, number)",
    "CREATE TABLE IF NOT EXISTS identity(id BLOB NOT NULL, commits INTEGER NOT NULL, crc INTEGER NOT NULL)",
};

// ---- Keys made of ids ----
// A device's id and a family's are numbers the file gives them (device_ids, family_ids), from 1
// up, never taken back: a record's head is the row of records whose rowid packs the two, its
// pieces the rows of rows whose rowid adds the piece's number + 1 below.
constexpr qint64 MaxDeviceId = (qint64(1) << 23) - 1;
// The bits of a key: the device from bit 40 up (23 bits, so a key stays below 2^63), the family in
// bits 24 to 39, the piece's index + 1 in bits 0 to 23.
constexpr qint64 MaxFamilyId = (qint64(1) << 16) - 1;
// The largest index whose index + 1 still fits in 24 bits (2^24 - 1), so a piece's key never
// reaches the family's bits.
constexpr qint64 MaxPieces = (qint64(1) << 24) - 2;

// For example device 1, family 2: 2^40 | 2 * 2^24 = 1099545182208, and its piece 0 is
// 1099545182209. A head's key has its low 24 bits at 0, so its pieces lie above it, up to the next
// family's head.
constexpr qint64 RecordKey(qint64 device, qint64 family) { return device << 40 | family << 24; }
constexpr qint64 PieceKey(qint64 device, qint64 family, qint64 index)
{
    return RecordKey(device, family) | (index + 1);
}
// The first key past a device's records.
constexpr qint64 DeviceEnd(qint64 device) { return RecordKey(device + 1, 0); }

// The checks of the rows of this layout.
qint64 IdCheck(const char* table, qint64 id, const QString& name) { return (TRowCheck(table) << id << name).value(); }
// The check of a device's version row.
qint64 VersionCheck(qint64 device, qint64 version) { return (TRowCheck("devices") << device << version).value(); }
// The check of a record's head row: its key, ids, version and head bytes.
qint64 HeadCheck(qint64 key, qint64 device, qint64 family, qint64 version, QByteArrayView data)
{
    return (TRowCheck("records") << key << device << family << version << data).value();
}
// Of a piece, from the check of "rows", its device and its family (taken once for a record).
qint64 PieceCheck(TRowCheck record, qint64 key, qint64 index, QByteArrayView data)
{
    // `record` is taken by value: the table's name, device and family are taken into the CRC once,
    // and each piece goes on from a copy of that state.
    return (record << key << index << data).value();
}
// The start of every piece's check of one record, for PieceCheck().
TRowCheck PiecesOf(qint64 device, qint64 family) { return TRowCheck("rows") << device << family; }

// The length of a record's pieces in a file of pages of `pageSize` bytes: nearly a page, as
// long as a row of the rows table keeps in its cell with its key and its other values.
constexpr qsizetype PieceSize(int pageSize) { return qsizetype(pageSize) - 75; }

// The tables checkTables() requires, each exactly once.
const char* const Tables[] = {"device_ids", "family_ids", "devices", "records", "rows", "documents", "identity"};

// A document's row as DocumentOf reads it, counted.
bool ReadDocumentRow(const QString& device, const TEmuStatement& stmt, bool earlierRows, TEmuDocumentRow& row)
{
    ++DocumentRowsRead;
    return DocumentOf(device, stmt, earlierRows, row);
}

} // namespace

// ---- The connection ----

TEmuOutcome TEmuStoreTables::openFile(const QString& path, int busyMs)
{
    // A connection open before is closed first, with its checkpoint, and all that was kept of its
    // file goes with it.
    close(true);
    EmuSqlSetUp();
    const int code = sqlite3_open_v2(
        path.toUtf8().constData(), &FDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // A failed open may still leave a handle in FDb, whose extended code is preferred; that handle
    // is released by the next close().
    if (code != SQLITE_OK)
        return TEmuOutcome::failure(FDb ? sqlite3_extended_errcode(FDb) : code);
    // From here on the calls return extended codes, as failure() records them and as its comment
    // asks.
    sqlite3_extended_result_codes(FDb, 1);
    setBusyTimeout(busyMs);
    return TEmuOutcome::done();
}

// An in-memory store, opened without the busy timeout or the extended codes openFile() sets; a
// failure gives the primary code.
TEmuOutcome TEmuStoreTables::openMemory()
{
    close(true);
    EmuSqlSetUp();
    const int code = sqlite3_open_v2(":memory:", &FDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    return code == SQLITE_OK ? TEmuOutcome::done() : TEmuOutcome::failure(code);
}

// The ids, the page size, the recorded writes and the kept reads all belong to the file, so all go
// with it.
void TEmuStoreTables::close(bool checkpoint)
{
    // A file put aside or replaced is closed as it is: no checkpoint into it, and no log
    // removed by its name (which may be another file's by now).
    if (FDb && !checkpoint)
        sqlite3_db_config(FDb, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // The kept statements go before the connection: sqlite3_close leaves a connection open while
    // it has unfinalised statements.
    FStatements.clear();
    sqlite3_close(FDb);
    FDb = nullptr;
    FPageSize = 0;
    FDeviceIds.clear();
    FFamilyIds.clear();
    forgetWrites();
    dropKept();
}

// How long a statement waits on a lock another connection holds before it fails as busy; nothing
// without a connection.
void TEmuStoreTables::setBusyTimeout(int ms)
{
    if (FDb)
        sqlite3_busy_timeout(FDb, ms);
}

// False without a connection, as every call here on a closed store.
bool TEmuStoreTables::exec(const char* sql) { return FDb && EmuSqlExec(FDb, sql); }

// Runs through the kept statements like run(), but never recorded for makeWritesAgain().
bool TEmuStoreTables::execKept(const char* sql) { return FDb && runOnce(sql, {}).ok(); }

// sqlite3_db_readonly gives 1 for read-only, 0 for read-write and -1 for no such database, so only
// 1 counts.
bool TEmuStoreTables::readOnly() const { return FDb && sqlite3_db_readonly(FDb, "main") == 1; }

// SQLite's autocommit is off exactly while a transaction is open.
bool TEmuStoreTables::inTransaction() const { return FDb && !sqlite3_get_autocommit(FDb); }

// A null schema name checkpoints every attached database; `log` and `copied` receive the log's
// frames and those copied back, when given.
bool TEmuStoreTables::checkpoint(int mode, int* log, int* copied)
{
    return FDb && sqlite3_wal_checkpoint_v2(FDb, nullptr, mode, log, copied) == SQLITE_OK;
}

// A whole copy of the store into `path`, made by SQLite from a consistent read.
TEmuOutcome TEmuStoreTables::copyTo(const QString& path)
{
    // A statement made for this one call, not kept with the others; on a closed store it is not
    // prepared and the call fails.
    TEmuStatement vacuum(FDb, "VACUUM INTO ?1");
    if (vacuum.prepared() && vacuum.bind({path}).step() == TEmuStatement::TStep::Done)
        return TEmuOutcome::done();
    return TEmuOutcome::failure(vacuum.code(), QStringLiteral("VACUUM INTO"));
}

// Every row changed by this connection since it opened, counted by SQLite.
qint64 TEmuStoreTables::totalChanges() const { return FDb ? sqlite3_total_changes64(FDb) : 0; }

// SQLITE_OK and "closed" stand for the last error of a store with no connection.
int TEmuStoreTables::lastCode() const { return FDb ? sqlite3_extended_errcode(FDb) : SQLITE_OK; }

const char* TEmuStoreTables::lastMessage() const { return FDb ? sqlite3_errmsg(FDb) : "closed"; }

// ---- The layout's tables ----

TEmuOutcome TEmuStoreTables::makeTables()
{
    // The statements run in order and stop at the first that fails, which is named in the outcome;
    // those before it stay done unless a transaction takes them back.
    for (const char* sql : Schema)
        if (!exec(sql))
            return TEmuOutcome::failure(lastCode(), QString::fromUtf8(sql));
    return TEmuOutcome::done();
}

// Each table of the layout must be there once, then every id row must pass its check and every row
// must name known ids.
TEmuOutcome TEmuStoreTables::checkTables()
{
    // A store that lost a table is damaged, not busy.
    for (const char* table : Tables) {
        qint64 found = 0;
        // sqlite_schema holds a name once, so the count is 0 or 1.
        const TEmuOutcome read = each("SELECT count(*) FROM sqlite_schema WHERE type='table' AND name=?1",
            {QString::fromLatin1(table)}, [&found](const TEmuStatement& row) { found = row.number(0); });
        if (!read.ok())
            return read;
        if (found != 1)
            return TEmuOutcome::proof(QStringLiteral("the table %1 is missing").arg(QLatin1String(table)));
    }
    return checkIds();
}

TEmuOutcome TEmuStoreTables::readPageSize(int& size)
{
    // Read once per connection and kept until close(); a read that gives no row leaves 0 and is
    // tried again next time.
    if (FPageSize <= 0) {
        qint64 read = 0;
        const TEmuOutcome outcome = number("PRAGMA page_size", read);
        if (!outcome.ok())
            return outcome;
        FPageSize = int(read);
    }
    size = FPageSize;
    return TEmuOutcome::done();
}

// `size` is set even when reading the page size failed (from 0 it is -75): callers use it only on
// Done.
TEmuOutcome TEmuStoreTables::pieceSize(qsizetype& size)
{
    int pageSize = 0;
    const TEmuOutcome read = readPageSize(pageSize);
    size = PieceSize(pageSize);
    return read;
}

// ---- The file's identity ----

TEmuOutcome TEmuStoreTables::makeIdentity()
{
    // IdentitySize random bytes from the system's generator, with a count of commits at 0.
    quint32 words[IdentitySize / 4];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray id(reinterpret_cast<const char*>(words), IdentitySize);
    return run("INSERT INTO identity(id, commits, crc) VALUES(?1, 0, ?2)", {id, IdentityCheck(id, 0)});
}

TEmuOutcome TEmuStoreTables::identity(QByteArray& id, qint64& commits)
{
    int found = 0;
    bool whole = true;
    // LIMIT 2 is enough to tell one row from more; every row is checked, and one failure clears
    // `whole`.
    const TEmuOutcome read = each("SELECT id, commits, crc FROM identity LIMIT 2", {}, [&](const TEmuStatement& row) {
        ++found;
        const TForm form = FormOf(row, {TKind::Blob, TKind::Number, TKind::Number}, false);
        id = row.blob(0);
        commits = row.number(1);
        // A count held below the greatest qint64 - 1 leaves room for countCommit() to add 1
        // without overflow.
        whole = whole && id.size() == IdentitySize && commits >= 0 && commits < std::numeric_limits<qint64>::max() - 1
            && Holds(form, row, 2, [&] { return IdentityCheck(id, commits); });
    });
    if (!read.ok())
        return read;
    // The number of rows is judged before the check, so an empty or doubled table is reported as
    // such.
    if (found != 1)
        return TEmuOutcome::proof(QStringLiteral("the file's identity has %1 rows").arg(found));
    if (!whole)
        return TEmuOutcome::proof(QStringLiteral("the file's identity fails its check"));
    return TEmuOutcome::done();
}

// Adds one to the file's count of commits, in the caller's transaction, with its check made again.
TEmuOutcome TEmuStoreTables::countCommit()
{
    QByteArray id;
    qint64 commits = 0;
    // The count this connection's last commit left, when nothing was committed since.
    if (FKeeping && FSeenCommits < 0 && FKept.valid && FKept.commits >= 0) {
        id = FKept.id;
        commits = FKept.commits;
    } else if (const TEmuOutcome read = identity(id, commits); !read.ok()) {
        return read;
    }
    // Through runOnce(): the count is never among the writes makeWritesAgain() runs again.
    const TEmuOutcome counted
        = runOnce("UPDATE identity SET commits=?1, crc=?2", {commits + 1, IdentityCheck(id, commits + 1)});
    // Seen now, kept only when keptCommitted() runs after the commit.
    if (counted.ok() && FKeeping) {
        FSeenId = id;
        FSeenCommits = commits + 1;
    }
    return counted;
}

// ---- What a call's transaction read and wrote, kept after its commit ----

bool TEmuStoreTables::dataVersion(unsigned& version) const
{
    return FDb && sqlite3_file_control(FDb, "main", SQLITE_FCNTL_DATA_VERSION, &version) == SQLITE_OK;
}

// To be called as a call's transaction begins: it clears what the last transaction saw and made
// and keeps what the last commit left only while the file's data version is the same.
void TEmuStoreTables::beginKept()
{
    // A commit since the last one kept (of anyone) moved the data version: all is read again.
    unsigned now = 0;
    // A version that cannot be read counts as moved.
    if (!FKept.valid || !dataVersion(now) || now != FKept.at)
        forgetKept();
    FKeeping = true;
    // Ids made by a transaction that never reached keptCommitted() are dropped; the file gives
    // them again, or others, when they are next asked for.
    FMadeIds.clear();
    FSeenId.clear();
    FSeenCommits = -1;
    FSeenVersions.clear();
}

// To be called after the commit: the version read now includes that commit, so only a later one
// moves it. Without beginKept() before it, or with no version to read, all that was kept goes.
void TEmuStoreTables::keptCommitted()
{
    if (!FKeeping)
        return dropKept();
    unsigned now = 0;
    if (!dataVersion(now))
        return dropKept();
    // What the transaction saw is what the file holds now: kept with what was kept before
    // (valid then, and not written since unless the transaction wrote it).
    FKept.valid = true;
    FKept.at = now;
    if (FSeenCommits >= 0) {
        FKept.id = FSeenId;
        FKept.commits = FSeenCommits;
    }
    // A version seen as std::nullopt is a device removed in the transaction, so its kept version
    // goes too.
    for (const auto& [device, version] : FSeenVersions) {
        if (version)
            FKept.versions.insert(device, *version);
        else
            FKept.versions.remove(device);
    }
    FKeeping = false;
    FSeenVersions.clear();
    FSeenCommits = -1;
    // Ids made in the transaction are known from now on, when the commit has made them the file's.
    for (const TMadeId& made : FMadeIds)
        (made.family ? FFamilyIds : FDeviceIds).insert(made.name, made.id);
    FMadeIds.clear();
}

// Forgets what the last commit left, but keeps what the current transaction saw and made.
void TEmuStoreTables::forgetKept()
{
    FKept.valid = false;
    FKept.at = 0;
    FKept.id.clear();
    FKept.commits = -1;
    FKept.versions.clear();
}

// Forgets all that was kept and all the current transaction saw or made, and stops keeping until
// the next beginKept().
void TEmuStoreTables::dropKept()
{
    forgetKept();
    FMadeIds.clear();
    FKeeping = false;
    FSeenId.clear();
    FSeenCommits = -1;
    FSeenVersions.clear();
}

// ---- Statements ----

TEmuOutcome TEmuStoreTables::stepped(TEmuStatement& stmt)
{
    const bool ok = stmt.step() != TEmuStatement::TStep::Failed;
    stmt.reset();
    return ok ? TEmuOutcome::done() : TEmuOutcome::failure(stmt.code(), QString::fromUtf8(stmt.sql()));
}

// As runValues(), with the values given in place.
TEmuOutcome TEmuStoreTables::run(const char* sql, std::initializer_list<TEmuSqlValue> values)
{
    return runValues(sql, {values.begin(), values.size()});
}

// A statement with its values bound, recorded when keepWrites() is on, then run.
TEmuOutcome TEmuStoreTables::runValues(const char* sql, std::span<const TEmuSqlValue> values)
{
    TEmuOutcome failure;
    TEmuStatement* stmt = bound(sql, values, failure);
    if (!stmt)
        return failure;
    // The SQL is kept by its pointer, so it must last as long as the record (every caller here
    // gives a literal); the values go into one flat list, each write naming its start and count in
    // it. A write is recorded before it runs, whatever it comes to.
    if (FKeepWrites) {
        FWrites.push_back({sql, FWriteValues.size(), values.size()});
        FWriteValues.insert(FWriteValues.end(), values.begin(), values.end());
    }
    return stepped(*stmt);
}

// As run(), but never recorded.
TEmuOutcome TEmuStoreTables::runOnce(const char* sql, std::initializer_list<TEmuSqlValue> values)
{
    TEmuOutcome failure;
    TEmuStatement* stmt = bound(sql, values, failure);
    return stmt ? stepped(*stmt) : failure;
}

// The first column of the statement's rows, the last of them winning; `value` stays as it was when
// there is no row.
TEmuOutcome TEmuStoreTables::number(const char* sql, qint64& value)
{
    return each(sql, {}, [&value](const TEmuStatement& row) { value = row.number(0); });
}

// Starts a new list of writes; those recorded before are dropped.
void TEmuStoreTables::keepWrites()
{
    FWrites.clear();
    FWriteValues.clear();
    FKeepWrites = true;
}

// Drops the list and stops recording.
void TEmuStoreTables::forgetWrites()
{
    FWrites.clear();
    FWriteValues.clear();
    FKeepWrites = false;
}

// Runs the recorded writes again in their order, with the values kept, stopping at the first that
// fails. The list stays, and the kept reads and ids are not touched.
TEmuOutcome TEmuStoreTables::makeWritesAgain()
{
    for (const TWrite& write : FWrites) {
        TEmuOutcome failure;
        const std::span<const TEmuSqlValue> values(FWriteValues.data() + write.from, write.count);
        // bound() and stepped() directly, so the writes run again are not recorded a second time.
        TEmuStatement* stmt = bound(write.sql, values, failure);
        if (!stmt)
            return failure;
        if (const TEmuOutcome made = stepped(*stmt); !made.ok())
            return made;
    }
    return TEmuOutcome::done();
}

// ---- Ids ----

TEmuOutcome TEmuStoreTables::idOf(bool family, const QString& name, bool make, qint64& id)
{
    TEmuByDevice<qint64>& known = family ? FFamilyIds : FDeviceIds;
    if (const qint64* kept = known.find(name)) {
        id = *kept;
        return TEmuOutcome::done();
    }
    for (const TMadeId& made : FMadeIds)
        if (made.family == family && made.name == name) {
            id = made.id;
            return TEmuOutcome::done();
        }
    const char* table = family ? "family_ids" : "device_ids";
    bool found = false;
    bool whole = true;
    // Returning false, the callback takes the first row alone; its check ties the id to the name,
    // so a row moved to another name fails it.
    const TEmuOutcome read = each(family ? "SELECT id, name, crc FROM family_ids WHERE name=?1"
                                         : "SELECT id, key, crc FROM device_ids WHERE key=?1",
        {name}, [&](const TEmuStatement& row) {
            found = true;
            const TForm form = FormOf(row, {TKind::Number, TKind::Text, TKind::Number}, false);
            id = row.number(0);
            whole = form == TForm::Checked && row.text(1) == name && id >= 1
                && id <= (family ? MaxFamilyId : MaxDeviceId) && row.number(2) == IdCheck(table, id, name);
            return false;
        });
    if (!read.ok())
        return read;
    if (found && !whole)
        return TEmuOutcome::proof(QStringLiteral("the id of %1 fails its check").arg(name));
    if (found) {
        // Ids are never taken back: one read from the file is its name's for as long as the file.
        known.insert(name, id);
        return TEmuOutcome::done();
    }
    // No id and none to make: Missing, not a failure.
    if (!make)
        return TEmuOutcome::nothing();
    qint64 last = 0;
    if (const TEmuOutcome counted
        = number(family ? "SELECT coalesce(max(id), 0) FROM family_ids" : "SELECT coalesce(max(id), 0) FROM device_ids",
            last);
        !counted.ok())
        return counted;
    // For example ids 1 to 5 give 6; past MaxDeviceId (2^23 - 1) or MaxFamilyId (2^16 - 1) the
    // store is full, which is a failure, not damage.
    id = last + 1;
    if (id > (family ? MaxFamilyId : MaxDeviceId))
        return TEmuOutcome::failure(SQLITE_FULL, QStringLiteral("no id left for %1").arg(name));
    const TEmuOutcome written = run(family ? "INSERT INTO family_ids(id, name, crc) VALUES(?1, ?2, ?3)"
                                           : "INSERT INTO device_ids(id, key, crc) VALUES(?1, ?2, ?3)",
        {id, name, IdCheck(table, id, name)});
    // Known once its transaction commits (a rollback takes it back).
    if (written.ok())
        FMadeIds.push_back({family, name, id});
    return written;
}

// Every id row is checked, then no name may have two ids, then every devices, records and rows row
// must name ids the file has.
TEmuOutcome TEmuStoreTables::checkIds()
{
    for (const bool family : {false, true}) {
        const char* table = family ? "family_ids" : "device_ids";
        QString broken;
        TEmuOutcome read = each(family ? "SELECT id, name, crc FROM family_ids" : "SELECT id, key, crc FROM device_ids",
            {}, [&](const TEmuStatement& row) {
                const TForm form = FormOf(row, {TKind::Number, TKind::Text, TKind::Number}, false);
                const qint64 id = row.number(0);
                const QString name = row.text(1);
                if (form != TForm::Checked || name.isEmpty() || id < 1 || id > (family ? MaxFamilyId : MaxDeviceId)
                    || row.number(2) != IdCheck(table, id, name)) {
                    // The table and id that failed; never null, so broken.isNull() means all
                    // passed.
                    broken = QStringLiteral("%1 %2").arg(QLatin1String(table)).arg(id);
                    return false;
                }
                return true;
            });
        // Names are looked at for two ids only when every row passed its own check.
        if (read.ok() && broken.isNull())
            read = each(family ? "SELECT name FROM family_ids GROUP BY name HAVING count(*)>1 LIMIT 1"
                               : "SELECT key FROM device_ids GROUP BY key HAVING count(*)>1 LIMIT 1",
                {}, [&](const TEmuStatement& row) {
                    broken = QStringLiteral("%1 gives two ids to %2").arg(QLatin1String(table), row.text(0));
                });
        if (!read.ok())
            return read;
        if (!broken.isNull())
            return TEmuOutcome::proof(QStringLiteral("the ids fail their checks: %1").arg(broken));
    }
    // Every row names a device and a family the file has ids for.
    static const char* const Named[] = {
        "SELECT 'devices', id FROM devices WHERE id NOT IN (SELECT id FROM device_ids) LIMIT 1",
        "SELECT 'records', id FROM records WHERE device NOT IN (SELECT id FROM device_ids)"
        " OR family NOT IN (SELECT id FROM family_ids) LIMIT 1",
        "SELECT 'rows', id FROM rows WHERE device NOT IN (SELECT id FROM device_ids)"
        " OR family NOT IN (SELECT id FROM family_ids) LIMIT 1",
    };
    // Each query gives at most one row, the first it finds, as the proof.
    for (const char* sql : Named) {
        QString broken;
        if (const TEmuOutcome read = each(sql, {},
                [&broken](const TEmuStatement& row) {
                    broken = QStringLiteral("a row of %1 (%2) names an unknown device or family")
                                 .arg(row.text(0))
                                 .arg(row.number(1));
                });
            !read.ok())
            return read;
        if (!broken.isNull())
            return TEmuOutcome::proof(broken);
    }
    return TEmuOutcome::done();
}

// The keys of the devices with a record head (an empty one, a reset's mark, included), in key
// order; the heads' checks are not read.
TEmuOutcome TEmuStoreTables::recordDevices(QStringList& devices)
{
    devices.clear();
    return each("SELECT key FROM device_ids WHERE id IN (SELECT device FROM records) ORDER BY key", {},
        [&devices](const TEmuStatement& row) { devices.append(row.text(0)); });
}

// ---- Devices ----

TEmuOutcome TEmuStoreTables::version(const QString& device, qint64& version)
{
    // In a call's transaction: what it wrote or read already, or what the last commit left.
    if (FKeeping) {
        // Only during a call's transaction: a device removed in it (std::nullopt) is Missing,
        // whatever the file still holds to the transaction.
        if (const std::optional<qint64>* seen = FSeenVersions.find(device)) {
            if (!*seen)
                return TEmuOutcome::nothing();
            version = **seen;
            return TEmuOutcome::done();
        }
        // What the last commit left is used only while beginKept() has found it still the file's.
        if (const qint64* kept = FKept.valid ? FKept.versions.find(device) : nullptr) {
            version = *kept;
            return TEmuOutcome::done();
        }
    }
    // A device with no id has no row either: Missing goes back as it is.
    qint64 id = 0;
    if (const TEmuOutcome known = idOf(false, device, false, id); !known.ok())
        return known;
    bool found = false;
    bool whole = true;
    const TEmuOutcome read
        = each("SELECT id, version, crc FROM devices WHERE id=?1", {id}, [&](const TEmuStatement& row) {
              const TForm form = FormOf(row, {TKind::Number, TKind::Number, TKind::Number}, FEarlierRows);
              version = row.number(1);
              found = true;
              whole = row.number(0) == id && Holds(form, row, 2, [&] { return VersionCheck(id, version); });
          });
    if (read.ok() && !whole)
        return TEmuOutcome::proof(QStringLiteral("%1: the device's row fails its check").arg(device));
    // A version read in the transaction is seen, to be kept after its commit.
    if (read.ok() && found && FKeeping)
        FSeenVersions.insert(device, version);
    return read.ok() && !found ? TEmuOutcome::nothing() : read;
}

// A device unknown to the store is given an id first, in the same transaction.
TEmuOutcome TEmuStoreTables::setVersion(const QString& device, quint64 version)
{
    qint64 id = 0;
    if (const TEmuOutcome known = idOf(false, device, true, id); !known.ok())
        return known;
    // One statement, whether the store knows the device or not (see writeRecord()).
    const TEmuOutcome written = run("INSERT OR REPLACE INTO devices(id, version, crc) VALUES(?1, ?2, ?3)",
        {id, qint64(version), VersionCheck(id, qint64(version))});
    // Seen only when written, to be kept with the commit.
    if (written.ok() && FKeeping)
        FSeenVersions.insert(device, qint64(version));
    return written;
}

// Marked removed before anything is deleted, so reads later in the transaction find it Missing.
TEmuOutcome TEmuStoreTables::removeDevice(const QString& device)
{
    if (FKeeping)
        FSeenVersions.insert(device, std::nullopt);
    qint64 id = 0;
    const TEmuOutcome known = idOf(false, device, false, id);
    // Missing is no failure here: a device without an id still has its documents removed, since
    // they are kept by its key.
    if (known.failed() || known.damaged())
        return known;
    // Its id stays: ids are never taken back.
    if (known.ok())
        for (const char* sql : {"DELETE FROM devices WHERE id=?1", "DELETE FROM records WHERE id>=?2 AND id<?3",
                 "DELETE FROM rows WHERE id>=?2 AND id<?3"})
            if (const TEmuOutcome removed = run(sql, {id, RecordKey(id, 0), DeviceEnd(id)}); !removed.ok())
                return removed;
    return run("DELETE FROM documents WHERE device=?1", {device});
}

// The families of a device whose record changed after `version`, with each one's version; a device
// with no id gives an empty list and Done.
TEmuOutcome TEmuStoreTables::changedSince(
    const QString& device, quint64 version, QList<QPair<QString, qint64>>& families)
{
    families.clear();
    qint64 id = 0;
    if (const TEmuOutcome known = idOf(false, device, false, id); !known.ok())
        return known.missing() ? TEmuOutcome::done() : known;
    QString broken;
    QList<QPair<qint64, qint64>> found;
    // A version below 1 is taken whatever `version` is; the device's keys are read as a range of
    // rowids.
    const TEmuOutcome read = each("SELECT id, device, family, version, data, crc FROM records WHERE id>=?1 AND id<?2"
                                  " AND (version>?3 OR version<1)",
        {RecordKey(id, 0), DeviceEnd(id), qint64(version)}, [&](const TEmuStatement& row) {
            const TForm form = FormOf(row,
                {TKind::Number, TKind::Number, TKind::Number, TKind::Number, TKind::Blob, TKind::Number}, FEarlierRows);
            const qint64 key = row.number(0);
            const qint64 family = row.number(2);
            const qint64 at = row.number(3);
            // A row must be the device's, name a family in range and sit at the key its ids make,
            // besides passing its check; the first that fails is named.
            if (row.number(1) != id || family < 1 || family > MaxFamilyId || key != RecordKey(id, family)
                || !Holds(form, row, 5, [&] { return HeadCheck(key, id, family, at, row.blob(4)); })) {
                broken = QString::number(key);
                return false;
            }
            found.append({family, at});
            return true;
        });
    if (read.ok() && !broken.isNull())
        return TEmuOutcome::proof(QStringLiteral("%1: the record %2 fails its check").arg(device, broken));
    if (!read.ok() || found.isEmpty())
        return read;
    // The families' names by their ids: those the connection knows, the others read (a few rows).
    QHash<qint64, QString> names;
    for (const auto& [name, id] : FFamilyIds)
        names.insert(id, name);
    // The family ids are read whole only when the connection knows some id not; these rows are not
    // checked here, only through idOf() below.
    if (std::any_of(found.cbegin(), found.cend(), [&names](const auto& kept) { return !names.contains(kept.first); }))
        if (const TEmuOutcome named = each("SELECT id, name, crc FROM family_ids", {},
                [&names](const TEmuStatement& row) { names.insert(row.number(0), row.text(1)); });
            !named.ok())
            return named;
    for (const auto& [family, at] : std::as_const(found)) {
        const QString name = names.value(family);
        if (name.isEmpty())
            return TEmuOutcome::proof(
                QStringLiteral("%1: a record names the unknown family %2").arg(device).arg(family));
        qint64 known = 0;
        // The id as the file gives it, checked.
        if (const TEmuOutcome checked = idOf(true, name, false, known); !checked.ok() || known != family)
            return checked.ok() || checked.missing()
                ? TEmuOutcome::proof(QStringLiteral("%1: the id of the family %2 fails its check").arg(device, name))
                : checked;
        families.append({name, at});
    }
    return TEmuOutcome::done();
}

// ---- Records ----

TEmuOutcome TEmuStoreTables::recordHead(
    const QString& device, const QString& family, QByteArray& head, quint64& version)
{
    qint64 deviceId = 0, familyId = 0;
    if (const TEmuOutcome known = idOf(false, device, false, deviceId); !known.ok())
        return known;
    if (const TEmuOutcome known = idOf(true, family, false, familyId); !known.ok())
        return known;
    // The key is the rowid, so at most one row.
    const qint64 key = RecordKey(deviceId, familyId);
    bool found = false;
    bool whole = true;
    const TEmuOutcome read = each(
        "SELECT id, device, family, version, data, crc FROM records WHERE id=?1", {key}, [&](const TEmuStatement& row) {
            ++RecordRowsRead;
            found = true;
            const TForm form = FormOf(row,
                {TKind::Number, TKind::Number, TKind::Number, TKind::Number, TKind::Blob, TKind::Number}, FEarlierRows);
            // The row's device and family must be those the key was made of, not only its check.
            const bool own = row.number(0) == key && row.number(1) == deviceId && row.number(2) == familyId;
            version = quint64(row.number(3));
            head = row.blob(4);
            whole
                = own && Holds(form, row, 5, [&] { return HeadCheck(key, deviceId, familyId, qint64(version), head); });
        });
    if (read.ok() && !whole)
        return TEmuOutcome::proof(QStringLiteral("%1: the record %2 fails its check").arg(device, family));
    return read.ok() && !found ? TEmuOutcome::nothing() : read;
}

// A record's bytes, from its head alone or joined from its pieces, each piece checked.
TEmuOutcome TEmuStoreTables::readRecord(
    const QString& device, const QString& family, QByteArray& bytes, quint64& version)
{
    QByteArray head;
    const TEmuOutcome read = recordHead(device, family, head, version);
    // No record, or the mark of a reset.
    if (!read.ok() || head.isEmpty())
        return read.ok() ? TEmuOutcome::nothing() : read;
    qsizetype piece = 0;
    if (const TEmuOutcome size = pieceSize(piece); !size.ok())
        return size;
    QList<QPair<qint64, QByteArray>> pieces;
    if (KeptInPieces(head)) {
        // Known: the head was found by them.
        qint64 deviceId = 0, familyId = 0;
        // Both ids are in the connection's maps by now (idOf() keeps each it read), so these
        // lookups cannot fail.
        idOf(false, device, false, deviceId);
        idOf(true, family, false, familyId);
        const TRowCheck record = PiecesOf(deviceId, familyId);
        bool whole = true;
        // Every piece of this record lies in this range of rowids and comes in rowid order, which
        // is index order, as Join() needs.
        const TEmuOutcome rows = each("SELECT id, device, family, idx, data, crc FROM rows WHERE id>=?1 AND id<?2",
            {PieceKey(deviceId, familyId, 0), RecordKey(deviceId, familyId + 1)}, [&](const TEmuStatement& row) {
                ++RecordRowsRead;
                const TForm form = FormOf(row,
                    {TKind::Number, TKind::Number, TKind::Number, TKind::Number, TKind::Blob, TKind::Number},
                    FEarlierRows);
                const qint64 key = row.number(0);
                const qint64 index = row.number(3);
                QByteArray data = row.blob(4);
                // A piece must sit at the key its ids and index make and pass its check; the
                // callback's false stops at the first that does not.
                whole = row.number(1) == deviceId && row.number(2) == familyId && index >= 0 && index <= MaxPieces
                    && key == PieceKey(deviceId, familyId, index)
                    && Holds(form, row, 5, [&] { return PieceCheck(record, key, index, data); });
                pieces.append({index, std::move(data)});
                return whole;
            });
        if (!rows.ok())
            return rows;
        if (!whole)
            return TEmuOutcome::proof(
                QStringLiteral("%1: a piece of the record %2 fails its check").arg(device, family));
    }
    // Join() checks the head's count and length against the pieces: for example a head of 3 pieces
    // and 10000 bytes with pieces of 4021 needs pieces 0, 1 and 2 of 4021, 4021 and 1958 bytes.
    if (const char* why = Join(head, pieces, piece, bytes))
        return TEmuOutcome::proof(QStringLiteral("%1: the record %2 %3").arg(device, family, QLatin1String(why)));
    return TEmuOutcome::done();
}

// `saved`, when given, is what the store holds of this record now; only pieces that differ from it
// are written, and the head last.
TEmuOutcome TEmuStoreTables::writeRecord(
    const QString& device, const QString& family, quint64 version, const QByteArray& bytes, const QByteArray* saved)
{
    qsizetype piece = 0;
    if (const TEmuOutcome size = pieceSize(piece); !size.ok())
        return size;
    qint64 deviceId = 0, familyId = 0;
    if (const TEmuOutcome known = idOf(false, device, true, deviceId); !known.ok())
        return known;
    if (const TEmuOutcome known = idOf(true, family, true, familyId); !known.ok())
        return known;
    const qint64 first = PieceKey(deviceId, familyId, 0);
    const qint64 end = RecordKey(deviceId, familyId + 1);
    TEmuOutcome written;
    // What the store held of it is not known: every piece it had goes.
    if (!saved)
        written = run("DELETE FROM rows WHERE id>=?1 AND id<?2", {first, end});
    const QByteArray none;
    const QByteArray& before = saved ? *saved : none;
    // Only the pieces whose bytes changed are written.
    const qsizetype pieces = PieceCount(bytes, piece);
    if (pieces > MaxPieces)
        return TEmuOutcome::failure(SQLITE_TOOBIG, QStringLiteral("%1: the record %2").arg(device, family));
    const qsizetype savedPieces = PieceCount(before, piece);
    const TRowCheck record = PiecesOf(deviceId, familyId);
    // Pieces are compared a run at a time: most of a long record is as the store holds it, and
    // one comparison over a run passes it over where one per piece cost most of the writing.
    constexpr qsizetype Run = 8;
    // written starts as Done, so the loop runs when nothing was deleted first.
    for (qsizetype n = 0; n < pieces && written.ok(); ++n) {
        // Only at the start of a run of 8: SameSpan() needs both records to hold all 8 pieces, so
        // a last, short run falls to one comparison per piece. With pieces of 4021 it compares
        // 32168 bytes at once.
        if (n % Run == 0 && SameSpan(bytes, before, n * piece, Run * piece)) {
            n += Run - 1;
            continue;
        }
        const QByteArrayView part = Piece(bytes, n, piece);
        // A piece past those saved is always written.
        if (n < savedPieces && part == Piece(before, n, piece))
            continue;
        const qint64 key = PieceKey(deviceId, familyId, n);
        // The piece is bound from the record's bytes, which its value holds (shared, not copied).
        const TEmuSqlValue values[] {key, deviceId, familyId, qint64(n), TEmuSqlPart {bytes, n * piece, part.size()},
            PieceCheck(record, key, n, part)};
        // One statement whether the store holds the piece or not: a row of a table with a rowid
        // is overwritten in place.
        written = runValues(
            "INSERT OR REPLACE INTO rows(id, device, family, idx, data, crc) VALUES(?1, ?2, ?3, ?4, ?5, ?6)", values);
    }
    // A record now shorter in pieces loses those past its new count: for example 5 saved and 3 now
    // delete the pieces of index 3 and 4. A record kept in its head has 0 pieces, so all go.
    if (written.ok() && savedPieces > pieces)
        written = run("DELETE FROM rows WHERE id>=?1 AND id<?2", {PieceKey(deviceId, familyId, pieces), end});
    if (!written.ok())
        return written;
    // The head after its pieces, with the version.
    return putRecord(deviceId, familyId, version, Head(bytes, piece));
}

// Writes an empty head: readRecord() then gives Missing without reading any piece, and the ids are
// made when new.
TEmuOutcome TEmuStoreTables::markReset(const QString& device, const QString& family, quint64 version)
{
    qint64 deviceId = 0, familyId = 0;
    if (const TEmuOutcome known = idOf(false, device, true, deviceId); !known.ok())
        return known;
    if (const TEmuOutcome known = idOf(true, family, true, familyId); !known.ok())
        return known;
    return putRecord(deviceId, familyId, version, QByteArray());
}

// Writes a record's head row with its check; the key packs the two ids.
TEmuOutcome TEmuStoreTables::putRecord(qint64 device, qint64 family, quint64 version, const QByteArray& head)
{
    // One statement, whether a head of the family is kept or not (see writeRecord()).
    const qint64 key = RecordKey(device, family);
    return run("INSERT OR REPLACE INTO records(id, device, family, version, data, crc) VALUES(?1, ?2, ?3, ?4, ?5, ?6)",
        {key, device, family, qint64(version), head, HeadCheck(key, device, family, qint64(version), head)});
}

// Record rows read by every connection since the process began: heads and pieces.
quint64 TEmuStoreTables::recordRowsRead() { return RecordRowsRead.load(); }

// ---- Fiscal documents ----

TEmuOutcome TEmuStoreTables::document(const QString& device, qint64 number, TEmuDocumentRow& row)
{
    // An earlier layout's table is read row by row as found.
    if (FEarlierRows)
        return documentRow(device,
            "SELECT device, number, session, ticket, data, crc FROM documents WHERE device=?1 AND number=?2",
            {device, number}, &row, false);
    return documentRow(
        device, "SELECT rowid FROM documents WHERE device=?1 AND number=?2", {device, number}, &row, true);
}

// The first document of `session` with a number from `from` to `to` inclusive, checked.
TEmuOutcome TEmuStoreTables::nextDocumentInSession(
    const QString& device, qint64 session, qint64 from, qint64 to, TEmuDocumentRow& row)
{
    if (FEarlierRows)
        return documentRow(device,
            "SELECT device, number, session, ticket, data, crc FROM documents WHERE device=?1 AND session=?2"
            " AND number>=?3 AND number<=?4 ORDER BY number LIMIT 1",
            {device, session, from, to}, &row, false);
    return documentRow(device,
        "SELECT rowid FROM documents WHERE device=?1 AND session=?2 AND number>=?3 AND number<=?4"
        " ORDER BY number LIMIT 1",
        {device, session, from, to}, &row, true);
}

// Only whether the number is there: no value is read and no check made.
TEmuOutcome TEmuStoreTables::hasDocument(const QString& device, qint64 number)
{
    return documentRow(
        device, "SELECT 1 FROM documents WHERE device=?1 AND number=?2", {device, number}, nullptr, false);
}

// With `row` null only the row's presence counts and `whole` stays true; with byRowid the first
// statement gives only the rowid.
TEmuOutcome TEmuStoreTables::documentRow(const QString& device, const char* sql,
    std::initializer_list<TEmuSqlValue> values, TEmuDocumentRow* row, bool byRowid)
{
    // The first row alone is read: found through an index, then read by its rowid, so that every
    // value comes from the row itself (a value the index holds too would be read from the index
    // while the row is reached through it, and a bit changed in the row's copy would go unseen).
    // The documents table of an earlier layout, being brought up, has no rowid: its row is read
    // as the statement gives it.
    bool found = false;
    bool whole = true;
    qint64 rowid = 0;
    // The callback's false takes the first row alone.
    TEmuOutcome read = each(sql, values, [&](const TEmuStatement& stmt) {
        if (row && byRowid)
            rowid = stmt.number(0);
        else if (row)
            whole = ReadDocumentRow(device, stmt, FEarlierRows, *row);
        found = true;
        return false;
    });
    if (read.ok() && found && row && byRowid) {
        found = false;
        read = each("SELECT device, number, session, ticket, data, crc FROM documents WHERE rowid=?1", {rowid},
            [&](const TEmuStatement& stmt) {
                whole = ReadDocumentRow(device, stmt, FEarlierRows, *row);
                found = true;
                return false;
            });
        // A row an index names is there: one that is not is damage of the index.
        if (read.ok() && !found)
            return TEmuOutcome::proof(
                QStringLiteral("%1: an index names a fiscal document's row that is not there").arg(device));
    }
    // Only a row read clears `whole`, so `row` is not null here and holds the values as read.
    if (read.ok() && !whole)
        return TEmuOutcome::proof(
            QStringLiteral("%1: the row of the fiscal document %2 fails its check").arg(device).arg(row->number));
    return read.ok() && !found ? TEmuOutcome::nothing() : read;
}

// The ticket is kept as 0 or 1, and the check takes the ticket's mark when it is 1.
TEmuOutcome TEmuStoreTables::addDocument(
    const QString& device, qint64 number, qint64 session, bool ticket, const QByteArray& data)
{
    // A plain insert: a number that is taken already is refused, never overwritten.
    return run("INSERT INTO documents(device, number, session, ticket, data, crc) VALUES(?1, ?2, ?3, ?4, ?5, ?6)",
        {device, number, session, qint64(ticket ? 1 : 0), data, DocumentCheck(device, number, session, ticket, data)});
}

// Replaces a document's data only: its session and ticket stay, and the check is made again from
// them and the new data.
TEmuOutcome TEmuStoreTables::rewriteDocument(const QString& device, qint64 number, const QByteArray& data)
{
    // The row as it is (checked), for what stays of it: read by its rowid, as documentRow() reads
    // one, or by its key in a documents table of an earlier layout.
    TEmuDocumentRow row;
    qint64 session = 0;
    qint64 rowid = 0;
    bool found = false;
    bool whole = true;
    const auto take = [&](const TEmuStatement& stmt) {
        // The row must also hold the number asked for, so a row found under another number is
        // damage.
        whole = ReadDocumentRow(device, stmt, FEarlierRows, row) && row.number == number;
        session = stmt.number(2);
        found = true;
    };
    TEmuOutcome read;
    if (FEarlierRows) {
        read = each("SELECT device, number, session, ticket, data, crc FROM documents WHERE device=?1 AND number=?2",
            {device, number}, take);
    } else {
        read = each("SELECT rowid FROM documents WHERE device=?1 AND number=?2", {device, number},
            [&](const TEmuStatement& stmt) {
                rowid = stmt.number(0);
                found = true;
            });
        if (read.ok() && found) {
            found = false;
            read = each(
                "SELECT device, number, session, ticket, data, crc FROM documents WHERE rowid=?1", {rowid}, take);
            // A row an index names and that is not there is damage of the index.
            if (read.ok() && !found) {
                whole = false;
                found = true;
            }
        }
    }
    if (!read.ok() || !found)
        return read.ok() ? TEmuOutcome::nothing() : read;
    if (!whole)
        return TEmuOutcome::proof(
            QStringLiteral("%1: the row of the fiscal document %2 fails its check").arg(device).arg(number));
    // The ticket as the row holds it is mixed in again, so a confirmed row keeps its mark.
    const qint64 check = DocumentCheck(device, number, session, row.ticket, data);
    // The earlier layout's table is written by its key, the current one by the rowid read.
    if (FEarlierRows)
        return run("UPDATE documents SET data=?3, crc=?4 WHERE device=?1 AND number=?2", {device, number, data, check});
    return run("UPDATE documents SET data=?2, crc=?3 WHERE rowid=?1", {rowid, data, check});
}

// Confirms up to `limit` unconfirmed documents of the device, the lowest numbers first, none above
// `upTo`; `confirmed` gets how many.
TEmuOutcome TEmuStoreTables::confirmDocuments(const QString& device, qint64 upTo, qint64 limit, qint64& confirmed)
{
    // Only rows still waiting for their ticket are touched, found through the index of those;
    // each row's check takes the ticket's mark.
    const TEmuOutcome written
        = run("UPDATE documents SET ticket=1, crc=(crc|?4)-(crc&?4) WHERE device=?1 AND ticket=0 AND number IN"
              " (SELECT number FROM documents WHERE device=?1 AND ticket=0 AND number<=?2"
              " ORDER BY number LIMIT ?3)",
            {device, upTo, limit, TicketMark});
    // The rows changed by the UPDATE alone, the last statement run.
    if (written.ok())
        confirmed = sqlite3_changes64(FDb);
    return written;
}

// `number` stays 0, with Done, when no document of the device waits for its ticket.
TEmuOutcome TEmuStoreTables::firstUnconfirmed(const QString& device, qint64& number)
{
    number = 0;
    return each("SELECT number FROM documents WHERE device=?1 AND ticket=0 ORDER BY number LIMIT 1", {device},
        [&number](const TEmuStatement& row) { number = row.number(0); });
}

// Only the documents: the device's id, version and records stay.
TEmuOutcome TEmuStoreTables::removeDocuments(const QString& device)
{
    return run("DELETE FROM documents WHERE device=?1", {device});
}

// Document rows read by every connection since the process began, whole or not.
quint64 TEmuStoreTables::documentRowsRead() { return DocumentRowsRead.load(); }
