/*
 * Keeps the emulated registers' memory in SQLite tables of layout 5. There is one row per device
 * with its version, one head row per family record, piece rows for records longer than one row,
 * and the fiscal documents. Every row carries a check computed from its other values. Reads
 * recompute it and report a mismatch as a proof outcome, while a missing row gives nothing.
 * Besides reading and writing, it creates the tables and brings older files to this layout, either
 * by adding the check column or by setting tables aside and copying their rows back with checks.
 */
#include "EmuLayout5Tables.h"

#include "emulator/EmuStoreRowForm.h"

#include <QString>

using namespace EmuRowForm;

namespace {

// Every statement uses IF NOT EXISTS, so running them on a file that already has the tables
// changes nothing. The devices, records and rows tables are WITHOUT ROWID, stored by their primary
// keys. The documents table keeps a rowid and gets its per-device uniqueness of number from
// documents_numbers. The partial index covers only rows with ticket 0, the ones firstUnconfirmed()
// asks for.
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

// The checks of layout 5's rows keyed by texts.
qint64 DeviceCheck(const QString& key, qint64 version) { return (TRowCheck("devices") << key << version).value(); }

// Each check is built from the row's values except crc, in the order of the table's columns.
// Readers recompute it from what they read and compare.
qint64 RecordCheck(const QString& device, const QString& family, qint64 version, QByteArrayView data)
{
    return (TRowCheck("records") << device << family << version << data).value();
}

qint64 PieceCheck(const QString& device, const QString& family, qint64 list, qint64 index, QByteArrayView data)
{
    return (TRowCheck("rows") << device << family << list << index << data).value();
}

// The length of the pieces a record longer than one is kept in, in a file of pages of
// `pageSize` bytes: as long as a row of the rows table can be and still stay within its page
// (with room for its key), so that a piece rewritten is one page written. Files of 4 KB pages
// have always had pieces of 900 bytes.
constexpr qsizetype PieceSize(int pageSize)
{
    // Pages of 4096 bytes take a fixed 900 instead of the formula. readRecord() and writeRecord()
    // both call this, so reading and writing always agree on the length.
    if (pageSize == 4096)
        return 900;
    // The longest payload a row keeps within its page, less its key (device, family, list, index).
    const qsizetype local = (qsizetype(pageSize) - 12) * 64 / 255 - 23;
    // For 8192-byte pages this gives 2030 - 56 = 1974. At 512 bytes the steps give 125, 102 and
    // then 46, so the floor of 64 is used.
    return qMax<qsizetype>(64, local - 56);
}

} // namespace

// Runs the schema in order and stops at the first statement that fails, returning the last code
// together with that statement's text. The remake methods also call it after setting old tables
// aside, to create whatever is missing.
TEmuOutcome TEmuLayout5Tables::makeTables()
{
    for (const char* sql : Schema)
        if (!exec(sql))
            return TEmuOutcome::failure(lastCode(), QString::fromUtf8(sql));
    return TEmuOutcome::done();
}

namespace {

// The tables whose rows carry a check, with the statements that read an earlier form of a
// row and write it with its check, and its values with the check they give.
struct TCheckedTable {
    // The table's current name, used in the schema lookups and in ALTER statements.
    const char* name;
    // The name the table is given while its rows are copied back.
    const char* earlier;
    // Selects every column but crc from the set-aside table, in the order checked() reads them.
    const char* read;
    // Inserts into the new table, with the check as the last parameter.
    const char* write;
    // Turns one read row into the insert's parameters, computing the check from those same values.
    QList<TEmuSqlValue> (*checked)(const TEmuStatement& row);
};
// For documents, DocumentCheck takes the ticket as a bool, so any nonzero stored value counts as
// true.
const TCheckedTable CheckedTables[] = {
    {"devices", "devices_earlier", "SELECT key, version FROM devices_earlier",
        "INSERT INTO devices(key, version, crc) VALUES(?1, ?2, ?3)",
        [](const TEmuStatement& row) -> QList<TEmuSqlValue> {
            return {row.text(0), row.number(1), DeviceCheck(row.text(0), row.number(1))};
        }},
    {"records", "records_earlier", "SELECT device, family, version, data FROM records_earlier",
        "INSERT INTO records(device, family, version, data, crc) VALUES(?1, ?2, ?3, ?4, ?5)",
        [](const TEmuStatement& row) -> QList<TEmuSqlValue> {
            return {row.text(0), row.text(1), row.number(2), row.blob(3),
                RecordCheck(row.text(0), row.text(1), row.number(2), row.blob(3))};
        }},
    {"rows", "rows_earlier", "SELECT device, family, list, idx, data FROM rows_earlier",
        "INSERT INTO rows(device, family, list, idx, data, crc) VALUES(?1, ?2, ?3, ?4, ?5, ?6)",
        [](const TEmuStatement& row) -> QList<TEmuSqlValue> {
            return {row.text(0), row.text(1), row.number(2), row.number(3), row.blob(4),
                PieceCheck(row.text(0), row.text(1), row.number(2), row.number(3), row.blob(4))};
        }},
    {"documents", "documents_earlier", "SELECT device, number, session, ticket, data FROM documents_earlier",
        "INSERT INTO documents(device, number, session, ticket, data, crc) VALUES(?1, ?2, ?3, ?4, ?5, ?6)",
        [](const TEmuStatement& row) -> QList<TEmuSqlValue> {
            return {row.text(0), row.number(1), row.number(2), row.number(3), row.blob(4),
                DocumentCheck(row.text(0), row.number(1), row.number(2), row.number(3) != 0, row.blob(4))};
        }},
};

} // namespace

// Adds a crc column to each table that exists and lacks one, and SQLite fills it with NULL in
// every existing row. A missing table is skipped and one that already has crc is left alone, so
// running this twice changes nothing more.
TEmuOutcome TEmuLayout5Tables::addCheckColumns()
{
    for (const TCheckedTable& table : CheckedTables) {
        qint64 tables = 0, checks = 0;
        // The column count runs only when the table count succeeded. A failure of either read is
        // returned as it is.
        TEmuOutcome read = each("SELECT count(*) FROM sqlite_schema WHERE type='table' AND name=?1",
            {QString::fromLatin1(table.name)}, [&tables](const TEmuStatement& row) { tables = row.number(0); });
        if (read.ok())
            read = each("SELECT count(*) FROM pragma_table_info(?1) WHERE name='crc'",
                {QString::fromLatin1(table.name)}, [&checks](const TEmuStatement& row) { checks = row.number(0); });
        if (!read.ok())
            return read;
        const QByteArray add = QByteArray("ALTER TABLE ") + table.name + " ADD COLUMN crc INTEGER";
        if (tables == 1 && checks == 0 && !exec(add.constData()))
            return TEmuOutcome::failure(FTables.lastCode(), QString::fromLatin1(add));
    }
    return TEmuOutcome::done();
}

// Indexes are dropped before the rename because SQLite moves a table's indexes with it. Left in
// place, they would keep their names on documents_earlier, and the IF NOT EXISTS statements in
// makeTables() would then skip creating them for the new table.
TEmuOutcome TEmuLayout5Tables::remakeDocuments()
{
    // The table there goes aside (its indexes dropped), the current one is made, and each row is
    // copied as it is, its check with it (a row that fails it still fails it).
    for (const char* sql : {"DROP INDEX IF EXISTS documents_unconfirmed", "DROP INDEX IF EXISTS documents_sessions",
             "DROP INDEX IF EXISTS documents_numbers", "ALTER TABLE documents RENAME TO documents_earlier"})
        if (!exec(sql))
            return TEmuOutcome::failure(FTables.lastCode(), QString::fromLatin1(sql));
    // makeTables() runs the whole schema, but at this point only documents and its indexes are
    // missing, so only they are created.
    if (const TEmuOutcome made = makeTables(); !made.ok())
        return made;
    // The crc column is copied, not recomputed, so each row keeps the check it had. Rows are
    // inserted in device and number order.
    for (const char* sql : {"INSERT INTO documents(device, number, session, ticket, data, crc)"
                            " SELECT device, number, session, ticket, data, crc FROM documents_earlier"
                            " ORDER BY device, number",
             "DROP TABLE documents_earlier"})
        if (!exec(sql))
            return TEmuOutcome::failure(FTables.lastCode(), QString::fromLatin1(sql));
    return TEmuOutcome::done();
}

// Unlike remakeDocuments(), every copied row gets a check recomputed from its values, so
// afterwards each row agrees with its check. A table that does not exist is neither renamed nor
// copied, and makeTables() creates it empty.
TEmuOutcome TEmuLayout5Tables::remakeWithChecks()
{
    // The tables there go aside (their indexes with them), the current ones are made, and each
    // row is copied with its check.
    for (const char* sql : {"DROP INDEX IF EXISTS documents_unconfirmed", "DROP INDEX IF EXISTS documents_sessions",
             "DROP INDEX IF EXISTS documents_numbers"})
        if (!exec(sql))
            return TEmuOutcome::failure(FTables.lastCode(), QString::fromLatin1(sql));
    // The tables actually renamed; only these are copied back and dropped.
    QList<const TCheckedTable*> there;
    for (const TCheckedTable& table : CheckedTables) {
        qint64 found = 0;
        if (const TEmuOutcome read = each("SELECT count(*) FROM sqlite_schema WHERE type='table' AND name=?1",
                {QString::fromLatin1(table.name)}, [&found](const TEmuStatement& row) { found = row.number(0); });
            !read.ok())
            return read;
        const QByteArray rename = QByteArray("ALTER TABLE ") + table.name + " RENAME TO " + table.earlier;
        if (found == 1 && !exec(rename.constData()))
            return TEmuOutcome::failure(FTables.lastCode(), QString::fromLatin1(rename));
        if (found == 1)
            there.append(&table);
    }
    if (const TEmuOutcome made = makeTables(); !made.ok())
        return made;
    for (const TCheckedTable* table : std::as_const(there)) {
        TEmuOutcome written;
        // Returning false stops each() at the first failed insert, and that insert's outcome is
        // kept in written.
        const auto copy = [&](const TEmuStatement& row) {
            const QList<TEmuSqlValue> values = table->checked(row);
            written = FTables.runValues(table->write, {values.constData(), size_t(values.size())});
            return written.ok();
        };
        const TEmuOutcome read = each(table->read, {}, copy);
        // Either failure ends the copy. The read's outcome is returned if it failed, otherwise the
        // insert's.
        if (!read.ok() || !written.ok())
            return read.ok() ? written : read;
        // A set-aside table is dropped only after all of its rows have been copied.
        const QByteArray drop = QByteArray("DROP TABLE ") + table->earlier;
        if (!exec(drop.constData()))
            return TEmuOutcome::failure(FTables.lastCode(), QString::fromLatin1(drop));
    }
    return TEmuOutcome::done();
}

// ---- Devices ----

TEmuOutcome TEmuLayout5Tables::version(const QString& device, qint64& version)
{
    // When no row matches, found stays false, an ok read turns into nothing(), and version is left
    // as the caller passed it.
    bool found = false;
    bool whole = true;
    const TEmuOutcome read
        = each("SELECT key, version, crc FROM devices WHERE key=?1", {device}, [&](const TEmuStatement& row) {
              // The row's form and the crc column index 2 go to Holds, which decides whether the
              // stored check agrees with DeviceCheck.
              const TForm form = FormOf(row, {TKind::Text, TKind::Number, TKind::Number}, earlierRows());
              const QString key = row.text(0);
              version = row.number(1);
              found = true;
              // The key read back must equal the one asked for, and the check must also hold.
              whole = key == device && Holds(form, row, 2, [&] { return DeviceCheck(device, version); });
          });
    // A row that fails gives proof even though found is true, so damage is never reported as a
    // missing device.
    if (read.ok() && !whole)
        return TEmuOutcome::proof(QStringLiteral("%1: the device's row fails its check").arg(device));
    return read.ok() && !found ? TEmuOutcome::nothing() : read;
}

TEmuOutcome TEmuLayout5Tables::changedSince(
    const QString& device, quint64 version, QList<QPair<QString, qint64>>& families)
{
    families.clear();
    QString broken;
    // Returns the rows newer than version, plus any row whose version is below 1 whatever version
    // is passed. The callback returns false at the first broken row, which stops the read, and
    // families then holds only the rows before that one.
    const TEmuOutcome read = each(
        "SELECT device, family, version, data, crc FROM records WHERE device=?1 AND (version>?2 OR version<1)",
        {device, qint64(version)}, [&](const TEmuStatement& row) {
            const TForm form
                = FormOf(row, {TKind::Text, TKind::Text, TKind::Number, TKind::Blob, TKind::Number}, earlierRows());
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

TEmuOutcome TEmuLayout5Tables::readRecord(
    const QString& device, const QString& family, QByteArray& bytes, quint64& version, bool* reset)
{
    // reset is optional. When given, it is cleared first and set only for a row that exists with
    // an empty data blob, which is the form markReset() writes.
    if (reset)
        *reset = false;
    bool found = false;
    bool whole = true;
    QByteArray head;
    TEmuOutcome read = each("SELECT device, family, version, data, crc FROM records WHERE device=?1 AND family=?2",
        {device, family}, [&](const TEmuStatement& row) {
            found = true;
            const TForm form
                = FormOf(row, {TKind::Text, TKind::Text, TKind::Number, TKind::Blob, TKind::Number}, earlierRows());
            const bool own = row.text(0) == device && row.text(1) == family;
            version = quint64(row.number(2));
            head = row.blob(3);
            // The row is whole only when its device and family match the ones asked for and the
            // check over its version and head holds.
            whole = own && Holds(form, row, 4, [&] { return RecordCheck(device, family, qint64(version), head); });
        });
    if (read.ok() && !whole)
        return TEmuOutcome::proof(QStringLiteral("%1: the record %2 fails its check").arg(device, family));
    // No record, or the mark of a reset.
    if (reset && read.ok() && found && head.isEmpty())
        *reset = true;
    // A missing row and a reset mark both give nothing(), with bytes left untouched; only a failed
    // read passes its own outcome on.
    if (!read.ok() || !found || head.isEmpty())
        return read.ok() ? TEmuOutcome::nothing() : read;
    int pageSize = 0;
    if (const TEmuOutcome size = FTables.readPageSize(pageSize); !size.ok())
        return size;
    // The piece length must match the one writeRecord() used, so both derive it from the file's
    // page size.
    const qsizetype piece = PieceSize(pageSize);
    QList<QPair<qint64, QByteArray>> pieces;
    // Piece rows are read only when the head says the record is kept in pieces; otherwise the list
    // passed to Join() stays empty.
    if (KeptInPieces(head)) {
        read = each("SELECT device, family, list, idx, data, crc FROM rows WHERE device=?1 AND family=?2 AND list=?3"
                    " ORDER BY idx",
            {device, family, qint64(PiecesList)}, [&](const TEmuStatement& row) {
                const TForm form
                    = FormOf(row, {TKind::Text, TKind::Text, TKind::Number, TKind::Number, TKind::Blob, TKind::Number},
                        earlierRows());
                const bool own = row.text(0) == device && row.text(1) == family && row.number(2) == PiecesList;
                const qint64 index = row.number(3);
                QByteArray data = row.blob(4);
                whole = own && Holds(form, row, 5, [&] { return PieceCheck(device, family, PiecesList, index, data); });
                pieces.append({index, std::move(data)});
                // Stops at the first piece that fails its check. Pieces are gathered in index
                // order for Join().
                return whole;
            });
        if (!read.ok())
            return read;
        if (!whole)
            return TEmuOutcome::proof(
                QStringLiteral("%1: a piece of the record %2 fails its check").arg(device, family));
    }
    // A non-null reason from Join() means the head and pieces do not fit together, and that reason
    // ends the proof message.
    if (const char* why = Join(head, pieces, piece, bytes))
        return TEmuOutcome::proof(QStringLiteral("%1: the record %2 %3").arg(device, family, QLatin1String(why)));
    return TEmuOutcome::done();
}

TEmuOutcome TEmuLayout5Tables::writeRecord(
    const QString& device, const QString& family, quint64 version, const QByteArray& bytes)
{
    int pageSize = 0;
    if (const TEmuOutcome size = FTables.readPageSize(pageSize); !size.ok())
        return size;
    const qsizetype piece = PieceSize(pageSize);
    // All of the family's piece rows are deleted first, so pieces beyond the new count do not
    // remain from a longer earlier record.
    TEmuOutcome written
        = run("DELETE FROM rows WHERE device=?1 AND family=?2 AND list=?3", {device, family, qint64(PiecesList)});
    const qsizetype pieces = PieceCount(bytes, piece);
    for (qsizetype n = 0; n < pieces && written.ok(); ++n) {
        const QByteArray part = Piece(bytes, n, piece).toByteArray();
        written = run("INSERT INTO rows(device, family, list, idx, data, crc) VALUES(?1, ?2, ?3, ?4, ?5, ?6)",
            {device, family, qint64(PiecesList), qint64(n), part,
                PieceCheck(device, family, PiecesList, qint64(n), part)});
    }
    if (!written.ok())
        return written;
    // The head row is written last, only after every piece went in. Its check covers the head
    // alone, since each piece carries its own.
    return putRecord(device, family, version, Head(bytes, piece));
}

// Writes an empty data blob, the mark readRecord() reports as a reset. The family's piece rows are
// not deleted here.
TEmuOutcome TEmuLayout5Tables::markReset(const QString& device, const QString& family, quint64 version)
{
    return putRecord(device, family, version, QByteArray());
}

TEmuOutcome TEmuLayout5Tables::putRecord(
    const QString& device, const QString& family, quint64 version, const QByteArray& head)
{
    // INSERT OR REPLACE keys on (device, family), so a second write replaces the whole row,
    // version and check included.
    return run("INSERT OR REPLACE INTO records(device, family, version, data, crc) VALUES(?1, ?2, ?3, ?4, ?5)",
        {device, family, qint64(version), head, RecordCheck(device, family, qint64(version), head)});
}

TEmuOutcome TEmuLayout5Tables::rows(const QString& device, const QString& family, int list,
    const std::function<bool(qint64 index, const QByteArray& data)>& row)
{
    // Reads only index and data, in index order, without recomputing any check. The callback's
    // return value decides whether the read goes on.
    return each("SELECT idx, data FROM rows WHERE device=?1 AND family=?2 AND list=?3 ORDER BY idx",
        {device, family, qint64(list)},
        [&row](const TEmuStatement& stmt) { return row(stmt.number(0), stmt.blob(1)); });
}

// ---- Fiscal documents ----

TEmuOutcome TEmuLayout5Tables::hasDocument(const QString& device, qint64 number)
{
    bool found = false;
    const TEmuOutcome read = each(
        "SELECT 1 FROM documents WHERE device=?1 AND number=?2", {device, number}, [&found](const TEmuStatement&) {
            found = true;
            // One row is enough, so returning false stops the read after it.
            return false;
        });
    return read.ok() && !found ? TEmuOutcome::nothing() : read;
}

TEmuOutcome TEmuLayout5Tables::addDocument(
    const QString& device, qint64 number, qint64 session, bool ticket, const QByteArray& data)
{
    // The unique index on (device, number) makes a second document with the same number fail this
    // insert.
    return run("INSERT INTO documents(device, number, session, ticket, data, crc) VALUES(?1, ?2, ?3, ?4, ?5, ?6)",
        {device, number, session, qint64(ticket ? 1 : 0), data, DocumentCheck(device, number, session, ticket, data)});
}

TEmuOutcome TEmuLayout5Tables::rewriteDocument(const QString& device, qint64 number, const QByteArray& data)
{
    // The row as it is (checked), for what stays of it, read whole by its key.
    TEmuDocumentRow row;
    // The session and ticket stay as stored; only the data and its check change.
    qint64 session = 0;
    bool found = false;
    bool whole = true;
    const TEmuOutcome read
        = each("SELECT device, number, session, ticket, data, crc FROM documents WHERE device=?1 AND number=?2",
            {device, number}, [&](const TEmuStatement& stmt) {
                // The row is whole only when DocumentOf accepts it and it carries the number asked
                // for.
                whole = DocumentOf(device, stmt, earlierRows(), row) && row.number == number;
                session = stmt.number(2);
                found = true;
            });
    if (!read.ok() || !found)
        return read.ok() ? TEmuOutcome::nothing() : read;
    if (!whole)
        return TEmuOutcome::proof(
            QStringLiteral("%1: the row of the fiscal document %2 fails its check").arg(device).arg(number));
    // The new check is computed over the stored session and ticket with the new data, so a later
    // read of the row verifies against it.
    return run("UPDATE documents SET data=?3, crc=?4 WHERE device=?1 AND number=?2",
        {device, number, data, DocumentCheck(device, number, session, row.ticket, data)});
}

TEmuOutcome TEmuLayout5Tables::firstUnconfirmed(const QString& device, qint64& number)
{
    // number is reset to 0 first, so it stays 0 when the device has no row with ticket 0. The
    // outcome is the read's in either case.
    number = 0;
    return each("SELECT number FROM documents WHERE device=?1 AND ticket=0 ORDER BY number LIMIT 1", {device},
        [&number](const TEmuStatement& row) { number = row.number(0); });
}
