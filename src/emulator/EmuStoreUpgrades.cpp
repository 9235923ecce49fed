#include "EmuStoreUpgrades.h"

#include "emulator/EmuRecordFields.h"
#include "emulator/EmuSql.h"
#include "emulator/EmuStore.h"
#include "emulator/EmuUpgradeReceipts.h"
#include "emulator/EmuWorld.h"
#include "emulator/families/emuFN.h"
#include "emulator/families/emuLogicDevices.h"
#include "emulator/families/emuReceipts.h"

#include <QStringList>

namespace {

// A step's outcome so far: the first record it could not read, or a statement that failed.
struct TStep {
    sqlite3* db;
    QString& why;
    bool sqlFailed = false;

    bool ok() const { return !sqlFailed && why.isEmpty(); }
    bool unreadable(const QString& what)
    {
        if (why.isEmpty())
            why = what;
        return false;
    }
    TEmuUpgrade result() const
    {
        return sqlFailed ? TEmuUpgrade::Failed : why.isEmpty() ? TEmuUpgrade::Done : TEmuUpgrade::Unreadable;
    }
    // Steps through the rows of a statement on the file being brought up, its parameters bound
    // in order, giving each to `row`; false (and the step failed) when the statement failed.
    template <typename Fn> bool each(const char* sql, std::initializer_list<TEmuSqlValue> values, Fn row)
    {
        TEmuStatement stmt(db, sql);
        if (stmt.prepared()) {
            stmt.bind(values);
            TEmuStatement::TStep next;
            while ((next = stmt.step()) == TEmuStatement::TStep::Row)
                row(stmt);
            if (next == TEmuStatement::TStep::Done)
                return true;
        }
        sqlFailed = true;
        return false;
    }
    // Runs a statement that returns no rows.
    bool run(const char* sql, std::initializer_list<TEmuSqlValue> values = {})
    {
        return each(sql, values, [](const TEmuStatement&) {});
    }
};

// The rows of a list in index order, as (index, bytes).
using TRows = QList<QPair<qint64, QByteArray>>;
bool Rows(TStep& step, const QString& device, const QString& family, int list, TRows& rows)
{
    rows.clear();
    return step.each("SELECT idx, data FROM rows WHERE device=?1 AND family=?2 AND list=?3 ORDER BY idx",
        {device, family, qint64(list)}, [&rows](const TEmuStatement& row) {
            rows.append({row.number(0), row.blob(1)});
        });
}

// Writes a record's bytes as this program keeps them (in pieces when long, of the size the
// file's pages take), with its version.
bool PutRecord(TStep& step, const QString& device, const QString& family, qint64 version, const QByteArray& bytes)
{
    qint64 pageSize = 0;
    if (!step.each("PRAGMA page_size", {}, [&pageSize](const TEmuStatement& row) { pageSize = row.number(0); }))
        return false;
    const qsizetype piece = EmuPieceSize(int(pageSize));
    if (!step.run(
            "DELETE FROM rows WHERE device=?1 AND family=?2 AND list=?3", {device, family, qint64(EmuPiecesList)}))
        return false;
    for (qsizetype n = 0; n < EmuPieceCount(bytes, piece); ++n)
        if (!step.run("INSERT INTO rows(device, family, list, idx, data) VALUES(?1, ?2, ?3, ?4, ?5)",
                {device, family, qint64(EmuPiecesList), qint64(n), EmuPiece(bytes, n, piece).toByteArray()}))
            return false;
    return step.run("INSERT OR REPLACE INTO records(device, family, version, data) VALUES(?1, ?2, ?3, ?4)",
        {device, family, version, EmuRecordHead(bytes, piece)});
}

// ---- Layout 1 to 2: every record and document from Qt's data stream to this program's encoding ----

// A record's bytes as layout 1 kept them: 'I' and the bytes, or 'C' alone with the bytes in
// pieces of 900 (rows of list -1, numbered from 0, the last one 1..900 bytes).
bool Layout1Bytes(TStep& step, const QString& device, const QString& family, const QByteArray& data, QByteArray& bytes)
{
    // Layout 1's pieces were 900 bytes each, the last 1..900.
    constexpr qsizetype Piece = 900;
    if (data.front() == 'I') {
        bytes = data.mid(1);
        return true;
    }
    if (data != QByteArray(1, 'C'))
        return step.unreadable(QStringLiteral("%1: the record %2 has an unknown form").arg(device, family));
    TRows pieces;
    if (!Rows(step, device, family, EmuPiecesList, pieces))
        return false;
    bytes.clear();
    for (qsizetype n = 0; n < pieces.size(); ++n) {
        const qsizetype size = pieces[n].second.size();
        if (pieces[n].first != n || size < 1 || size > Piece || (n + 1 < pieces.size() && size != Piece))
            return step.unreadable(QStringLiteral("%1: the record %2 has a piece missing or cut").arg(device, family));
        bytes += pieces[n].second;
    }
    if (pieces.size() < 2)
        return step.unreadable(QStringLiteral("%1: the record %2 names pieces it does not have").arg(device, family));
    return true;
}

// Reads a record of layout 1 into a new state of its family (made for `device`), then writes it
// as this program does (the receipts, whose layout-2 form differs from today's, go through
// Receipts1To2). What the record means is checked by the
// family's own reader when the register first reads it; here it must be whole and typed.
bool Record1To2(TStep& step, TEmuDevice& scratch, const QString& device, const TEmuStateCodec& codec, qint64 version,
    const QByteArray& data, std::unique_ptr<TEmuFamilyState>* read = nullptr)
{
    const QString family = QString::fromLatin1(codec.family);
    QByteArray bytes;
    if (!Layout1Bytes(step, device, family, data, bytes))
        return false;
    std::unique_ptr<TEmuFamilyState> state = codec.make(scratch, nullptr);
    TEmuBytesIn in(bytes, TEmuEncoding::DataStream);
    TEmuStateReader reader(in);
    codec.load(*state, reader);
    if (step.sqlFailed)
        return false;
    if (!in.ok() || !in.atEnd())
        return step.unreadable(QStringLiteral("%1: the record %2 fails decoding").arg(device, family));
    const QByteArray written = EmuEncode([&](TEmuBytesOut& out) {
        TEmuStateWriter writer(out);
        codec.save(*state, writer);
    });
    if (!step.run("DELETE FROM rows WHERE device=?1 AND family=?2", {device, family})
        || !PutRecord(step, device, family, version, written))
        return false;
    if (read)
        *read = std::move(state);
    return true;
}

// The receipts record keeps its layout-2 form here (the session's receipts and lines as rows):
// the step to layout 3 turns it into the session's totals.
const char* const ReceiptsFamily = "receipts";

bool Receipts1To2(TStep& step, const QString& device, qint64 version, const QByteArray& data)
{
    const QString family = QString::fromLatin1(ReceiptsFamily);
    QByteArray bytes;
    if (!Layout1Bytes(step, device, family, data, bytes))
        return false;
    const EmuReceipts::TLayout2Rows rows = [&](int list, const std::function<bool(qint64, const QByteArray&)>& each) {
        TRows read;
        if (!Rows(step, device, family, list, read))
            return false;
        for (const auto& [index, row] : std::as_const(read))
            if (!each(index, row))
                return false;
        return true;
    };
    EmuReceipts::TLayout2Receipts upgraded;
    if (!EmuReceipts::Layout2FromLayout1(bytes, rows, upgraded)) {
        if (step.sqlFailed)
            return false;
        return step.unreadable(QStringLiteral("%1: the record %2 fails decoding").arg(device, family));
    }
    if (!step.run("DELETE FROM rows WHERE device=?1 AND family=?2", {device, family})
        || !PutRecord(step, device, family, version, upgraded.record))
        return false;
    const QList<QByteArray>* lists[] = {&upgraded.receipts, &upgraded.lines};
    for (qint64 list = 0; list < 2; ++list) {
        for (qsizetype n = 0; n < lists[list]->size(); ++n)
            if (!step.run("INSERT INTO rows(device, family, list, idx, data) VALUES(?1, ?2, ?3, ?4, ?5)",
                    {device, family, list, qint64(n), lists[list]->at(n)}))
                return false;
    }
    return true;
}

struct TRecordRow {
    QString family;
    qint64 version = 0;
    QByteArray data;
};

// A register's records: its configuration first (its families' states are made for it).
bool Device1To2(TStep& step, const QString& device)
{
    QList<TRecordRow> records;
    if (!step.each("SELECT family, version, data FROM records WHERE device=?1", {device},
            [&records](const TEmuStatement& row) {
                records.append({row.text(0), row.number(1), row.blob(2)});
            }))
        return false;
    const TEmuStateCodec* configCodec = EmuStateCodecOf(std::type_index(typeid(TEmuConfigRecord)));
    TEmuDeviceConfig config;
    for (const TRecordRow& record : std::as_const(records)) {
        if (record.family != QLatin1String(configCodec->family) || record.data.isEmpty())
            continue;
        TEmuDevice scratch(0, config);
        std::unique_ptr<TEmuFamilyState> read;
        if (!Record1To2(step, scratch, device, *configCodec, record.version, record.data, &read))
            return false;
        config = static_cast<const TEmuConfigRecord&>(*read).config;
    }
    // A device that keeps nothing: it only makes the families' states to read into.
    TEmuDevice scratch(0, config);
    for (const TRecordRow& record : std::as_const(records)) {
        // An empty record marks a family reset, the same in both layouts.
        if (record.family == QLatin1String(configCodec->family) || record.data.isEmpty())
            continue;
        if (record.family == QLatin1String(ReceiptsFamily)) {
            if (!Receipts1To2(step, device, record.version, record.data))
                return false;
            continue;
        }
        const TEmuStateCodec* codec = EmuStateCodecNamed(record.family);
        if (!codec)
            return step.unreadable(QStringLiteral("%1: a record %2 of no known family").arg(device, record.family));
        if (!Record1To2(step, scratch, device, *codec, record.version, record.data))
            return false;
    }
    return true;
}

// The world's record of the logical devices: layout 1 wrote 4-byte numbers and UTF-16 texts,
// layout 2 the same values in this program's encoding, with the ranges its reader checks.
bool World1To2(TStep& step, const QString& family)
{
    const QString device = QString::fromLatin1(TEmuWorld::RecordKey);
    QByteArray data;
    if (!step.each("SELECT data FROM records WHERE device=?1 AND family=?2", {device, family},
            [&data](const TEmuStatement& row) { data = row.blob(0); }))
        return false;
    if (data.isEmpty())
        return true;
    TEmuBytesIn in(data, TEmuEncoding::DataStream);
    TEmuFieldsIn fields(in);
    const auto number = [&in](qint64 max) {
        const qint32 n = in.i32();
        in.check(n >= 0 && n <= max);
        return qint64(n);
    };
    const QByteArray written = EmuEncode([&](TEmuBytesOut& out) {
        out.i64(number(1000000));
        const qint32 count = in.i32();
        // Each device takes at least six four-byte values.
        if (!in.check(count >= 0 && count <= in.left() / 24))
            return;
        out.i64(count);
        for (qint32 i = 0; i < count && in.ok(); ++i) {
            QString name, computer;
            out.i64(number(1000000));
            fields.item(name);
            out.bytes(name.toUtf8());
            out.i64(number(1000000));
            out.i64(number(255));
            fields.item(computer);
            out.bytes(computer.toUtf8());
            out.i64(number(1000000000));
        }
    });
    if (!in.ok() || !in.atEnd())
        return step.unreadable(QStringLiteral("the record of the logical devices fails decoding"));
    return step.run("UPDATE records SET data=?1 WHERE device=?2 AND family=?3", {written, device, family});
}

// The fiscal documents, a few hundred rows at a time in key order (none is held twice).
bool Documents1To2(TStep& step)
{
    QString device;
    qint64 number = 0;
    for (;;) {
        struct TRow {
            QString device;
            qint64 number;
            QByteArray data;
        };
        QList<TRow> rows;
        if (!step.each("SELECT device, number, data FROM documents WHERE (device, number) > (?1, ?2)"
                       " ORDER BY device, number LIMIT 500",
                {device, number}, [&rows](const TEmuStatement& row) {
                    rows.append({row.text(0), row.number(1), row.blob(2)});
                }))
            return false;
        if (rows.isEmpty())
            return true;
        for (const TRow& row : std::as_const(rows)) {
            TEmuFNDocument document;
            if (!EmuDecodeDocument(row.data, document, TEmuEncoding::DataStream) || document.number != row.number)
                return step.unreadable(
                    QStringLiteral("%1: the fiscal document %2 fails decoding").arg(row.device).arg(row.number));
            if (!step.run("UPDATE documents SET data=?1 WHERE device=?2 AND number=?3",
                    {EmuEncodeDocument(document), row.device, row.number}))
                return false;
        }
        device = rows.last().device;
        number = rows.last().number;
    }
}

TEmuUpgrade Layout1To2(sqlite3* db, QString& why)
{
    TStep step {db, why};
    const QString world = QString::fromLatin1(TEmuWorld::RecordKey);
    QStringList devices;
    if (!step.each("SELECT DISTINCT device FROM records", {},
            [&devices](const TEmuStatement& row) { devices.append(row.text(0)); }))
        return step.result();
    for (const QString& device : std::as_const(devices)) {
        const bool done = device == world ? World1To2(step, QString::fromLatin1(EmuWorldRecordCodecs().front().family))
                                          : Device1To2(step, device);
        if (!done)
            return step.result();
    }
    Documents1To2(step);
    return step.result();
}

// ---- Layout 2 to 3: the world's record kept like every other record; the receipts' totals ----

// Layout 2 kept the logical devices as their bare bytes; they are the world's record's fields
// as they are now, kept with its form ('I' or pieces) like the registers' records.
bool WorldRecord2To3(TStep& step, const QString& device, const TEmuStateCodec& codec, const QString& family,
    qint64 version, const QByteArray& data)
{
    TEmuDevice scratch(0, TEmuDeviceConfig {});
    std::unique_ptr<TEmuFamilyState> state = codec.make(scratch, nullptr);
    TEmuBytesIn in(data);
    TEmuStateReader reader(in);
    if (!codec.load(*state, reader) || !in.ok() || !in.atEnd())
        return step.unreadable(QStringLiteral("the record of the logical devices fails decoding"));
    return PutRecord(step, device, family, version, data);
}

TEmuUpgrade Layout2To3(sqlite3* db, QString& why)
{
    TStep step {db, why};
    const QString device = QString::fromLatin1(TEmuWorld::RecordKey);
    const TEmuStateCodec& codec = EmuWorldRecordCodecs().front();
    const QString family = QString::fromLatin1(codec.family);
    QByteArray data;
    qint64 version = 0;
    if (!step.each("SELECT data, version FROM records WHERE device=?1 AND family=?2", {device, family},
            [&](const TEmuStatement& row) {
                data = row.blob(0);
                version = row.number(1);
            }))
        return step.result();
    if (!data.isEmpty() && !WorldRecord2To3(step, device, codec, family, version, data))
        return step.result();
    // The receipts records: the session's running totals instead of its receipts and lines.
    QString unreadable;
    if (!EmuUpgradeReceiptsToLayout3(db, unreadable)) {
        if (unreadable.isEmpty())
            return TEmuUpgrade::Failed;
        step.unreadable(unreadable);
    }
    return step.result();
}

// The steps, each from the layout it reads to the next one.
struct TStepUp {
    int from;
    TEmuUpgrade (*run)(sqlite3* db, QString& why);
};
constexpr TStepUp Steps[] = {
    {1, &Layout1To2},
    {2, &Layout2To3},
};
static_assert(std::size(Steps) > 0 && Steps[std::size(Steps) - 1].from + 1 == TEmuStore::Layout,
    "a new layout needs its step up from the one before");

const TStepUp* StepFrom(int layout)
{
    for (const TStepUp& step : Steps)
        if (step.from == layout)
            return &step;
    return nullptr;
}

} // namespace

bool EmuCanUpgrade(int layout)
{
    for (int l = layout; l < TEmuStore::Layout; ++l)
        if (!StepFrom(l))
            return false;
    return layout >= 1 && layout <= TEmuStore::Layout;
}

TEmuUpgrade EmuUpgrade(sqlite3* db, int layout, QString& why)
{
    for (int l = layout; l < TEmuStore::Layout; ++l) {
        const TStepUp* step = StepFrom(l);
        if (!step) {
            why = QStringLiteral("layout %1 has no step up").arg(l);
            return TEmuUpgrade::Unreadable;
        }
        const TEmuUpgrade result = step->run(db, why);
        if (result != TEmuUpgrade::Done)
            return result;
        const QByteArray bump = "PRAGMA user_version=" + QByteArray::number(l + 1);
        if (!EmuSqlExec(db, bump.constData()))
            return TEmuUpgrade::Failed;
    }
    return TEmuUpgrade::Done;
}
