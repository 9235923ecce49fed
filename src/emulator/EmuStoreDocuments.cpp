// The fiscal storage's archive in the store: one row per document, addressed by the register's
// key and the document's number, read and written one row at a time inside the open transaction.
#include "EmuStore.h"

TEmuStore::TRead TEmuStore::document(const QString& device, qint64 number, TDocumentRow& row)
{
    std::lock_guard guard(FLock);
    return usable() ? checked(FTables.document(device, number, row)) : TRead::Failed;
}

TEmuStore::TRead TEmuStore::nextDocumentInSession(
    const QString& device, qint64 session, qint64 from, qint64 to, TDocumentRow& row)
{
    std::lock_guard guard(FLock);
    return usable() ? checked(FTables.nextDocumentInSession(device, session, from, to, row)) : TRead::Failed;
}

TEmuStore::TRead TEmuStore::hasDocument(const QString& device, qint64 number)
{
    std::lock_guard guard(FLock);
    return usable() ? checked(FTables.hasDocument(device, number)) : TRead::Failed;
}

bool TEmuStore::addDocument(const QString& device, qint64 number, qint64 session, bool ticket, const QByteArray& data)
{
    std::lock_guard guard(FLock);
    return usable() && done(FTables.addDocument(device, number, session, ticket, data));
}

bool TEmuStore::rewriteDocument(const QString& device, qint64 number, const QByteArray& data)
{
    std::lock_guard guard(FLock);
    return usable() && done(FTables.rewriteDocument(device, number, data));
}

qint64 TEmuStore::confirmDocuments(const QString& device, qint64 upTo, qint64 limit)
{
    std::lock_guard guard(FLock);
    qint64 confirmed = 0;
    if (!usable() || !done(FTables.confirmDocuments(device, upTo, limit, confirmed)))
        return -1;
    return confirmed;
}

qint64 TEmuStore::firstUnconfirmed(const QString& device)
{
    std::lock_guard guard(FLock);
    qint64 number = 0;
    if (!usable() || !done(FTables.firstUnconfirmed(device, number)))
        return -1;
    return number;
}

bool TEmuStore::removeDocuments(const QString& device)
{
    std::lock_guard guard(FLock);
    return usable() && done(FTables.removeDocuments(device));
}

void TEmuStore::documentDamaged(const QString& device, qint64 number, const QString& why)
{
    // Proof of damage: the file is put aside once the call has ended.
    markDamaged(QStringLiteral("%1: the fiscal document %2: %3").arg(device).arg(number).arg(why));
}

quint64 TEmuStore::documentRowsRead() { return TEmuStoreTables::documentRowsRead(); }
