// The emulated registers' memory: a store in a file outlives the world that wrote it, two
// programs share it, a killed program loses no document whose call returned, and a store that
// cannot be read is kept aside while a new register starts.
#include "ScriptedDialogs.h"
#include "driver/Fendrix.h"
#include "emulator/EmuStore.h"
#include "emulator/EmuTesting.h"
#include "emulator/dialogs/EmuPropertiesDialog.h"
#include "emulator/families/emuFN.h"
#include "emulator/families/emuGoods.h"
#include "emulator/families/emuReceipts.h"
#include "emulator/families/emuRegisters.h"
#include "emulator/families/emuTables.h"

#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

namespace {

// A world of one register whose fiscal storage is not registered yet, kept in `file`.
TEmuWorldConfig FileWorld(const QString& file)
{
    TEmuWorldConfig config;
    config.devices[0].fnPhase = TEmuFNPhase::Fresh;
    config.storeFile = file;
    return config;
}

void RegisterFN(TFendrix& driver)
{
    driver.setReportTypeInt(0);
    ASSERT_EQ(driver.FNBeginRegistrationReport(), 0);
    driver.setINN(QStringLiteral("7707083893"));
    driver.setKKTRegistrationNumber(QStringLiteral("0000000001010091"));
    driver.setTaxType(1);
    driver.setWorkMode(0);
    ASSERT_EQ(driver.FNBuildRegistrationReport(), 0);
}

void SellReceipt(TFendrix& driver, const QList<qint64>& pricesInKopecks, int tag1008 = 0)
{
    driver.setCheckType(0);
    ASSERT_EQ(driver.OpenCheck(), 0);
    for (qint64 price : pricesInKopecks) {
        driver.setCheckType(1);
        driver.setPrice(Currency::fromRaw(price * 100));
        driver.setQuantity(1);
        driver.setTax1(1);
        driver.setDepartment(2);
        driver.setPaymentTypeSign(4);
        driver.setPaymentItemSign(1);
        driver.setSumm1Enabled(false);
        driver.setStringForPrinting(QStringLiteral("Товар"));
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
    std::array<Currency, EmuRegisters::Count> cash{};
    std::array<int, EmuRegisters::Count> operations{};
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
    EXPECT_EQ(device.state<TEmuReceiptState>().session.size(), 3);
}

TEST(EmuStore, TwoProgramsShareOneRegisterAndNeverIssueANumberTwice)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("registers.db"));

    // One program registers and sells; the other reads the same documents and goes on.
    EXPECT_EQ(Numbers(RunClient({file, QStringLiteral("register")}), QStringLiteral("registered")), QList<int>{1});
    EXPECT_EQ(Numbers(RunClient({file, QStringLiteral("sell"), QStringLiteral("3")}), QStringLiteral("receipt")),
        QList<int>({3, 4, 5})); // 2 opened the session
    const QStringList read = RunClient({file, QStringLiteral("documents")});
    EXPECT_EQ(Numbers(read, QStringLiteral("last")), QList<int>{5});
    EXPECT_EQ(Numbers(read, QStringLiteral("document")), QList<int>({1, 2, 3, 4, 5}));
    EXPECT_EQ(Numbers(RunClient({file, QStringLiteral("sell"), QStringLiteral("2")}), QStringLiteral("receipt")),
        QList<int>({6, 7}));

    // Both selling at once: each number once, none skipped.
    QProcess first, second;
    first.start(QStringLiteral(EMU_STORE_CLIENT), {file, QStringLiteral("sell"), QStringLiteral("40")});
    second.start(QStringLiteral(EMU_STORE_CLIENT), {file, QStringLiteral("sell"), QStringLiteral("40")});
    ASSERT_TRUE(first.waitForFinished(120000));
    ASSERT_TRUE(second.waitForFinished(120000));
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    const auto split = [](QProcess& p) { return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts); };
    QList<int> numbers = Numbers(split(first), QStringLiteral("receipt")) + Numbers(split(second), QStringLiteral("receipt"));
    std::sort(numbers.begin(), numbers.end());
    QList<int> expected;
    for (int n = 8; n < 88; ++n)
        expected.append(n);
    EXPECT_EQ(numbers, expected);

    // The fiscal signs the other program read are those of the documents kept.
    TEmuWorld world;
    world.reset(FileWorld(file));
    const QList<TEmuFNDocument> archive = EmuFN::Archive(world.device());
    ASSERT_EQ(archive.size(), 87);
    for (qsizetype i = 0; i < archive.size(); ++i)
        EXPECT_EQ(archive[i].number, i + 1);
    for (const QString& line : read) {
        if (!line.startsWith(QLatin1String("document ")))
            continue;
        const int number = line.section(QLatin1Char(' '), 1, 1).toInt();
        EXPECT_EQ(line.section(QLatin1Char(' '), 2, 2), QString::number(archive[number - 1].fiscalSign)) << number;
    }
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
        returned += Numbers(QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts), QStringLiteral("receipt"));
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
        EXPECT_EQ(device.state<TEmuReceiptState>().session.size(), receiptsInSession);
    }
}

TEST(EmuStore, AStoreThatCannotBeReadIsKeptAsideAndANewRegisterStarts)
{
    struct TCase {
        const char* name;
        std::function<void(const QString& file)> spoil;
    };
    const auto sql = [](const QString& file, const char* statement) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, statement, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    };
    const TCase cases[] = {
        {"bytes that are no database", [](const QString& file) {
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QByteArray(9000, 'x'));
         }},
        {"a database torn in the middle", [](const QString& file) {
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.seek(4096);
             f.write(QByteArray(4096 * 2, '\xA5'));
         }},
        {"written by a newer layout", [&sql](const QString& file) { sql(file, "PRAGMA user_version=99"); }},
        {"another program's database", [&sql](const QString& file) {
             QFile::remove(file);
             sql(file, "CREATE TABLE notes(text TEXT)");
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("registers.db"));
        {
            // A register with documents, then the program ends and the file is spoilt.
            ResetEmuWorld(FileWorld(file));
            TFendrix driver;
            RegisterFN(driver);
            SellReceipt(driver, {100});
            ResetEmuWorld();
        }
        c.spoil(file);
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
        // Told once: the next start finds the new memory and says nothing.
        auto again = ResetEmuWorld(FileWorld(file));
        EXPECT_TRUE(again.ui.storeNotices.isEmpty());
        EXPECT_EQ(EmuFN::Phase(again.world.device()), TEmuFNPhase::Fiscalised);
        ResetEmuWorld();
    }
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
    EXPECT_EQ(dialog.storeText(), QStringLiteral("Память ККТ хранится в файле: %1").arg(QDir::toNativeSeparators(file)));

    // "Нет": nothing changes.
    dialogs.answers.enqueue(TMsgResult::No);
    dialog.resetDevice();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].icon, TMsgIcon::Warning);
    EXPECT_EQ(dialogs.shown[0].defaultButton, TMsgResult::No);
    EXPECT_EQ(EmuFN::Archive(setup.world.device()).size(), 3);

    // "Да": a new register, here and in the memory the next start reads.
    dialogs.answers.enqueue(TMsgResult::Yes);
    dialog.resetDevice();
    TEmuDevice& device = setup.world.device();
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
