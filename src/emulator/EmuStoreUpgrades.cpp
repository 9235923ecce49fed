#include "EmuStoreUpgrades.h"

#include "emulator/EmuLayout5Tables.h"
#include "emulator/EmuRecordFields.h"
#include "emulator/EmuStore.h"
#include "emulator/EmuStoreTables.h"
#include "emulator/EmuUpgradeReceipts.h"
#include "emulator/EmuWorld.h"
#include "emulator/families/emuFN.h"
#include "emulator/families/emuLogicDevices.h"
#include "emulator/families/emuReceipts.h"

#include <QScopeGuard>
#include <QStringList>

#include <algorithm>

namespace {

// A record a step cannot read as the earlier layout wrote it: the file is no upgrade.
TEmuOutcome Unreadable(const QString& why) { return TEmuOutcome::proof(why, TEmuDamage::Older); }

// ---- Layout 1 to 2: every record and document from Qt's data stream to this program's encoding ----

// Layout 1 kept the pieces of a long record as this list of rows, 900 bytes each, the last 1..900.
constexpr int Layout1Pieces = -1;
constexpr qsizetype Layout1Piece = 900;

// A record's bytes as layout 1 kept them: 'I' and the bytes, or 'C' alone with the bytes in
// pieces (rows of list Layout1Pieces, numbered from 0).
TEmuOutcome Layout1Bytes(
    TEmuLayout5Tables& tables, const QString& device, const QString& family, const QByteArray& data, QByteArray& bytes)
{
    if (data.front() == 'I') {
        bytes = data.mid(1);
        return TEmuOutcome::done();
    }
    if (data != QByteArray(1, 'C'))
        return Unreadable(QStringLiteral("%1: the record %2 has an unknown form").arg(device, family));
    QList<QPair<qint64, QByteArray>> pieces;
    if (const TEmuOutcome read = tables.rows(device, family, Layout1Pieces,
            [&pieces](qint64 index, const QByteArray& piece) {
                pieces.append({index, piece});
                return true;
            });
        !read.ok())
        return read;
    bytes.clear();
    for (qsizetype n = 0; n < pieces.size(); ++n) {
        const qsizetype size = pieces[n].second.size();
        if (pieces[n].first != n || size < 1 || size > Layout1Piece || (n + 1 < pieces.size() && size != Layout1Piece))
            return Unreadable(QStringLiteral("%1: the record %2 has a piece missing or cut").arg(device, family));
        bytes += pieces[n].second;
    }
    if (pieces.size() < 2)
        return Unreadable(QStringLiteral("%1: the record %2 names pieces it does not have").arg(device, family));
    return TEmuOutcome::done();
}

// Reads a record of layout 1 into a new state of its family (made for `device`), then writes it
// as this program does (the receipts, whose layout-2 form differs from today's, go through
// Receipts1To2). What the record means is checked by the family's own reader when the register
// first reads it; here it must be whole and typed.
TEmuOutcome Record1To2(TEmuLayout5Tables& tables, TEmuDevice& scratch, const QString& device,
    const TEmuStateCodec& codec, qint64 version, const QByteArray& data,
    std::unique_ptr<TEmuFamilyState>* read = nullptr)
{
    const QString family = QString::fromLatin1(codec.family);
    QByteArray bytes;
    if (const TEmuOutcome whole = Layout1Bytes(tables, device, family, data, bytes); !whole.ok())
        return whole;
    std::unique_ptr<TEmuFamilyState> state = codec.make(scratch, nullptr);
    TEmuBytesIn in(bytes, TEmuEncoding::DataStream);
    TEmuStateReader reader(in);
    codec.load(*state, reader);
    if (!in.ok() || !in.atEnd())
        return Unreadable(QStringLiteral("%1: the record %2 fails decoding").arg(device, family));
    const QByteArray written = EmuEncode([&](TEmuBytesOut& out) {
        TEmuStateWriter writer(out);
        codec.save(*state, writer);
    });
    TEmuOutcome outcome = tables.run("DELETE FROM rows WHERE device=?1 AND family=?2", {device, family});
    if (outcome.ok())
        outcome = tables.writeRecord(device, family, quint64(version), written);
    if (outcome.ok() && read)
        *read = std::move(state);
    return outcome;
}

// The receipts record keeps its layout-2 form here (the session's receipts and lines as rows):
// the step to layout 3 turns it into the session's totals.
const char* const ReceiptsFamily = "receipts";

TEmuOutcome Receipts1To2(TEmuLayout5Tables& tables, const QString& device, qint64 version, const QByteArray& data)
{
    const QString family = QString::fromLatin1(ReceiptsFamily);
    QByteArray bytes;
    if (const TEmuOutcome whole = Layout1Bytes(tables, device, family, data, bytes); !whole.ok())
        return whole;
    // A row the reader refuses is no upgrade; a statement that failed is a failure. A list is
    // read whole before its rows are given.
    TEmuOutcome read;
    const EmuReceipts::TLayout2Rows rows = [&](int list, const std::function<bool(qint64, const QByteArray&)>& each) {
        QList<QPair<qint64, QByteArray>> listed;
        read = tables.rows(device, family, list, [&listed](qint64 index, const QByteArray& row) {
            listed.append({index, row});
            return true;
        });
        if (!read.ok())
            return false;
        for (const auto& [index, row] : std::as_const(listed))
            if (!each(index, row))
                return false;
        return true;
    };
    EmuReceipts::TLayout2Receipts upgraded;
    if (!EmuReceipts::Layout2FromLayout1(bytes, rows, upgraded))
        return read.failed() ? read
                             : Unreadable(QStringLiteral("%1: the record %2 fails decoding").arg(device, family));
    TEmuOutcome outcome = tables.run("DELETE FROM rows WHERE device=?1 AND family=?2", {device, family});
    if (outcome.ok())
        outcome = tables.writeRecord(device, family, quint64(version), upgraded.record);
    const QList<QByteArray>* lists[] = {&upgraded.receipts, &upgraded.lines};
    for (qint64 list = 0; list < 2; ++list)
        for (qsizetype n = 0; n < lists[list]->size() && outcome.ok(); ++n)
            outcome = tables.run("INSERT INTO rows(device, family, list, idx, data) VALUES(?1, ?2, ?3, ?4, ?5)",
                {device, family, list, qint64(n), lists[list]->at(n)});
    return outcome;
}

// The fiscal storage's record kept its archive's documents as rows of its own (list 0, row i
// the document i + 1) until the documents table came, still within layout 1.
const char* const FiscalStorageFamily = "fiscal storage";
constexpr int Layout1Archive = 0;

// The fiscal storage's record of layout 1 in either of its forms: the later one as any record;
// the first one with its documents moved to the documents table (their bytes as layout 1 wrote
// them, brought to this program's encoding with every other document by Documents1To2).
TEmuOutcome FiscalStorage1To2(
    TEmuLayout5Tables& tables, TEmuDevice& scratch, const QString& device, qint64 version, const QByteArray& data)
{
    const QString family = QString::fromLatin1(FiscalStorageFamily);
    const TEmuStateCodec* codec = EmuStateCodecNamed(family);
    if (!codec)
        return Unreadable(QStringLiteral("%1: no family %2").arg(device, family));
    if (const TEmuOutcome later = Record1To2(tables, scratch, device, *codec, version, data); !later.damaged())
        return later;
    QByteArray bytes;
    if (const TEmuOutcome whole = Layout1Bytes(tables, device, family, data, bytes); !whole.ok())
        return whole;
    const std::unique_ptr<TEmuFamilyState> state = codec->make(scratch, nullptr);
    auto& fn = static_cast<TEmuFNState&>(*state);
    QList<bool> tickets;
    if (!EmuFN::LoadLayout1FirstForm(bytes, fn, tickets))
        return Unreadable(QStringLiteral("%1: the record %2 fails decoding").arg(device, family));
    QList<QPair<qint64, QByteArray>> archive;
    if (const TEmuOutcome read = tables.rows(device, family, Layout1Archive,
            [&archive](qint64 index, const QByteArray& row) {
                archive.append({index, row});
                return true;
            });
        !read.ok())
        return read;
    if (archive.size() != tickets.size())
        return Unreadable(QStringLiteral("%1: the record %2 counts %3 documents, its archive holds %4")
                              .arg(device, family)
                              .arg(tickets.size())
                              .arg(archive.size()));
    for (qsizetype n = 0; n < archive.size(); ++n) {
        TEmuFNDocument document;
        if (archive[n].first != n || !EmuDecodeDocument(archive[n].second, document, TEmuEncoding::DataStream)
            || document.number != n + 1)
            return Unreadable(QStringLiteral("%1: the fiscal document %2 fails decoding").arg(device).arg(n + 1));
        if (const TEmuOutcome added
            = tables.addDocument(device, n + 1, document.sessionNumber, tickets[n], archive[n].second);
            !added.ok())
            return added;
    }
    const QByteArray written = EmuEncode([&](TEmuBytesOut& out) {
        TEmuStateWriter writer(out);
        codec->save(fn, writer);
    });
    TEmuOutcome outcome = tables.run("DELETE FROM rows WHERE device=?1 AND family=?2", {device, family});
    return outcome.ok() ? tables.writeRecord(device, family, quint64(version), written) : outcome;
}

struct TRecordRow {
    QString family;
    qint64 version = 0;
    QByteArray data;
};

// A register's records: its configuration first (its families' states are made for it).
TEmuOutcome Device1To2(TEmuLayout5Tables& tables, const QString& device)
{
    QList<TRecordRow> records;
    if (const TEmuOutcome read = tables.each("SELECT family, version, data FROM records WHERE device=?1", {device},
            [&records](const TEmuStatement& row) {
                records.append({row.text(0), row.number(1), row.blob(2)});
            });
        !read.ok())
        return read;
    const TEmuStateCodec* configCodec = EmuStateCodecOf(std::type_index(typeid(TEmuConfigRecord)));
    TEmuDeviceConfig config;
    for (const TRecordRow& record : std::as_const(records)) {
        if (record.family != QLatin1String(configCodec->family) || record.data.isEmpty())
            continue;
        TEmuDevice scratch(0, config);
        std::unique_ptr<TEmuFamilyState> read;
        if (const TEmuOutcome outcome
            = Record1To2(tables, scratch, device, *configCodec, record.version, record.data, &read);
            !outcome.ok())
            return outcome;
        config = static_cast<const TEmuConfigRecord&>(*read).config;
    }
    // A device that keeps nothing: it only makes the families' states to read into.
    TEmuDevice scratch(0, config);
    for (const TRecordRow& record : std::as_const(records)) {
        // An empty record marks a family reset, the same in both layouts.
        if (record.family == QLatin1String(configCodec->family) || record.data.isEmpty())
            continue;
        TEmuOutcome outcome;
        if (record.family == QLatin1String(ReceiptsFamily)) {
            outcome = Receipts1To2(tables, device, record.version, record.data);
        } else if (record.family == QLatin1String(FiscalStorageFamily)) {
            outcome = FiscalStorage1To2(tables, scratch, device, record.version, record.data);
        } else {
            const TEmuStateCodec* codec = EmuStateCodecNamed(record.family);
            if (!codec)
                return Unreadable(QStringLiteral("%1: a record %2 of no known family").arg(device, record.family));
            outcome = Record1To2(tables, scratch, device, *codec, record.version, record.data);
        }
        if (!outcome.ok())
            return outcome;
    }
    return TEmuOutcome::done();
}

// The world's record of the logical devices: layout 1 wrote 4-byte numbers and UTF-16 texts,
// layout 2 the same values in this program's encoding (bare, as layout 2 kept the world's
// record), with the ranges its reader checks.
TEmuOutcome World1To2(TEmuLayout5Tables& tables, const QString& family)
{
    const QString device = QString::fromLatin1(TEmuWorld::RecordKey);
    QByteArray data;
    if (const TEmuOutcome read = tables.each("SELECT data FROM records WHERE device=?1 AND family=?2", {device, family},
            [&data](const TEmuStatement& row) { data = row.blob(0); });
        !read.ok() || data.isEmpty())
        return read;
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
        return Unreadable(QStringLiteral("the record of the logical devices fails decoding"));
    return tables.run("UPDATE records SET data=?1 WHERE device=?2 AND family=?3", {written, device, family});
}

// The fiscal documents, a few hundred rows at a time in key order (none is held twice).
TEmuOutcome Documents1To2(TEmuLayout5Tables& tables)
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
        if (const TEmuOutcome read = tables.each("SELECT device, number, data FROM documents"
                                                 " WHERE (device, number) > (?1, ?2) ORDER BY device, number LIMIT 500",
                {device, number},
                [&rows](const TEmuStatement& row) {
                    rows.append({row.text(0), row.number(1), row.blob(2)});
                });
            !read.ok() || rows.isEmpty())
            return read;
        for (const TRow& row : std::as_const(rows)) {
            TEmuFNDocument document;
            if (!EmuDecodeDocument(row.data, document, TEmuEncoding::DataStream) || document.number != row.number)
                return Unreadable(
                    QStringLiteral("%1: the fiscal document %2 fails decoding").arg(row.device).arg(row.number));
            if (const TEmuOutcome put = tables.rewriteDocument(row.device, row.number, EmuEncodeDocument(document));
                put.failed())
                return put;
        }
        device = rows.last().device;
        number = rows.last().number;
    }
}

// The documents table as layout 1 made it once it had one (a file of its first form has none).
TEmuOutcome Layout1Documents(TEmuLayout5Tables& tables)
{
    for (const char* sql :
        {"CREATE TABLE IF NOT EXISTS documents(device TEXT NOT NULL, number INTEGER NOT NULL, session INTEGER NOT NULL,"
         " ticket INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY(device, number)) WITHOUT ROWID",
            "CREATE INDEX IF NOT EXISTS documents_unconfirmed ON documents(device, number) WHERE ticket=0",
            "CREATE INDEX IF NOT EXISTS documents_sessions ON documents(device, session, number)"})
        if (!tables.exec(sql))
            return TEmuOutcome::failure(tables.lastCode(), QString::fromLatin1(sql));
    // With the column of the check every table has on the way up.
    return tables.addCheckColumns();
}

TEmuOutcome Layout1To2(TEmuLayout5Tables& tables)
{
    if (const TEmuOutcome made = Layout1Documents(tables); !made.ok())
        return made;
    const QString world = QString::fromLatin1(TEmuWorld::RecordKey);
    QStringList devices;
    if (const TEmuOutcome read = tables.each("SELECT DISTINCT device FROM records", {},
            [&devices](const TEmuStatement& row) { devices.append(row.text(0)); });
        !read.ok())
        return read;
    for (const QString& device : std::as_const(devices)) {
        const TEmuOutcome outcome = device == world
            ? World1To2(tables, QString::fromLatin1(EmuWorldRecordCodecs().front().family))
            : Device1To2(tables, device);
        if (!outcome.ok())
            return outcome;
    }
    return Documents1To2(tables);
}

// ---- Layout 2 to 3: the world's record kept like every other record; the receipts' totals ----

// Layout 2 kept the logical devices as their bare bytes; they are the world's record's fields
// as they are now, kept with its form like the registers' records.
TEmuOutcome WorldRecord2To3(TEmuLayout5Tables& tables, const QString& device, const TEmuStateCodec& codec,
    const QString& family, qint64 version, const QByteArray& data)
{
    TEmuDevice scratch(0, TEmuDeviceConfig {});
    std::unique_ptr<TEmuFamilyState> state = codec.make(scratch, nullptr);
    TEmuBytesIn in(data);
    TEmuStateReader reader(in);
    if (!codec.load(*state, reader) || !in.ok() || !in.atEnd())
        return Unreadable(QStringLiteral("the record of the logical devices fails decoding"));
    return tables.writeRecord(device, family, quint64(version), data);
}

TEmuOutcome Layout2To3(TEmuLayout5Tables& tables)
{
    const QString device = QString::fromLatin1(TEmuWorld::RecordKey);
    const TEmuStateCodec& codec = EmuWorldRecordCodecs().front();
    const QString family = QString::fromLatin1(codec.family);
    QByteArray data;
    qint64 version = 0;
    TEmuOutcome outcome = tables.each("SELECT data, version FROM records WHERE device=?1 AND family=?2",
        {device, family}, [&](const TEmuStatement& row) {
            data = row.blob(0);
            version = row.number(1);
        });
    if (outcome.ok() && !data.isEmpty())
        outcome = WorldRecord2To3(tables, device, codec, family, version, data);
    // The receipts records: the session's running totals instead of its receipts and lines.
    if (outcome.ok())
        outcome = EmuUpgradeReceiptsToLayout3(tables);
    return outcome;
}

// ---- Layout 3 to 4: every row with its check; the file's identity; every family's record ----

// Until layout 4 a family a register had never written had no record: it started as it makes
// itself. Each gets the mark of a family reset, which means the same, so that a record missing
// from now on is damage.
TEmuOutcome MarkFamiliesNeverWritten(TEmuLayout5Tables& tables)
{
    QList<QPair<QString, qint64>> devices;
    if (const TEmuOutcome read = tables.each("SELECT key, version FROM devices WHERE version>=1", {},
            [&devices](const TEmuStatement& row) {
                devices.append({row.text(0), row.number(1)});
            });
        !read.ok())
        return read;
    for (const auto& [device, version] : std::as_const(devices)) {
        QStringList kept;
        if (const TEmuOutcome read = tables.each("SELECT family FROM records WHERE device=?1", {device},
                [&kept](const TEmuStatement& row) { kept.append(row.text(0)); });
            !read.ok())
            return read;
        const std::vector<TEmuStateCodec>& codecs
            = device == QLatin1String(TEmuWorld::RecordKey) ? EmuWorldRecordCodecs() : EmuStateCodecs();
        for (const TEmuStateCodec& codec : codecs)
            if (!kept.contains(QLatin1String(codec.family)))
                if (const TEmuOutcome marked = tables.markReset(device, QString::fromLatin1(codec.family), 1);
                    !marked.ok())
                    return marked;
    }
    return TEmuOutcome::done();
}

TEmuOutcome Layout3To4(TEmuLayout5Tables& tables)
{
    TEmuOutcome outcome = tables.remakeWithChecks();
    if (outcome.ok())
        outcome = tables.tables().makeIdentity();
    // A file of layout 3's first form keeps its receipts as layout 2 did.
    if (outcome.ok())
        outcome = EmuUpgradeReceiptsOfLayout3FirstForm(tables);
    if (outcome.ok())
        outcome = MarkFamiliesNeverWritten(tables);
    return outcome;
}

// ---- Layout 4 to 5: the documents table with a rowid ----

TEmuOutcome Layout4To5(TEmuLayout5Tables& tables) { return tables.remakeDocuments(); }

// ---- Layout 5 to 6: records and pieces keyed by the ids of their device and family ----

// Every device's row and every record as layout 5 keeps them (each row checked as read, each
// record whole), its pieces joined; the tables of layout 5 go and layout 6's take them, each
// record cut anew into pieces of its length. The documents and the identity stay as they are.
TEmuOutcome Layout5To6(TEmuLayout5Tables& layout5)
{
    struct TRecord {
        QString device;
        QString family;
        quint64 version = 0;
        bool reset = false;
        QByteArray bytes;
    };
    QStringList devices;
    QList<TRecord> records;
    if (const TEmuOutcome read = layout5.each("SELECT key FROM devices ORDER BY key", {},
            [&devices](const TEmuStatement& row) { devices.append(row.text(0)); });
        !read.ok())
        return read;
    if (const TEmuOutcome read = layout5.each("SELECT device, family FROM records ORDER BY device, family", {},
            [&records](const TEmuStatement& row) {
                TRecord record;
                record.device = row.text(0);
                record.family = row.text(1);
                records.append(record);
            });
        !read.ok())
        return read;
    QList<QPair<QString, qint64>> versions;
    for (const QString& device : std::as_const(devices)) {
        qint64 version = 0;
        const TEmuOutcome read = layout5.version(device, version);
        if (read.damaged())
            return Unreadable(read.why());
        if (!read.ok())
            return read;
        versions.append({device, version});
    }
    for (TRecord& record : records) {
        const TEmuOutcome read
            = layout5.readRecord(record.device, record.family, record.bytes, record.version, &record.reset);
        if (read.damaged())
            return Unreadable(read.why());
        if (read.failed())
            return read;
    }
    for (const char* sql : {"DROP TABLE devices", "DROP TABLE records", "DROP TABLE rows"})
        if (!layout5.exec(sql))
            return TEmuOutcome::failure(layout5.lastCode(), QString::fromLatin1(sql));
    TEmuStoreTables& tables = layout5.tables();
    if (const TEmuOutcome made = tables.makeTables(); !made.ok())
        return made;
    for (const auto& [device, version] : std::as_const(versions))
        if (const TEmuOutcome written = tables.setVersion(device, quint64(version)); !written.ok())
            return written;
    for (const TRecord& record : std::as_const(records)) {
        const TEmuOutcome written = record.reset
            ? tables.markReset(record.device, record.family, record.version)
            : tables.writeRecord(record.device, record.family, record.version, record.bytes, nullptr);
        if (!written.ok())
            return written;
    }
    return TEmuOutcome::done();
}

// ---- Once the steps are done: every record reads as the register reads it ----

// A step reads only the records whose form it changes. The others are read here, with the
// checks the register reads them with (the configuration first, each register's families made
// for it), before the new layout number is set: a file with a record no reader takes is put
// aside as it was found, not brought up and then found damaged.
TEmuOutcome EveryRecordReads(TEmuStoreTables& tables)
{
    QStringList devices;
    if (const TEmuOutcome read = tables.recordDevices(devices); !read.ok())
        return read;
    const TEmuStateCodec* configCodec = EmuStateCodecOf(std::type_index(typeid(TEmuConfigRecord)));
    for (const QString& device : std::as_const(devices)) {
        // The versions as the register reads them: the device's within 1..MaxVersion (0 when it
        // has no row), each record's within 1..the device's.
        qint64 current = 0;
        const TEmuOutcome found = tables.version(device, current);
        if (found.failed())
            return found;
        if (found.missing())
            current = 0;
        else if (current < 1 || quint64(current) > TEmuStore::MaxVersion)
            return Unreadable(QStringLiteral("%1: the device's version is %2").arg(device).arg(current));
        QList<QPair<QString, qint64>> versions;
        if (const TEmuOutcome read = tables.changedSince(device, 0, versions); !read.ok())
            return read;
        for (const auto& [family, at] : std::as_const(versions))
            if (at < 1 || at > current)
                return Unreadable(QStringLiteral("%1: the record %2 has version %3, the device %4")
                                      .arg(device, family)
                                      .arg(at)
                                      .arg(current));
        const bool world = device == QLatin1String(TEmuWorld::RecordKey);
        const std::vector<TEmuStateCodec>& codecs = world ? EmuWorldRecordCodecs() : EmuStateCodecs();
        // Once the steps are done a register the store knows has every family's record or the
        // mark of its reset, as the register reads it: one missing is damage found here, before
        // the file takes the new layout.
        if (current >= 1)
            for (const TEmuStateCodec& codec : codecs)
                if (std::none_of(versions.cbegin(), versions.cend(),
                        [&codec](const auto& kept) { return kept.first == QLatin1String(codec.family); }))
                    return Unreadable(
                        QStringLiteral("%1: the record %2 is missing").arg(device, QLatin1String(codec.family)));
        TEmuDeviceConfig config;
        // Reads one family's record into a state made for `scratch`; what it read in `read`.
        const auto load = [&](const TEmuStateCodec& codec, TEmuDevice& scratch,
                              std::unique_ptr<TEmuFamilyState>* read = nullptr) {
            const QString family = QString::fromLatin1(codec.family);
            QByteArray bytes;
            quint64 version = 0;
            const TEmuOutcome whole = tables.readRecord(device, family, bytes, version);
            if (!whole.ok())
                return whole.missing() ? TEmuOutcome::done() : whole;
            // The fiscal storage's reader checks the record against its archive through the
            // register's store, which a scratch register has not: it is given as many stand-in
            // documents as the archive has rows, which its reader counts, and the rows are then
            // looked at as the reader looks at them through the store.
            const bool fiscalStorage = family == QLatin1String(FiscalStorageFamily);
            qint64 rows = 0;
            if (fiscalStorage)
                if (const TEmuOutcome counted = tables.each("SELECT count(*) FROM documents WHERE device=?1", {device},
                        [&rows](const TEmuStatement& row) { rows = row.number(0); });
                    !counted.ok())
                    return counted;
            std::unique_ptr<TEmuFamilyState> state = codec.make(scratch, nullptr);
            if (fiscalStorage)
                static_cast<TEmuFNState&>(*state).unkept.resize(qsizetype(rows));
            TEmuBytesIn in(bytes);
            TEmuStateReader reader(in);
            if (!codec.load(*state, reader) || !in.ok() || !in.atEnd())
                return Unreadable(QStringLiteral("%1: the record %2 fails decoding or its checks").arg(device, family));
            if (fiscalStorage) {
                // The last document's row is there and the next one's is not; the first document
                // waiting for its ticket agrees with the count waiting.
                const TEmuFNState& fn = static_cast<const TEmuFNState&>(*state);
                const TEmuOutcome last
                    = fn.lastDocument > 0 ? tables.hasDocument(device, fn.lastDocument) : TEmuOutcome::done();
                const TEmuOutcome next = tables.hasDocument(device, qint64(fn.lastDocument) + 1);
                qint64 first = 0;
                const TEmuOutcome waiting = tables.firstUnconfirmed(device, first);
                for (const TEmuOutcome* read : {&last, &next, &waiting})
                    if (read->failed())
                        return *read;
                if (last.missing() || next.ok() || (first == 0) != (fn.unconfirmed == 0) || first > fn.lastDocument)
                    return Unreadable(
                        QStringLiteral("%1: the record %2 does not agree with its archive").arg(device, family));
            }
            if (read)
                *read = std::move(state);
            return TEmuOutcome::done();
        };
        if (!world) {
            TEmuDevice scratch(0, config);
            std::unique_ptr<TEmuFamilyState> read;
            if (const TEmuOutcome outcome = load(*configCodec, scratch, &read); !outcome.ok())
                return outcome;
            if (read)
                config = static_cast<const TEmuConfigRecord&>(*read).config;
        }
        TEmuDevice scratch(0, config);
        for (const TEmuStateCodec& codec : codecs)
            if (&codec != configCodec)
                if (const TEmuOutcome outcome = load(codec, scratch); !outcome.ok())
                    return outcome;
    }
    return TEmuOutcome::done();
}

// ---- What every step reads ----

// The tables every earlier layout has, with the columns the steps read of them; the documents
// from layout 1's second form on (its first form has none, layout 2 on always has them). A file
// that lacks one is no upgrade: a step would make it anew, empty, and take the loss in.
TEmuOutcome EarlierParts(TEmuLayout5Tables& tables, int layout)
{
    const struct {
        const char* table;
        const char* columns;
        bool always;
    } parts[] = {
        {"devices", "SELECT key, version FROM devices", true},
        {"records", "SELECT device, family, version, data FROM records", true},
        {"rows", "SELECT device, family, list, idx, data FROM rows", true},
        {"documents", "SELECT device, number, session, ticket, data FROM documents", layout >= 2},
    };
    // The file's identity and a check on every row came with layout 4: a file that says it is of
    // an earlier layout and has either was never written so, and the step that makes the checks
    // would make them anew over whatever its rows hold now.
    if (layout < 4) {
        qint64 later = 0;
        if (const TEmuOutcome read = tables.each(
                "SELECT (SELECT count(*) FROM sqlite_schema WHERE type='table' AND name='identity')"
                " + (SELECT count(*) FROM sqlite_schema AS t, pragma_table_info(t.name) AS c"
                " WHERE t.type='table' AND t.name IN ('devices', 'records', 'rows', 'documents') AND c.name='crc')",
                {}, [&later](const TEmuStatement& row) { later = row.number(0); });
            !read.ok())
            return read;
        if (later > 0)
            return Unreadable(
                QStringLiteral("layout %1 has no checks, yet the file has the checks of a later one").arg(layout));
    }
    for (const auto& part : parts) {
        qint64 found = 0;
        if (const TEmuOutcome read = tables.each("SELECT count(*) FROM sqlite_schema WHERE type='table' AND name=?1",
                {QString::fromLatin1(part.table)}, [&found](const TEmuStatement& row) { found = row.number(0); });
            !read.ok())
            return read;
        if (found == 0 && !part.always)
            continue;
        // Prepared, never run: only the schema is read.
        const TEmuStatement columns(tables.handle(), part.columns);
        if (!columns.prepared())
            return EmuSqlIsMissingPart(tables.handle(), columns.code())
                ? Unreadable(
                    QStringLiteral("%1: %2").arg(QLatin1String(part.table), QString::fromUtf8(tables.lastMessage())))
                : TEmuOutcome::failure(columns.code(), QString::fromLatin1(part.columns));
    }
    return TEmuOutcome::done();
}

// The steps, each from the layout it reads to the next one.
struct TStepUp {
    int from;
    TEmuOutcome (*run)(TEmuLayout5Tables& tables);
};
constexpr TStepUp Steps[] = {
    {1, &Layout1To2},
    {2, &Layout2To3},
    {3, &Layout3To4},
    {4, &Layout4To5},
    {5, &Layout5To6},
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

TEmuOutcome EmuUpgrade(TEmuStoreTables& tables, int layout)
{
    // The rows of the earlier layouts have no check until the step into layout 4 makes theirs:
    // they are read as they are, and the column the writers write is there from the start.
    tables.dropKept();
    tables.readEarlierRows(true);
    const auto checked = qScopeGuard([&tables] { tables.readEarlierRows(false); });
    // The steps up to layout 5 read and write its tables as it kept them.
    TEmuLayout5Tables layout5(tables);
    if (const TEmuOutcome parts = EarlierParts(layout5, layout); !parts.ok())
        return parts;
    if (const TEmuOutcome added = layout5.addCheckColumns(); !added.ok())
        return added;
    for (int l = layout; l < TEmuStore::Layout; ++l) {
        const TStepUp* step = StepFrom(l);
        if (!step)
            return Unreadable(QStringLiteral("layout %1 has no step up").arg(l));
        if (const TEmuOutcome outcome = step->run(layout5); !outcome.ok())
            return outcome;
        const QByteArray bump = "PRAGMA user_version=" + QByteArray::number(l + 1);
        if (!tables.exec(bump.constData()))
            return TEmuOutcome::failure(tables.lastCode(), QString::fromLatin1(bump));
    }
    return EveryRecordReads(tables);
}
