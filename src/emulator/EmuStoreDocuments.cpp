// The fiscal storage's archive in the store: one row per document, addressed by the register's
// key and the document's number, read and written one row at a time inside the open transaction.
#include "EmuStore.h"

#include <atomic>
#include <sqlite3.h>

namespace {

std::atomic<quint64> DocumentRowsRead {0};

// The row a statement stands on: number, ticket and data.
TEmuStore::TDocumentRow RowOf(sqlite3_stmt* stmt)
{
    TEmuStore::TDocumentRow row;
    row.number = sqlite3_column_int64(stmt, 0);
    row.ticket = sqlite3_column_int64(stmt, 1) != 0;
    const void* bytes = sqlite3_column_blob(stmt, 2);
    row.data = QByteArray(static_cast<const char*>(bytes), sqlite3_column_bytes(stmt, 2));
    ++DocumentRowsRead;
    return row;
}

} // namespace

TEmuStore::TRead TEmuStore::readRow(sqlite3_stmt* stmt, TDocumentRow* row)
{
    if (!stmt)
        return TRead::Failed;
    const int rc = sqlite3_step(stmt);
    TRead read = TRead::Missing;
    if (rc == SQLITE_ROW) {
        if (row)
            *row = RowOf(stmt);
        read = TRead::Found;
    } else if (rc != SQLITE_DONE) {
        fail(sqlite3_sql(stmt), sqlite3_extended_errcode(FDb));
        read = TRead::Failed;
    }
    sqlite3_reset(stmt);
    return read;
}

TEmuStore::TRead TEmuStore::document(const QString& device, qint64 number, TDocumentRow& row)
{
    std::lock_guard guard(FLock);
    sqlite3_stmt* stmt
        = query("SELECT number, ticket, data FROM documents WHERE device=?1 AND number=?2", {device, number});
    return readRow(stmt, &row);
}

TEmuStore::TRead TEmuStore::nextDocumentInSession(
    const QString& device, qint64 session, qint64 from, qint64 to, TDocumentRow& row)
{
    std::lock_guard guard(FLock);
    sqlite3_stmt* stmt = query("SELECT number, ticket, data FROM documents WHERE device=?1 AND session=?2"
                               " AND number>=?3 AND number<=?4 ORDER BY number LIMIT 1",
        {device, session, from, to});
    return readRow(stmt, &row);
}

TEmuStore::TRead TEmuStore::hasDocument(const QString& device, qint64 number)
{
    std::lock_guard guard(FLock);
    sqlite3_stmt* stmt = query("SELECT 1 FROM documents WHERE device=?1 AND number=?2", {device, number});
    return readRow(stmt, nullptr);
}

bool TEmuStore::addDocument(const QString& device, qint64 number, qint64 session, bool ticket, const QByteArray& data)
{
    std::lock_guard guard(FLock);
    // A plain insert: a number that is taken already is refused, never overwritten.
    sqlite3_stmt* stmt
        = query("INSERT INTO documents(device, number, session, ticket, data) VALUES(?1, ?2, ?3, ?4, ?5)",
            {device, number, session, qint64(ticket ? 1 : 0), data});
    return stmt && step(stmt);
}

bool TEmuStore::rewriteDocument(const QString& device, qint64 number, const QByteArray& data)
{
    std::lock_guard guard(FLock);
    sqlite3_stmt* stmt = query("UPDATE documents SET data=?3 WHERE device=?1 AND number=?2", {device, number, data});
    return stmt && step(stmt) && sqlite3_changes(FDb) == 1;
}

qint64 TEmuStore::confirmDocuments(const QString& device, qint64 upTo, qint64 limit)
{
    std::lock_guard guard(FLock);
    // Only rows still waiting for their ticket are touched, found through the index of those.
    sqlite3_stmt* stmt = query("UPDATE documents SET ticket=1 WHERE device=?1 AND ticket=0 AND number IN"
                               " (SELECT number FROM documents WHERE device=?1 AND ticket=0 AND number<=?2"
                               " ORDER BY number LIMIT ?3)",
        {device, upTo, limit});
    if (!stmt || !step(stmt))
        return -1;
    return sqlite3_changes64(FDb);
}

qint64 TEmuStore::firstUnconfirmed(const QString& device)
{
    std::lock_guard guard(FLock);
    sqlite3_stmt* stmt
        = query("SELECT number FROM documents WHERE device=?1 AND ticket=0 ORDER BY number LIMIT 1", {device});
    if (!stmt)
        return -1;
    const int rc = sqlite3_step(stmt);
    qint64 number = 0;
    if (rc == SQLITE_ROW) {
        number = sqlite3_column_int64(stmt, 0);
    } else if (rc != SQLITE_DONE) {
        fail(sqlite3_sql(stmt), sqlite3_extended_errcode(FDb));
        number = -1;
    }
    sqlite3_reset(stmt);
    return number;
}

bool TEmuStore::removeDocuments(const QString& device)
{
    std::lock_guard guard(FLock);
    sqlite3_stmt* stmt = query("DELETE FROM documents WHERE device=?1", {device});
    return stmt && step(stmt);
}

void TEmuStore::documentDamaged(const QString& device, qint64 number, const QString& why)
{
    // Proof of damage: the file is put aside once the call has ended.
    markDamaged(QStringLiteral("%1: the fiscal document %2: %3").arg(device).arg(number).arg(why));
}

quint64 TEmuStore::documentRowsRead() { return DocumentRowsRead.load(); }
