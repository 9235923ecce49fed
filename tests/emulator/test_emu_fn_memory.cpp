// The fiscal storage's archive in the register's memory: documents are rows read back by number
// after a restart, one row per lookup, tickets changed only where they were missing, damage is an
// error answer (never a crash or a read out of range), and a device without a store keeps the
// same archive in memory.
#include "StoreFiles.h"
#include "driver/Fendrix.h"
#include "emulator/EmuErrors.h"
#include "emulator/EmuRecordBytes.h"
#include "emulator/EmuStore.h"
#include "emulator/EmuTesting.h"
#include "emulator/families/emuFN.h"
#include "emulator/families/emuOFD.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sqlite3.h>

using enum TFendrixMember;

namespace {

// Only the store file is set and everything else keeps its defaults. Each test using this config
// therefore starts from the default seeded archive of 11 documents.
TEmuWorldConfig FileWorld(const QString& file)
{
    TEmuWorldConfig config;
    config.storeFile = file;
    return config;
}

// Each call opens a check, adds `items` positions priced 1000000 + k*100 in raw currency (1000100,
// 1000200, ...), then closes the check, making one receipt per call. When no session is open, the
// first receipt also brings a session opening: the confirmation test's 11 seeded documents plus
// six sales give 18.
void Sell(TFendrix& driver, int items = 2)
{
    driver.setCheckType(0);
    ASSERT_EQ(driver.OpenCheck(), 0);
    for (int k = 1; k <= items; ++k) {
        driver.setCheckType(1);
        driver.setPrice(Currency::fromRaw(1000000 + k * 100));
        driver.setQuantity(1);
        driver.setTax1(1);
        driver.setDepartment(1);
        driver.setPaymentTypeSign(4);
        driver.setPaymentItemSign(1);
        driver.setSumm1Enabled(false);
        driver.setStringForPrinting(QStringLiteral("Товар %1").arg(k));
        ASSERT_EQ(driver.FNOperation(), 0);
    }
    ASSERT_EQ(driver.CheckSubTotal(), 0);
    // After CheckSubTotal, Summ1 holds the subtotal, so setting it back pays the check exactly.
    driver.setSumm1(driver.Summ1());
    driver.setTaxType(1);
    ASSERT_EQ(driver.FNCloseCheckEx(), 0);
}

// The begin call and the report with cleaning together make the session's closing document.
void CloseSession(TFendrix& driver)
{
    ASSERT_EQ(driver.FNBeginCloseSession(), 0);
    ASSERT_EQ(driver.PrintReportWithCleaning(), 0);
}

int Find(TFendrix& driver, int number)
{
    driver.setDocumentNumber(number);
    return driver.FNFindDocument();
}

// Runs SQL on the store file with a connection of its own.
// The store files of a folder that were put aside as damaged (their logs not counted).
QStringList FilesPutAside(const QString& folder)
{
    // The regular expression keeps only names ending in digits and hyphens after "damaged-". Files
    // whose names add more after that are left out of the count.
    return QDir(folder)
        .entryList({QStringLiteral("registers.db.damaged-*")}, QDir::Files)
        .filter(QRegularExpression(QStringLiteral("damaged-[0-9-]+$")));
}
// Opens its own SQLite connection and collects column 0 of each row as an int. If open or prepare
// fails it returns the empty list, so a missing table reads as no rows. sqlite3_finalize accepts
// the null statement left by a failed prepare.
QList<int> SqlNumbers(const QString& file, const char* sql)
{
    QList<int> numbers;
    sqlite3* db = nullptr;
    if (sqlite3_open(file.toUtf8().constData(), &db) != SQLITE_OK)
        return numbers;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK)
        while (sqlite3_step(stmt) == SQLITE_ROW)
            numbers << sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return numbers;
}

// Whether the fiscal storage's record, as `prepare` leaves a state, reads back whole on a device
// of `store`: the codec's own answer.
bool RecordLoads(TEmuDevice& device, const std::function<void(TEmuFNState&)>& prepare)
{
    // Encodes a changed copy of the device's state with the codec registered for TEmuFNState,
    // decodes the bytes into a second copy, and returns the codec's load answer. Both copies leave
    // the device's own state untouched, and the device lock is held throughout.
    const TEmuStateCodec* codec = EmuStateCodecOf(std::type_index(typeid(TEmuFNState)));
    TEmuDeviceLock lock(device.mutex());
    TEmuFNState& kept = device.state<TEmuFNState>();
    TEmuFNState changed(kept);
    prepare(changed);
    const QByteArray bytes = EmuEncode([&](TEmuBytesOut& out) {
        TEmuStateWriter writer(out);
        codec->save(changed, writer);
    });
    TEmuFNState fresh(kept);
    return EmuDecode(bytes, [&](TEmuBytesIn& in) {
        TEmuStateReader reader(in);
        return codec->load(fresh, reader);
    });
}

} // namespace

TEST(EmuFNMemory, DocumentsAreReadBackByNumberAfterARestart)
{
    // QTemporaryDir removes the folder and its store file when the test ends.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("registers.db"));
    QList<TEmuFNDocument> made;
    {
        auto setup = ResetEmuWorld(FileWorld(file));
        TFendrix driver;
        for (int n = 0; n < 3; ++n)
            Sell(driver, 1 + n);
        CloseSession(driver);
        Sell(driver);
        // Confirming only up to 16 leaves the newest documents without a ticket, so the read-back
        // covers both ticket states.
        EmuFN::ConfirmUpTo(setup.world.device(), 16);
        made = EmuFN::Archive(setup.world.device());
    }
    // Resetting with no config drops the file-backed world, so the next reset reopens the file as
    // a restarted program would.
    ResetEmuWorld();

    auto setup = ResetEmuWorld(FileWorld(file));
    TEmuDevice& device = setup.world.device();
    TFendrix driver;
    ASSERT_EQ(driver.FNGetStatus(), 0);
    // After the restart the status answers the last number kept. That equals the archive's size
    // because numbers run from 1 without gaps.
    ASSERT_EQ(driver.DocumentNumber(), made.size());
    ASSERT_EQ(EmuFN::DocumentCount(device), made.size());
    EXPECT_EQ(EmuFN::UnconfirmedCount(device),
        int(std::count_if(made.cbegin(), made.cend(), [](const TEmuFNDocument& d) { return !d.ticket; })));
    // Newest first, so that no document is the last one read by chance.
    for (qsizetype i = made.size() - 1; i >= 0; --i) {
        const TEmuFNDocument& doc = made[i];
        SCOPED_TRACE(doc.number);
        ASSERT_EQ(Find(driver, doc.number), 0);
        EXPECT_EQ(driver.DocumentType(), doc.type);
        EXPECT_EQ(driver.FiscalSignAsString(), QString::number(doc.fiscalSign));
        EXPECT_EQ(driver.OFDTicketReceived(), doc.ticket);
        // The emulator's own read checks the fields the driver does not show: the TLV bytes, the
        // item count and the full date and time.
        const TEmuFNFound read = EmuFN::Document(device, doc.number);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->tlv, doc.tlv);
        EXPECT_EQ(read->items.size(), doc.items.size());
        EXPECT_EQ(read->dateTime, doc.dateTime);
    }
    // 0 and -1 lie below the first number, and 1 << 30 lies far past the last.
    for (int outside : {0, -1, int(made.size()) + 1, 1 << 30})
        EXPECT_EQ(Find(driver, outside), EmuCode::FNNoData) << outside;
    ASSERT_EQ(driver.FNGetFiscalizationResult(), 0);
    // The fiscalisation result is document 1, the registration.
    EXPECT_EQ(driver.DocumentNumber(), 1);

    // The numbering goes on from the last document kept.
    Sell(driver);
    EXPECT_EQ(driver.DocumentNumber(), made.size() + 1);
}

TEST(EmuFNMemory, ALookupReadsOneRowAndNothingReadsTheWholeArchive)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("registers.db"));
    // With 400 documents, any read of the whole archive would stand out against the small row
    // counts expected below.
    constexpr int Documents = 400;
    {
        auto setup = ResetEmuWorld(FileWorld(file));
        TEmuDevice& device = setup.world.device();
        TFendrix driver;
        // The session is opened through the driver so the documents added directly join an open
        // session. The lock then holds the device mutex over all the direct additions.
        ASSERT_EQ(driver.OpenSession(), 0);
        TEmuDeviceLock lock(device.mutex());
        // Starts at the current count: 11 seeded documents plus the opening make 12. The loop
        // therefore adds 388 receipts and ends at exactly 400.
        for (int n = EmuFN::DocumentCount(device); n < Documents; ++n) {
            TEmuFNDocument doc;
            doc.type = EmuFN::FindReceipt;
            doc.sessionNumber = 3;
            doc.receiptNumber = n;
            doc.operationType = 1;
            ASSERT_TRUE(EmuFN::AddDocument(device, doc));
        }
        // save() writes the added documents to the file before the world is dropped.
        device.save();
    }
    ResetEmuWorld();

    auto setup = ResetEmuWorld(FileWorld(file));
    TFendrix driver;
    // A new program's first calls read no document; a receipt reads the registration's (for
    // its tax systems).
    quint64 before = TEmuStore::documentRowsRead();
    ASSERT_EQ(driver.FNGetStatus(), 0);
    ASSERT_EQ(driver.DocumentNumber(), Documents);
    ASSERT_EQ(driver.FNGetUnconfirmedDocCount(), 0);
    EXPECT_EQ(TEmuStore::documentRowsRead() - before, 0u);
    Sell(driver);
    // The one row read is the registration's. The receipt made here becomes document 401.
    EXPECT_EQ(TEmuStore::documentRowsRead() - before, 1u);

    int sessionTwo = 0;
    // Archive reads rows too, but `before` is reset at the start of each case, so these reads fall
    // outside every difference checked.
    for (const TEmuFNDocument& doc : EmuFN::Archive(setup.world.device()))
        sessionTwo += doc.sessionNumber == 2 ? 1 : 0;
    ASSERT_GT(sessionTwo, 2);

    struct TCase {
        const char* what;
        std::function<void()> run;
        quint64 rows;
    };
    // Each case pairs a call with the document rows it may read. A lookup, a text or a database
    // find reads one row. Document 401, made by the sale above, needs none. The session walk reads
    // one row per document of session 2, and the export of three documents reads six.
    const TCase cases[] = {
        {"a lookup", [&] { ASSERT_EQ(Find(driver, 200), 0); }, 1},
        {"the text of a document",
            [&] {
                driver.setRequestDocumentType(0);
                driver.setDocumentNumber(17);
                ASSERT_EQ(driver.FNGetDocumentAsString(), 0);
            },
            1},
        {"a registration's result", [&] { ASSERT_EQ(driver.FNGetFiscalizationResult(), 0); }, 1},
        {"the last document", [&] { ASSERT_EQ(Find(driver, Documents + 1), 0); }, 0},
        {"a receipt database lookup",
            [&] {
                driver.setDocumentNumber(300);
                ASSERT_EQ(driver.DBFindDocument(), 0);
            },
            1},
        // Session 2 of the seeded archive: its opening, its receipts and its closing, found
        // through the session's index one at a time, then the end of the walk.
        {"a session walk",
            [&] {
                driver.setSessionNumber(2);
                ASSERT_EQ(driver.DBQueryDocumentsInSession(), 0);
                int found = 0;
                // DBGetNextDocument answers 0 while documents remain and EndOfWalk after the last
                // one, which ends the loop.
                while (driver.DBGetNextDocument() == 0) {
                    EXPECT_EQ(driver.SessionNumber(), 2);
                    ++found;
                }
                EXPECT_EQ(driver.ResultCode(), EmuCode::EndOfWalk);
                EXPECT_EQ(found, sessionTwo);
            },
            quint64(sessionTwo)},
        {"an export of three documents",
            [&] {
                ASSERT_EQ(driver.FNBeginReadArchive(), 0);
                for (int number : {5, 250, 399}) {
                    driver.setDocumentNumber(number);
                    ASSERT_EQ(driver.FNReadArchiveItem(), 0);
                }
                driver.setFileName(folder.filePath(QStringLiteral("export.bin")));
                driver.setFNArchiveType(0);
                driver.setMarkingOnly(false);
                ASSERT_EQ(driver.FNSaveArchive(), 0);
            },
            6},
    };
    // `before` is taken per case, so each case's reads are measured on their own.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        before = TEmuStore::documentRowsRead();
        c.run();
        EXPECT_EQ(TEmuStore::documentRowsRead() - before, c.rows);
    }
}

TEST(EmuFNMemory, ConfirmingTicketsTouchesOnlyTheRowsThatWaitForOne)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("registers.db"));
    auto setup = ResetEmuWorld(FileWorld(file));
    TEmuDevice& device = setup.world.device();
    TFendrix driver;
    // Six sales in the closed seeded session make one opening (12) and six receipts (13..18).
    for (int n = 0; n < 6; ++n)
        Sell(driver);
    // The seeded documents 1..8 have their ticket; 9..11 and the session's 12..18 wait for one.
    ASSERT_EQ(EmuFN::DocumentCount(device), 18);
    ASSERT_EQ(EmuFN::UnconfirmedCount(device), 10);
    // The trigger logs the old number of each updated documents row into `touched`, so the test
    // sees exactly which rows a confirmation rewrote.
    Sql(file,
        "CREATE TABLE touched(number INTEGER);"
        "CREATE TRIGGER ticket_changed AFTER UPDATE ON documents BEGIN INSERT INTO touched VALUES(old.number); END;");

    // Confirming up to 11 updates only 9..11, the seeded rows still waiting. The confirmed rows
    // 1..8 are not rewritten, and the waiting count drops from 10 to 7.
    ASSERT_TRUE(EmuFN::ConfirmUpTo(device, 11));
    EXPECT_EQ(SqlNumbers(file, "SELECT number FROM touched ORDER BY number"), QList<int>({9, 10, 11}));
    EXPECT_EQ(EmuFN::UnconfirmedCount(device), 7);
    Sql(file, "DELETE FROM touched");

    // The operator takes two per exchange: the first two still waiting, after the status is told.
    EmuOFD::SetDeliveryPerExchange(device, 2);
    driver.setOFDExchangeSuspended(false);
    // The first status call reports 7 messages and 12 as the first waiting document, then delivers
    // 12 and 13. The second reports 14 and 5 messages and delivers 14 and 15, which the DELETE
    // below clears unchecked.
    ASSERT_EQ(driver.FNGetInfoExchangeStatus(), 0);
    EXPECT_EQ(driver.MessageCount(), 7);
    EXPECT_EQ(driver.DocumentNumber(), 12);
    EXPECT_EQ(SqlNumbers(file, "SELECT number FROM touched ORDER BY number"), QList<int>({12, 13}));
    ASSERT_EQ(driver.FNGetInfoExchangeStatus(), 0);
    EXPECT_EQ(driver.DocumentNumber(), 14);
    EXPECT_EQ(driver.MessageCount(), 5);
    Sql(file, "DELETE FROM touched");

    // All of them; confirming again touches nothing.
    EmuOFD::Deliver(device, -1);
    // Deliver(-1) takes the rest, 16..18. ConfirmUpTo(18) then updates no row, so `touched` still
    // holds three entries.
    EXPECT_EQ(SqlNumbers(file, "SELECT number FROM touched ORDER BY number"), QList<int>({16, 17, 18}));
    ASSERT_TRUE(EmuFN::ConfirmUpTo(device, 18));
    EXPECT_EQ(SqlNumbers(file, "SELECT count(*) FROM touched"), QList<int>({3}));
    EXPECT_EQ(EmuFN::UnconfirmedCount(device), 0);
    ASSERT_EQ(driver.FNGetInfoExchangeStatus(), 0);
    EXPECT_EQ(driver.MessageCount(), 0);
    // With nothing waiting, the status gives zero messages and document number 0.
    EXPECT_EQ(driver.DocumentNumber(), 0);
    driver.setDocumentNumber(18);
    // The newest document's ticket can be read once it has been delivered.
    EXPECT_EQ(driver.FNGetOFDTicketByDocNumber(), 0);
}

TEST(EmuFNMemory, ADamagedDocumentIsAnErrorAnswerNeverACrash)
{
    struct TCase {
        const char* what;
        const char* sql;
        int number;
    };
    // The default register's archive holds 11 documents: 1 the registration, 2..7 session 1
    // (4 and 5 receipts), 8..11 session 2.
    const TCase cases[] = {
        {"a missing row", "DELETE FROM documents WHERE number=5", 5},
        {"random bytes", "UPDATE documents SET data=randomblob(300) WHERE number=5", 5},
        {"truncated", "UPDATE documents SET data=substr(data, 1, length(data) - 7) WHERE number=5", 5},
        {"bytes after the document", "UPDATE documents SET data=data || x'00' WHERE number=5", 5},
        {"another document's data",
            "UPDATE documents SET data=(SELECT data FROM documents WHERE number=4) WHERE number=5", 5},
        {"an empty row", "UPDATE documents SET data=x'' WHERE number=5", 5},
        {"the registration's row missing", "DELETE FROM documents WHERE number=1", 1},
        {"the registration's number on a receipt",
            "UPDATE documents SET data=(SELECT data FROM documents WHERE number=4) WHERE number=1", 1},
    };
    // Each way to the document, on a register whose file holds that damage: the answer and
    // whether the damage was found on the way.
    struct TWay {
        const char* what;
        // Returns the call's result code, or nullopt when the way does not apply to the case.
        std::function<std::optional<int>(TEmuDevice&, TFendrix&, const TCase&)> run;
        // A call of it is kept before the damage is found (a session opened): the file put aside
        // holds it too.
        bool commitsFirst = false;
    };
    const TWay ways[] = {
        {"the lookup of the register itself",
            [](TEmuDevice& device, TFendrix&, const TCase& c) -> std::optional<int> {
                // Document 1 is read as a registration, the others as documents. The failure's
                // description must say the storage is damaged.
                const TEmuFNFound found
                    = c.number == 1 ? EmuFN::Registration(device, 1) : EmuFN::Document(device, c.number);
                EXPECT_FALSE(found);
                EXPECT_TRUE(found.description().contains(QStringLiteral("повреждена")))
                    << found.description().toStdString();
                // found is false after the EXPECT above, so the failure's code is what gets
                // returned.
                return found ? 0 : found.code();
            }},
        {"FNFindDocument",
            [](TEmuDevice&, TFendrix& driver, const TCase& c) -> std::optional<int> {
                driver.setDocumentNumber(c.number);
                const int result = driver.FNFindDocument();
                EXPECT_TRUE(driver.ResultCodeDescription().contains(QStringLiteral("повреждена")));
                return result;
            }},
        {"FNRequestFiscalDocumentTLV",
            [](TEmuDevice&, TFendrix& driver, const TCase& c) -> std::optional<int> {
                driver.setDocumentNumber(c.number);
                return driver.FNRequestFiscalDocumentTLV();
            }},
        {"DBFindDocument",
            [](TEmuDevice&, TFendrix& driver, const TCase& c) -> std::optional<int> {
                driver.setDocumentNumber(c.number);
                return driver.DBFindDocument();
            }},
        {"the session's walk or the registration's results",
            [](TEmuDevice&, TFendrix& driver, const TCase& c) -> std::optional<int> {
                // For the registration this reads the fiscalisation result. Otherwise it walks
                // session 1, which holds document 5, until the walk answers nonzero.
                if (c.number == 1)
                    return driver.FNGetFiscalizationResult();
                driver.setSessionNumber(1);
                EXPECT_EQ(driver.DBQueryDocumentsInSession(), 0);
                int result = 0;
                while ((result = driver.DBGetNextDocument()) == 0) { }
                return result;
            }},
        {"a receipt closed against the registration",
            [](TEmuDevice&, TFendrix& driver, const TCase& c) -> std::optional<int> {
                // Only the registration case applies here. The receipt reads the registration's
                // row, and the session this call opens is kept before the damage shows, hence
                // commitsFirst.
                if (c.number != 1)
                    return std::nullopt;
                driver.setCheckType(0);
                EXPECT_EQ(driver.OpenCheck(), 0);
                driver.setSumm1(Currency::fromRaw(10000));
                driver.setTaxType(1);
                return driver.FNCloseCheckEx();
            },
            true},
    };
    // Each damage as SQL leaves it (the row fails its check), and with the row's check made
    // again (as a writer of another program would leave it: what the row holds is found wrong).
    for (const TCase& c : cases)
        for (const bool resealed : {false, true}) {
            SCOPED_TRACE(resealed ? "its check made again" : "as SQL left it");
            // A new folder for each case and seal mode keeps every damaged file apart.
            QTemporaryDir folder;
            const QString file = folder.filePath(QStringLiteral("registers.db"));
            {
                // The first world writes the default archive of 11 documents to the file. It is
                // dropped before the SQL edits the file.
                ResetEmuWorld(FileWorld(file));
                TFendrix driver;
                ASSERT_EQ(driver.FNGetStatus(), 0);
                ASSERT_EQ(driver.DocumentNumber(), 11);
            }
            ResetEmuWorld();
            if (resealed)
                SqlResealed(file, c.sql);
            else
                Sql(file, c.sql);
            // The documents as found, each as its number and length.
            const char* const rowsFound = "SELECT number * 100000 + length(data) FROM documents ORDER BY number";
            // Each row reads as number * 100000 + length, so document 5 holding 300 bytes reads
            // 500300. This keeps number and length apart while a row holds fewer than 100000
            // bytes.
            const QList<int> rows = SqlNumbers(file, rowsFound);
            QFile damaged(file);
            ASSERT_TRUE(damaged.open(QIODevice::ReadOnly));
            // The damaged bytes are kept so that every way starts from the same file.
            const QByteArray bytes = damaged.readAll();
            damaged.close();
            for (const TWay& way : ways) {
                SCOPED_TRACE(
                    QStringLiteral("%1, %2").arg(QLatin1String(c.what), QLatin1String(way.what)).toStdString());
                // Every file in the folder is removed first, including one put aside by the
                // previous way. The put-aside count below therefore belongs to this way alone.
                for (const QString& name : QDir(folder.path()).entryList(QDir::Files))
                    QFile::remove(folder.filePath(name));
                QFile copy(file);
                ASSERT_TRUE(copy.open(QIODevice::WriteOnly) && copy.write(bytes) == bytes.size());
                copy.close();

                // A new world on the restored copy, so no way sees what an earlier one read.
                auto setup = ResetEmuWorld(FileWorld(file));
                TFendrix driver;
                const std::optional<int> result = way.run(setup.world.device(), driver, c);
                if (!result)
                    continue;
                // A missing receipt row is no gap the session's walk can see: it ends there.
                const bool unseen
                    = QByteArray(c.what) == "a missing row" && QByteArray(way.what).startsWith("the session");
                if (unseen) {
                    EXPECT_EQ(result, EmuCode::EndOfWalk);
                    continue;
                }
                // Every other combination of damage and way must end in FNFailure.
                EXPECT_EQ(result, EmuCode::FNFailure);
                // The proof of damage puts the file aside, byte for byte, once a call has ended (damage
                // found outside a call, by the register's own lookup, is told by the next call); a new
                // register answers from then on.
                driver.FNGetStatus();
                EXPECT_EQ(driver.FNGetStatus(), 0);
                const QStringList aside = FilesPutAside(folder.path());
                ASSERT_EQ(aside.size(), 1);
                QFile kept(folder.filePath(aside.first()));
                ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
                // With commitsFirst, the put-aside file also holds the rows the call added, so
                // only its first rows are compared. Otherwise the put-aside file must match the
                // damaged bytes exactly.
                if (way.commitsFirst) // each document as found, then what the calls before made
                    EXPECT_EQ(SqlNumbers(kept.fileName(), rowsFound).mid(0, rows.size()), rows);
                else
                    EXPECT_EQ(kept.readAll(), bytes);
            }
        }
}

TEST(EmuFNMemory, ARecordThatDisagreesWithTheRowsDoesNotLoad)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("registers.db"));
    auto setup = ResetEmuWorld(FileWorld(file));
    TEmuDevice& device = setup.world.device();
    TFendrix driver;
    // The default archive ends at document 11, and the cases below vary around that number.
    ASSERT_EQ(driver.FNGetStatus(), 0);
    ASSERT_EQ(driver.DocumentNumber(), 11);

    struct TCase {
        const char* what;
        std::function<void(TEmuFNState&)> change;
        bool loads;
    };
    // Each case changes one field of a copy, and only the unchanged copy loads. The last number
    // must match the rows: 12 has no row, and 10 leaves row 11 past it. Registrations must be
    // positive, ascending and not past the last document. The waiting count must agree with the
    // rows: 0 fails while rows wait, and 12 exceeds the documents.
    const TCase cases[] = {
        {"as kept", [](TEmuFNState&) {}, true},
        {"a last number without its row", [](TEmuFNState& s) { s.lastDocument = 12; }, false},
        {"a last number short of the rows", [](TEmuFNState& s) { s.lastDocument = 10; }, false},
        {"a negative last number", [](TEmuFNState& s) { s.lastDocument = -1; }, false},
        {"a registration after the last document", [](TEmuFNState& s) { s.registrations << 99; }, false},
        {"registrations out of order",
            [](TEmuFNState& s) {
                s.registrations = {5, 3};
            },
            false},
        {"a registration numbered 0", [](TEmuFNState& s) { s.registrations = {0}; }, false},
        {"more waiting for a ticket than there are documents", [](TEmuFNState& s) { s.unconfirmed = 12; }, false},
        {"a negative count waiting", [](TEmuFNState& s) { s.unconfirmed = -1; }, false},
        {"none waiting while rows wait", [](TEmuFNState& s) { s.unconfirmed = 0; }, false},
        {"a phase out of range", [](TEmuFNState& s) { s.phase = TEmuFNPhase(7); }, false},
        {"an unknown open document", [](TEmuFNState& s) { s.openDocument = 77; }, false},
        {"a negative session", [](TEmuFNState& s) { s.sessionNumber = -2; }, false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(RecordLoads(device, c.change), c.loads) << c.what;

    // A row past the last number is caught too.
    SqlResealed(
        file, "INSERT INTO documents SELECT device, 12, session, ticket, data, 0 FROM documents WHERE number=11");
    EXPECT_FALSE(RecordLoads(device, [](TEmuFNState&) {}));
}

TEST(EmuFNMemory, ADeviceWithoutAStoreKeepsTheSameArchiveInMemory)
{
    ResetEmuWorld();
    const TEmuDeviceConfig config = TEmuDeviceConfig::make(TEmuPreset::Base);
    // One device has no store and the other an in-memory store, both built from the same preset.
    TEmuDevice unkept(0, config);
    TEmuDevice kept(1, config, TEmuStore::inMemory(), QStringLiteral("COM1"));
    // The same steps on both, compared as they go.
    auto both = [&](const std::function<QString(TEmuDevice&)>& step) {
        const QString a = step(unkept);
        const QString b = step(kept);
        EXPECT_EQ(a, b);
        return a;
    };
    // A found document reads as its number, type, session, ticket and sign. A miss reads as "none"
    // with its code, so misses are compared too.
    auto text = [](const TEmuFNFound& found) {
        return found ? QStringLiteral("%1 %2 %3 %4 %5")
                           .arg(found->number)
                           .arg(found->type)
                           .arg(found->sessionNumber)
                           .arg(found->ticket)
                           .arg(found->fiscalSign)
                     : QStringLiteral("none %1").arg(found.code());
    };
    EXPECT_EQ(both([](TEmuDevice& d) { return QString::number(EmuFN::DocumentCount(d)); }), QStringLiteral("11"));
    // Five receipts become documents 12..16, all waiting. The 3 seeded waiting documents plus
    // these 5 give the 8 checked below.
    for (int n = 0; n < 5; ++n)
        both([&](TEmuDevice& d) {
            TEmuFNDocument doc;
            doc.type = EmuFN::FindReceipt;
            doc.sessionNumber = 3;
            doc.dateTime = QDateTime(QDate(2024, 1, 1), QTime(10, n));
            return text(EmuFN::AddDocument(d, doc));
        });
    // 0 and 17 lie outside the 16 documents, so misses are compared as well as hits.
    for (int number : {0, 1, 5, 11, 12, 16, 17})
        both([&](TEmuDevice& d) { return text(EmuFN::Document(d, number)); });
    both([&](TEmuDevice& d) { return text(EmuFN::LastRegistration(d)); });
    both([&](TEmuDevice& d) { return text(EmuFN::Registration(d, 2)); });
    both([&](TEmuDevice& d) { return text(EmuFN::FirstUnconfirmed(d)); });
    EXPECT_EQ(both([&](TEmuDevice& d) { return QString::number(EmuFN::UnconfirmedCount(d)); }), QStringLiteral("8"));
    // ConfirmUpTo(13) leaves 14..16 waiting. ConfirmFirst(2) then takes 14 and 15, leaving only
    // 16.
    both([&](TEmuDevice& d) { return QString::number(EmuFN::ConfirmUpTo(d, 13)); });
    both([&](TEmuDevice& d) { return text(EmuFN::FirstUnconfirmed(d)); });
    both([&](TEmuDevice& d) { return QString::number(EmuFN::ConfirmFirst(d, 2)); });
    EXPECT_EQ(both([&](TEmuDevice& d) { return QString::number(EmuFN::UnconfirmedCount(d)); }), QStringLiteral("1"));
    EXPECT_EQ(
        both([&](TEmuDevice& d) { return text(EmuFN::FirstUnconfirmed(d)); }).section(' ', 0, 0), QStringLiteral("16"));
    for (int session : {1, 2, 3, 4})
        both([&](TEmuDevice& d) {
            QStringList numbers;
            // Each session is walked by asking for its next document from one past the last found,
            // up to 16, until nothing is found.
            for (TEmuFNFound found = EmuFN::NextInSession(d, session, 1, 16); found;
                 found = EmuFN::NextInSession(d, session, found->number + 1, 16))
                numbers << QString::number(found->number);
            return numbers.join(',');
        });
    both([&](TEmuDevice& d) {
        QStringList numbers;
        // The callback's answer turns false at document 10, so both devices must stop the walk at
        // the same place.
        EmuFN::EachDocument(d, 8, 12, [&](const TEmuFNDocument& doc) {
            numbers << QString::number(doc.number);
            return doc.number < 10;
        });
        return numbers.join(',');
    });
    both([&](TEmuDevice& d) {
        // After the storage is replaced, the two devices are compared by document count, document
        // 1 and the waiting count.
        EmuFN::ReplaceFN(d, QStringLiteral("9999078900000002"));
        return QStringLiteral("%1 %2 %3")
            .arg(EmuFN::DocumentCount(d))
            .arg(text(EmuFN::Document(d, 1)))
            .arg(EmuFN::UnconfirmedCount(d));
    });
}

TEST(EmuFNMemory, ANumberThatIsTakenIsRefusedNeverOverwritten)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("registers.db"));
    auto setup = ResetEmuWorld(FileWorld(file));
    TEmuDevice& device = setup.world.device();
    TFendrix driver;
    Sell(driver);
    // One sale in the closed seeded session adds an opening and a receipt: 11 + 2 = 13, so the
    // next document would be 14.
    ASSERT_EQ(EmuFN::DocumentCount(device), 13);
    // A row where the next document would go, as another writer might have left it (its check
    // holds).
    SqlResealed(
        file, "INSERT INTO documents SELECT device, 14, session, ticket, data, 0 FROM documents WHERE number=2");
    // The planted row's length is kept to show later that the row was not overwritten.
    const QList<int> before = SqlNumbers(file, "SELECT length(data) FROM documents WHERE number=14");

    driver.setCheckType(0);
    ASSERT_EQ(driver.OpenCheck(), 0);
    driver.setCheckType(1);
    driver.setPrice(Currency::fromRaw(1000000));
    driver.setQuantity(1);
    driver.setTax1(1);
    driver.setStringForPrinting(QStringLiteral("Товар"));
    ASSERT_EQ(driver.FNOperation(), 0);
    ASSERT_EQ(driver.CheckSubTotal(), 0);
    driver.setSumm1(driver.Summ1());
    driver.setTaxType(1);
    // The row past the last number proves the memory damaged: the receipt is not made, the row is
    // not overwritten, and the file is put aside as it was.
    EXPECT_EQ(driver.FNCloseCheckEx(), EmuCode::MemoryFailed);
    EXPECT_TRUE(driver.ResultCodeDescription().startsWith(QStringLiteral("Не удалось сохранить память ККТ")))
        << driver.ResultCodeDescription().toStdString();
    const QStringList aside = FilesPutAside(folder.path());
    ASSERT_EQ(aside.size(), 1);
    const QString kept = folder.filePath(aside.first());
    EXPECT_EQ(SqlNumbers(kept, "SELECT length(data) FROM documents WHERE number=14"), before);
    // 14 rows are the 13 made plus the planted one, so the refused receipt left no row.
    EXPECT_EQ(SqlNumbers(kept, "SELECT count(*) FROM documents"), QList<int> {14});
}
