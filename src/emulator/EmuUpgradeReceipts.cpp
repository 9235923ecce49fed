#include "EmuUpgradeReceipts.h"

#include "emulator/EmuRecordBytes.h"
#include "emulator/EmuSql.h"
#include "emulator/families/emuReceipts.h"

#include <functional>

namespace {

constexpr const char* Family = "receipts";

// Steps through the rows of a list of the device's receipts record in index order, giving each
// to `each`; false when a statement failed or `each` refused a row.
bool EachRow(sqlite3* db, const QString& device, int list, const std::function<bool(qint64, const QByteArray&)>& each)
{
    TEmuStatement stmt(db, "SELECT idx, data FROM rows WHERE device=?1 AND family=?2 AND list=?3 ORDER BY idx");
    if (!stmt.prepared())
        return false;
    stmt.bind({device, QString::fromLatin1(Family), qint64(list)});
    TEmuStatement::TStep next;
    while ((next = stmt.step()) == TEmuStatement::TStep::Row)
        if (!each(stmt.number(0), stmt.blob(1)))
            return false;
    return next == TEmuStatement::TStep::Done;
}

// Runs a statement on the device's receipts record: ?1 the device, ?2 the family, then `values`
// from ?3 on (numbers, and blobs).
bool Run(sqlite3* db, const char* sql, const QString& device, std::initializer_list<TEmuSqlValue> values = {})
{
    TEmuStatement stmt(db, sql);
    if (!stmt.prepared())
        return false;
    QList<TEmuSqlValue> all {device, QString::fromLatin1(Family)};
    all.append(values);
    return stmt.bind(all).step() == TEmuStatement::TStep::Done;
}

// One register's record, as `head` keeps it.
bool Upgrade(sqlite3* db, const QString& device, const QByteArray& head, qsizetype piece, QString& unreadable)
{
    // An empty record is the mark of a register reset: nothing to bring up.
    if (head.isEmpty())
        return Run(db, "DELETE FROM rows WHERE device=?1 AND family=?2 AND list>=0", device);
    QList<QPair<qint64, QByteArray>> pieces;
    if (EmuKeptInPieces(head) && !EachRow(db, device, EmuPiecesList, [&](qint64 index, const QByteArray& row) {
            pieces.append({index, row});
            return true;
        }))
        return false;
    const auto fails = [&](const QString& why) {
        unreadable = QStringLiteral("%1: the record %2 %3").arg(device, QLatin1String(Family), why);
        return false;
    };
    QByteArray bytes, upgraded;
    if (const char* why = EmuJoinRecord(head, pieces, piece, bytes))
        return fails(QString::fromLatin1(why));
    // A row the reader refuses is damage; a statement that failed is not.
    bool statementFailed = false;
    const auto rows = [&](int list, const std::function<bool(qint64, const QByteArray&)>& each) {
        bool refused = false;
        const bool read = EachRow(db, device, list, [&](qint64 index, const QByteArray& row) {
            refused = !each(index, row);
            return !refused;
        });
        statementFailed = statementFailed || (!read && !refused);
        return read;
    };
    if (!EmuReceipts::RecordFromLayout2(bytes, rows, upgraded))
        return statementFailed ? false : fails(QStringLiteral("or its session's rows fail decoding or their checks"));
    if (!Run(db, "DELETE FROM rows WHERE device=?1 AND family=?2", device))
        return false;
    for (qsizetype n = 0; n < EmuPieceCount(upgraded, piece); ++n)
        if (!Run(db, "INSERT INTO rows(device, family, list, idx, data) VALUES(?1, ?2, ?3, ?4, ?5)", device,
                {qint64(EmuPiecesList), qint64(n), EmuPiece(upgraded, n, piece).toByteArray()}))
            return false;
    return Run(
        db, "UPDATE records SET data=?3 WHERE device=?1 AND family=?2", device, {EmuRecordHead(upgraded, piece)});
}

} // namespace

bool EmuUpgradeReceiptsToLayout3(sqlite3* db, QString& unreadable)
{
    unreadable.clear();
    qsizetype piece = 0;
    QList<QPair<QString, QByteArray>> records;
    {
        TEmuStatement size(db, "PRAGMA page_size");
        if (size.step() != TEmuStatement::TStep::Row)
            return false;
        piece = EmuPieceSize(int(size.number(0)));
        TEmuStatement stmt(db, "SELECT device, data FROM records WHERE family=?1");
        if (!stmt.prepared())
            return false;
        stmt.bind({QString::fromLatin1(Family)});
        TEmuStatement::TStep next;
        while ((next = stmt.step()) == TEmuStatement::TStep::Row)
            records.append({stmt.text(0), stmt.blob(1)});
        if (next != TEmuStatement::TStep::Done)
            return false;
    }
    for (const auto& [device, head] : records)
        if (!Upgrade(db, device, head, piece, unreadable))
            return false;
    return true;
}
