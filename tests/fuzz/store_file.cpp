// The emulated registers' memory file with hostile changes written into it through SQLite, as
// another program or a hand would: records, their pieces, document rows, versions, the
// identity and the rows' checks set to anything, rows added and removed, tables dropped, the
// file's marks changed, changes left in its log, bytes of the file or of its log overwritten.
// Most changes give the rows of their table the checks their values give, as the store writes
// them, so that what a row holds reaches the checks behind its own; the others leave the checks
// as they were. Then a program opens it and works with the register through the driver
// (status, a receipt, every document of the archive, the logical devices, a table), and every
// record is read.
// - nothing crashes, and the user is told at most once, besides a log beside the file that the
//   opening takes for another file's: it is kept aside byte for byte as found, and told then;
// - a call that finds damage does not answer success, and the file is put aside once, byte
//   for byte as it was when the damage was found (its log written into it); the register then
//   starts anew and works;
// - damage that no check can miss (a record cut short or lengthened, a version outside its
//   range, a record or a piece missing, a table dropped, another program's file, a newer
//   layout, an identity missing, doubled or of another length, a row every run reads changed
//   under its check) is found by the time every record has been read;
// - without damage found, a receipt made gets the next number and reads back as made.
#include "FuzzSupport.h"
#include "driver/Fendrix.h"
#include "emulator/EmuErrors.h"
#include "emulator/EmuStore.h"
#include "emulator/EmuStoreNotices.h"
#include "emulator/EmuTesting.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <functional>
#include <optional>
#include <sqlite3.h>
#include <zlib.h>

using enum TFendrixMember;

namespace {

// ---- The layout of the memory file as the hostile changes see it (docs/store.md) ----
// All that knows the layout is here: the tables, the marks, and the check every row carries.
// Each table with its columns, its key columns, its column of bytes and
// a column of numbers; a change picks a row by its place in key order. A row of any bytes is
// added by `add`: ?1 the bytes, ?2 a device, ?3 a family, ?4 a number. `reseal` gives every
// row of the table the check its values give now, as the store writes it (rowcheck, below).
struct TTable {
    const char* name;
    const char* columns;
    const char* key;
    const char* bytes; // null: none
    const char* number;
    const char* add; // null: none
    const char* reseal;
};
static_assert(TEmuStore::Layout == 6, "the tables below are layout 6's");
// The ids the file gives devices and families, which the rows of devices, records and rows name.
const TTable DeviceIds {"device_ids", "id, key, crc", "id", nullptr, "id", nullptr,
    "UPDATE device_ids SET crc=rowcheck('device_ids', id, key)"};
const TTable FamilyIds {"family_ids", "id, name, crc", "id", nullptr, "id", nullptr,
    "UPDATE family_ids SET crc=rowcheck('family_ids', id, name)"};
const TTable Devices {"devices", "id, version, crc", "id", nullptr, "version", nullptr,
    "UPDATE devices SET crc=rowcheck('devices', id, version)"};
// A record's key packs its device's id and its family's, a piece's adds its index + 1.
const TTable Records {"records", "id, device, family, version, data, crc", "device, family", "data", "version",
    "INSERT OR REPLACE INTO records(id, device, family, version, data, crc)"
    " SELECT (d.id<<40)|(f.id<<24), d.id, f.id, ?4, ?1, 0 FROM device_ids AS d, family_ids AS f"
    " WHERE d.key=?2 AND f.name=?3",
    "UPDATE records SET crc=rowcheck('records', id, device, family, version, data)"};
const TTable Pieces {"rows", "id, device, family, idx, data, crc", "device, family, idx", "data", "idx",
    "INSERT OR REPLACE INTO rows(id, device, family, idx, data, crc)"
    " SELECT (d.id<<40)|(f.id<<24)|(?4+1), d.id, f.id, ?4, ?1, 0 FROM device_ids AS d, family_ids AS f"
    " WHERE d.key=?2 AND f.name=?3",
    "UPDATE rows SET crc=rowcheck('rows', device, family, id, idx, data)"};
// A document's ticket is mixed into its check as a mark (crc ^ mark, written (c|m)-(c&m)).
const TTable Documents {"documents", "device, number, session, ticket, data, crc", "device, number", "data", "ticket",
    "INSERT OR REPLACE INTO documents(device, number, session, ticket, data, crc) VALUES(?2, ?4, 1, 0, ?1, 0)",
    "UPDATE documents SET crc=CASE WHEN ticket=0 THEN rowcheck('documents', device, number, session, data)"
    " ELSE (rowcheck('documents', device, number, session, data)|1953063787)"
    "-(rowcheck('documents', device, number, session, data)&1953063787) END"};
const TTable Identity {"identity", "id, commits, crc", "rowid", "id", "commits",
    "INSERT INTO identity(id, commits, crc) VALUES(?1, ?4, 0)",
    "UPDATE identity SET crc=rowcheck('identity', id, commits)"};
const TTable* const Tables[] = {&DeviceIds, &FamilyIds, &Devices, &Records, &Pieces, &Documents, &Identity};
// Sets every row's check of a table to %1.
const char* const SetCheck = "UPDATE %1 SET crc=%2";
// A record's version past its register's, by %1 more.
const char* const PastTheRegister
    = "UPDATE records SET version=(SELECT version FROM devices WHERE id=records.device)+%1";
// The marks that make the file this program's and give its layout.
const char* const ApplicationMark = "application_id";
const char* const LayoutMark = "user_version";
constexpr qint64 OurApplicationId = 0x4C6D4552;
constexpr qint64 OurLayout = 6;
// The world's own row beside the registers'.
const char* const WorldKey = "world";
// A record's first byte when it is kept whole.
constexpr char Whole = 'I';
// The identity's bytes.
constexpr qsizetype IdentityBytes = 16;

// rowcheck(table, values...): a row's check as the store computes it, the CRC-32 (zlib) of the
// table's name and its terminating zero, then of each value: "n" and a number's 8 bytes (least
// significant first), or "t" for a text and "b" for bytes, their length as 8 bytes, and the
// bytes; kept as a signed 32-bit number.
void RowCheck(sqlite3_context* context, int count, sqlite3_value** values)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    const auto add = [&crc](const void* bytes, qint64 size) {
        if (size > 0)
            crc = crc32(crc, static_cast<const Bytef*>(bytes), uInt(size));
    };
    const auto number = [&add](qint64 n) {
        unsigned char bytes[8];
        for (int i = 0; i < 8; ++i)
            bytes[i] = static_cast<unsigned char>(quint64(n) >> (8 * i) & 0xFF);
        add(bytes, 8);
    };
    const char* table = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
    add(table, qint64(qstrlen(table)) + 1);
    for (int i = 1; i < count; ++i) {
        switch (sqlite3_value_type(values[i])) {
        case SQLITE_INTEGER:
            add("n", 1);
            number(sqlite3_value_int64(values[i]));
            break;
        case SQLITE_TEXT: {
            const unsigned char* text = sqlite3_value_text(values[i]);
            add("t", 1);
            number(sqlite3_value_bytes(values[i]));
            add(text, sqlite3_value_bytes(values[i]));
            break;
        }
        default: { // bytes, or what the store never writes (read as bytes)
            const void* blob = sqlite3_value_blob(values[i]);
            add("b", 1);
            number(sqlite3_value_bytes(values[i]));
            add(blob, sqlite3_value_bytes(values[i]));
            break;
        }
        }
    }
    sqlite3_result_int64(context, qint32(quint32(crc)));
}

// ---- SQLite from outside ----

struct TDb {
    explicit TDb(const QString& file)
    {
        sqlite3_open(file.toUtf8().constData(), &db);
        sqlite3_create_function(
            db, "rowcheck", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, RowCheck, nullptr, nullptr);
    }
    ~TDb() { sqlite3_close(db); }
    TDb(const TDb&) = delete;
    TDb& operator=(const TDb&) = delete;
    bool exec(const QString& sql) const
    {
        return sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    sqlite3* db = nullptr;
};

struct TRowKey {
    QList<QVariant> key;
    QByteArray bytes;
    qint64 number = 0;
};

// The rows of a table in key order.
QList<TRowKey> RowsOf(const TDb& db, const TTable& table)
{
    QList<TRowKey> rows;
    const QString sql = QStringLiteral("SELECT %1, %2, %3 FROM %4 ORDER BY %1")
                            .arg(QLatin1String(table.key), QLatin1String(table.bytes ? table.bytes : "NULL"),
                                QLatin1String(table.number), QLatin1String(table.name));
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db.db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
        return rows;
    const int keys = QString::fromLatin1(table.key).count(u',') + 1;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        TRowKey row;
        for (int i = 0; i < keys; ++i)
            row.key << (sqlite3_column_type(stmt, i) == SQLITE_INTEGER
                    ? QVariant(sqlite3_column_int64(stmt, i))
                    : QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)))));
        row.bytes
            = QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, keys)), sqlite3_column_bytes(stmt, keys));
        row.number = sqlite3_column_int64(stmt, keys + 1);
        rows << row;
    }
    sqlite3_finalize(stmt);
    return rows;
}

// Runs a statement on one row, the new bytes bound as ?1 and the row's key after them.
bool OnRow(const TDb& db, const TTable& table, const TRowKey& row, const QString& set, const QByteArray& bytes)
{
    QStringList where;
    const QStringList columns = QString::fromLatin1(table.key).split(QStringLiteral(", "));
    for (qsizetype i = 0; i < columns.size(); ++i)
        where << QStringLiteral("%1=?%2").arg(columns[i]).arg(i + 2);
    const QString sql = set + QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db.db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
        return false;
    if (sql.contains(QStringLiteral("?1")))
        sqlite3_bind_blob(stmt, 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    for (qsizetype i = 0; i < row.key.size(); ++i) {
        if (row.key[i].typeId() == QMetaType::LongLong)
            sqlite3_bind_int64(stmt, int(i + 2), row.key[i].toLongLong());
        else
            sqlite3_bind_text(stmt, int(i + 2), row.key[i].toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
    }
    const bool done = sqlite3_step(stmt) == SQLITE_DONE;
    sqlite3_finalize(stmt);
    return done;
}

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The file as a program finds it: a copy of it and its log, the log written into the copy
// by a connection of its own.
QByteArray AsFound(const QString& file)
{
    QTemporaryDir copy;
    const QString db = copy.filePath(QStringLiteral("copy.db"));
    Write(db, Bytes(file));
    if (QFileInfo::exists(file + QStringLiteral("-wal"))) {
        Write(db + QStringLiteral("-wal"), Bytes(file + QStringLiteral("-wal")));
        TDb reader(db);
        sqlite3_exec(reader.db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
        sqlite3_wal_checkpoint_v2(reader.db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    }
    return Bytes(db);
}

// ---- The register ----

TEmuWorldConfig FileWorld(const QString& file)
{
    TEmuWorldConfig config;
    config.devices[0].fnPhase = TEmuFNPhase::Fresh;
    config.storeFile = file;
    return config;
}

int RegisterFN(TFendrix& driver)
{
    driver.setReportTypeInt(0);
    if (const int code = driver.FNBeginRegistrationReport())
        return code;
    driver.setINN(QStringLiteral("7707083893"));
    driver.setKKTRegistrationNumber(QStringLiteral("0000000001010091"));
    driver.setTaxType(1);
    driver.setWorkMode(0);
    return driver.FNBuildRegistrationReport();
}

// Each driver call a step makes goes through `call`, which may look at the file between them.
using TCall = std::function<int(const char* what, const std::function<int()>& fn)>;

int Direct(const char*, const std::function<int()>& fn) { return fn(); }

// Sells a receipt of one item: 0 and its number, or the first refusal.
int SellReceipt(TFendrix& driver, qint64 kopecks, int& number, const TCall& call = Direct)
{
    const auto refused = [&](int code) {
        call("CancelCheck", [&] { return driver.CancelCheck(); });
        return code;
    };
    driver.setCheckType(0);
    if (const int code = call("OpenCheck", [&] { return driver.OpenCheck(); }))
        return refused(code);
    driver.setCheckType(1);
    driver.setPrice(Currency::fromRaw(kopecks * 100));
    driver.setQuantity(1);
    driver.setTax1(1);
    driver.setDepartment(1);
    driver.setPaymentTypeSign(4);
    driver.setPaymentItemSign(1);
    driver.setSumm1Enabled(false);
    driver.setStringForPrinting(QStringLiteral("Товар"));
    if (const int code = call("FNOperation", [&] { return driver.FNOperation(); }))
        return refused(code);
    if (const int code = call("CheckSubTotal", [&] { return driver.CheckSubTotal(); }))
        return refused(code);
    driver.setSumm1(driver.Summ1());
    driver.setTaxType(1);
    const int code = call("FNCloseCheckEx", [&] { return driver.FNCloseCheckEx(); });
    number = driver.DocumentNumber();
    return code;
}

// The memory every run starts from: a registered register with receipts and a logical device,
// every family kept.
struct TBase {
    QTemporaryDir folder;
    QByteArray bytes;
    int documents = 0;
    QStringList records; // "device family" of every record, by their ids
    QStringList families; // the families' names
    qint64 register1 = 0; // the ids of the register's device and the world's
    qint64 world = 0;
};

const TBase& Base()
{
    static TBase base;
    static bool made = false;
    if (made)
        return base;
    made = true;
    const QString file = base.folder.filePath(QStringLiteral("registers.db"));
    {
        auto setup = ResetEmuWorld(FileWorld(file));
        TFendrix driver;
        FUZZ_CHECK(RegisterFN(driver) == 0, driver.ResultCodeDescription());
        int number = 0;
        for (const qint64 kopecks : {100, 25050, 7})
            FUZZ_CHECK(SellReceipt(driver, kopecks, number) == 0, driver.ResultCodeDescription());
        base.documents = number;
        driver.setLDName(QStringLiteral("Касса 1"));
        FUZZ_CHECK(driver.AddLD() == 0, driver.ResultCodeDescription());
        TEmuDevice& device = setup.world.device();
        device.touchEveryFamily();
        FUZZ_CHECK(device.save(), device.callError());
        ResetEmuWorld();
    }
    FUZZ_CHECK(!QFileInfo::exists(file + QStringLiteral("-wal")), QStringLiteral("a log left beside the base"));
    base.bytes = Bytes(file);
    const TDb db(file);
    for (const TRowKey& row : RowsOf(db, Records))
        base.records << row.key[0].toString() + u' ' + row.key[1].toString();
    for (const TRowKey& row : RowsOf(db, DeviceIds)) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db.db, "SELECT key FROM device_ids WHERE id=?1", -1, &stmt, nullptr) == SQLITE_OK) {
            sqlite3_bind_int64(stmt, 1, row.key[0].toLongLong());
            if (sqlite3_step(stmt) == SQLITE_ROW) {
                const QString key = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
                if (key == QLatin1String("COM1"))
                    base.register1 = row.key[0].toLongLong();
                else if (key == QLatin1String(WorldKey))
                    base.world = row.key[0].toLongLong();
            }
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db.db, "SELECT name FROM family_ids ORDER BY id", -1, &stmt, nullptr) == SQLITE_OK)
        while (sqlite3_step(stmt) == SQLITE_ROW)
            base.families << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    FUZZ_CHECK(base.register1 > 0 && base.world > 0 && !base.families.isEmpty(), QStringLiteral("the base's ids"));
    return base;
}

// Reads every record of the register (tests and tools that look at every record do so).
bool ReadEveryRecord(TEmuWorld& world)
{
    TEmuDevice& device = world.device();
    device.touchEveryFamily();
    return device.save();
}

// ---- A run ----

class TRun {
public:
    TRun(TFuzzBytes& input, const QString& folder) : FInput(input), FFolder(folder) { }

    void run()
    {
        const QString file = FFolder + QStringLiteral("/registers.db");
        FUZZ_CHECK(Write(file, Base().bytes), file);
        spoil(file);

        // The program opens the file; then calls through the driver; then reads every record.
        FAsFound = AsFound(file);
        const QByteArray alone = Bytes(file);
        const QByteArray log = Bytes(file + QStringLiteral("-wal"));
        auto setup = ResetEmuWorld(FileWorld(file));
        FUi = &setup.ui;
        // A log the opening took for another file's was not applied: the file was found alone.
        FLogKept = keptLog(file, log);
        if (FLogKept)
            FAsFound = alone;
        if (told())
            checkPutAside(QStringLiteral("the opening"));
        TFendrix driver;
        const TCall call = [&](const char* what, const std::function<int()>& fn) {
            if (!FTold)
                FAsFound = AsFound(file);
            const int code = fn();
            if (told()) {
                FUZZ_CHECK(code != 0, QStringLiteral("%1 found the damage and answered success").arg(what));
                checkPutAside(QString::fromLatin1(what));
            }
            return code;
        };
        call("GetECRStatus", [&] { return driver.GetECRStatus(); });
        call("FNGetStatus", [&] { return driver.FNGetStatus(); });
        int number = 0;
        const int sold = SellReceipt(driver, 4200, number, call);
        for (int document = 1; document <= Base().documents + 1; ++document)
            call("FNFindDocument", [&] {
                driver.setDocumentNumber(document);
                return driver.FNFindDocument();
            });
        call("GetCountLD", [&] { return driver.GetCountLD(); });
        call("ReadTable", [&] {
            driver.setTableNumber(1);
            driver.setRowNumber(1);
            driver.setFieldNumber(1);
            return driver.ReadTable();
        });
        if (!FTold)
            FAsFound = AsFound(file);
        ReadEveryRecord(setup.world);
        if (told())
            checkPutAside(QStringLiteral("reading every record"));

        // (Changes left in a log kept aside never reached the file.)
        FUZZ_CHECK(!FCertain || FTold || FLogKept, "damage no check can miss was not found: " + FCertainWhat);
        if (!FTold && sold == 0) {
            // The receipt made reads back as made, under the number it got (unless this call
            // finds damage, which then holds as for any call).
            const int found = call("FNFindDocument", [&] {
                driver.setDocumentNumber(number);
                return driver.FNFindDocument();
            });
            FUZZ_CHECK(FTold || found == 0, driver.ResultCodeDescription());
            FUZZ_CHECK(FTold || driver.DocumentNumber() == number, QString::number(driver.DocumentNumber()));
        }
        if (FTold) {
            // A new register works.
            FUZZ_CHECK(RegisterFN(driver) == 0, driver.ResultCodeDescription());
            FUZZ_CHECK(driver.DocumentNumber() == 1, QString::number(driver.DocumentNumber()));
        }
        FUZZ_CHECK(FUi->storeNotices.size() <= FFirstNotice + 1, FUi->storeNotices.join('\n'));
        ResetEmuWorld();
    }

private:
    // A log beside the file that the opening took for another file's: kept aside byte for byte
    // as it was found, and told at the opening, in one notice with what came of the file itself
    // (a notice of its own when nothing did, which the notice of damage found later follows).
    bool keptLog(const QString& file, const QByteArray& log)
    {
        const QStringList kept = QDir(FFolder).entryList({QStringLiteral("registers.db-wal.kept-*")}, QDir::Files);
        if (kept.isEmpty())
            return false;
        FUZZ_CHECK(kept.size() == 1, kept.join(' '));
        const QString path = FFolder + u'/' + kept[0];
        FUZZ_CHECK(Bytes(path) == log, QStringLiteral("the log kept aside is not the log as found"));
        const QString notice = EmuStoreNotices::LogKept(file, path);
        FUZZ_CHECK(
            !FUi->storeNotices.isEmpty() && FUi->storeNotices[0].startsWith(notice), FUi->storeNotices.join('\n'));
        if (FUi->storeNotices[0].size() == notice.size())
            FFirstNotice = 1;
        return true;
    }

    bool told()
    {
        if (FTold || FUi->storeNotices.size() <= FFirstNotice)
            return false;
        FTold = true;
        return true;
    }

    // The file put aside once, as it was found; what the notice names.
    void checkPutAside(const QString& when)
    {
        const QStringList aside = QDir(FFolder).entryList({QStringLiteral("registers.db.damaged-*")}, QDir::Files);
        const QStringList files = aside.filter(QRegularExpression(QStringLiteral("damaged-[0-9-]+$")));
        if (files.isEmpty()) {
            // Not put aside only when it could not be moved: the notice says so.
            FUZZ_CHECK(FUi->storeNotices[FFirstNotice].contains(QStringLiteral("не удалось")),
                FUi->storeNotices[FFirstNotice]);
            return;
        }
        FUZZ_CHECK(files.size() == 1, aside.join(' '));
        const QString kept = FFolder + u'/' + files[0];
        FUZZ_CHECK(
            FUi->storeNotices[FFirstNotice].contains(QDir::toNativeSeparators(kept)), FUi->storeNotices[FFirstNotice]);
        // Its log is written into it, unless SQLite would not (then the log is kept beside it).
        const QByteArray bytes = QFileInfo::exists(kept + QStringLiteral("-wal")) ? AsFound(kept) : Bytes(kept);
        FUZZ_CHECK(bytes == FAsFound, "the file put aside at " + when + " is not the file as found");
    }

    // The hostile changes the input asks for, written with SQLite; left in the file's log when
    // the input says; then bytes of the file or of its log overwritten.
    void spoil(const QString& file)
    {
        const bool inLog = FInput.flag();
        {
            const TDb db(file);
            db.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
            if (inLog)
                sqlite3_db_config(db.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            for (int changes = 1 + FInput.byte() % 6; changes > 0 && !FInput.atEnd(); --changes)
                change(db);
        }
        if (FInput.byte() % 4 == 0) {
            QFile f(inLog && FInput.flag() ? file + QStringLiteral("-wal") : file);
            if (f.open(QIODevice::ReadWrite) && f.size() > 0) {
                f.seek(FInput.dword() % f.size());
                f.write(FInput.piece());
            }
            FCertain = false;
        }
    }

    // One change, then, most often, the checks of its table's rows made again, so that what a
    // row holds reaches the checks behind its own. The damage the last change makes is certain
    // when no check can miss it and nothing changed what it stands on before.
    void change(const TDb& db)
    {
        const int kind = FInput.byte() % 12;
        const TTable& table = *Tables[FInput.byte() % std::size(Tables)];
        const QList<TRowKey> rows = RowsOf(db, table);
        const TRowKey* row = rows.isEmpty() ? nullptr : &rows[FInput.word() % rows.size()];
        const QString name = QString::fromLatin1(table.name);
        // What the change stands on: its row, and for a piece the record it belongs to.
        QString target = name;
        QString record;
        if (row) {
            QStringList key;
            for (const QVariant& k : row->key)
                key << k.toString();
            target += u' ' + key.join(u' ');
            record = key.value(0) + u' ' + key.value(1);
        }
        const bool fresh = !FTouched.contains(target) && !FTouched.contains(QStringLiteral("records ") + record)
            && !FTouched.contains(name);
        const bool untouched = !FTouched.contains(name + QStringLiteral(" *"));
        const bool identity = &table == &Identity;
        const bool baseRecord = row && (&table == &Records || &table == &Pieces) && Base().records.contains(record);
        // A row every run reads: the register's, a record of the base and its pieces, a document
        // of the base, the identity, the ids (every opening reads them all).
        // Whether the row is of a device (by its id, or its key in the documents).
        const auto of = [&](qint64 id, const char* key) {
            return row && (&table == &Documents ? row->key[0] == QLatin1String(key) : row->key[0].toLongLong() == id);
        };
        const bool read = row
            && ((&table == &Devices && of(Base().register1, "COM1")) || baseRecord
                || (&table == &Documents && of(0, "COM1") && row->key[1].toLongLong() <= Base().documents) || identity
                || &table == &DeviceIds || &table == &FamilyIds);
        FCertain = false;
        bool changed = false; // what the row holds is no longer what its check was made of
        const auto certain = [&](bool sure, const QString& what) {
            FCertain = sure && fresh;
            FCertainWhat = what + u' ' + target;
        };
        const auto setBytes = [&](const QByteArray& bytes) {
            changed = OnRow(db, table, *row,
                          QStringLiteral("UPDATE %1 SET %2=?1").arg(name, QLatin1String(table.bytes)), bytes)
                && bytes != row->bytes;
        };
        switch (kind) {
        case 0: // new bytes
            if (row && table.bytes) {
                const QByteArray bytes = FInput.piece();
                setBytes(bytes);
                certain(identity && bytes.size() != IdentityBytes,
                    QStringLiteral("an identity of %1 bytes:").arg(bytes.size()));
            }
            break;
        case 1: // cut short, never to nothing (an empty record is a family reset)
            if (row && table.bytes && row->bytes.size() >= 2) {
                setBytes(row->bytes.chopped(1 + FInput.word() % (row->bytes.size() - 1)));
                certain((&table == &Records && baseRecord && row->bytes.startsWith(Whole)) || identity,
                    QStringLiteral("cut short:"));
            }
            break;
        case 2: // a byte more
            if (row && table.bytes && !row->bytes.isEmpty()) {
                setBytes(row->bytes + char(FInput.byte()));
                certain((&table == &Records && baseRecord && row->bytes.startsWith(Whole)) || identity,
                    QStringLiteral("lengthened:"));
            }
            break;
        case 3: // a bit flipped
            if (row && table.bytes && !row->bytes.isEmpty()) {
                QByteArray bytes = row->bytes;
                bytes[FInput.word() % bytes.size()] ^= char(1 << (FInput.byte() % 8));
                setBytes(bytes);
            }
            break;
        case 4: { // a number: a version, a piece's index, a ticket, the commits counted
            const qint64 value = FInput.flag() ? qint64(FInput.byte()) - 2 : FInput.int64();
            if (row)
                changed
                    = OnRow(db, table, *row,
                          QStringLiteral("UPDATE %1 SET %2=%3").arg(name, QLatin1String(table.number)).arg(value), {})
                    && value != row->number;
            const bool base = of(Base().register1, "COM1") || of(Base().world, WorldKey);
            certain(&table == &Devices && base && value <= 0, QStringLiteral("a device's version of %1:").arg(value));
            if (&table == &Records && baseRecord && value <= 0)
                certain(true, QStringLiteral("a record's version of %1:").arg(value));
            break;
        }
        case 5: // a row removed: every family's record must be there, and the identity (one row:
                // removing a second one an earlier change added gives the file back its own)
            if (row) {
                OnRow(db, table, *row, QStringLiteral("DELETE FROM %1").arg(name), {});
                certain(baseRecord || (identity && rows.size() == 1), QStringLiteral("removed:"));
            }
            break;
        case 6: // a row copied to another register (a second identity)
            if (row) {
                const QString columns = QString::fromLatin1(table.columns).section(QStringLiteral(", "), 1);
                const QString device = QStringLiteral("COM%1").arg(2 + FInput.byte() % 3);
                OnRow(db, table, *row,
                    QStringLiteral("INSERT OR REPLACE INTO %1 SELECT '%2', %3 FROM %1").arg(name, device, columns), {});
                certain(identity && untouched, QStringLiteral("a second identity:"));
            }
            break;
        case 7: // a table dropped
            certain(db.exec(QStringLiteral("DROP TABLE %1").arg(name)), QStringLiteral("dropped:"));
            target = name;
            break;
        case 8: { // the file's marks
            const bool application = FInput.flag();
            const qint64 value = FInput.flag() ? qint64(FInput.byte() % 8) : qint64(qint32(FInput.dword()));
            const QLatin1String mark(application ? ApplicationMark : LayoutMark);
            db.exec(QStringLiteral("PRAGMA %1=%2").arg(mark).arg(value));
            target = QStringLiteral("marks");
            certain(application ? value != OurApplicationId : value <= 0 || value > OurLayout,
                QStringLiteral("%1 of %2:").arg(mark).arg(value));
            break;
        }
        case 9: { // a row of any bytes under any name
            sqlite3_stmt* stmt = nullptr;
            bool added = false;
            if (table.add && sqlite3_prepare_v2(db.db, table.add, -1, &stmt, nullptr) == SQLITE_OK) {
                const QByteArray bytes = FInput.piece();
                const QByteArray device = FInput.flag() ? QByteArray("COM1") : FInput.piece();
                const QByteArray family
                    = FInput.flag() ? Base().families[FInput.byte() % Base().families.size()].toUtf8() : FInput.piece();
                sqlite3_bind_blob(stmt, 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(stmt, 2, device.constData(), int(device.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(stmt, 3, family.constData(), int(family.size()), SQLITE_TRANSIENT);
                sqlite3_bind_int64(stmt, 4, qint64(FInput.word()));
                added = sqlite3_step(stmt) == SQLITE_DONE;
            }
            sqlite3_finalize(stmt);
            target = name;
            certain(identity && untouched && added, QStringLiteral("a second identity:"));
            break;
        }
        case 10: // a record's version past its register's
            if (row && &table == &Records) {
                changed = OnRow(db, table, *row, QString::fromLatin1(PastTheRegister).arg(1 + FInput.word()), {});
                const bool base = Base().records.contains(record);
                certain(base && of(Base().register1, "COM1"), QStringLiteral("a record newer than its register:"));
            }
            break;
        default: { // every row's check of the table set to a number
            const qint64 value = FInput.flag() ? qint64(qint32(FInput.dword())) : FInput.int64();
            db.exec(QString::fromLatin1(SetCheck).arg(name).arg(value));
            target = name;
            break;
        }
        }
        // The table's checks made again as the store makes them (their values then reach the
        // checks behind), or left as they were: a row changed under its check that every run
        // reads is then found.
        const bool reseal = FInput.byte() % 4 != 3;
        if (reseal && kind != 11)
            db.exec(QString::fromLatin1(table.reseal));
        else if (changed && read && !FCertain)
            certain(true, QStringLiteral("a row changed under its check:"));
        FTouched << target << name + QStringLiteral(" *");
        if (row)
            FTouched << QStringLiteral("records ") + record;
    }

    TFuzzBytes& FInput;
    QString FFolder;
    TEmuScriptedUi* FUi = nullptr;
    QByteArray FAsFound;
    bool FTold = false;
    // The notice of a log kept aside at the opening, told alone, comes before any other.
    qsizetype FFirstNotice = 0;
    bool FLogKept = false;
    bool FCertain = false;
    QString FCertainWhat;
    QSet<QString> FTouched;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzEnvironment();
    Base();
    TFuzzBytes input(data, size);
    QTemporaryDir folder;
    TRun(input, folder.path()).run();
    return 0;
}
