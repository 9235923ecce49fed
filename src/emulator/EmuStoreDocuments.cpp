// The fiscal storage's archive in the store: one row per document, addressed by the register's
// key and the document's number, read and written one row at a time inside the open transaction.
#include "EmuStore.h"

#include <atomic>
#include <sqlite3.h>

namespace {

std::atomic<quint64> DocumentRowsRead {0};

// The row a statement stands on: number, ticket and data.
TEmuStore::TDocumentRow RowOf(const TEmuStatement& stmt)
{
    TEmuStore::TDocumentRow row;
    row.number = stmt.number(0);
    row.ticket = stmt.number(1) != 0;
    row.data = stmt.blob(2);
    ++DocumentRowsRead;
    return row;
}

} // namespace

TEmuStore::TRead TEmuStore::readRow(TEmuStatement* stmt, TDocumentRow* row)
{
    if (!stmt)
        return TRead::Failed;
    const TEmuStatement::TStep step = stmt->step();
    TRead read = TRead::Missing;
    if (step == TEmuStatement::TStep::Row) {
        if (row)
            *row = RowOf(*stmt);
        read = TRead::Found;
    } else if (step == TEmuStatement::TStep::Failed) {
        fail(stmt->sql(), stmt->code());
        read = TRead::Failed;
    }
    stmt->reset();
    return read;
}

TEmuStore::TRead TEmuStore::document(const QString& device, qint64 number, TDocumentRow& row)
{
    std::lock_guard guard(FLock);
    TEmuStatement* stmt
        = query("SELECT number, ticket, data FROM documents WHERE device=?1 AND number=?2", {device, number});
    return readRow(stmt, &row);
}

TEmuStore::TRead TEmuStore::nextDocumentInSession(
    const QString& device, qint64 session, qint64 from, qint64 to, TDocumentRow& row)
{
    std::lock_guard guard(FLock);
    TEmuStatement* stmt = query("SELECT number, ticket, data FROM documents WHERE device=?1 AND session=?2"
                                " AND number>=?3 AND number<=?4 ORDER BY number LIMIT 1",
        {device, session, from, to});
    return readRow(stmt, &row);
}

TEmuStore::TRead TEmuStore::hasDocument(const QString& device, qint64 number)
{
    std::lock_guard guard(FLock);
    TEmuStatement* stmt = query("SELECT 1 FROM documents WHERE device=?1 AND number=?2", {device, number});
    return readRow(stmt, nullptr);
}

bool TEmuStore::addDocument(const QString& device, qint64 number, qint64 session, bool ticket, const QByteArray& data)
{
    std::lock_guard guard(FLock);
    // A plain insert: a number that is taken already is refused, never overwritten.
    TEmuStatement* stmt
        = query("INSERT INTO documents(device, number, session, ticket, data) VALUES(?1, ?2, ?3, ?4, ?5)",
            {device, number, session, qint64(ticket ? 1 : 0), data});
    return stmt && step(stmt);
}

bool TEmuStore::rewriteDocument(const QString& device, qint64 number, const QByteArray& data)
{
    std::lock_guard guard(FLock);
    TEmuStatement* stmt = query("UPDATE documents SET data=?3 WHERE device=?1 AND number=?2", {device, number, data});
    return stmt && step(stmt) && sqlite3_changes(FDb) == 1;
}

qint64 TEmuStore::confirmDocuments(const QString& device, qint64 upTo, qint64 limit)
{
    std::lock_guard guard(FLock);
    // Only rows still waiting for their ticket are touched, found through the index of those.
    TEmuStatement* stmt = query("UPDATE documents SET ticket=1 WHERE device=?1 AND ticket=0 AND number IN"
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
    TEmuStatement* stmt
        = query("SELECT number FROM documents WHERE device=?1 AND ticket=0 ORDER BY number LIMIT 1", {device});
    if (!stmt)
        return -1;
    const TEmuStatement::TStep step = stmt->step();
    qint64 number = 0;
    if (step == TEmuStatement::TStep::Row) {
        number = stmt->number(0);
    } else if (step == TEmuStatement::TStep::Failed) {
        fail(stmt->sql(), stmt->code());
        number = -1;
    }
    stmt->reset();
    return number;
}

bool TEmuStore::removeDocuments(const QString& device)
{
    std::lock_guard guard(FLock);
    TEmuStatement* stmt = query("DELETE FROM documents WHERE device=?1", {device});
    return stmt && step(stmt);
}

void TEmuStore::documentDamaged(const QString& device, qint64 number, const QString& why)
{
    // Proof of damage: the file is put aside once the call has ended.
    markDamaged(QStringLiteral("%1: the fiscal document %2: %3").arg(device).arg(number).arg(why));
}

quint64 TEmuStore::documentRowsRead() { return DocumentRowsRead.load(); }
