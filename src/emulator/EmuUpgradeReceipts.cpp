/*
 * Brings each register's receipts record to the totals form. Devices lists the registers that have
 * a receipts record. Upgrade reads one register's record and passes it, with a way to walk the
 * session's rows, to EmuReceipts::RecordFromLayout2. It then deletes those rows and writes the
 * result back under the version it read. EmuUpgradeReceiptsToLayout3 upgrades every listed
 * register, while EmuUpgradeReceiptsOfLayout3FirstForm upgrades only those whose records look like
 * layout 2's; both stop at the first outcome that is not ok.
 */
#include "EmuUpgradeReceipts.h"

#include "emulator/EmuLayout5Tables.h"
#include "emulator/EmuRecordBytes.h"
#include "emulator/families/emuReceipts.h"

#include <QStringList>

#include <functional>

namespace {

constexpr const char* Family = "receipts";

// One register's record.
TEmuOutcome Upgrade(TEmuLayout5Tables& tables, const QString& device)
{
    const QString family = QString::fromLatin1(Family);
    QByteArray bytes, upgraded;
    quint64 version = 0;
    const TEmuOutcome read = tables.readRecord(device, family, bytes, version);
    if (read.damaged())
        return TEmuOutcome::proof(read.why(), TEmuDamage::Older);
    if (read.failed())
        return read;
    // An empty record is the mark of a register reset: nothing to bring up.
    if (read.missing())
        return tables.run("DELETE FROM rows WHERE device=?1 AND family=?2 AND list>=0", {device, family});
    // A row the reader refuses is damage; a statement that failed is not.
    TEmuOutcome statement;
    // This is the row walker handed to the decoder. It walks one list and stops at the first row
    // that `each` refuses. It returns false on that refusal or when the walk itself failed.
    const auto rows = [&](int list, const std::function<bool(qint64, const QByteArray&)>& each) {
        bool refused = false;
        const TEmuOutcome listed = tables.rows(device, family, list, [&](qint64 index, const QByteArray& row) {
            refused = !each(index, row);
            return !refused;
        });
        // Only the first failed walk is kept, so a decoding failure can be returned as that
        // statement's failure rather than as damage.
        if (listed.failed() && statement.ok())
            statement = listed;
        return listed.ok() && !refused;
    };
    if (!EmuReceipts::RecordFromLayout2(bytes, rows, upgraded))
        return statement.failed() ? statement
                                  : TEmuOutcome::proof(QStringLiteral("%1: the record %2 or its session's rows fail"
                                                                      " decoding or their checks")
                                                           .arg(device, family),
                                      TEmuDamage::Older);
    // The session's rows go; the record is kept with its totals, under the version it had.
    const TEmuOutcome removed
        = tables.run("DELETE FROM rows WHERE device=?1 AND family=?2 AND list>=0", {device, family});
    // A failed delete is returned before anything is written, so the caller's rollback keeps the
    // old record and rows together.
    return removed.ok() ? tables.writeRecord(device, family, version, upgraded) : removed;
}

// The registers with a receipts record.
TEmuOutcome Devices(TEmuLayout5Tables& tables, QStringList& devices)
{
    // Each row of the query appends one device name, in the order the query yields them.
    return tables.each("SELECT device FROM records WHERE family=?1", {QString::fromLatin1(Family)},
        [&devices](const TEmuStatement& row) { devices.append(row.text(0)); });
}

// The record reads as layout 3 came to keep it (the session's totals).
bool ReadsAsTotals(const QByteArray& bytes)
{
    // The receipt state's codec loads the bytes into a new state made for a scratch device with id
    // 0. The result is true only when the load succeeds and reads every byte, so trailing bytes
    // count as not the totals form.
    const TEmuStateCodec* codec = EmuStateCodecOf(std::type_index(typeid(TEmuReceiptState)));
    TEmuDevice scratch(0, TEmuDeviceConfig {});
    const std::unique_ptr<TEmuFamilyState> state = codec->make(scratch, nullptr);
    TEmuBytesIn in(bytes);
    TEmuStateReader reader(in);
    return codec->load(*state, reader) && in.ok() && in.atEnd();
}

} // namespace

TEmuOutcome EmuUpgradeReceiptsToLayout3(TEmuLayout5Tables& tables)
{
    QStringList devices;
    if (const TEmuOutcome read = Devices(tables, devices); !read.ok())
        return read;
    for (const QString& device : std::as_const(devices))
        if (const TEmuOutcome upgraded = Upgrade(tables, device); !upgraded.ok())
            return upgraded;
    return TEmuOutcome::done();
}

TEmuOutcome EmuUpgradeReceiptsOfLayout3FirstForm(TEmuLayout5Tables& tables)
{
    const QString family = QString::fromLatin1(Family);
    QStringList devices;
    if (const TEmuOutcome read = Devices(tables, devices); !read.ok())
        return read;
    for (const QString& device : std::as_const(devices)) {
        qint64 rows = 0;
        // Counts this register's rows in lists 0 and up; any such row means the record is still in
        // the first form.
        if (const TEmuOutcome read = tables.each("SELECT count(*) FROM rows WHERE device=?1 AND family=?2 AND list>=0",
                {device, family}, [&rows](const TEmuStatement& row) { rows = row.number(0); });
            !read.ok())
            return read;
        // With no rows, the record is upgraded only when it fails the totals reading but decodes
        // as layout 2 with a walker that yields no rows.
        if (rows == 0) {
            QByteArray bytes, upgraded;
            quint64 version = 0;
            const TEmuOutcome read = tables.readRecord(device, family, bytes, version);
            if (!read.ok())
                return read.missing() ? TEmuOutcome::done() : read;
            // The second form, or a record that reads as no form (found when the register reads it).
            const auto none = [](int, const std::function<bool(qint64, const QByteArray&)>&) { return true; };
            if (ReadsAsTotals(bytes) || !EmuReceipts::RecordFromLayout2(bytes, none, upgraded))
                continue;
        }
        if (const TEmuOutcome upgraded = Upgrade(tables, device); !upgraded.ok())
            return upgraded;
    }
    return TEmuOutcome::done();
}
