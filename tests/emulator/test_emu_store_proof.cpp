// The registers' memory proves what it reads: the file's identity is there and whole, and every
// transaction that changed something counts itself in it; what fails its check is damage found
// before anything is answered or written, and the file is put aside as it was found.
#include "SaleLine.h"
#include "ScriptedDialogs.h"
#include "StoreFiles.h"
#include "StoreScenario.h"
#include "driver/Fendrix.h"
#include "emulator/EmuErrors.h"
#include "emulator/EmuRecordBytes.h"
#include "emulator/EmuStore.h"
#include "emulator/EmuStoreTables.h"
#include "emulator/EmuTesting.h"
#include "emulator/EmuWorld.h"
#include "emulator/families/emuFN.h"
#include "emulator/families/emuLogicDevices.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <sqlite3.h>

namespace {

// The file's identity, read with a connection of its own (empty when there is none).
QByteArray IdentityOf(const QString& file)
{
    sqlite3* db = nullptr;
    QByteArray id;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT id FROM identity", -1, &stmt, nullptr) == SQLITE_OK
            && sqlite3_step(stmt) == SQLITE_ROW)
            id = QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, 0)), sqlite3_column_bytes(stmt, 0));
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return id;
}

// The files put aside in the folder (without their logs).
QStringList KeptAside(const QTemporaryDir& folder)
{
    return QDir(folder.path())
        .entryList({QStringLiteral("registers.db.damaged-*")}, QDir::Files)
        .filter(QRegularExpression(QStringLiteral("damaged-[0-9-]+$")));
}

} // namespace

TEST(EmuStoreIdentity, EachFileHasItsOwnAndEveryCommitOfAChangeCountsItself)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("registers.db"));
    const QString other = folder.filePath(QStringLiteral("other.db"));
    qint64 registered = 0;
    {
        ResetEmuWorld(FileWorld(file));
        TFendrix driver;
        const qint64 made = SqlNumber(file, "SELECT commits FROM identity");
        RegisterFN(driver);
        registered = SqlNumber(file, "SELECT commits FROM identity");
        EXPECT_GT(registered, made) << "a call that made a document counts its commit";
        // A call that only reads commits nothing and counts nothing.
        ASSERT_EQ(driver.FNGetStatus(), 0);
        EXPECT_EQ(SqlNumber(file, "SELECT commits FROM identity"), registered);
        ResetEmuWorld(FileWorld(other));
        ResetEmuWorld();
    }
    EXPECT_EQ(SqlNumber(file, "SELECT count(*) FROM identity"), 1);
    const QByteArray id = IdentityOf(file);
    EXPECT_EQ(id.size(), 16);
    EXPECT_EQ(IdentityOf(other).size(), 16);
    EXPECT_NE(IdentityOf(other), id) << "two files made apart have identities of their own";
    // The next program keeps the file's identity and counts on from where the last one left.
    {
        ResetEmuWorld(FileWorld(file));
        TFendrix driver;
        driver.setCheckType(0);
        ASSERT_EQ(driver.OpenSession(), 0);
        ResetEmuWorld();
    }
    EXPECT_EQ(IdentityOf(file), id);
    EXPECT_GT(SqlNumber(file, "SELECT commits FROM identity"), registered);
}

TEST(EmuStoreIdentity, AFileWhoseIdentityIsMissingOrNotWholeIsPutAsideAsFound)
{
    const struct {
        const char* name;
        const char* spoil;
    } cases[] = {
        {"no identity row", "DELETE FROM identity"},
        {"two identity rows", "INSERT INTO identity SELECT * FROM identity"},
        {"the identity table gone", "DROP TABLE identity"},
        {"a count that is not the one checked", "UPDATE identity SET commits=commits+1"},
        {"an identity of other bytes", "UPDATE identity SET id=randomblob(16)"},
        {"an identity cut short", "UPDATE identity SET id=substr(id, 1, 15)"},
        {"an identity as text", "UPDATE identity SET id=CAST(id AS TEXT)"},
        {"a check that is not a whole number", "UPDATE identity SET crc=crc+0.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("registers.db"));
        {
            ResetEmuWorld(FileWorld(file));
            TFendrix driver;
            RegisterFN(driver);
            ResetEmuWorld();
        }
        Sql(file, QString::fromLatin1(c.spoil));
        const QByteArray spoilt = FileBytes(file);

        auto setup = ResetEmuWorld(FileWorld(file));
        ASSERT_EQ(setup.ui.storeNotices.size(), 1);
        EXPECT_TRUE(setup.ui.storeNotices[0].contains(QStringLiteral("повреждена")))
            << setup.ui.storeNotices[0].toStdString();
        const QStringList kept = KeptAside(folder);
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(FileBytes(folder.filePath(kept[0])), spoilt) << "the file is kept as it was found";
        // The new file at the path has an identity of its own.
        EXPECT_EQ(IdentityOf(file).size(), 16);
        EXPECT_EQ(EmuFN::Phase(setup.world.device()), TEmuFNPhase::Fresh);
        ResetEmuWorld();
    }
}

namespace {

// ---- Where a row lies in the file ----

// SQLite's variable-length integer.
QByteArray Varint(quint64 v)
{
    QByteArray bytes;
    do {
        bytes.prepend(char((v & 0x7F) | (bytes.isEmpty() ? 0 : 0x80)));
        v >>= 7;
    } while (v != 0);
    return bytes;
}

// The bytes SQLite keeps of a row (its cell's payload): the header of the values' types, then
// the values, as the file format gives them.
QByteArray RecordOf(sqlite3_stmt* row)
{
    QByteArray types, body;
    for (int c = 0; c < sqlite3_column_count(row); ++c) {
        switch (sqlite3_column_type(row, c)) {
        case SQLITE_INTEGER: {
            const qint64 i = sqlite3_column_int64(row, c);
            if (i == 0 || i == 1) {
                types += Varint(quint64(8 + i));
                break;
            }
            const quint64 u = i < 0 ? ~quint64(i) : quint64(i);
            const int type = u <= 127    ? 1
                : u <= 32767             ? 2
                : u <= 8388607           ? 3
                : u <= 2147483647        ? 4
                : u <= 0x7FFFFFFFFFFFull ? 5
                                         : 6;
            const int size = type == 5 ? 6 : type == 6 ? 8 : type;
            types += Varint(quint64(type));
            for (int n = size - 1; n >= 0; --n)
                body += char(quint64(i) >> (8 * n) & 0xFF);
            break;
        }
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            const bool text = sqlite3_column_type(row, c) == SQLITE_TEXT;
            const QByteArray value(static_cast<const char*>(sqlite3_column_blob(row, c)), sqlite3_column_bytes(row, c));
            types += Varint(quint64(value.size()) * 2 + (text ? 13 : 12));
            body += value;
            break;
        }
        default: types += Varint(0); break;
        }
    }
    QByteArray header = Varint(quint64(types.size() + 1)) + types;
    if (header.size() != types.size() + 1)
        header = Varint(quint64(types.size() + 2)) + types;
    return header + body;
}

// Where the bytes of the row a query gives lie in a file of `page` byte pages: the part in its
// cell and those in overflow pages, each as (offset, length). `index`: the row is in a table
// without rowid. `key`: a query of the row's rowid when it is the row's key, whose bytes in the
// cell (just before the record) are then a part too.
QList<QPair<qsizetype, qsizetype>> RowBytes(
    const QString& file, const QByteArray& bytes, const char* query, bool index, const char* key = nullptr)
{
    sqlite3* db = nullptr;
    QByteArray payload;
    QByteArray rowid;
    qint64 page = 0;
    EXPECT_EQ(sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, query, -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    if (sqlite3_step(stmt) == SQLITE_ROW)
        payload = RecordOf(stmt);
    sqlite3_finalize(stmt);
    if (key) {
        EXPECT_EQ(sqlite3_prepare_v2(db, key, -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        if (sqlite3_step(stmt) == SQLITE_ROW)
            rowid = Varint(quint64(sqlite3_column_int64(stmt, 0)));
        sqlite3_finalize(stmt);
        EXPECT_FALSE(rowid.isEmpty()) << key;
    }
    sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &stmt, nullptr);
    if (sqlite3_step(stmt) == SQLITE_ROW)
        page = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    EXPECT_FALSE(payload.isEmpty()) << query;
    // How much of the payload stays in the cell (the file format's rule), the rest in pages of
    // its own after a 4-byte link.
    const qsizetype p = payload.size(), u = qsizetype(page);
    const qsizetype x = index ? (u - 12) * 64 / 255 - 23 : u - 35;
    const qsizetype m = (u - 12) * 32 / 255 - 23;
    qsizetype local = p;
    if (p > x) {
        const qsizetype k = m + (p - m) % (u - 4);
        local = k <= x ? k : m;
    }
    QList<QPair<qsizetype, qsizetype>> parts;
    for (qsizetype from = 0, size = local; from < p; from += size, size = qMin(u - 4, p - from)) {
        const QByteArray part = payload.mid(from, size);
        const qsizetype at = bytes.indexOf(part);
        EXPECT_GE(at, 0) << query << " part at " << from;
        EXPECT_EQ(bytes.lastIndexOf(part), at) << query << ": the part at " << from << " is not the only one";
        // The cell: the record's length, its rowid, then the record, whose first value is the
        // rowid's column: SQLite gives the rowid for it, and what the record holds for it (the
        // kind of its value, after the length of the record's header) is never read.
        if (at >= 0 && from == 0 && !rowid.isEmpty()) {
            EXPECT_EQ(bytes.mid(at - rowid.size(), rowid.size()), rowid) << key;
            EXPECT_EQ(payload[0] & 0x80, 0) << "a header of one byte";
            parts.append({at - rowid.size(), rowid.size() + 1});
            parts.append({at + 2, part.size() - 2});
        } else if (at >= 0) {
            parts.append({at, part.size()});
        }
    }
    return parts;
}

// A store as a program leaves it: a registered register with two receipts, a logical device,
// its families never used marked as such; made small (no copy of an old row left in it).
QByteArray MadeStore(const QString& file)
{
    {
        ResetEmuWorld(FileWorld(file));
        TFendrix driver;
        RegisterFN(driver);
        for (int receipt = 0; receipt < 2; ++receipt) {
            driver.setCheckType(0);
            EXPECT_EQ(driver.OpenCheck(), 0);
            SetSaleLine(driver, Currency::fromRaw(2089100), 1, QStringLiteral("Товар %1").arg(receipt));
            EXPECT_EQ(driver.FNOperation(), 0);
            EXPECT_EQ(driver.CheckSubTotal(), 0);
            driver.setSumm1(driver.Summ1());
            driver.setTaxType(1);
            EXPECT_EQ(driver.FNCloseCheckEx(), 0);
        }
        driver.setLDName(QStringLiteral("Касса у окна"));
        driver.setLDComNumber(3);
        EXPECT_EQ(driver.AddLD(), 0);
        ResetEmuWorld();
    }
    Sql(file, QStringLiteral("VACUUM"));
    return FileBytes(file);
}

struct TRowKind {
    const char* name;
    const char* query;
    // The row is in a table without rowid (none of this layout's: a query of a table whose rowid
    // is its key gives NULL for it, as the row keeps it).
    bool index = false;
    // The query of its rowid, when that is its key.
    const char* key = nullptr;
};

// A file holding `spoilt` is opened: the damage is found before anything of it is used (at the
// opening, or by the call that reads it, which answers an error: the documents, then the logical
// devices) and the file is put aside as it was found.
void ExpectFoundBeforeUse(const QByteArray& spoilt)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("registers.db"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(spoilt) == spoilt.size());
    }
    auto setup = ResetEmuWorld(FileWorld(file));
    const bool atOpening = !setup.ui.storeNotices.isEmpty();
    TFendrix driver;
    bool refused = false;
    for (int number = 1; number <= 4 && !atOpening && !refused; ++number) {
        driver.setDocumentNumber(number);
        refused = driver.FNFindDocument() != 0;
        if (refused) {
            EXPECT_TRUE(driver.ResultCodeDescription().contains(QStringLiteral("повреждена")))
                << driver.ResultCodeDescription().toStdString();
        }
    }
    if (!atOpening && !refused)
        refused = driver.GetCountLD() != 0;
    EXPECT_TRUE(atOpening || refused) << "the damage was not found";
    const QStringList kept = KeptAside(folder);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(FileBytes(folder.filePath(kept[0])) == spoilt) << "the file is kept as it was found";
    ResetEmuWorld();
}

// Flips one bit in each byte of a row (a different bit from byte to byte): each flip is found
// before use.
void ExpectEveryFlipFound(const TRowKind& kind)
{
    SCOPED_TRACE(kind.name);
    QTemporaryDir made;
    const QString source = made.filePath(QStringLiteral("registers.db"));
    const QByteArray bytes = MadeStore(source);
    const auto parts = RowBytes(source, bytes, kind.query, kind.index, kind.key);
    ASSERT_FALSE(parts.isEmpty());
    int flips = 0;
    for (const auto& [at, size] : parts)
        for (qsizetype n = at; n < at + size; ++n) {
            SCOPED_TRACE(QStringLiteral("byte %1 of the file, bit %2").arg(n).arg(n % 8).toStdString());
            QByteArray flipped = bytes;
            flipped[n] = char(flipped[n] ^ (1 << (n % 8)));
            ExpectFoundBeforeUse(flipped);
            ++flips;
        }
    // Every byte of a row that can be read: the shortest, the world's version 1, has 8.
    EXPECT_GE(flips, 8);
}

// Changes a file as another program's writer of this store would (every row it writes carries
// its check): `change` runs on the store's tables in a transaction of its own.
void WriteAsAnotherProgram(const QString& file, const std::function<void(TEmuStoreTables&)>& change)
{
    TEmuStoreTables tables;
    ASSERT_TRUE(tables.openFile(file, 5000).ok());
    ASSERT_TRUE(tables.exec("BEGIN IMMEDIATE"));
    change(tables);
    ASSERT_TRUE(tables.exec("COMMIT"));
}

} // namespace

// The rows of the registers' tables by the ids of their device and family.
#define COM1 "(SELECT id FROM device_ids WHERE key='COM1')"
#define WORLD "(SELECT id FROM device_ids WHERE key='world')"
#define REGISTERS "(SELECT id FROM family_ids WHERE name='registers')"

TEST(EmuStoreProof, OneBitFlippedInTheIdentityOrADevicesRowIsFoundBeforeUse)
{
    for (const TRowKind& kind : {TRowKind {"the identity", "SELECT id, commits, crc FROM identity"},
             TRowKind {"a register's id", "SELECT NULL, key, crc FROM device_ids WHERE key='COM1'", false,
                 "SELECT id FROM device_ids WHERE key='COM1'"},
             TRowKind {"a family's id", "SELECT NULL, name, crc FROM family_ids WHERE name='registers'", false,
                 "SELECT id FROM family_ids WHERE name='registers'"},
             TRowKind {"a register's row", "SELECT NULL, version, crc FROM devices WHERE id=" COM1, false,
                 "SELECT id FROM devices WHERE id=" COM1},
             TRowKind {"the world's row", "SELECT NULL, version, crc FROM devices WHERE id=" WORLD, false,
                 "SELECT id FROM devices WHERE id=" WORLD}})
        ExpectEveryFlipFound(kind);
}

TEST(EmuStoreProof, OneBitFlippedInARecordOrItsPieceIsFoundBeforeUse)
{
#define RECORD(where)                                                                                                  \
    "SELECT NULL, device, family, version, data, crc FROM records WHERE " where, false,                                \
        "SELECT id FROM records WHERE " where
#define PIECE(where)                                                                                                   \
    "SELECT NULL, device, family, idx, data, crc FROM rows WHERE " where, false, "SELECT id FROM rows WHERE " where
    for (const TRowKind& kind : {
             TRowKind {"a record kept whole",
                 RECORD("device=" COM1 " AND family=(SELECT id FROM family_ids WHERE name='fiscal storage')")},
             TRowKind {"a record's head", RECORD("device=" COM1 " AND family=" REGISTERS)},
             TRowKind {"the mark of a family never used",
                 RECORD("id=(SELECT min(id) FROM records WHERE device=" COM1 " AND data=x'')")},
             TRowKind {"the first piece of a record", PIECE("device=" COM1 " AND family=" REGISTERS " AND idx=0")},
             TRowKind {"the last piece of a record",
                 PIECE("id=(SELECT max(id) FROM rows WHERE device=" COM1 " AND family=" REGISTERS ")")},
             TRowKind {"the logical devices", RECORD("device=" WORLD)},
         })
        ExpectEveryFlipFound(kind);
#undef RECORD
#undef PIECE
}

TEST(EmuStoreProof, OneBitFlippedInADocumentsRowIsFoundBeforeUse)
{
    for (const TRowKind& kind : {TRowKind {"the registration", "SELECT * FROM documents WHERE number=1", false},
             TRowKind {"a receipt", "SELECT * FROM documents WHERE number=4", false}})
        ExpectEveryFlipFound(kind);
}

TEST(EmuStoreProof, AValueADocumentCannotHoldIsFoundBeforeUseThoughItsRowPassesItsCheck)
{
    const struct {
        const char* name;
        std::function<void(TEmuFNDocument&)> change;
    } cases[] = {
        {"as it was made", [](TEmuFNDocument&) {}},
        // The receipt of 208.91 with the 49th bit of its total set: 28147497879.97.
        {"a total beyond any sum",
            [](TEmuFNDocument& d) { d.sum = Currency::fromRaw(d.sum.raw() + (qint64(1) << 48)); }},
        {"a negative cash payment", [](TEmuFNDocument& d) { d.cash = Currency::fromRaw(-100); }},
        {"a payment otherwise beyond any sum",
            [](TEmuFNDocument& d) { d.electronic = Currency::fromRaw(qint64(1) << 50); }},
        {"a VAT rate 65537", [](TEmuFNDocument& d) { d.items[0].tax = 65537; }},
        {"a negative price", [](TEmuFNDocument& d) { d.items[0].price = Currency::fromRaw(-1); }},
        {"a line beyond any sum", [](TEmuFNDocument& d) { d.items[0].sum = Currency::fromRaw(qint64(1) << 56); }},
        {"no quantity", [](TEmuFNDocument& d) { d.items[0].quantity = 0; }},
        {"a payment type 8", [](TEmuFNDocument& d) { d.items[0].paymentTypeSign = 8; }},
        {"a payment item 256", [](TEmuFNDocument& d) { d.items[0].paymentItemSign = 256; }},
        {"a tax system of no bit", [](TEmuFNDocument& d) { d.taxSystem = 64; }},
        {"an operation 5", [](TEmuFNDocument& d) { d.operationType = 5; }},
        {"a type no document has", [](TEmuFNDocument& d) { d.type = 99; }},
        {"another fiscal sign", [](TEmuFNDocument& d) { d.fiscalSign ^= 1; }},
        {"a byte of its TLV changed",
            [](TEmuFNDocument& d) { d.tlv[d.tlv.size() / 2] = char(d.tlv[d.tlv.size() / 2] ^ 0x10); }},
        {"a name that is not UTF-8", [](TEmuFNDocument& d) { d.items[0].name = QString(QChar(0xFFFD)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir made;
        const QString file = made.filePath(QStringLiteral("registers.db"));
        MadeStore(file);
        WriteAsAnotherProgram(file, [&](TEmuStoreTables& tables) {
            TEmuDocumentRow row;
            ASSERT_TRUE(tables.document(QStringLiteral("COM1"), 4, row).ok());
            TEmuFNDocument document;
            ASSERT_TRUE(EmuDecodeDocument(row.data, document));
            ASSERT_EQ(document.sum, Currency::fromRaw(2089100));
            c.change(document);
            QByteArray data = EmuEncodeDocument(document);
            // A text's bytes as no UTF-8 encoder writes them.
            if (QByteArray(c.name) == "a name that is not UTF-8")
                data.replace(QByteArray("\xEF\xBF\xBD"), QByteArray("\xFF\xFE\xFD"));
            ASSERT_TRUE(tables.rewriteDocument(QStringLiteral("COM1"), 4, data).ok());
        });
        if (QByteArray(c.name) == "as it was made") {
            // The control: the row as its writer made it is read back as it was.
            auto setup = ResetEmuWorld(FileWorld(file));
            TFendrix driver;
            driver.setDocumentNumber(4);
            EXPECT_EQ(driver.FNFindDocument(), 0) << driver.ResultCodeDescription().toStdString();
            EXPECT_EQ(driver.Summ1(), Currency::fromRaw(2089100));
            EXPECT_TRUE(setup.ui.storeNotices.isEmpty());
            ResetEmuWorld();
            continue;
        }
        ExpectFoundBeforeUse(FileBytes(file));
    }
}

TEST(EmuStoreProof, EveryFamilysRecordIsThereOnceTheRegisterIsKnown)
{
    QStringList families;
    for (const TEmuStateCodec& codec : EmuStateCodecs())
        families << QStringLiteral("COM1/") + QLatin1String(codec.family);
    for (const TEmuStateCodec& codec : EmuWorldRecordCodecs())
        families << QStringLiteral("world/") + QLatin1String(codec.family);
    ASSERT_GT(families.size(), 10);
    for (const QString& key : std::as_const(families)) {
        const QString device = key.section(QLatin1Char('/'), 0, 0), family = key.section(QLatin1Char('/'), 1);
        // (Emptied: only a record that holds something; one never used is the mark already.)
        for (const bool emptied : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1 %2")
                             .arg(key, emptied ? QStringLiteral("emptied") : QStringLiteral("missing"))
                             .toStdString());
            QTemporaryDir made;
            const QString file = made.filePath(QStringLiteral("registers.db"));
            MadeStore(file);
            const QByteArray held
                = QStringLiteral("SELECT length(data) FROM records WHERE device=(SELECT id FROM device_ids WHERE "
                                 "key='%1') AND family=(SELECT id FROM family_ids WHERE name='%2')")
                      .arg(device, family)
                      .toUtf8();
            if (emptied && SqlNumber(file, held.constData()) == 0)
                continue;
            ASSERT_EQ(SqlNumber(file,
                          QStringLiteral("SELECT count(*) FROM records WHERE device=(SELECT id FROM device_ids WHERE "
                                         "key='%1') AND family=(SELECT id FROM family_ids WHERE name='%2')")
                              .arg(device, family)
                              .toUtf8()
                              .constData()),
                1);
            Sql(file,
                emptied ? QStringLiteral("UPDATE records SET data=x'' WHERE device=(SELECT id FROM device_ids WHERE "
                                         "key='%1') AND family=(SELECT id FROM family_ids WHERE name='%2')")
                              .arg(device, family)
                        : QStringLiteral("DELETE FROM records WHERE device=(SELECT id FROM device_ids WHERE key='%1') "
                                         "AND family=(SELECT id FROM family_ids WHERE name='%2');"
                                         "DELETE FROM rows WHERE device=(SELECT id FROM device_ids WHERE key='%1') AND "
                                         "family=(SELECT id FROM family_ids WHERE name='%2')")
                              .arg(device, family));
            ExpectFoundBeforeUse(FileBytes(file));
        }
    }
}

TEST(EmuStoreProof, ATextThatIsNotUtf8IsFoundBeforeUse)
{
    // The fiscal storage's serial (its record's second value) with one byte changed: a digit
    // (still a text: the control), or a byte no UTF-8 text holds.
    for (const char byte : {'8', '\xFF', '\xC3'}) {
        SCOPED_TRACE(int(quint8(byte)));
        QTemporaryDir made;
        const QString file = made.filePath(QStringLiteral("registers.db"));
        MadeStore(file);
        WriteAsAnotherProgram(file, [&](TEmuStoreTables& tables) {
            QByteArray bytes;
            quint64 version = 0;
            const QString device = QStringLiteral("COM1"), family = QStringLiteral("fiscal storage");
            ASSERT_TRUE(tables.readRecord(device, family, bytes, version).ok());
            // The phase (8 bytes), the serial's length (8 bytes), then its first byte.
            ASSERT_EQ(bytes[16], '9');
            bytes[16] = byte;
            ASSERT_TRUE(tables.writeRecord(device, family, version, bytes, nullptr).ok());
        });
        if (byte == '8') {
            auto setup = ResetEmuWorld(FileWorld(file));
            EXPECT_TRUE(setup.ui.storeNotices.isEmpty());
            EXPECT_TRUE(EmuFN::Serial(setup.world.device()).startsWith(QLatin1Char('8')));
            ResetEmuWorld();
            continue;
        }
        ExpectFoundBeforeUse(FileBytes(file));
    }
}

TEST(EmuStoreProof, AVersionNeverWraps)
{
    // A version no count of calls reaches is damage, found before anything is answered.
    for (const qint64 version : {std::numeric_limits<qint64>::max(), qint64(TEmuStore::MaxVersion) + 1}) {
        SCOPED_TRACE(version);
        QTemporaryDir made;
        const QString file = made.filePath(QStringLiteral("registers.db"));
        MadeStore(file);
        WriteAsAnotherProgram(file, [&](TEmuStoreTables& tables) {
            ASSERT_TRUE(tables.setVersion(QStringLiteral("COM1"), quint64(version)).ok());
        });
        ExpectFoundBeforeUse(FileBytes(file));
    }
    // At the last version a change can take, the change is refused with the store's error and
    // nothing is written; what the register holds is still answered.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("registers.db"));
    MadeStore(file);
    WriteAsAnotherProgram(file, [&](TEmuStoreTables& tables) {
        ASSERT_TRUE(tables.setVersion(QStringLiteral("COM1"), TEmuStore::MaxVersion).ok());
    });
    const QByteArray before = FileBytes(file);
    {
        auto setup = ResetEmuWorld(FileWorld(file));
        EXPECT_TRUE(setup.ui.storeNotices.isEmpty());
        TFendrix driver;
        driver.setDocumentNumber(4);
        EXPECT_EQ(driver.FNFindDocument(), 0);
        driver.setCheckType(0);
        EXPECT_NE(driver.OpenCheck(), 0);
        EXPECT_TRUE(driver.ResultCodeDescription().contains(QStringLiteral("Не удалось сохранить")))
            << driver.ResultCodeDescription().toStdString();
        EXPECT_TRUE(KeptAside(folder).isEmpty());
        ResetEmuWorld();
    }
    EXPECT_EQ(SqlNumber(file, "SELECT version FROM devices WHERE id=(SELECT id FROM device_ids WHERE key='COM1')"),
        qint64(TEmuStore::MaxVersion));
}

TEST(EmuStoreProof, AnAmountBeyondWhatTheRegisterKeepsIsRefusedAndNothingOfItIsKept)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("registers.db"));
    MadeStore(file);
    {
        ResetEmuWorld(FileWorld(file));
        TFendrix driver;
        const auto line = [&driver](qint64 raw, int paymentItem, double quantity = 1) {
            driver.setCheckType(1);
            driver.setPrice(Currency::fromRaw(raw));
            driver.setQuantity(quantity);
            driver.setTax1(1);
            driver.setDepartment(1);
            driver.setPaymentTypeSign(4);
            driver.setPaymentItemSign(paymentItem);
            driver.setSumm1Enabled(false);
            driver.setStringForPrinting(QStringLiteral("Товар"));
            return driver.FNOperation();
        };
        const qint64 most = EmuFN::MaxKopecks * 100;
        driver.setCheckType(0);
        ASSERT_EQ(driver.OpenCheck(), 0);
        EXPECT_EQ(line(most + 100, 1), EmuCode::MultiplicationOverflow);
        EXPECT_EQ(line(most + 100, 1, 0.5), EmuCode::BadValue) << "a price beyond the range";
        EXPECT_EQ(line(100, 256), EmuCode::BadValue) << "a payment item the document's byte cannot hold";
        // A line within the range that would take the receipt's total beyond it: refused, and
        // the receipt keeps the lines it had.
        ASSERT_EQ(line(most, 1), 0);
        EXPECT_EQ(line(most, 1), EmuCode::BadValue) << "a total beyond the range";
        ASSERT_EQ(driver.CheckSubTotal(), 0);
        EXPECT_EQ(driver.Summ1().raw(), most);
        EXPECT_EQ(driver.CancelCheck(), 0);
        ResetEmuWorld();
    }
    // The next program reads the file as it was left: no document was made of it.
    auto setup = ResetEmuWorld(FileWorld(file));
    EXPECT_TRUE(setup.ui.storeNotices.isEmpty());
    TFendrix driver;
    ASSERT_EQ(driver.FNGetStatus(), 0);
    EXPECT_EQ(driver.DocumentNumber(), 4);
    ResetEmuWorld();
}
