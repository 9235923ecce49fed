#include "EmuUpgradeReceipts.h"

#include "emulator/EmuRecordBytes.h"
#include "emulator/families/emuReceipts.h"

#include <functional>
#include <memory>
#include <sqlite3.h>
#include <variant>

namespace {

constexpr const char* Family = "receipts";

using TStatement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

TStatement Prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        return {nullptr, &sqlite3_finalize};
    return {stmt, &sqlite3_finalize};
}

void BindText(sqlite3_stmt* stmt, int index, const QByteArray& text)
{
    sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

QByteArray Blob(sqlite3_stmt* stmt, int column)
{
    return QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, column)), sqlite3_column_bytes(stmt, column));
}

// Steps through the rows of a list of the device's receipts record in index order, giving each
// to `each`; false when a statement failed or `each` refused a row.
bool EachRow(
    sqlite3* db, const QByteArray& device, int list, const std::function<bool(qint64, const QByteArray&)>& each)
{
    const TStatement stmt
        = Prepare(db, "SELECT idx, data FROM rows WHERE device=?1 AND family=?2 AND list=?3 ORDER BY idx");
    if (!stmt)
        return false;
    BindText(stmt.get(), 1, device);
    BindText(stmt.get(), 2, Family);
    sqlite3_bind_int(stmt.get(), 3, list);
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
        if (!each(sqlite3_column_int64(stmt.get(), 0), Blob(stmt.get(), 1)))
            return false;
    return rc == SQLITE_DONE;
}

// Runs a statement on the device's receipts record: ?1 the device, ?2 the family, then `values`
// from ?3 on (numbers, and blobs).
bool Run(sqlite3* db, const char* sql, const QByteArray& device,
    std::initializer_list<std::variant<qint64, QByteArray>> values = {})
{
    const TStatement stmt = Prepare(db, sql);
    if (!stmt)
        return false;
    BindText(stmt.get(), 1, device);
    BindText(stmt.get(), 2, Family);
    int index = 3;
    for (const auto& value : values) {
        if (const auto* bytes = std::get_if<QByteArray>(&value))
            sqlite3_bind_blob(
                stmt.get(), index++, bytes->isEmpty() ? "" : bytes->constData(), int(bytes->size()), SQLITE_TRANSIENT);
        else
            sqlite3_bind_int64(stmt.get(), index++, std::get<qint64>(value));
    }
    return sqlite3_step(stmt.get()) == SQLITE_DONE;
}

// One register's record, as `head` keeps it.
bool Upgrade(sqlite3* db, const QByteArray& device, const QByteArray& head, qsizetype piece, QString& unreadable)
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
        unreadable = QStringLiteral("%1: the record %2 %3").arg(QString::fromUtf8(device), QLatin1String(Family), why);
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
    QList<QPair<QByteArray, QByteArray>> records;
    {
        const TStatement size = Prepare(db, "PRAGMA page_size");
        if (!size || sqlite3_step(size.get()) != SQLITE_ROW)
            return false;
        piece = EmuPieceSize(sqlite3_column_int(size.get(), 0));
        const TStatement stmt = Prepare(db, "SELECT device, data FROM records WHERE family=?1");
        if (!stmt)
            return false;
        sqlite3_bind_text(stmt.get(), 1, Family, -1, SQLITE_STATIC);
        int rc;
        while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
            records.append({Blob(stmt.get(), 0), Blob(stmt.get(), 1)});
        if (rc != SQLITE_DONE)
            return false;
    }
    for (const auto& [device, head] : records)
        if (!Upgrade(db, device, head, piece, unreadable))
            return false;
    return true;
}
