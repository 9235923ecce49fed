// The emulated registers' memory: a store in a file outlives the world that wrote it, two
// programs share it, a killed program loses no document whose call returned, and a store that
// cannot be read is kept aside while a new register starts.
#include "FaultyDisk.h"
#include "FileSizeLimit.h"
#include "SaleLine.h"
#include "ScriptedDialogs.h"
#include "StoreFiles.h"
#include "StoreScenario.h"
#include "common/errors/Errors.h"
#include "driver/Fendrix.h"
#include "emulator/EmuErrors.h"
#include "emulator/EmuRecordBytes.h"
#include "emulator/EmuRecordFields.h"
#include "emulator/EmuStore.h"
#include "emulator/EmuStoreNotices.h"
#include "emulator/EmuTesting.h"
#include "emulator/dialogs/EmuPropertiesDialog.h"
#include "emulator/families/emuBarcodes.h"
#include "emulator/families/emuConnection.h"
#include "emulator/families/emuDateTime.h"
#include "emulator/families/emuFN.h"
#include "emulator/families/emuFirmware.h"
#include "emulator/families/emuFiscalMemory.h"
#include "emulator/families/emuGoods.h"
#include "emulator/families/emuGraphics.h"
#include "emulator/families/emuMarking.h"
#include "emulator/families/emuModelParams.h"
#include "emulator/families/emuNotifications.h"
#include "emulator/families/emuOFD.h"
#include "emulator/families/emuPaper.h"
#include "emulator/families/emuRaw.h"
#include "emulator/families/emuReceipts.h"
#include "emulator/families/emuRegisters.h"
#include "emulator/families/emuService.h"
#include "emulator/families/emuStatus.h"
#include "emulator/families/emuTables.h"
#include "emulator/families/emuTaxOfficer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <typeindex>
#include <unistd.h>

namespace {

// The inputs of one sale line of a receipt.
void SetSaleItem(TFendrix& driver, qint64 priceInKopecks)
{
    SetSaleLine(driver, Currency::fromRaw(priceInKopecks * 100), 2, QStringLiteral("Товар"));
}

void SellReceipt(TFendrix& driver, const QList<qint64>& pricesInKopecks, int tag1008 = 0)
{
    driver.setCheckType(0);
    ASSERT_EQ(driver.OpenCheck(), 0);
    for (qint64 price : pricesInKopecks) {
        SetSaleItem(driver, price);
        ASSERT_EQ(driver.FNOperation(), 0);
    }
    if (tag1008) {
        driver.setTagNumber(1008);
        driver.setTagType(7);
        driver.setTagValueStr(QStringLiteral("client%1@example.org").arg(tag1008));
        ASSERT_EQ(driver.FNSendTag(), 0);
    }
    ASSERT_EQ(driver.CheckSubTotal(), 0);
    driver.setSumm1(driver.Summ1());
    driver.setTaxType(1);
    ASSERT_EQ(driver.FNCloseCheckEx(), 0);
}

// Sells a receipt as a cashier does, stopping at the first refusal (a receipt left open by a
// refusal is cancelled); the refusal's code, or 0.
int SellReceiptIfYouCan(TFendrix& driver, const QList<qint64>& pricesInKopecks)
{
    const auto refused = [&driver](int code) {
        driver.CancelCheck();
        return code;
    };
    driver.setCheckType(0);
    if (int code = driver.OpenCheck(); code != 0) {
        if (code != EmuCode::WrongReceiptState)
            return code;
        // Left open by an earlier refusal: cancelled, then opened again.
        if ((code = driver.CancelCheck()) != 0 || (code = driver.OpenCheck()) != 0)
            return code;
    }
    for (qint64 price : pricesInKopecks) {
        SetSaleItem(driver, price);
        if (const int code = driver.FNOperation(); code != 0)
            return refused(code);
    }
    if (const int code = driver.CheckSubTotal(); code != 0)
        return refused(code);
    driver.setSumm1(driver.Summ1());
    driver.setTaxType(1);
    return driver.FNCloseCheckEx();
}

// What a document is, as far as another program can tell.
void ExpectSameDocuments(const QList<TEmuFNDocument>& actual, const QList<TEmuFNDocument>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(QStringLiteral("document %1").arg(expected[i].number).toStdString());
        EXPECT_EQ(actual[i].number, expected[i].number);
        EXPECT_EQ(actual[i].type, expected[i].type);
        EXPECT_EQ(actual[i].dateTime, expected[i].dateTime);
        EXPECT_EQ(actual[i].tlv, expected[i].tlv);
        EXPECT_EQ(actual[i].fiscalSign, expected[i].fiscalSign);
        EXPECT_EQ(actual[i].tags, expected[i].tags);
        EXPECT_EQ(actual[i].ticket, expected[i].ticket);
        EXPECT_EQ(actual[i].sum, expected[i].sum);
        EXPECT_EQ(actual[i].items.size(), expected[i].items.size());
        EXPECT_EQ(actual[i].registration.inn, expected[i].registration.inn);
        EXPECT_EQ(actual[i].registration.rnm, expected[i].registration.rnm);
    }
}

// The receipts the session's totals have counted, and their sum.
QPair<int, Currency> CountedInSession(TEmuDevice& device)
{
    QPair<int, Currency> counted;
    for (const TEmuSessionTotal& cashier : device.state<TEmuReceiptState>().session.cashiers) {
        counted.first += cashier.receipts;
        counted.second = Currency::fromRaw(counted.second.raw() + cashier.sum.raw());
    }
    return counted;
}

// The fiscal storage's and the registers' counters of the session agree with the archive.
void ExpectCountersAgree(TEmuDevice& device)
{
    const QList<TEmuFNDocument> archive = EmuFN::Archive(device);
    for (qsizetype i = 0; i < archive.size(); ++i)
        ASSERT_EQ(archive[i].number, i + 1) << "the archive has a gap or a repeat";
    const TEmuFNState& fn = device.state<TEmuFNState>();
    int receiptsInSession = 0;
    Currency sales;
    for (const TEmuFNDocument& doc : archive)
        if (doc.type == EmuFN::FindReceipt && doc.sessionNumber == fn.sessionNumber) {
            ++receiptsInSession;
            sales = Currency::fromRaw(sales.raw() + doc.sum.raw());
        }
    EXPECT_EQ(fn.receiptNumber, receiptsInSession);
    EXPECT_EQ(EmuRegisters::Operation(device, EmuReceipts::OpReceiptsSession), receiptsInSession);
    EXPECT_EQ(EmuRegisters::Cash(device, EmuReceipts::CashTotalSession), sales);
    EXPECT_EQ(CountedInSession(device), qMakePair(receiptsInSession, sales));
}

// Runs the second program to its end and gives its output lines.
QStringList RunClient(const QStringList& args)
{
    QProcess client;
    client.start(QStringLiteral(EMU_STORE_CLIENT), args);
    EXPECT_TRUE(client.waitForFinished(120000));
    EXPECT_EQ(client.exitCode(), 0) << client.readAllStandardError().toStdString();
    return QString::fromUtf8(client.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The numbers of the lines "<word> <number> ...".
QList<int> Numbers(const QStringList& lines, const QString& word)
{
    QList<int> numbers;
    for (const QString& line : lines)
        if (line.startsWith(word + QLatin1Char(' ')))
            numbers.append(line.section(QLatin1Char(' '), 1, 1).toInt());
    return numbers;
}

} // namespace

TEST(EmuStore, ASecondWorldOnTheStoreFindsTheRegisterAsItWasLeft)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("registers.db"));
    QList<TEmuFNDocument> archive;
    std::array<Currency, EmuRegisters::Count> cash {};
    std::array<int, EmuRegisters::Count> operations {};
    {
        auto setup = ResetEmuWorld(FileWorld(file));
        TEmuDevice& device = setup.world.device();
        TFendrix driver;
        RegisterFN(driver);
        SellReceipt(driver, {12345, 100});
        SellReceipt(driver, {999}, 7);
        SellReceipt(driver, {5000, 250, 1});
        // A table field written through the driver and a ware seeded beside it.
        driver.setTableNumber(1);
        driver.setRowNumber(1);
        driver.setFieldNumber(1);
        driver.setValueOfFieldInteger(1);
        ASSERT_EQ(driver.WriteTable(), 0);
        TEmuWare ware;
        ware.name = QStringLiteral("Молоко");
        ware.price = Currency::fromRaw(8990 * 100);
        EmuGoods::SetWare(device, 42, ware);
        ASSERT_EQ(driver.GetECRStatus(), 0);

        archive = EmuFN::Archive(device);
        ASSERT_EQ(archive.size(), 5); // registration, session opening, three receipts
        for (int n = 0; n < EmuRegisters::Count; ++n) {
            cash[size_t(n)] = EmuRegisters::Cash(device, n);
            operations[size_t(n)] = EmuRegisters::Operation(device, n);
        }
        ASSERT_NE(EmuRegisters::Cash(device, EmuReceipts::CashTotalSession), Currency());
    }
    // The test world goes back to a memory of its own: the file is no longer open.
    ResetEmuWorld();

    // A world made with the same configuration finds the register as it was, not as configured.
    TEmuWorld second;
    second.reset(FileWorld(file));
    TEmuDevice& device = second.device();
    EXPECT_EQ(EmuFN::Phase(device), TEmuFNPhase::Fiscalised);
    ASSERT_EQ(EmuFN::RegistrationCount(device), 1);
    EXPECT_EQ(EmuFN::Registrations(device)[0].registration.inn, QStringLiteral("7707083893"));
    EXPECT_TRUE(EmuFN::SessionOpen(device));
    EXPECT_EQ(EmuFN::SessionNumber(device), 1);
    EXPECT_EQ(device.state<TEmuFNState>().receiptNumber, 3);
    ExpectSameDocuments(EmuFN::Archive(device), archive);
    for (int n = 0; n < EmuRegisters::Count; ++n) {
        EXPECT_EQ(EmuRegisters::Cash(device, n), cash[size_t(n)]) << "cash register " << n;
        EXPECT_EQ(EmuRegisters::Operation(device, n), operations[size_t(n)]) << "operation register " << n;
    }
    EXPECT_EQ(EmuTables::FieldInt(device, 1, 1, 1), 1);
    ASSERT_TRUE(EmuGoods::Ware(device, 42).has_value());
    EXPECT_EQ(EmuGoods::Ware(device, 42)->name, QStringLiteral("Молоко"));
    EXPECT_EQ(CountedInSession(device).first, 3);
}

// A receipt takes the registration's tax systems as they are now, whether this program or another
// one changed them since the last receipt read them (the other one's change rewrites the
// registration's document alone: no record of the register changes).
TEST(EmuStore, AReceiptTakesTheRegistrationAsItIsNowWhoeverChangedIt)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("registers.db"));
    auto setup = ResetEmuWorld(FileWorld(file));
    TEmuDevice& device = setup.world.device();
    TFendrix driver;
    const auto registerWith = [&driver](int taxSystems) {
        driver.setReportTypeInt(0);
        ASSERT_EQ(driver.FNBeginRegistrationReport(), 0);
        driver.setINN(QStringLiteral("7707083893"));
        driver.setKKTRegistrationNumber(QStringLiteral("0000000001010091"));
        driver.setTaxType(taxSystems);
        driver.setWorkMode(0);
        ASSERT_EQ(driver.FNBuildRegistrationReport(), 0);
    };
    // The tax system of a receipt sold with none asked for: the registration's first.
    const auto sold = [&] {
        driver.setCheckType(0);
        EXPECT_EQ(driver.OpenCheck(), 0);
        SetSaleItem(driver, 100);
        EXPECT_EQ(driver.FNOperation(), 0);
        EXPECT_EQ(driver.CheckSubTotal(), 0);
        driver.setSumm1(driver.Summ1());
        driver.setTaxType(0);
        EXPECT_EQ(driver.FNCloseCheckEx(), 0) << driver.ResultCodeDescription().toStdString();
        return EmuFN::Archive(device).last().taxSystem;
    };
    registerWith(1);
    EXPECT_EQ(sold(), 1);
    EXPECT_EQ(sold(), 1);
    // Changed here.
    EmuFN::SetRegisteredTaxSystems(device, 4 | 8);
    ASSERT_TRUE(device.save());
    EXPECT_EQ(sold(), 4);
    // Changed by another program on the same file.
    {
        TEmuWorld other;
        other.reset(FileWorld(file));
        TEmuDeviceLock lock(other.device().mutex());
        EmuFN::SetRegisteredTaxSystems(other.device(), 16 | 32);
        ASSERT_TRUE(other.device().save());
    }
    EXPECT_EQ(sold(), 16);
    ResetEmuWorld();
}

TEST(EmuStore, TwoProgramsShareOneRegisterAndNeverIssueANumberTwice)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("registers.db"));

    // One program registers and sells; the other reads the same documents and goes on.
    EXPECT_EQ(Numbers(RunClient({file, QStringLiteral("register")}), QStringLiteral("registered")), QList<int> {1});
    EXPECT_EQ(Numbers(RunClient({file, QStringLiteral("sell"), QStringLiteral("3")}), QStringLiteral("receipt")),
        QList<int>({3, 4, 5})); // 2 opened the session
    const QStringList read = RunClient({file, QStringLiteral("documents")});
    EXPECT_EQ(Numbers(read, QStringLiteral("last")), QList<int> {5});
    EXPECT_EQ(Numbers(read, QStringLiteral("document")), QList<int>({1, 2, 3, 4, 5}));
    EXPECT_EQ(Numbers(RunClient({file, QStringLiteral("sell"), QStringLiteral("2")}), QStringLiteral("receipt")),
        QList<int>({6, 7}));

    // Both selling at once, forty receipts each. Whoever is first, each number is issued once
    // and none is skipped; a program is refused only while the other's receipt is open (104).
    QProcess first, second;
    first.start(QStringLiteral(EMU_STORE_CLIENT), {file, QStringLiteral("sell"), QStringLiteral("40")});
    second.start(QStringLiteral(EMU_STORE_CLIENT), {file, QStringLiteral("sell"), QStringLiteral("40")});
    ASSERT_TRUE(first.waitForFinished(120000));
    ASSERT_TRUE(second.waitForFinished(120000));
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    const auto split = [](QProcess& p) {
        return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };
    const QStringList firstLines = split(first), secondLines = split(second);
    EXPECT_EQ(Numbers(firstLines, QStringLiteral("receipt")).size(), 40);
    EXPECT_EQ(Numbers(secondLines, QStringLiteral("receipt")).size(), 40);
    QList<int> numbers
        = Numbers(firstLines, QStringLiteral("receipt")) + Numbers(secondLines, QStringLiteral("receipt"));
    std::sort(numbers.begin(), numbers.end());
    QList<int> expected;
    for (int n = 8; n < 88; ++n)
        expected.append(n);
    EXPECT_EQ(numbers, expected);
    for (int code : Numbers(firstLines + secondLines, QStringLiteral("refused")))
        EXPECT_EQ(code, EmuCode::WrongReceiptState);

    // The archive is numbered without a gap, the fiscal signs the other program read are those
    // of the documents kept, and the counters agree with the archive.
    TEmuWorld world;
    world.reset(FileWorld(file));
    TEmuDevice& device = world.device();
    const QList<TEmuFNDocument> archive = EmuFN::Archive(device);
    ASSERT_EQ(archive.size(), 87);
    for (qsizetype i = 0; i < archive.size(); ++i)
        EXPECT_EQ(archive[i].number, i + 1);
    for (const QString& line : read) {
        if (!line.startsWith(QLatin1String("document ")))
            continue;
        const int number = line.section(QLatin1Char(' '), 1, 1).toInt();
        EXPECT_EQ(line.section(QLatin1Char(' '), 2, 2), QString::number(archive[number - 1].fiscalSign)) << number;
    }
    ExpectCountersAgree(device);
}

TEST(EmuStore, WhatALastCommitLeftGivesWayToAnyCommitSinceAndToARollback)
{
    // A call's transaction takes a device's version and the identity's count from what its
    // connection's last commit left while nothing was committed since. Three writers take
    // turns on one file in a random order: two stores (as two programs), each raising the
    // device's version it reads, one of them at times rolling back what it wrote, and a plain
    // connection raising the version by SQL. Whoever went before, every call
    // reads the version the file holds (one kept from before another's commit would write a
    // lower one) and counts its commit from the file's count.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("registers.db"));
    const std::shared_ptr<TEmuStore> first = TEmuStore::openFile(file);
    const std::shared_ptr<TEmuStore> second = TEmuStore::openFile(file);
    ASSERT_TRUE(first->available() && second->available());
    const QString device = QStringLiteral("COM9");
    const qint64 countAtStart = SqlNumber(file, "SELECT commits FROM identity");
    qint64 version = 0;
    qint64 commits = 0;
    const auto call = [&](TEmuStore& store, bool keep) {
        TEmuStoreTransaction transaction(store);
        ASSERT_TRUE(transaction.ok());
        EXPECT_EQ(store.version(device), quint64(version));
        store.setVersion(device, quint64(version + 1));
        EXPECT_EQ(store.version(device), quint64(version + 1));
        if (!keep)
            return;
        ASSERT_TRUE(transaction.commit()) << store.error().toStdString();
        ++version;
        ++commits;
    };
    QRandomGenerator random(46);
    for (int turn = 0; turn < 120; ++turn) {
        switch (random.bounded(4)) {
        case 0: call(*first, true); break;
        case 1: call(*second, true); break;
        case 2: call(*first, false); break;
        default:
            // Another program's change of the device's row by SQL, resealed with its check.
            if (version == 0)
                break;
            SqlResealed(file,
                QStringLiteral(
                    "UPDATE devices SET version=version+1 WHERE id=(SELECT id FROM device_ids WHERE key='%1')")
                    .arg(device));
            ++version;
            break;
        }
        ASSERT_EQ(SqlNumber(file, "SELECT count(*) FROM devices WHERE id=(SELECT id FROM device_ids WHERE key='COM9')"),
            version > 0 ? 1 : 0);
        if (version > 0) {
            ASSERT_EQ(
                SqlNumber(file, "SELECT version FROM devices WHERE id=(SELECT id FROM device_ids WHERE key='COM9')"),
                version)
                << turn;
        }
        ASSERT_EQ(SqlNumber(file, "SELECT commits FROM identity"), countAtStart + commits) << turn;
    }
    EXPECT_FALSE(first->damaged());
    EXPECT_FALSE(second->damaged());
}

TEST(EmuStore, AKilledProgramLosesNoDocumentWhoseCallReturned)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("registers.db"));
    RunClient({file, QStringLiteral("register")});
    QList<int> returned;
    for (int round = 1; round <= 4; ++round) {
        SCOPED_TRACE(round);
        QProcess writer;
        writer.start(QStringLiteral(EMU_STORE_CLIENT), {file, QStringLiteral("sell"), QStringLiteral("0")});
        ASSERT_TRUE(writer.waitForStarted());
        // Killed at a moment of its own: after some receipts, anywhere within a call.
        const int receipts = 1 + int(QRandomGenerator::global()->bounded(20));
        QByteArray output;
        while (output.count('\n') < receipts && writer.state() == QProcess::Running) {
            writer.waitForReadyRead(1000);
            output += writer.readAllStandardOutput();
        }
        QThread::usleep(QRandomGenerator::global()->bounded(3000));
        ASSERT_EQ(writer.state(), QProcess::Running) << writer.readAllStandardError().toStdString();
        ASSERT_GT(writer.processId(), 0);
        ::kill(pid_t(writer.processId()), SIGKILL);
        ASSERT_TRUE(writer.waitForFinished(10000));
        EXPECT_EQ(writer.exitStatus(), QProcess::CrashExit);
        output += writer.readAllStandardOutput();
        returned += Numbers(
            QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts), QStringLiteral("receipt"));
        ASSERT_FALSE(returned.isEmpty());

        // The store opens as it is; every returned document is there, the numbering has no gap
        // and the counters agree with the archive.
        TEmuWorld world;
        world.reset(FileWorld(file));
        TEmuDevice& device = world.device();
        const QList<TEmuFNDocument> archive = EmuFN::Archive(device);
        ASSERT_GE(archive.size(), returned.last());
        for (qsizetype i = 0; i < archive.size(); ++i)
            ASSERT_EQ(archive[i].number, i + 1);
        for (int number : returned)
            EXPECT_EQ(archive[number - 1].type, EmuFN::FindReceipt) << number;
        ExpectCountersAgree(device);
    }
}

namespace {

// Changes the bytes of the records (or rows) a query picks, with the rowid-less key given.
void ChangeBlobs(const QString& file, const char* select, const char* update,
    const std::function<QByteArray(const QByteArray&)>& change)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_stmt* read = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, select, -1, &read, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    QList<QPair<QList<QByteArray>, QByteArray>> found;
    while (sqlite3_step(read) == SQLITE_ROW) {
        QList<QByteArray> key;
        const int columns = sqlite3_column_count(read);
        for (int c = 1; c < columns; ++c)
            key.append(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(read, c))));
        found.append(
            {key, QByteArray(static_cast<const char*>(sqlite3_column_blob(read, 0)), sqlite3_column_bytes(read, 0))});
    }
    sqlite3_finalize(read);
    ASSERT_FALSE(found.isEmpty()) << select;
    for (const auto& [key, data] : found) {
        sqlite3_stmt* write = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, update, -1, &write, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        const QByteArray changed = change(data);
        sqlite3_bind_blob(write, 1, changed.constData(), int(changed.size()), SQLITE_TRANSIENT);
        for (int k = 0; k < key.size(); ++k)
            sqlite3_bind_text(write, k + 2, key[k].constData(), int(key[k].size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(write), SQLITE_DONE) << sqlite3_errmsg(db);
        sqlite3_finalize(write);
    }
    sqlite3_close(db);
}

// The 8-byte number that ends the receipts record (the count of the open receipt's lines)
// replaced, in the record itself or in its last piece.
void SpoilLastNumber(const QString& file, qint64 lines)
{
    const auto withLastNumber = [lines](const QByteArray& bytes) {
        EXPECT_GE(bytes.size(), 9) << "the number is split between two pieces";
        QByteArray changed = bytes;
        for (int n = 0; n < 8 && bytes.size() >= 9; ++n)
            changed[changed.size() - 8 + n] = char(quint64(lines) >> (8 * n) & 0xFF);
        return changed;
    };
    bool inPieces = false;
    ChangeBlobs(file, "SELECT data, id FROM records WHERE family=(SELECT id FROM family_ids WHERE name='receipts')",
        "UPDATE records SET data=?1 WHERE id=?2", [&](const QByteArray& head) {
            inPieces = head.front() == 'C';
            return inPieces ? head : withLastNumber(head);
        });
    if (inPieces)
        ChangeBlobs(file,
            "SELECT data, id FROM rows WHERE family=(SELECT id FROM family_ids WHERE name='receipts') AND "
            "idx=(SELECT max(idx) FROM rows WHERE family=(SELECT id FROM family_ids WHERE name='receipts'))",
            "UPDATE rows SET data=?1 WHERE id=?2", withLastNumber);
}

// The receipts record as the program would write it of a state `change` leaves (inline).
QByteArray ReceiptsRecordOf(const std::function<void(TEmuReceiptState&)>& change)
{
    TEmuReceiptState state;
    change(state);
    return 'I' + EmuEncode([&](TEmuBytesOut& out) {
        TEmuStateWriter writer(out);
        EmuStateCodecOf(std::type_index(typeid(TEmuReceiptState)))->save(state, writer);
    });
}

QByteArray Random(const QByteArray& like, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(like.size(), '\0');
    for (char& c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

QStringList Families()
{
    QStringList names;
    for (const TEmuStateCodec& codec : EmuStateCodecs())
        names.append(QString::fromLatin1(codec.family));
    return names;
}

} // namespace

TEST(EmuStore, AStoreThatCannotBeReadIsKeptAsideAndANewRegisterStarts)
{
    struct TCase {
        QString name;
        std::function<void(const QString& file)> spoil;
        // What the rows hold is spoilt: their checks are made again, so that the damage reaches
        // the checks of the records themselves (a row that fails its check is damage too).
        bool inRows = true;
    };
    const char* const receiptsRecord
        = "SELECT data, id FROM records WHERE family=(SELECT id FROM family_ids WHERE name='receipts')";
    const char* const putRecord = "UPDATE records SET data=?1 WHERE id=?2";
    QList<TCase> cases = {
        {"bytes that are no database",
            [](const QString& file) {
                QFile f(file);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(QByteArray(9000, 'x'));
            },
            false},
        {"a database torn in the middle",
            [](const QString& file) {
                QFile f(file);
                ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                f.seek(4096);
                f.write(QByteArray(4096 * 2, '\xA5'));
            },
            false},
        {"written by a newer layout", [](const QString& file) { Sql(file, QStringLiteral("PRAGMA user_version=99")); },
            false},
        {"an older layout whose records are not what it wrote",
            [](const QString& file) { Sql(file, QStringLiteral("PRAGMA user_version=1")); }, false},
        // The step into layout 4 would make checks anew over whatever the rows hold now.
        {"an earlier layout's mark on a file with the checks only later layouts keep",
            [](const QString& file) { Sql(file, QStringLiteral("PRAGMA user_version=3")); }, false},
        {"another program's database",
            [](const QString& file) {
                QFile::remove(file);
                Sql(file, QStringLiteral("CREATE TABLE notes(text TEXT)"));
            },
            false},
        {"a negative count of lines", [=](const QString& file) { SpoilLastNumber(file, -1); }},
        {"a huge count of lines", [=](const QString& file) { SpoilLastNumber(file, qint64(1) << 40); }},
        {"a schema of a format SQLite does not support",
            [](const QString& file) {
                QFile f(file);
                ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                f.seek(44); // the schema format number
                f.write(QByteArray::fromHex("00000009"));
            },
            false},
        // Bytes over the schema's text that make SQLite ask for more memory than any store
        // takes: out of memory with memory at hand is the file's doing, not a passing want.
        {"a schema read out of memory",
            [](const QString& file) {
                QByteArray bytes = FileBytes(file);
                const qsizetype at = bytes.indexOf("s ON docu");
                ASSERT_GT(at, 0);
                const QByteArray spoilt = QByteArray(7, '\x9C') + "e14TEmuPaperStatecords"
                    + QByteArray::fromHex("B5B5B5B5FFFFFFFFFFFFFFF0FFFFFFB5EFB5B5B5");
                bytes.replace(at + 9, spoilt.size(), spoilt);
                QFile f(file);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(bytes);
            },
            false},
        // Numbers the layout gives no meaning to: versions start at 1 and no record is newer
        // than its device.
        {"a device at version 0",
            [](const QString& file) { Sql(file, QStringLiteral("UPDATE devices SET version=0")); }},
        {"a device at version -1",
            [](const QString& file) { Sql(file, QStringLiteral("UPDATE devices SET version=-1")); }},
        {"a record at version 0",
            [](const QString& file) {
                Sql(file,
                    QStringLiteral("UPDATE records SET version=0 WHERE family=(SELECT id FROM family_ids WHERE "
                                   "name='fiscal storage')"));
            }},
        {"a record at version -1",
            [](const QString& file) {
                Sql(file,
                    QStringLiteral("UPDATE records SET version=-1 WHERE family=(SELECT id FROM family_ids WHERE "
                                   "name='fiscal storage')"));
            }},
        {"a record newer than its device",
            [](const QString& file) {
                Sql(file,
                    QStringLiteral("UPDATE records SET version=version+1000 WHERE family=(SELECT id FROM family_ids "
                                   "WHERE name='receipts')"));
            }},
        {"the devices' row gone, their records left",
            [](const QString& file) { Sql(file, QStringLiteral("DELETE FROM devices")); }},
        {"the registers' record gone while the session holds receipts",
            [](const QString& file) {
                Sql(file,
                    QStringLiteral(
                        "DELETE FROM records WHERE family=(SELECT id FROM family_ids WHERE name='registers')"));
            }},
        {"a register's configuration record gone",
            [](const QString& file) {
                Sql(file,
                    QStringLiteral("DELETE FROM records WHERE device=(SELECT id FROM device_ids WHERE key='COM1') AND "
                                   "family=(SELECT id FROM family_ids WHERE name='config')"));
            }},
        // The ids of devices and families, each row whole: a name with no id, or a row naming an
        // id the file does not give, is found at the opening.
        {"a register's id with no name",
            [](const QString& file) { Sql(file, QStringLiteral("UPDATE device_ids SET key='' WHERE key='COM1'")); }},
        {"two ids for one family",
            [](const QString& file) {
                Sql(file,
                    QStringLiteral(
                        "INSERT INTO family_ids(id, name, crc) SELECT max(id)+1, 'goods', 0 FROM family_ids"));
            }},
        {"a record of a device with no id",
            [](const QString& file) {
                Sql(file,
                    QStringLiteral("INSERT INTO records SELECT (4000<<40)|(family<<24), 4000, family, version, data, 0"
                                   " FROM records WHERE id=(SELECT min(id) FROM records)"));
            }},
        {"a piece of a family with no id",
            [](const QString& file) {
                Sql(file,
                    QStringLiteral("INSERT INTO rows SELECT (device<<40)|(999<<24)|(idx+1), device, 999, idx, data, 0"
                                   " FROM rows WHERE id=(SELECT min(id) FROM rows)"));
            }},
        {"a device's version of a device with no id",
            [](const QString& file) { Sql(file, QStringLiteral("INSERT INTO devices VALUES(4000, 1, 0)")); }},
    };
    // Session totals no receipt could have left.
    const struct {
        const char* name;
        std::function<void(TEmuReceiptState&)> change;
    } totals[] = {
        {"a cashier with no receipts",
            [](TEmuReceiptState& s) {
                s.session.cashiers[1] = {0, Currency()};
            }},
        {"a cashier of no operator",
            [](TEmuReceiptState& s) {
                s.session.cashiers[31] = {1, Currency()};
            }},
        {"an hour outside the day",
            [](TEmuReceiptState& s) {
                s.session.hours[24] = {1, Currency()};
            }},
        {"an hour before the day",
            [](TEmuReceiptState& s) {
                s.session.hours[-1] = {1, Currency()};
            }},
        {"a ware counted twice",
            [](TEmuReceiptState& s) {
                s.session.wares = {{QStringLiteral("Хлеб"), 1, Currency()}, {QStringLiteral("Хлеб"), 2, Currency()}};
            }},
    };
    for (const char* table : {"devices", "records", "rows", "documents"})
        cases.append({QStringLiteral("the table %1 dropped").arg(QLatin1String(table)),
            [table](const QString& file) { Sql(file, QStringLiteral("DROP TABLE %1").arg(QLatin1String(table))); },
            false});
    for (const auto& t : totals) {
        const QByteArray record = ReceiptsRecordOf(t.change);
        cases.append({QString::fromUtf8(t.name), [=](const QString& file) {
                          ChangeBlobs(file, receiptsRecord, putRecord, [=](const QByteArray&) { return record; });
                      }});
    }
    cases.append({"a record cut short", [=](const QString& file) {
                      ChangeBlobs(file, receiptsRecord, putRecord, [](const QByteArray& r) { return r.chopped(3); });
                  }});
    quint32 seed = 1;
    for (const QString& family : Families()) {
        const QByteArray select
            = QStringLiteral("SELECT data, id FROM records WHERE family=(SELECT id FROM family_ids WHERE name='%1')")
                  .arg(family)
                  .toUtf8();
        cases.append({QStringLiteral("random bytes in the record ") + family, [=](const QString& file) {
                          ChangeBlobs(file, select.constData(), putRecord,
                              [seed](const QByteArray& r) { return Random(r, seed); });
                      }});
        ++seed;
    }
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("registers.db"));
        {
            // A register with documents and every family kept, then the program ends and the
            // file is spoilt.
            auto setup = ResetEmuWorld(FileWorld(file));
            TFendrix driver;
            RegisterFN(driver);
            SellReceipt(driver, {100});
            SellReceipt(driver, {200, 300});
            TEmuDevice& device = setup.world.device();
            device.touchEveryFamily();
            ASSERT_TRUE(device.save());
            ResetEmuWorld();
        }
        c.spoil(file);
        if (c.inRows)
            Reseal(file);
        QFile spoilt(file);
        ASSERT_TRUE(spoilt.open(QIODevice::ReadOnly));
        const QByteArray bytes = spoilt.readAll();
        spoilt.close();

        auto setup = ResetEmuWorld(FileWorld(file));
        ASSERT_EQ(setup.ui.storeNotices.size(), 1);
        const QStringList kept = QDir(folder.path()).entryList({QStringLiteral("registers.db.damaged-*")}, QDir::Files);
        const QStringList copies = kept.filter(QRegularExpression(QStringLiteral("damaged-[0-9-]+$")));
        ASSERT_EQ(copies.size(), 1);
        QFile copy(folder.filePath(copies[0]));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), bytes);
        EXPECT_TRUE(setup.ui.storeNotices[0].contains(QDir::toNativeSeparators(folder.filePath(copies[0]))));

        // A new register: its fiscal storage as configured, and the new memory works.
        TFendrix driver;
        EXPECT_EQ(EmuFN::Phase(setup.world.device()), TEmuFNPhase::Fresh);
        EXPECT_TRUE(EmuFN::Archive(setup.world.device()).isEmpty());
        RegisterFN(driver);
        SellReceipt(driver, {100});
        // Told once: the next start finds the new memory and says nothing.
        auto again = ResetEmuWorld(FileWorld(file));
        EXPECT_TRUE(again.ui.storeNotices.isEmpty());
        EXPECT_EQ(EmuFN::Phase(again.world.device()), TEmuFNPhase::Fiscalised);
        EXPECT_EQ(EmuFN::Archive(again.world.device()).size(), 3);
        ResetEmuWorld();
    }
}

// Damage only a commit finds is damage like any other: the transaction keeps nothing, and the file
// is put aside as it was before it.
TEST(EmuStore, DamageACommitFindsKeepsNothingOfTheCallAndPutsTheFileAsideAsItWas)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("registers.db"));
    {
        ResetEmuWorld(FileWorld(file));
        TFendrix driver;
        RegisterFN(driver);
        SellReceipt(driver, {100});
        ResetEmuWorld();
    }
    // Free pages, and a header that says the file is kept by auto-vacuum (it names the largest
    // root page): every reading passes, and a commit, which has to move the free pages to the
    // end of the file, finds the pages that would map them malformed.
    Sql(file,
        QStringLiteral(
            "CREATE TABLE scratch(x BLOB); INSERT INTO scratch VALUES(zeroblob(20000)); DROP TABLE scratch"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(52);
        f.write(QByteArray::fromHex("00006A73"));
    }
    const QByteArray asFound = FileBytes(file);

    // The first commit finds it, the opening's own: told once as damage (not as a failure to
    // save, which would leave the file in use), the file put aside as it was found.
    auto setup = ResetEmuWorld(FileWorld(file));
    ASSERT_EQ(setup.ui.storeNotices.size(), 1);
    const QStringList kept = QDir(folder.path())
                                 .entryList({QStringLiteral("registers.db.damaged-*")}, QDir::Files)
                                 .filter(QRegularExpression(QStringLiteral("damaged-[0-9-]+$")));
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(FileBytes(folder.filePath(kept[0])), asFound);
    EXPECT_TRUE(setup.ui.storeNotices[0].contains(QDir::toNativeSeparators(folder.filePath(kept[0]))));

    // A new register at the path, which works and is kept.
    EXPECT_EQ(EmuFN::Phase(setup.world.device()), TEmuFNPhase::Fresh);
    TFendrix driver;
    RegisterFN(driver);
    SellReceipt(driver, {200});
    auto again = ResetEmuWorld(FileWorld(file));
    EXPECT_TRUE(again.ui.storeNotices.isEmpty());
    EXPECT_EQ(EmuFN::Archive(again.world.device()).size(), 3);
    ResetEmuWorld();
}

TEST(EmuStore, AFullDiskLosesNoDocumentThatWasReportedAsMadeAndTheSameProgramSellsAgain)
{
    // Space runs out at different points of a receipt: early, within one, after a few.
    for (const qint64 limit : {qint64(0), qint64(20000), qint64(90000), qint64(250000)}) {
        SCOPED_TRACE(limit);
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("registers.db"));
        TFaultyDisk disk;
        auto setup = ResetEmuWorld(FileWorld(file));
        TFendrix driver;
        RegisterFN(driver);

        QList<int> made;
        int refused = 0;
        disk.fillAfter(limit);
        for (int n = 0; n < 40; ++n) {
            const bool fullBefore = disk.full();
            const int result = SellReceiptIfYouCan(driver, {1000 + n, 7});
            if (result == 0) {
                // A receipt is made only while the disk still takes it.
                EXPECT_FALSE(fullBefore) << "receipt " << n << " reported as made on a full disk";
                made.append(driver.DocumentNumber());
            } else {
                ++refused;
                EXPECT_EQ(result, EmuCode::MemoryFailed);
                EXPECT_EQ(driver.ResultCodeDescription(),
                    QStringLiteral("Не удалось сохранить память ККТ: нет места на диске"));
            }
        }
        EXPECT_TRUE(disk.full());
        EXPECT_GT(refused, 0);
        // What the device holds in memory is what the store holds: the counters agree now.
        ExpectCountersAgree(setup.world.device());

        // Space comes back: the same program sells on, without a restart.
        disk.free();
        for (int n = 0; n < 3; ++n) {
            ASSERT_EQ(SellReceiptIfYouCan(driver, {500 + n}), 0) << driver.ResultCodeDescription().toStdString();
            made.append(driver.DocumentNumber());
        }
        QList<int> unique = made;
        std::sort(unique.begin(), unique.end());
        EXPECT_EQ(std::unique(unique.begin(), unique.end()), unique.end()) << "a number was issued twice";

        // Another program finds every receipt that was reported as made, and counters that agree.
        TEmuWorld second;
        second.reset(FileWorld(file));
        const QList<TEmuFNDocument> archive = EmuFN::Archive(second.device());
        for (int number : made) {
            ASSERT_LE(number, archive.size());
            EXPECT_EQ(archive[number - 1].type, EmuFN::FindReceipt) << number;
        }
        ExpectCountersAgree(second.device());
        ResetEmuWorld();
    }
}

// A file store whose register was registered and sold one receipt, let go of: its archive.
QList<TEmuFNDocument> FileWithAReceipt(const QString& file)
{
    auto setup = ResetEmuWorld(FileWorld(file));
    TFendrix driver;
    RegisterFN(driver);
    SellReceipt(driver, {100});
    const QList<TEmuFNDocument> archive = EmuFN::Archive(setup.world.device());
    ResetEmuWorld();
    return archive;
}

TEST(EmuStore, AStoreThatCannotBeUsedNowIsLeftAsItIsAndWorksOnceTheCauseIsGone)
{
    struct TCase {
        const char* name;
        // Makes the store unusable; gives what undoes it.
        std::function<std::function<void()>(const QString& file)> block;
        const char* reason;
    };
    TFaultyDisk disk;
    const TCase cases[] = {
        {"busy: another program holds a transaction past the wait",
            [](const QString& file) -> std::function<void()> {
                auto* db = new sqlite3*(nullptr);
                EXPECT_EQ(sqlite3_open(file.toUtf8().constData(), db), SQLITE_OK);
                EXPECT_EQ(sqlite3_exec(*db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
                return [db] {
                    sqlite3_exec(*db, "ROLLBACK", nullptr, nullptr, nullptr);
                    sqlite3_close(*db);
                    delete db;
                };
            },
            "файл занят другой программой"},
        {"a read-only file",
            [&disk](const QString&) -> std::function<void()> {
                disk.setReadOnlyFiles(true);
                return [&disk] { disk.setReadOnlyFiles(false); };
            },
            "файл доступен только для чтения"},
        {"a folder that cannot be written",
            [&disk](const QString&) -> std::function<void()> {
                disk.setNoNewFiles(true);
                return [&disk] { disk.setNoNewFiles(false); };
            },
            "нет доступа к файлу или его папке"},
    };
    TEmuStore::setDefaultBusyTimeout(200);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir parent;
        const QString folder = parent.filePath(QStringLiteral("store"));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/registers.db");
        const QList<TEmuFNDocument> archive = FileWithAReceipt(file);
        const QStringList before = QDir(folder).entryList(QDir::Files);
        QFile original(file);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        const QByteArray bytes = original.readAll();
        original.close();

        const auto undo = c.block(file);
        auto setup = ResetEmuWorld(FileWorld(file));
        TFendrix driver;
        // A call answers why, in Russian; nothing is renamed, the file is as it was.
        driver.setCheckType(0);
        EXPECT_EQ(driver.OpenCheck(), EmuCode::MemoryFailed);
        EXPECT_TRUE(driver.ResultCodeDescription().contains(QString::fromUtf8(c.reason)))
            << driver.ResultCodeDescription().toStdString();
        EXPECT_FALSE(setup.ui.storeNotices.isEmpty());
        EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*damaged*")}, QDir::Files), QStringList());
        {
            QFile now(file);
            ASSERT_TRUE(now.open(QIODevice::ReadOnly));
            EXPECT_EQ(now.readAll(), bytes);
        }
        undo();

        // The cause is gone: the next call works, on the register as it was left.
        driver.setCheckType(0);
        EXPECT_EQ(driver.FNGetStatus(), 0) << driver.ResultCodeDescription().toStdString();
        ExpectSameDocuments(EmuFN::Archive(setup.world.device()), archive);
        SellReceipt(driver, {200});
        EXPECT_EQ(driver.DocumentNumber(), archive.size() + 1);
        EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*damaged*")}, QDir::Files), QStringList());
        ResetEmuWorld();
    }
    TEmuStore::setDefaultBusyTimeout(15000);
}

TEST(EmuStore, TheSettingsDialogShowsTheMemoryAndReturnsARegisterToItsFactoryState)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("registers.db"));
    auto setup = ResetEmuWorld(FileWorld(file));
    TFendrix driver;
    RegisterFN(driver);
    SellReceipt(driver, {100});
    EmuTables::SetField(setup.world.device(), 1, 1, 1, 1);
    TScriptedDialogs& dialogs = InstallScriptedDialogs();

    TEmuPropertiesDialog dialog(setup.world.storedSettings());
    EXPECT_EQ(
        dialog.storeText(), QStringLiteral("Память ККТ хранится в файле: %1").arg(QDir::toNativeSeparators(file)));

    // "Нет": nothing changes.
    dialogs.answers.enqueue(TMsgResult::No);
    dialog.resetDevice();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].icon, TMsgIcon::Warning);
    EXPECT_EQ(dialogs.shown[0].defaultButton, TMsgResult::No);
    EXPECT_EQ(EmuFN::Archive(setup.world.device()).size(), 3);

    // "Да" while another program holds the memory past the wait: said so, and nothing changes.
    const QString serial = EmuFN::Serial(setup.world.device());
    {
        setup.world.store()->setBusyTimeout(100);
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        dialogs.answers.enqueue(TMsgResult::Yes);
        try {
            dialog.resetDevice();
            ADD_FAILURE() << "a reset that was not done passed for done";
        } catch (const EError& error) {
            EXPECT_TRUE(error.message().contains(QStringLiteral("не возвращена к заводскому состоянию")))
                << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(QStringLiteral("файл занят другой программой")))
                << error.message().toStdString();
        }
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        setup.world.store()->setBusyTimeout(15000);
        EXPECT_EQ(EmuFN::Phase(setup.world.device()), TEmuFNPhase::Fiscalised);
        EXPECT_EQ(EmuFN::Archive(setup.world.device()).size(), 3);
        EXPECT_EQ(EmuFN::Serial(setup.world.device()), serial);
        TEmuWorld reader;
        TEmuWorldConfig fiscalised = FileWorld(file);
        reader.reset(fiscalised);
        EXPECT_EQ(EmuFN::Archive(reader.device()).size(), 3);
    }

    // "Да": a new register with a new fiscal storage, here and in the memory the next start reads.
    dialogs.answers.enqueue(TMsgResult::Yes);
    dialog.resetDevice();
    TEmuDevice& device = setup.world.device();
    EXPECT_NE(EmuFN::Serial(device), serial);
    EXPECT_EQ(EmuFN::Serial(device).size(), serial.size());
    EXPECT_EQ(EmuFN::Phase(device), TEmuFNPhase::Fresh);
    EXPECT_TRUE(EmuFN::Archive(device).isEmpty());
    EXPECT_EQ(EmuRegisters::Cash(device, EmuReceipts::CashTotalSession), Currency());
    EXPECT_EQ(EmuTables::FieldInt(device, 1, 1, 1), 0);
    EXPECT_EQ(driver.FNGetStatus(), 0);
    EXPECT_EQ(driver.DocumentNumber(), 0);
    RegisterFN(driver);
    EXPECT_EQ(driver.DocumentNumber(), 1);

    TEmuWorld next;
    TEmuWorldConfig fiscalised = FileWorld(file);
    fiscalised.devices[0].fnPhase = TEmuFNPhase::Fiscalised;
    next.reset(fiscalised);
    ASSERT_EQ(EmuFN::Archive(next.device()).size(), 1);
    EXPECT_EQ(EmuFN::Serial(next.device()), EmuFN::Serial(device));
    EXPECT_EQ(EmuFN::Archive(next.device())[0].registration.inn, QStringLiteral("7707083893"));
    ResetEmuWorld();
}

TEST(EmuStore, TestsKeepTheirMemoryInMemory)
{
    auto setup = ResetEmuWorld();
    EXPECT_TRUE(setup.world.storeLocation().isEmpty());
    ASSERT_TRUE(setup.world.store());
    EXPECT_TRUE(setup.world.store()->inMemoryOnly());
}

TEST(EmuStore, AProgramStillHoldingAFilePutAsideNeverWritesItAgain)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("registers.db"));
    auto setup = ResetEmuWorld(FileWorld(file));
    TFendrix driver;
    RegisterFN(driver);
    SellReceipt(driver, {100});

    // Another program put the file aside (as damaged) and started a new one in its place.
    const QString aside = file + QStringLiteral(".damaged-by-another");
    ASSERT_TRUE(QFile::rename(file, aside));
    QFile::rename(file + QStringLiteral("-wal"), aside + QStringLiteral("-wal"));
    {
        TEmuWorld other;
        other.reset(FileWorld(file));
        TEmuDeviceLock lock(other.device().mutex());
        ASSERT_TRUE(other.device().save());
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(aside.toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    QFile kept(aside);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    const QByteArray bytes = kept.readAll();
    kept.close();

    // This program's next call does not write the old file: it answers an error, and the
    // user is told that the registers go on with the new file.
    const qsizetype notices = setup.ui.storeNotices.size();
    driver.setCheckType(0);
    EXPECT_EQ(driver.OpenCheck(), EmuCode::MemoryFailed);
    EXPECT_EQ(setup.ui.storeNotices.size(), notices + 1);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), bytes);
    kept.close();

    // The calls after it work on the new file.
    RegisterFN(driver);
    EXPECT_EQ(driver.DocumentNumber(), 1);
    TEmuWorld next;
    TEmuWorldConfig fiscalised = FileWorld(file);
    next.reset(fiscalised);
    EXPECT_EQ(EmuFN::Archive(next.device()).size(), 1);
    ResetEmuWorld();
}

TEST(EmuStore, DamageAnotherProgramLeftIsFoundAtTheNextCallAndTheFileIsPutAsideOnce)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("registers.db"));
    auto setup = ResetEmuWorld(FileWorld(file));
    TFendrix driver;
    RegisterFN(driver);
    SellReceipt(driver, {100});
    SellReceipt(driver, {200});

    // Another program leaves the receipts record with a negative count of lines, as a
    // change this program takes in at its next call.
    SpoilLastNumber(file, -1);
    SqlResealed(file,
        QStringLiteral("UPDATE devices SET version=version+1 WHERE id=(SELECT id FROM device_ids WHERE key='COM1');"
                       "UPDATE records SET version=(SELECT version FROM devices WHERE id=records.device)"
                       " WHERE device=(SELECT id FROM device_ids WHERE key='COM1')"
                       " AND family=(SELECT id FROM family_ids WHERE name='receipts');"));

    // The call that finds it answers an error and changes nothing; the half-read record is
    // never used nor written back; the file is put aside once and a new register starts.
    driver.setCheckType(0);
    EXPECT_EQ(driver.OpenCheck(), EmuCode::MemoryFailed);
    EXPECT_TRUE(driver.ResultCodeDescription().contains(QStringLiteral("повреждена")));
    ASSERT_EQ(setup.ui.storeNotices.size(), 1);
    const QStringList kept = QDir(folder.path()).entryList({QStringLiteral("registers.db.damaged-*")}, QDir::Files);
    ASSERT_EQ(kept.filter(QRegularExpression(QStringLiteral("damaged-[0-9-]+$"))).size(), 1);
    EXPECT_TRUE(setup.ui.storeNotices[0].contains(QStringLiteral("начата работа с новой ККТ")));

    TEmuDevice& device = setup.world.device();
    EXPECT_EQ(EmuFN::Phase(device), TEmuFNPhase::Fresh);
    RegisterFN(driver);
    EXPECT_EQ(driver.DocumentNumber(), 1);
    EXPECT_EQ(setup.ui.storeNotices.size(), 1);
    ResetEmuWorld();
}

TEST(EmuStore, ANumberReadBackIsTakenWhenItFitsItsFieldAndRefusedWhenItDoesNot)
{
    // Each case: a number as written, and whether it reads back into a field of each type.
    struct TCase {
        qint64 written;
        bool asInt;
        bool asByte;
    };
    const TCase cases[] = {
        {0, true, true},
        {-1, true, false},
        {std::numeric_limits<int>::min(), true, false},
        {qint64(std::numeric_limits<int>::min()) - 1, false, false},
        {std::numeric_limits<int>::max(), true, false},
        {qint64(std::numeric_limits<int>::max()) + 1, false, false},
        {255, true, true},
        {256, true, false},
        {std::numeric_limits<qint64>::min(), false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.written);
        const QByteArray bytes = EmuEncode([&](TEmuBytesOut& out) { out.i64(c.written); });
        int asInt = 0;
        quint8 asByte = 0;
        EXPECT_EQ(EmuDecode(bytes,
                      [&](TEmuBytesIn& in) {
                          TEmuFieldsIn(in).item(asInt);
                          return in.ok();
                      }),
            c.asInt);
        EXPECT_EQ(EmuDecode(bytes,
                      [&](TEmuBytesIn& in) {
                          TEmuFieldsIn(in).item(asByte);
                          return in.ok();
                      }),
            c.asByte);
        if (c.asInt) {
            EXPECT_EQ(asInt, c.written);
        }
    }
}

TEST(EmuStore, ARecordsBytesAreTheEncodingsWhateverRoomTheWriterStartsWith)
{
    // The encoding written by hand: numbers 8 bytes little-endian, texts their UTF-8 after its
    // length, a list its count and its elements.
    const auto number = [](qint64 v) {
        QByteArray bytes;
        for (int n = 0; n < 8; ++n)
            bytes.append(char(quint64(v) >> (8 * n) & 0xFF));
        return bytes;
    };
    const auto text = [&](const QString& v) { return number(v.toUtf8().size()) + v.toUtf8(); };
    // Texts: empty and null, Latin, Cyrillic, two- and three-byte characters, a NUL, characters
    // beyond the basic plane (pairs of surrogates), a lone surrogate, and one long enough to make
    // the writer grow more than once.
    const QString texts[] = {QString(), QStringLiteral(""), QStringLiteral("Total 100.00"),
        QStringLiteral("Товар №1 — «молоко»"), QString::fromUtf8("\xc2\xa9 \xe2\x82\xac \xe4\xb8\xad"),
        QString(QChar(0)) + QStringLiteral("a"), QString::fromUtf8("\xf0\x9f\x98\x80 emoji"),
        QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"), QString(3000, QChar(0x0416))};
    // Rows of sums and of 64-bit numbers are copied as they are in memory; other numbers one by one.
    std::array<Currency, 300> sums {};
    QList<int> counts;
    QList<qint64> wide;
    for (int n = 0; n < 300; ++n) {
        sums[size_t(n)] = Currency::fromRaw((n % 7 == 0 ? -1 : 1) * qint64(n) * 1000003);
        counts.append(n * n - 50);
        wide.append(n % 2 ? std::numeric_limits<qint64>::min() + n : qint64(n) << 40);
    }
    QByteArray expected = number(-2) + QByteArray(1, char(1));
    for (const QString& t : texts)
        expected += text(t);
    for (const Currency& sum : sums)
        expected += number(sum.raw());
    expected += number(counts.size());
    for (const int count : counts)
        expected += number(count);
    expected += number(wide.size());
    for (const qint64 value : wide)
        expected += number(value);
    expected += number(std::numeric_limits<qint64>::min());
    for (const qsizetype room : {qsizetype(0), qsizetype(1), qsizetype(9), expected.size(), 4 * expected.size()}) {
        SCOPED_TRACE(room);
        const QByteArray bytes = EmuEncode(
            [&](TEmuBytesOut& out) {
                TEmuFieldsOut fields(out);
                fields(qint64(-2), true);
                for (const QString& t : texts)
                    fields.item(t);
                fields(sums, counts, wide, std::numeric_limits<qint64>::min());
            },
            room);
        EXPECT_EQ(bytes.toHex(), expected.toHex());
        // And read back as written.
        bool read = EmuDecode(bytes, [&](TEmuBytesIn& in) {
            EXPECT_EQ(in.i64(), -2);
            EXPECT_EQ(in.u8(), 1);
            for (const QString& t : texts) {
                const QByteArray utf8 = in.bytes();
                EXPECT_EQ(utf8, t.toUtf8());
            }
            std::array<Currency, 300> sumsRead {};
            QList<int> countsRead;
            QList<qint64> wideRead;
            TEmuFieldsIn(in).item(sumsRead);
            TEmuFieldsIn(in).item(countsRead);
            TEmuFieldsIn(in).item(wideRead);
            EXPECT_TRUE(sumsRead == sums);
            EXPECT_EQ(countsRead, counts);
            EXPECT_EQ(wideRead, wide);
            return in.i64() == std::numeric_limits<qint64>::min();
        });
        EXPECT_TRUE(read);
    }
}

TEST(EmuStore, EveryFamilyKeptIsReadBackByTheNextProgramAndTheFileStaysInUse)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("registers.db"));
    QList<TEmuFNDocument> archive;
    {
        auto setup = ResetEmuWorld(FileWorld(file));
        TEmuDevice& device = setup.world.device();
        TFendrix driver;
        RegisterFN(driver);
        SellReceipt(driver, {100, 250});
        // A negative number in a record (every document waits for its ticket until told).
        device.state<TEmuOFDState>().deliveryPerExchange = -1;
        device.touchEveryFamily();
        ASSERT_TRUE(device.save());
        archive = EmuFN::Archive(device);
        ResetEmuWorld();
    }
    auto setup = ResetEmuWorld(FileWorld(file));
    TEmuDevice& device = setup.world.device();
    // Every record is read, and each one read back whole.
    device.touchEveryFamily();
    EXPECT_TRUE(device.save()) << device.callError().toStdString();
    EXPECT_TRUE(setup.ui.storeNotices.isEmpty());
    EXPECT_TRUE(QDir(folder.path()).entryList({QStringLiteral("registers.db.damaged-*")}, QDir::Files).isEmpty());
    EXPECT_EQ(device.state<TEmuOFDState>().deliveryPerExchange, -1);
    ExpectSameDocuments(EmuFN::Archive(device), archive);
    ResetEmuWorld();
}

namespace {

// A record's bytes as this program writes them.
template <typename S> QByteArray RecordBytes(const S& state)
{
    return EmuEncode([&](TEmuBytesOut& out) {
        TEmuStateWriter writer(out);
        EmuStateCodecOf(std::type_index(typeid(S)))->save(state, writer);
    });
}

// Every family of `device` is as another program reads it from the file (their names where not).
template <typename... S> QStringList DifferFromTheFile(TEmuDevice& device, const QString& file)
{
    TEmuWorld next;
    next.reset(FileWorld(file));
    TEmuDevice& kept = next.device();
    QStringList differ;
    TEmuDeviceLock lock(device.mutex());
    TEmuDeviceLock other(kept.mutex());
    ((RecordBytes(device.state<S>()) == RecordBytes(kept.state<S>())
             ? void()
             : differ.append(QLatin1String(EmuStateCodecOf(std::type_index(typeid(S)))->family))),
        ...);
    return differ;
}

QStringList EveryFamilyDifferingFromTheFile(TEmuDevice& device, const QString& file)
{
    return DifferFromTheFile<TEmuPaperState, TEmuFiscalMemoryState, TEmuDateTimeState, TEmuReceiptState,
        TEmuServiceState, TEmuBarcodesState, TEmuFNState, TEmuModelParamsState, TEmuConnectionState,
        TEmuNotificationsState, TEmuRegistersState, TEmuGoodsState, TEmuTablesState, TEmuFirmwareState, TEmuStatusState,
        TEmuGraphicsState, TEmuTaxOfficerState, TEmuMarkingState, TEmuRawState, TEmuOFDState>(device, file);
}

} // namespace

// A record is written only when it is not proved to hold what the store took, so that after
// every call of a register's working day each family is in the file as the register holds it.
TEST(EmuStore, AfterEveryCallEachFamilyIsInTheFileAsTheRegisterHoldsIt)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("registers.db"));
    auto setup = ResetEmuWorld(FileWorld(file));
    TEmuDevice& device = setup.world.device();
    TFendrix driver;
    RegisterFN(driver);
    const auto print = [&](const QString& text) {
        driver.setStringForPrinting(text);
        return driver.PrintString();
    };
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"a line printed", [&] { print(QStringLiteral("Строка")); }},
        {"a beep", [&] { driver.Beep(); }},
        {"a receipt",
            [&] {
                SellReceipt(driver, {100, 250});
            }},
        {"a receipt with a client", [&] { SellReceipt(driver, {999}, 3); }},
        {"a cash income",
            [&] {
                driver.setSumm1(Currency::fromRaw(150000));
                driver.CashIncome();
            }},
        {"a receipt cancelled",
            [&] {
                driver.setCheckType(0);
                driver.OpenCheck();
                SetSaleItem(driver, 500);
                driver.FNOperation();
                driver.CancelCheck();
            }},
        {"a table field",
            [&] {
                driver.setTableNumber(1);
                driver.setRowNumber(1);
                driver.setFieldNumber(1);
                driver.setValueOfFieldInteger(1);
                driver.WriteTable();
            }},
        {"a report", [&] { driver.PrintReportWithoutCleaning(); }},
        {"the cliche", [&] { driver.PrintCliche(); }},
        {"a cut", [&] { driver.CutCheck(); }},
        {"a line again", [&] { print(QStringLiteral("Ещё строка")); }},
        {"a receipt again",
            [&] {
                SellReceipt(driver, {1, 2, 3});
            }},
    };
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        step();
        EXPECT_EQ(EveryFamilyDifferingFromTheFile(device, file), QStringList());
    }
    ResetEmuWorld();
}

// The paper's record changed in place between calls, by each way its fields change, is written:
// an element of a list changed where it lies, a list grown or cut, a text or bytes changed in
// place, a number; a change whose commit failed leaves the register as the file holds it, and the
// same change is kept once there is room.
TEST(EmuStore, EveryWayTheRecordOfTheFamiliesFieldsChangesIsWritten)
{
    using TChange = std::function<void(TEmuPaperState&)>;
    const std::vector<std::pair<const char*, TChange>> changes = {
        {"an item of the last document", [](TEmuPaperState& p) { p.lastDocument[0].text += QLatin1Char('!'); }},
        {"an item through an iterator", [](TEmuPaperState& p) { p.lastDocument.begin()->font = 3; }},
        {"an item added", [](TEmuPaperState& p) { p.lastDocument.append(p.lastDocument.constFirst()); }},
        {"an item removed", [](TEmuPaperState& p) { p.lastDocument.removeLast(); }},
        {"a list made anew", [](TEmuPaperState& p) { p.lastDocument = QList<TEmuPaperItem>(p.lastDocument.mid(1)); }},
        {"a font in place", [](TEmuPaperState& p) { ++p.fonts[0].charWidth; }},
        {"a cliche line", [](TEmuPaperState& p) { p.cliche.append(QStringLiteral("Клише")); }},
        {"a cliche line in place", [](TEmuPaperState& p) { p.cliche.last()[0] = QLatin1Char('K'); }},
        {"bytes in place", [](TEmuPaperState& p) { p.loadedFont.append('x').data()[0] = 'y'; }},
        {"a number", [](TEmuPaperState& p) { ++p.documentNumber; }},
        {"a switch", [](TEmuPaperState& p) { p.nonfiscalOpen = !p.nonfiscalOpen; }},
    };
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("registers.db"));
    TFaultyDisk disk;
    auto setup = ResetEmuWorld(FileWorld(file));
    TEmuDevice& device = setup.world.device();
    TFendrix driver;
    RegisterFN(driver);
    SellReceipt(driver, {100, 250});
    const auto kept = [&] {
        TEmuWorld next;
        next.reset(FileWorld(file));
        TEmuDeviceLock lock(next.device().mutex());
        return RecordBytes(next.device().state<TEmuPaperState>());
    };
    for (const bool failing : {false, true}) {
        for (const auto& [name, change] : changes) {
            SCOPED_TRACE(name);
            SCOPED_TRACE(failing);
            QByteArray wanted;
            // Read by a call first, so that the store took the record as it is now.
            driver.GetECRStatus();
            const QByteArray before = kept();
            {
                TEmuDeviceLock lock(device.mutex());
                auto& paper = device.state<TEmuPaperState>();
                ASSERT_FALSE(paper.lastDocument.isEmpty());
                change(paper);
                wanted = RecordBytes(paper);
                ASSERT_NE(wanted, before);
                if (failing) {
                    disk.fillAfter(0);
                    EXPECT_FALSE(device.save());
                    disk.free();
                    // Back to what the file holds; the same change made again.
                    EXPECT_EQ(RecordBytes(device.state<TEmuPaperState>()), before);
                    change(device.state<TEmuPaperState>());
                }
            }
            // Kept by the next register call.
            driver.GetECRStatus();
            EXPECT_EQ(kept(), wanted);
        }
    }
    ResetEmuWorld();
}

// A call writes the configuration only when it differs from what the store holds, found by
// comparing values: every kind of value changed through config(), before a call or between two,
// is in the file for the next program, values that compare equal but are written differently
// included; and a change whose commit failed leaves the device as the file holds it, the same
// change kept once there is room.
TEST(EmuStore, EveryChangeOfTheConfigurationIsKeptAndAFailedOneLeavesDeviceAndFileAgreeing)
{
    using TChange = std::function<void(TEmuDeviceConfig&)>;
    const QDateTime when(QDate(2025, 5, 6), QTime(7, 8, 9), QTimeZone(3 * 3600));
    const std::vector<std::pair<const char*, TChange>> changes = {
        {"a text", [](TEmuDeviceConfig& c) { c.serial = QStringLiteral("0099887766"); }},
        {"a number", [](TEmuDeviceConfig& c) { c.servicePassword = 30; }},
        {"a switch", [](TEmuDeviceConfig& c) { c.networkAtReboot = !c.networkAtReboot; }},
        {"a date", [](TEmuDeviceConfig& c) { c.softDate = c.softDate.addDays(1); }},
        {"a phase", [](TEmuDeviceConfig& c) { c.fnPhase = TEmuFNPhase::Closed; }},
        {"an endpoint", [](TEmuDeviceConfig& c) { c.endpoints[0].port = 7780; }},
        {"a font",
            [](TEmuDeviceConfig& c) {
                c.fonts.append({512, 10, 20});
            }},
        {"a raw code", [](TEmuDeviceConfig& c) { c.unsupportedRawCodes.insert(0xFE10); }},
        {"a model parameter", [](TEmuDeviceConfig& c) { c.modelParams[7] = 1; }},
        // Equal as values (1 == true, 0.0 == -0.0, one instant in two zones), written differently.
        {"a parameter's kind", [](TEmuDeviceConfig& c) { c.modelParams[7] = true; }},
        {"a real's sign", [](TEmuDeviceConfig& c) { c.modelParams[8] = -0.0; }},
        {"a time's zone", [when](TEmuDeviceConfig& c) { c.modelParams[9] = when.toUTC(); }},
    };
    // What the file holds, read by the next program.
    const auto kept = [](const QString& file) {
        TEmuWorld next;
        next.reset(FileWorld(file));
        return next.device().config();
    };
    // The same values, written the same (the test's own encoding, not the device's comparison).
    const auto sameBytes = [](const TEmuDeviceConfig& a, const TEmuDeviceConfig& b) {
        const auto bytes = [](const TEmuDeviceConfig& c) {
            TEmuConfigRecord record(c);
            return EmuEncode([&](TEmuBytesOut& out) {
                TEmuStateWriter writer(out);
                EmuStateCodecOf(std::type_index(typeid(TEmuConfigRecord)))->save(record, writer);
            });
        };
        return bytes(a) == bytes(b);
    };

    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("registers.db"));
    TFaultyDisk disk;
    auto setup = ResetEmuWorld(FileWorld(file));
    TEmuDevice& device = setup.world.device();
    TFendrix driver;
    {
        TEmuDeviceLock lock(device.mutex());
        device.config().modelParams[8] = 0.0;
        device.config().modelParams[9] = when;
        ASSERT_TRUE(device.save());
    }
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        // Changed outside a call and kept by save(); then changed between calls and kept by the
        // next register call.
        for (const bool byCall : {false, true}) {
            TEmuDeviceConfig wanted;
            {
                TEmuDeviceLock lock(device.mutex());
                TEmuDeviceConfig& config = device.config();
                change(config);
                if (byCall)
                    config.osuStatus = config.osuStatus == 1 ? 0 : 1;
                wanted = config;
                if (!byCall) {
                    ASSERT_TRUE(device.save()) << device.callError().toStdString();
                }
            }
            if (byCall)
                driver.GetECRStatus();
            EXPECT_TRUE(sameBytes(kept(file), wanted));
        }
    }

    // A change whose commit fails: the device goes back to what the file holds, and the same
    // change made again once there is room is kept.
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        const TEmuDeviceConfig before = kept(file);
        TEmuDeviceConfig wanted;
        disk.fillAfter(0);
        {
            TEmuDeviceLock lock(device.mutex());
            change(device.config());
            device.config().scPassword += 1;
            wanted = device.config();
            EXPECT_FALSE(device.save());
            EXPECT_TRUE(sameBytes(device.config(), before));
        }
        disk.free();
        EXPECT_TRUE(sameBytes(kept(file), before));
        {
            TEmuDeviceLock lock(device.mutex());
            device.config() = wanted;
            ASSERT_TRUE(device.save()) << device.callError().toStdString();
        }
        EXPECT_TRUE(sameBytes(kept(file), wanted));
    }
    ResetEmuWorld();
}

namespace {
// The receipts a file holds, read by a world of its own from the file alone (no log beside it
// at its name is taken for its own).
QList<int> ReceiptsIn(const QString& file)
{
    TEmuWorld reader;
    TEmuWorldConfig config = FileWorld(file);
    reader.reset(config);
    QList<int> numbers;
    for (const TEmuFNDocument& doc : EmuFN::Archive(reader.device()))
        if (doc.type == EmuFN::FindReceipt)
            numbers.append(doc.number);
    return numbers;
}

} // namespace

TEST(EmuStore, AStoreMovedOrDeletedMidRunHoldsEveryCommitAnsweredAsSuccess)
{
    enum class TMove { File, FileAndLog, Delete };
    struct TCase {
        const char* name;
        TMove move;
        // The next call finds it, or a reset of the world lets go of it first.
        bool byReset;
        // Another program reads the file as it is moved: its log cannot be written into it then,
        // and goes with it instead.
        bool otherReading = false;
    };
    const TCase cases[] = {
        {"moved without its log, found by the next call", TMove::File, false},
        {"moved with its log, found by the next call", TMove::FileAndLog, false},
        {"deleted, found by the next call", TMove::Delete, false},
        {"moved without its log, let go by a reset", TMove::File, true},
        {"deleted, let go by a reset", TMove::Delete, true},
        {"moved while another program reads it", TMove::File, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("registers.db"));
        const QString backup = folder.filePath(QStringLiteral("backup.db"));
        auto setup = ResetEmuWorld(FileWorld(file));
        TFendrix driver;
        RegisterFN(driver);
        QList<int> made;
        for (int n = 0; n < 6; ++n) {
            SellReceipt(driver, {100 + n});
            made.append(driver.DocumentNumber());
        }
        // The last commits are in the log only: the file alone does not hold them yet.
        ASSERT_GT(QFileInfo(file + QStringLiteral("-wal")).size(), 0);
        sqlite3* reader = nullptr;
        if (c.otherReading) {
            ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &reader), SQLITE_OK);
            // Closed as this program closes a file that was moved: no checkpoint, no log removed.
            sqlite3_db_config(reader, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            ASSERT_EQ(
                sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM documents", nullptr, nullptr, nullptr), SQLITE_OK);
            setup.world.store()->setBusyTimeout(100);
        }

        switch (c.move) {
        case TMove::File: ASSERT_TRUE(QFile::rename(file, backup)); break;
        case TMove::FileAndLog:
            ASSERT_TRUE(QFile::rename(file, backup));
            ASSERT_TRUE(QFile::rename(file + QStringLiteral("-wal"), backup + QStringLiteral("-wal")));
            break;
        case TMove::Delete: ASSERT_TRUE(QFile::remove(file)); break;
        }

        QString kept = backup;
        if (c.byReset) {
            ResetEmuWorld(FileWorld(file));
        } else {
            // The call that finds it answers an error and writes nothing; the user is told once
            // where the documents are and that a new register starts at the usual path.
            driver.setCheckType(0);
            EXPECT_EQ(driver.OpenCheck(), EmuCode::MemoryFailed);
            ASSERT_EQ(setup.ui.storeNotices.size(), 1);
            const QString notice = setup.ui.storeNotices[0];
            if (c.move == TMove::Delete) {
                const QStringList copies
                    = QDir(folder.path()).entryList({QStringLiteral("registers.db.deleted-*")}, QDir::Files);
                ASSERT_EQ(copies.size(), 1);
                kept = folder.filePath(copies[0]);
                EXPECT_TRUE(notice.contains(QStringLiteral("удалён"))) << notice.toStdString();
            } else {
                EXPECT_TRUE(notice.contains(QStringLiteral("перемещён"))) << notice.toStdString();
            }
            EXPECT_TRUE(notice.contains(QDir::toNativeSeparators(kept))) << notice.toStdString();
            EXPECT_TRUE(notice.contains(QStringLiteral("Начата работа с новой ККТ"))) << notice.toStdString();
            if (reader) {
                sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
                sqlite3_close(reader);
            }
            // The registers go on with a new register at the usual path, its log its own.
            EXPECT_EQ(EmuFN::Phase(setup.world.device()), TEmuFNPhase::Fresh);
            RegisterFN(driver);
            EXPECT_EQ(driver.DocumentNumber(), 1);
            ResetEmuWorld();
        }
        if (c.move == TMove::Delete && c.byReset) {
            const QStringList copies
                = QDir(folder.path()).entryList({QStringLiteral("registers.db.deleted-*")}, QDir::Files);
            ASSERT_EQ(copies.size(), 1);
            kept = folder.filePath(copies[0]);
        }
        ResetEmuWorld();
        // Where the file now is it holds every receipt: in itself, or (when it could not be
        // written then) with its log beside it.
        if (!c.otherReading)
            QFile::remove(kept + QStringLiteral("-wal"));
        else
            EXPECT_GT(QFileInfo(kept + QStringLiteral("-wal")).size(), 0);
        EXPECT_EQ(ReceiptsIn(kept), made);
    }
}

TEST(EmuStore, AnEmptyFileIsAStoreNotMadeYetAndAFullDiskIsNamedOnce)
{
    const QList<QPair<const char*, QByteArray>> empties
        = {{"no bytes", QByteArray()}, {"a header never written", QByteArray(8192, '\0')}};
    for (const auto& [name, content] : empties) {
        SCOPED_TRACE(name);
        // Where it can be written, it is simply the new store: nothing to tell.
        {
            QTemporaryDir folder;
            const QString file = folder.filePath(QStringLiteral("registers.db"));
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(content) == content.size());
            f.close();
            auto setup = ResetEmuWorld(FileWorld(file));
            TFendrix driver;
            RegisterFN(driver);
            EXPECT_TRUE(setup.ui.storeNotices.isEmpty());
            EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("registers.db.*")}, QDir::Files), QStringList());
            ResetEmuWorld();
            TEmuWorld again;
            again.reset(FileWorld(file));
            EXPECT_EQ(EmuFN::Archive(again.device()).size(), 1);
        }
        // On a full disk: the store is not there yet for want of space, told once as such; no
        // copy of the empty file is made; the register works once space comes back.
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("registers.db"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(content) == content.size());
        f.close();
        TFaultyDisk disk;
        disk.fillAfter(0);
        auto setup = ResetEmuWorld(FileWorld(file));
        ASSERT_EQ(setup.ui.storeNotices.size(), 1);
        EXPECT_TRUE(setup.ui.storeNotices[0].contains(QStringLiteral("нет места на диске")))
            << setup.ui.storeNotices[0].toStdString();
        TFendrix driver;
        for (int n = 0; n < 5; ++n) {
            EXPECT_EQ(driver.FNGetStatus(), EmuCode::MemoryFailed);
            EXPECT_EQ(driver.ResultCodeDescription(), QStringLiteral("Память ККТ недоступна: нет места на диске"));
        }
        EXPECT_EQ(setup.ui.storeNotices.size(), 1);
        EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("registers.db.*")}, QDir::Files), QStringList());
        disk.free();
        RegisterFN(driver);
        EXPECT_EQ(driver.DocumentNumber(), 1);
        SellReceipt(driver, {100});
        EXPECT_EQ(setup.ui.storeNotices.size(), 1);
        ResetEmuWorld();
    }
}

TEST(EmuStore, DamageFoundMidRunStopsTheCallAndTheFileIsPutAsideAsFound)
{
    struct TCase {
        const char* name;
        const char* sql;
    };
    // What another program (or a hand) leaves in the file while this program runs; the device's
    // version is moved on so that the next call reads what changed.
    const TCase cases[] = {
        {"the records dropped", "DROP TABLE records; UPDATE devices SET version=version+1"},
        {"the rows dropped", "DROP TABLE rows; UPDATE devices SET version=version+1"},
        {"the devices dropped", "DROP TABLE devices"},
        {"the device at version 0", "UPDATE devices SET version=0"},
        {"a record newer than its device",
            "UPDATE devices SET version=version+1;"
            "UPDATE records SET version=(SELECT version FROM devices WHERE id=(SELECT id FROM device_ids WHERE "
            "key='COM1'))+5 WHERE family=(SELECT id FROM family_ids WHERE name='fiscal "
            "storage')"},
        {"a record at version 0",
            "UPDATE devices SET version=version+1; UPDATE records SET version=0 WHERE family=(SELECT id FROM "
            "family_ids WHERE name='fiscal storage')"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("registers.db"));
        auto setup = ResetEmuWorld(FileWorld(file));
        TFendrix driver;
        RegisterFN(driver);
        SellReceipt(driver, {100});
        // Versions changed with their rows' checks made again (tables dropped as they are).
        if (QByteArray(c.sql).startsWith("DROP"))
            Sql(file, QString::fromLatin1(c.sql));
        else
            SqlResealed(file, QString::fromLatin1(c.sql));
        // The file as found: with its log written into it, as the program puts it aside.
        {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
            // Read first, so that the connection finds the log.
            ASSERT_EQ(sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr), SQLITE_OK);
            int log = -1, copied = -1;
            ASSERT_EQ(sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &log, &copied), SQLITE_OK);
            ASSERT_EQ(log, copied);
            sqlite3_close(db);
        }
        const QByteArray bytes = FileBytes(file);

        // The call answers an error, never success from what it could not read; the file is
        // put aside as it was found, once, and the user told once.
        driver.setCheckType(0);
        EXPECT_EQ(driver.OpenCheck(), EmuCode::MemoryFailed);
        EXPECT_TRUE(driver.ResultCodeDescription().contains(QStringLiteral("повреждена")))
            << driver.ResultCodeDescription().toStdString();
        ASSERT_EQ(setup.ui.storeNotices.size(), 1);
        EXPECT_FALSE(setup.ui.storeNotices[0].contains(QStringLiteral("Не удалось сохранить")));
        const QStringList aside = QDir(folder.path())
                                      .entryList({QStringLiteral("registers.db.damaged-*")}, QDir::Files)
                                      .filter(QRegularExpression(QStringLiteral("damaged-[0-9-]+$")));
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(FileBytes(folder.filePath(aside[0])), bytes);
        // A new register answers from then on.
        RegisterFN(driver);
        EXPECT_EQ(driver.DocumentNumber(), 1);
        EXPECT_EQ(setup.ui.storeNotices.size(), 1);
        ResetEmuWorld();
    }
}

TEST(EmuStore, AFailureIsToldOncePerStreakAndByItsCause)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("registers.db"));
    TFaultyDisk disk;
    auto setup = ResetEmuWorld(FileWorld(file));
    TFendrix driver;
    RegisterFN(driver);
    // Two streaks of a full disk, each of calls that fail between calls that only read (and
    // work): one notice each.
    for (int streak = 1; streak <= 2; ++streak) {
        SCOPED_TRACE(streak);
        disk.fillAfter(0);
        for (int n = 0; n < 6; ++n) {
            EXPECT_EQ(driver.FNGetStatus(), 0);
            EXPECT_EQ(SellReceiptIfYouCan(driver, {100 + n}), EmuCode::MemoryFailed);
        }
        EXPECT_EQ(setup.ui.storeNotices.size(), streak);
        EXPECT_TRUE(setup.ui.storeNotices.last().contains(QStringLiteral("нет места на диске")))
            << setup.ui.storeNotices.last().toStdString();
        disk.free();
        ASSERT_EQ(SellReceiptIfYouCan(driver, {500}), 0) << driver.ResultCodeDescription().toStdString();
    }
    ResetEmuWorld();
}

TEST(EmuStore, ASizeLimitedRunSellsOnWhileTheDatabaseFitsAndNamesTheLimitWhenItDoesNot)
{
    // Limits well above the database, and one below what the log would take before its
    // regular checkpoint: each sale is kept.
    for (const rlim_t limit : {rlim_t(2048) * 1024, rlim_t(600) * 1024}) {
        SCOPED_TRACE(limit);
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("registers.db"));
        auto setup = ResetEmuWorld(FileWorld(file));
        TFendrix driver;
        RegisterFN(driver);
        {
            TFileSizeLimit limited(limit);
            for (int n = 0; n < 150; ++n)
                ASSERT_EQ(SellReceiptIfYouCan(driver, {100 + n, 7}), 0)
                    << n << ": " << driver.ResultCodeDescription().toStdString();
        }
        EXPECT_LT(QFileInfo(file).size(), qint64(limit));
        EXPECT_TRUE(setup.ui.storeNotices.isEmpty());
        ExpectCountersAgree(setup.world.device());
        ResetEmuWorld();
    }
    // A limit the database itself outgrows: the call answers an error that names the limit, told
    // once; every receipt answered as made is kept.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("registers.db"));
    auto setup = ResetEmuWorld(FileWorld(file));
    TFendrix driver;
    RegisterFN(driver);
    QList<int> made;
    int refused = 0;
    {
        TFileSizeLimit limited(rlim_t(QFileInfo(file).size() + 64 * 1024));
        for (int n = 0; n < 400 && refused < 5; ++n) {
            if (const int result = SellReceiptIfYouCan(driver, {100 + n, 7}); result == 0) {
                made.append(driver.DocumentNumber());
            } else {
                ++refused;
                EXPECT_EQ(result, EmuCode::MemoryFailed);
                EXPECT_TRUE(driver.ResultCodeDescription().contains(QStringLiteral("предельного размера")))
                    << driver.ResultCodeDescription().toStdString();
            }
        }
    }
    EXPECT_EQ(refused, 5);
    // Told once per streak of refusals: a small change kept between two of them (a receipt
    // cancelled once the log was cut back) ends a streak.
    EXPECT_GE(setup.ui.storeNotices.size(), 1);
    EXPECT_LE(setup.ui.storeNotices.size(), refused);
    for (const QString& notice : std::as_const(setup.ui.storeNotices))
        EXPECT_TRUE(notice.contains(QStringLiteral("предельного размера"))) << notice.toStdString();
    ResetEmuWorld();
    const QList<int> kept = ReceiptsIn(file);
    for (int number : made)
        EXPECT_TRUE(kept.contains(number)) << number;
}

TEST(EmuStore, AStoreHeldByAnotherProgramAtTheStartDoesNotHoldTheStart)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("registers.db"));
    const QList<TEmuFNDocument> archive = FileWithAReceipt(file);
    // A call would wait far longer than this test may run: the start must not wait that long.
    TEmuStore::setDefaultBusyTimeout(10 * 60 * 1000);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    auto setup = ResetEmuWorld(FileWorld(file));
    // Told at once why the register does not answer yet; nothing was renamed.
    ASSERT_EQ(setup.ui.storeNotices.size(), 1);
    EXPECT_TRUE(setup.ui.storeNotices[0].contains(QStringLiteral("файл занят другой программой")))
        << setup.ui.storeNotices[0].toStdString();
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    TEmuStore::setDefaultBusyTimeout(15000);
    setup.world.store()->setBusyTimeout(15000);
    // Let go: the first call reads the register as the store holds it.
    TFendrix driver;
    EXPECT_EQ(driver.FNGetStatus(), 0) << driver.ResultCodeDescription().toStdString();
    ExpectSameDocuments(EmuFN::Archive(setup.world.device()), archive);
    SellReceipt(driver, {200});
    EXPECT_EQ(driver.DocumentNumber(), archive.size() + 1);
    EXPECT_EQ(setup.ui.storeNotices.size(), 1);
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("registers.db.*")}, QDir::Files), QStringList());
    ResetEmuWorld();
}

TEST(EmuStore, ANoticeAtTheStartComesOverTheWindowNotBeforeIt)
{
    TScriptedDialogs& dialogs = InstallScriptedDialogs();
    const std::unique_ptr<IEmuUi> ui = CreateEmuQtUi();
    // No window is up yet: the notice waits for the event loop, which runs once the window is
    // shown.
    for (QWidget* window : QApplication::topLevelWidgets())
        window->hide();
    ui->showStoreNotice(QStringLiteral("Память ККТ недоступна: файл занят другой программой"));
    EXPECT_TRUE(dialogs.shown.isEmpty());
    QWidget window;
    window.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].text.contains(QStringLiteral("файл занят другой программой")));
    // With the window up, a notice is shown at once.
    ui->showStoreNotice(QStringLiteral("Не удалось сохранить память ККТ: нет места на диске"));
    EXPECT_EQ(dialogs.shown.size(), 2);
}

TEST(EmuStore, ALogBesideAnEmptyFileIsAnotherFilesAndIsKeptNotRemoved)
{
    // The log of a store whose file was moved away while a program had it open.
    QTemporaryDir elsewhere;
    const QString other = elsewhere.filePath(QStringLiteral("registers.db"));
    QByteArray log;
    {
        ResetEmuWorld(FileWorld(other));
        TFendrix driver;
        RegisterFN(driver);
        SellReceipt(driver, {100});
        log = FileBytes(other + QStringLiteral("-wal"));
        ResetEmuWorld();
    }
    ASSERT_FALSE(log.isEmpty());
    for (const bool fileThere : {false, true}) {
        SCOPED_TRACE(fileThere ? "an empty file with it" : "no file with it");
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("registers.db"));
        QFile wal(file + QStringLiteral("-wal"));
        ASSERT_TRUE(wal.open(QIODevice::WriteOnly) && wal.write(log) == log.size());
        wal.close();
        if (fileThere) {
            QFile empty(file);
            ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        }
        ResetEmuWorld(FileWorld(file));
        TFendrix driver;
        RegisterFN(driver);
        EXPECT_EQ(driver.DocumentNumber(), 1);
        const QStringList kept
            = QDir(folder.path()).entryList({QStringLiteral("registers.db-wal.kept-*")}, QDir::Files);
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(FileBytes(folder.filePath(kept[0])), log);
        ResetEmuWorld();
    }
}
