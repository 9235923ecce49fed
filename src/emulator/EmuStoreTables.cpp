#include "EmuStoreTables.h"

#include "emulator/EmuRecordBytes.h"
#include "emulator/EmuStoreRowForm.h"

#include <QRandomGenerator>

#include <atomic>
#include <cstring>
#include <libdeflate.h>
#include <limits>
#include <sqlite3.h>

namespace {

using namespace EmuRowForm;

std::atomic<quint64> RecordRowsRead {0};
std::atomic<quint64> DocumentRowsRead {0};

const char* const Schema[] = {
    "CREATE TABLE IF NOT EXISTS devices(key TEXT PRIMARY KEY, version INTEGER NOT NULL, crc INTEGER NOT NULL)"
    " WITHOUT ROWID",
    "CREATE TABLE IF NOT EXISTS records(device TEXT NOT NULL, family TEXT NOT NULL, version INTEGER NOT NULL,"
    " data BLOB NOT NULL, crc INTEGER NOT NULL, PRIMARY KEY(device, family)) WITHOUT ROWID",
    "CREATE TABLE IF NOT EXISTS rows(device TEXT NOT NULL, family TEXT NOT NULL, list INTEGER NOT NULL,"
    " idx INTEGER NOT NULL, data BLOB NOT NULL, crc INTEGER NOT NULL, PRIMARY KEY(device, family, list, idx))"
    " WITHOUT ROWID",
    "CREATE TABLE IF NOT EXISTS documents(device TEXT NOT NULL, number INTEGER NOT NULL, session INTEGER NOT NULL,"
    " ticket INTEGER NOT NULL, data BLOB NOT NULL, crc INTEGER NOT NULL)",
    "CREATE UNIQUE INDEX IF NOT EXISTS documents_numbers ON documents(device, number)",
    "CREATE INDEX IF NOT EXISTS documents_unconfirmed ON documents(device, number) WHERE ticket=0",
    "CREATE INDEX IF NOT EXISTS documents_sessions ON documents(device, session, number)",
    "CREATE TABLE IF NOT EXISTS identity(id BLOB NOT NULL, commits INTEGER NOT NULL, crc INTEGER NOT NULL)",
};

const char* const Tables[] = {"devices", "records", "rows", "documents", "identity"};

// The row a statement on a device's documents stands on (device, number, session, ticket, data,
// check), when it is the device's and its check holds.
bool DocumentOf(const QString& device, const TEmuStatement& stmt, bool earlierRows, TEmuDocumentRow& row)
{
    ++DocumentRowsRead;
    const TForm form = FormOf(
        stmt, {TKind::Text, TKind::Number, TKind::Number, TKind::Number, TKind::Blob, TKind::Number}, earlierRows);
    const QString key = stmt.text(0);
    row.number = stmt.number(1);
    const qint64 session = stmt.number(2);
    const qint64 ticket = stmt.number(3);
    row.ticket = ticket != 0;
    row.data = stmt.blob(4);
    return key == device && (ticket == 0 || ticket == 1)
        && Holds(form, stmt, 5, [&] { return DocumentCheck(device, row.number, session, row.ticket, row.data); });
}

} // namespace

// ---- The connection ----

TEmuOutcome TEmuStoreTables::openFile(const QString& path, int busyMs)
{
    close(true);
    EmuSqlSetUp();
    const int code = sqlite3_open_v2(
        path.toUtf8().constData(), &FDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK)
        return TEmuOutcome::failure(FDb ? sqlite3_extended_errcode(FDb) : code);
    sqlite3_extended_result_codes(FDb, 1);
    setBusyTimeout(busyMs);
    return TEmuOutcome::done();
}

TEmuOutcome TEmuStoreTables::openMemory()
{
    close(true);
    EmuSqlSetUp();
    const int code = sqlite3_open_v2(":memory:", &FDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    return code == SQLITE_OK ? TEmuOutcome::done() : TEmuOutcome::failure(code);
}

void TEmuStoreTables::close(bool checkpoint)
{
    // A file put aside or replaced is closed as it is: no checkpoint into it, and no log
    // removed by its name (which may be another file's by now).
    if (FDb && !checkpoint)
        sqlite3_db_config(FDb, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    FStatements.clear();
    sqlite3_close(FDb);
    FDb = nullptr;
    FPageSize = 0;
    forgetWrites();
    dropKept();
}

void TEmuStoreTables::setBusyTimeout(int ms)
{
    if (FDb)
        sqlite3_busy_timeout(FDb, ms);
}

bool TEmuStoreTables::exec(const char* sql) { return FDb && EmuSqlExec(FDb, sql); }

bool TEmuStoreTables::execKept(const char* sql) { return FDb && runOnce(sql, {}).ok(); }

bool TEmuStoreTables::readOnly() const { return FDb && sqlite3_db_readonly(FDb, "main") == 1; }

bool TEmuStoreTables::inTransaction() const { return FDb && !sqlite3_get_autocommit(FDb); }

bool TEmuStoreTables::checkpoint(int mode, int* log, int* copied)
{
    return FDb && sqlite3_wal_checkpoint_v2(FDb, nullptr, mode, log, copied) == SQLITE_OK;
}

TEmuOutcome TEmuStoreTables::copyTo(const QString& path)
{
    TEmuStatement vacuum(FDb, "VACUUM INTO ?1");
    if (vacuum.prepared() && vacuum.bind({path}).step() == TEmuStatement::TStep::Done)
        return TEmuOutcome::done();
    return TEmuOutcome::failure(vacuum.code(), QStringLiteral("VACUUM INTO"));
}

qint64 TEmuStoreTables::totalChanges() const { return FDb ? sqlite3_total_changes64(FDb) : 0; }

int TEmuStoreTables::lastCode() const { return FDb ? sqlite3_extended_errcode(FDb) : SQLITE_OK; }

const char* TEmuStoreTables::lastMessage() const { return FDb ? sqlite3_errmsg(FDb) : "closed"; }

// ---- The layout's tables ----

TEmuOutcome TEmuStoreTables::makeTables()
{
    for (const char* sql : Schema)
        if (!exec(sql))
            return TEmuOutcome::failure(lastCode(), QString::fromUtf8(sql));
    return TEmuOutcome::done();
}

TEmuOutcome TEmuStoreTables::checkTables()
{
    // A store that lost a table is damaged, not busy.
    for (const char* table : Tables) {
        qint64 found = 0;
        const TEmuOutcome read = each("SELECT count(*) FROM sqlite_schema WHERE type='table' AND name=?1",
            {QString::fromLatin1(table)}, [&found](const TEmuStatement& row) { found = row.number(0); });
        if (!read.ok())
            return read;
        if (found != 1)
            return TEmuOutcome::proof(QStringLiteral("the table %1 is missing").arg(QLatin1String(table)));
    }
    return TEmuOutcome::done();
}

TEmuOutcome TEmuStoreTables::readPageSize(int& size)
{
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
    quint32 words[IdentitySize / 4];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray id(reinterpret_cast<const char*>(words), IdentitySize);
    return run("INSERT INTO identity(id, commits, crc) VALUES(?1, 0, ?2)", {id, IdentityCheck(id, 0)});
}

TEmuOutcome TEmuStoreTables::identity(QByteArray& id, qint64& commits)
{
    int found = 0;
    bool whole = true;
    const TEmuOutcome read = each("SELECT id, commits, crc FROM identity LIMIT 2", {}, [&](const TEmuStatement& row) {
        ++found;
        const TForm form = FormOf(row, {TKind::Blob, TKind::Number, TKind::Number}, false);
        id = row.blob(0);
        commits = row.number(1);
        whole = whole && id.size() == IdentitySize && commits >= 0 && commits < std::numeric_limits<qint64>::max() - 1
            && Holds(form, row, 2, [&] { return IdentityCheck(id, commits); });
    });
    if (!read.ok())
        return read;
    if (found != 1)
        return TEmuOutcome::proof(QStringLiteral("the file's identity has %1 rows").arg(found));
    if (!whole)
        return TEmuOutcome::proof(QStringLiteral("the file's identity fails its check"));
    return TEmuOutcome::done();
}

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
    const TEmuOutcome counted
        = runOnce("UPDATE identity SET commits=?1, crc=?2", {commits + 1, IdentityCheck(id, commits + 1)});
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

void TEmuStoreTables::beginKept()
{
    // A commit since the last one kept (of anyone) moved the data version: all is read again.
    unsigned now = 0;
    if (!FKept.valid || !dataVersion(now) || now != FKept.at)
        forgetKept();
    FKeeping = true;
    FSeenId.clear();
    FSeenCommits = -1;
    FSeenVersions.clear();
}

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
    for (const auto& [device, version] : FSeenVersions) {
        if (version)
            FKept.versions.insert(device, *version);
        else
            FKept.versions.remove(device);
    }
    FKeeping = false;
    FSeenVersions.clear();
    FSeenCommits = -1;
}

void TEmuStoreTables::forgetKept()
{
    FKept.valid = false;
    FKept.at = 0;
    FKept.id.clear();
    FKept.commits = -1;
    FKept.versions.clear();
}

void TEmuStoreTables::dropKept()
{
    forgetKept();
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

TEmuOutcome TEmuStoreTables::run(const char* sql, std::initializer_list<TEmuSqlValue> values)
{
    return runValues(sql, {values.begin(), values.size()});
}

TEmuOutcome TEmuStoreTables::runValues(const char* sql, std::span<const TEmuSqlValue> values)
{
    TEmuOutcome failure;
    TEmuStatement* stmt = bound(sql, values, failure);
    if (!stmt)
        return failure;
    if (FKeepWrites) {
        FWrites.push_back({sql, FWriteValues.size(), values.size()});
        FWriteValues.insert(FWriteValues.end(), values.begin(), values.end());
    }
    return stepped(*stmt);
}

TEmuOutcome TEmuStoreTables::runOnce(const char* sql, std::initializer_list<TEmuSqlValue> values)
{
    TEmuOutcome failure;
    TEmuStatement* stmt = bound(sql, values, failure);
    return stmt ? stepped(*stmt) : failure;
}

TEmuOutcome TEmuStoreTables::number(const char* sql, qint64& value)
{
    return each(sql, {}, [&value](const TEmuStatement& row) { value = row.number(0); });
}

void TEmuStoreTables::keepWrites()
{
    FWrites.clear();
    FWriteValues.clear();
    FKeepWrites = true;
}

void TEmuStoreTables::forgetWrites()
{
    FWrites.clear();
    FWriteValues.clear();
    FKeepWrites = false;
}

TEmuOutcome TEmuStoreTables::makeWritesAgain()
{
    for (const TWrite& write : FWrites) {
        TEmuOutcome failure;
        const std::span<const TEmuSqlValue> values(FWriteValues.data() + write.from, write.count);
        TEmuStatement* stmt = bound(write.sql, values, failure);
        if (!stmt)
            return failure;
        if (const TEmuOutcome made = stepped(*stmt); !made.ok())
            return made;
    }
    return TEmuOutcome::done();
}

// ---- Devices ----

TEmuOutcome TEmuStoreTables::version(const QString& device, qint64& version)
{
    // In a call's transaction: what it wrote or read already, or what the last commit left.
    if (FKeeping) {
        if (const std::optional<qint64>* seen = FSeenVersions.find(device)) {
            if (!*seen)
                return TEmuOutcome::nothing();
            version = **seen;
            return TEmuOutcome::done();
        }
        if (const qint64* kept = FKept.valid ? FKept.versions.find(device) : nullptr) {
            version = *kept;
            return TEmuOutcome::done();
        }
    }
    bool found = false;
    bool whole = true;
    const TEmuOutcome read
        = each("SELECT key, version, crc FROM devices WHERE key=?1", {device}, [&](const TEmuStatement& row) {
              const TForm form = FormOf(row, {TKind::Text, TKind::Number, TKind::Number}, FEarlierRows);
              const QString key = row.text(0);
              version = row.number(1);
              found = true;
              whole = key == device && Holds(form, row, 2, [&] { return DeviceCheck(device, version); });
          });
    if (read.ok() && !whole)
        return TEmuOutcome::proof(QStringLiteral("%1: the device's row fails its check").arg(device));
    if (read.ok() && found && FKeeping)
        FSeenVersions.insert(device, version);
    return read.ok() && !found ? TEmuOutcome::nothing() : read;
}

TEmuOutcome TEmuStoreTables::setVersion(const QString& device, quint64 version)
{
    // One statement, whether the store knows the device or not (see writeRecord()).
    const TEmuOutcome written = run("INSERT OR REPLACE INTO devices(key, version, crc) VALUES(?1, ?2, ?3)",
        {device, qint64(version), DeviceCheck(device, qint64(version))});
    if (written.ok() && FKeeping)
        FSeenVersions.insert(device, qint64(version));
    return written;
}

TEmuOutcome TEmuStoreTables::removeDevice(const QString& device)
{
    if (FKeeping)
        FSeenVersions.insert(device, std::nullopt);
    for (const char* sql : {"DELETE FROM devices WHERE key=?1", "DELETE FROM records WHERE device=?1",
             "DELETE FROM rows WHERE device=?1", "DELETE FROM documents WHERE device=?1"})
        if (const TEmuOutcome removed = run(sql, {device}); !removed.ok())
            return removed;
    return TEmuOutcome::done();
}

TEmuOutcome TEmuStoreTables::changedSince(
    const QString& device, quint64 version, QList<QPair<QString, qint64>>& families)
{
    families.clear();
    QString broken;
    const TEmuOutcome read = each(
        "SELECT device, family, version, data, crc FROM records WHERE device=?1 AND (version>?2 OR version<1)",
        {device, qint64(version)}, [&](const TEmuStatement& row) {
            const TForm form
                = FormOf(row, {TKind::Text, TKind::Text, TKind::Number, TKind::Blob, TKind::Number}, FEarlierRows);
            const QString key = row.text(0);
            const QString family = row.text(1);
            const qint64 at = row.number(2);
            if (key != device || !Holds(form, row, 4, [&] { return RecordCheck(device, family, at, row.blob(3)); })) {
                broken = family;
                return false;
            }
            families.append({family, at});
            return true;
        });
    if (read.ok() && !broken.isNull())
        return TEmuOutcome::proof(QStringLiteral("%1: the record %2 fails its check").arg(device, broken));
    return read;
}

// ---- Records ----

TEmuOutcome TEmuStoreTables::recordHead(
    const QString& device, const QString& family, QByteArray& head, quint64& version)
{
    bool found = false;
    bool whole = true;
    const TEmuOutcome read
        = each("SELECT device, family, version, data, crc FROM records WHERE device=?1 AND family=?2", {device, family},
            [&](const TEmuStatement& row) {
                ++RecordRowsRead;
                found = true;
                const TForm form
                    = FormOf(row, {TKind::Text, TKind::Text, TKind::Number, TKind::Blob, TKind::Number}, FEarlierRows);
                const bool own = row.text(0) == device && row.text(1) == family;
                version = quint64(row.number(2));
                head = row.blob(3);
                whole = own && Holds(form, row, 4, [&] { return RecordCheck(device, family, qint64(version), head); });
            });
    if (read.ok() && !whole)
        return TEmuOutcome::proof(QStringLiteral("%1: the record %2 fails its check").arg(device, family));
    return read.ok() && !found ? TEmuOutcome::nothing() : read;
}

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
        bool whole = true;
        const TEmuOutcome rows = each("SELECT device, family, list, idx, data, crc FROM rows WHERE device=?1 AND "
                                      "family=?2 AND list=?3 ORDER BY idx",
            {device, family, qint64(PiecesList)}, [&](const TEmuStatement& row) {
                ++RecordRowsRead;
                const TForm form = FormOf(row,
                    {TKind::Text, TKind::Text, TKind::Number, TKind::Number, TKind::Blob, TKind::Number}, FEarlierRows);
                const bool own = row.text(0) == device && row.text(1) == family && row.number(2) == PiecesList;
                const qint64 index = row.number(3);
                QByteArray data = row.blob(4);
                whole = own && Holds(form, row, 5, [&] { return PieceCheck(device, family, PiecesList, index, data); });
                pieces.append({index, std::move(data)});
                return whole;
            });
        if (!rows.ok())
            return rows;
        if (!whole)
            return TEmuOutcome::proof(
                QStringLiteral("%1: a piece of the record %2 fails its check").arg(device, family));
    }
    if (const char* why = Join(head, pieces, piece, bytes))
        return TEmuOutcome::proof(QStringLiteral("%1: the record %2 %3").arg(device, family, QLatin1String(why)));
    return TEmuOutcome::done();
}

TEmuOutcome TEmuStoreTables::writeRecord(
    const QString& device, const QString& family, quint64 version, const QByteArray& bytes, const QByteArray* saved)
{
    qsizetype piece = 0;
    if (const TEmuOutcome size = pieceSize(piece); !size.ok())
        return size;
    TEmuOutcome written;
    // What the store held of it is not known: every piece it had goes.
    if (!saved)
        written
            = run("DELETE FROM rows WHERE device=?1 AND family=?2 AND list=?3", {device, family, qint64(PiecesList)});
    const QByteArray none;
    const QByteArray& before = saved ? *saved : none;
    // Only the pieces whose bytes changed are written.
    const qsizetype pieces = PieceCount(bytes, piece);
    const qsizetype savedPieces = PieceCount(before, piece);
    const TRowCheck list = TRowCheck("rows") << device << family << qint64(PiecesList);
    // Pieces are compared a run at a time: most of a long record is as the store holds it, and
    // one comparison over a run passes it over where one per piece cost most of the writing.
    constexpr qsizetype Run = 8;
    for (qsizetype n = 0; n < pieces && written.ok(); ++n) {
        if (n % Run == 0 && SameSpan(bytes, before, n * piece, Run * piece)) {
            n += Run - 1;
            continue;
        }
        const QByteArrayView part = Piece(bytes, n, piece);
        if (n < savedPieces && part == Piece(before, n, piece))
            continue;
        // The piece is bound from the record's bytes, which its value holds (shared, not copied).
        const TEmuSqlValue values[] {device, family, qint64(PiecesList), qint64(n),
            TEmuSqlPart {bytes, n * piece, part.size()}, PieceCheck(list, n, part)};
        // One statement whether the store holds the piece or not: a row replaced is not read
        // first (an UPDATE of a table without a rowid reads the old row's values, its 900 bytes
        // among them, to make the new one), and a piece it turns out not to hold needs no second
        // statement.
        written = runValues(
            "INSERT OR REPLACE INTO rows(device, family, list, idx, data, crc) VALUES(?1, ?2, ?3, ?4, ?5, ?6)", values);
    }
    if (written.ok() && savedPieces > pieces)
        written = run("DELETE FROM rows WHERE device=?1 AND family=?2 AND list=?3 AND idx>=?4",
            {device, family, qint64(PiecesList), qint64(pieces)});
    if (!written.ok())
        return written;
    return putRecord(device, family, version, Head(bytes, piece));
}

TEmuOutcome TEmuStoreTables::markReset(const QString& device, const QString& family, quint64 version)
{
    return putRecord(device, family, version, QByteArray());
}

TEmuOutcome TEmuStoreTables::putRecord(
    const QString& device, const QString& family, quint64 version, const QByteArray& head)
{
    // One statement, whether a head of the family is kept or not (see writeRecord()).
    return run("INSERT OR REPLACE INTO records(device, family, version, data, crc) VALUES(?1, ?2, ?3, ?4, ?5)",
        {device, family, qint64(version), head, RecordCheck(device, family, qint64(version), head)});
}

TEmuOutcome TEmuStoreTables::rows(const QString& device, const QString& family, int list,
    const std::function<bool(qint64 index, const QByteArray& data)>& row)
{
    return each("SELECT idx, data FROM rows WHERE device=?1 AND family=?2 AND list=?3 ORDER BY idx",
        {device, family, qint64(list)},
        [&row](const TEmuStatement& stmt) { return row(stmt.number(0), stmt.blob(1)); });
}

quint64 TEmuStoreTables::recordRowsRead() { return RecordRowsRead.load(); }

// ---- Fiscal documents ----

TEmuOutcome TEmuStoreTables::document(const QString& device, qint64 number, TEmuDocumentRow& row)
{
    if (FEarlierRows)
        return documentRow(device,
            "SELECT device, number, session, ticket, data, crc FROM documents WHERE device=?1 AND number=?2",
            {device, number}, &row, false);
    return documentRow(
        device, "SELECT rowid FROM documents WHERE device=?1 AND number=?2", {device, number}, &row, true);
}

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

TEmuOutcome TEmuStoreTables::hasDocument(const QString& device, qint64 number)
{
    return documentRow(
        device, "SELECT 1 FROM documents WHERE device=?1 AND number=?2", {device, number}, nullptr, false);
}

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
    TEmuOutcome read = each(sql, values, [&](const TEmuStatement& stmt) {
        if (row && byRowid)
            rowid = stmt.number(0);
        else if (row)
            whole = DocumentOf(device, stmt, FEarlierRows, *row);
        found = true;
        return false;
    });
    if (read.ok() && found && row && byRowid) {
        found = false;
        read = each("SELECT device, number, session, ticket, data, crc FROM documents WHERE rowid=?1", {rowid},
            [&](const TEmuStatement& stmt) {
                whole = DocumentOf(device, stmt, FEarlierRows, *row);
                found = true;
                return false;
            });
        // A row an index names is there: one that is not is damage of the index.
        if (read.ok() && !found)
            return TEmuOutcome::proof(
                QStringLiteral("%1: an index names a fiscal document's row that is not there").arg(device));
    }
    if (read.ok() && !whole)
        return TEmuOutcome::proof(
            QStringLiteral("%1: the row of the fiscal document %2 fails its check").arg(device).arg(row->number));
    return read.ok() && !found ? TEmuOutcome::nothing() : read;
}

TEmuOutcome TEmuStoreTables::addDocument(
    const QString& device, qint64 number, qint64 session, bool ticket, const QByteArray& data)
{
    // A plain insert: a number that is taken already is refused, never overwritten.
    return run("INSERT INTO documents(device, number, session, ticket, data, crc) VALUES(?1, ?2, ?3, ?4, ?5, ?6)",
        {device, number, session, qint64(ticket ? 1 : 0), data, DocumentCheck(device, number, session, ticket, data)});
}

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
        whole = DocumentOf(device, stmt, FEarlierRows, row) && row.number == number;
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
    const qint64 check = DocumentCheck(device, number, session, row.ticket, data);
    if (FEarlierRows)
        return run("UPDATE documents SET data=?3, crc=?4 WHERE device=?1 AND number=?2", {device, number, data, check});
    return run("UPDATE documents SET data=?2, crc=?3 WHERE rowid=?1", {rowid, data, check});
}

TEmuOutcome TEmuStoreTables::confirmDocuments(const QString& device, qint64 upTo, qint64 limit, qint64& confirmed)
{
    // Only rows still waiting for their ticket are touched, found through the index of those;
    // each row's check takes the ticket's mark.
    const TEmuOutcome written
        = run("UPDATE documents SET ticket=1, crc=(crc|?4)-(crc&?4) WHERE device=?1 AND ticket=0 AND number IN"
              " (SELECT number FROM documents WHERE device=?1 AND ticket=0 AND number<=?2"
              " ORDER BY number LIMIT ?3)",
            {device, upTo, limit, TicketMark});
    if (written.ok())
        confirmed = sqlite3_changes64(FDb);
    return written;
}

TEmuOutcome TEmuStoreTables::firstUnconfirmed(const QString& device, qint64& number)
{
    number = 0;
    return each("SELECT number FROM documents WHERE device=?1 AND ticket=0 ORDER BY number LIMIT 1", {device},
        [&number](const TEmuStatement& row) { number = row.number(0); });
}

TEmuOutcome TEmuStoreTables::removeDocuments(const QString& device)
{
    return run("DELETE FROM documents WHERE device=?1", {device});
}

quint64 TEmuStoreTables::documentRowsRead() { return DocumentRowsRead.load(); }
