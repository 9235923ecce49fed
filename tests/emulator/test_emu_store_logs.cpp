// The registers' memory as users, their tools and their disks treat a data file: another file put
// at the path while programs sell, a log beside the file that is not its own, a file deleted or
// linked under another name, a refused write named until its cause is gone.
#include "FaultyDisk.h"
#include "FileSizeLimit.h"
#include "LockHolder.h"
#include "SaleLine.h"
#include "StoreFiles.h"
#include "StoreScenario.h"
#include "driver/Fendrix.h"
#include "emulator/EmuErrors.h"
#include "emulator/EmuStore.h"
#include "emulator/EmuStoreLog.h"
#include "emulator/EmuTesting.h"
#include "emulator/families/emuFN.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

// Opens a receipt and adds a line to it: the codes of the calls, the first that is not 0.
int OpenWithALine(TFendrix& driver, qint64 priceInKopecks)
{
    driver.setCheckType(0);
    if (const int code = driver.OpenCheck(); code != 0)
        return code;
    SetSaleLine(driver, Currency::fromRaw(priceInKopecks * 100), 2, QStringLiteral("Товар"));
    if (const int code = driver.FNOperation(); code != 0)
        return code;
    return driver.CheckSubTotal();
}

int CloseReceipt(TFendrix& driver)
{
    driver.setSumm1(driver.Summ1());
    driver.setTaxType(1);
    return driver.FNCloseCheckEx();
}

// Sells a receipt of one line: its number.
int SellReceipt(TFendrix& driver, qint64 priceInKopecks)
{
    EXPECT_EQ(OpenWithALine(driver, priceInKopecks), 0) << driver.ResultCodeDescription().toStdString();
    EXPECT_EQ(CloseReceipt(driver), 0) << driver.ResultCodeDescription().toStdString();
    return driver.DocumentNumber();
}

// The documents a register keeps: number → fiscal sign.
QHash<int, QString> DocumentsIn(TEmuDevice& device)
{
    QHash<int, QString> documents;
    for (const TEmuFNDocument& document : EmuFN::Archive(device))
        documents.insert(document.number, QString::number(document.fiscalSign));
    return documents;
}

void WriteFile(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QStringList Entries(const QString& folder, const QString& pattern)
{
    return QDir(folder).entryList({pattern}, QDir::Files, QDir::Name);
}

QStringList Lines(const QByteArray& output)
{
    return QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The second program (tests/helpers/StoreClient.cpp) running on a file, and what it wrote.
class TClient {
public:
    TClient(const QString& file, const QStringList& job)
    {
        FProcess.start(QStringLiteral(EMU_STORE_CLIENT), QStringList {file} + job);
        EXPECT_TRUE(FProcess.waitForStarted());
    }
    ~TClient()
    {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished();
        }
    }
    // Reads what it writes until `enough` holds (true) or it ended or two minutes passed (false).
    bool waitFor(const std::function<bool(const QStringList&)>& enough)
    {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            FOutput += FProcess.readAllStandardOutput();
            if (enough(Lines(FOutput)))
                return true;
            if (FProcess.state() == QProcess::NotRunning || waited.elapsed() > 120000)
                return false;
            FProcess.waitForReadyRead(100);
        }
    }
    // Waits for its end: true when it ended well.
    bool finish()
    {
        const bool ended = FProcess.waitForFinished(120000);
        FOutput += FProcess.readAllStandardOutput();
        FErrors += FProcess.readAllStandardError();
        EXPECT_EQ(FProcess.exitCode(), 0) << FErrors.toStdString();
        return ended && FProcess.exitStatus() == QProcess::NormalExit && FProcess.exitCode() == 0;
    }
    // Ends it at once (as the system ends a program killed), without waiting.
    void kill() { FProcess.kill(); }
    // It has ended (what it wrote is read).
    bool ended()
    {
        FOutput += FProcess.readAllStandardOutput();
        return FProcess.state() == QProcess::NotRunning || FProcess.waitForFinished(0);
    }
    QStringList lines() const { return Lines(FOutput); }
    // What it wrote to its error output (the store's warnings among them), once it ended.
    const QByteArray& errors() const { return FErrors; }

private:
    QProcess FProcess;
    QByteArray FOutput;
    QByteArray FErrors;
};

// Runs the second program to its end: its lines.
QStringList RunClient(const QString& file, const QStringList& job)
{
    TClient client(file, job);
    client.finish();
    return client.lines();
}

// The documents a store holds, read by the second program: number → fiscal sign.
QHash<int, QString> DocumentsOf(const QString& file)
{
    QHash<int, QString> documents;
    for (const QString& line : RunClient(file, {QStringLiteral("documents")}))
        if (line.startsWith(QLatin1String("document ")))
            documents.insert(line.section(QLatin1Char(' '), 1, 1).toInt(), line.section(QLatin1Char(' '), 2, 2));
    return documents;
}

// What a selling program answered for one file: the receipts' numbers, and the fiscal signs of
// those it found again.
struct TAnswered {
    QList<int> receipts;
    QHash<int, QString> signs;
};

// The lines of "sell-through" split at its failures: what it answered before the first (for the
// file it held then) and after it (for the file at the path).
QPair<TAnswered, TAnswered> SplitAtFailure(const QStringList& lines)
{
    QPair<TAnswered, TAnswered> answered;
    TAnswered* now = &answered.first;
    for (const QString& line : lines) {
        const QString word = line.section(QLatin1Char(' '), 0, 0);
        const int number = line.section(QLatin1Char(' '), 1, 1).toInt();
        if (word == QLatin1String("failed"))
            now = &answered.second;
        else if (word == QLatin1String("receipt"))
            now->receipts.append(number);
        else if (word == QLatin1String("sign"))
            now->signs.insert(number, line.section(QLatin1Char(' '), 2, 2));
    }
    return answered;
}

int Count(const QStringList& lines, const QString& word)
{
    return int(std::count_if(lines.cbegin(), lines.cend(),
        [&word](const QString& line) { return line.startsWith(word + QLatin1Char(' ')); }));
}

// Each receipt answered is a document of the file with the fiscal sign answered, and no number
// was answered twice.
void ExpectAllIn(const QList<TAnswered>& answered, const QHash<int, QString>& documents, const char* file)
{
    SCOPED_TRACE(file);
    QSet<int> seen;
    for (const TAnswered& program : answered) {
        for (int number : program.receipts) {
            EXPECT_FALSE(seen.contains(number)) << "answered twice: " << number;
            seen.insert(number);
            EXPECT_TRUE(documents.contains(number)) << "not in the file: " << number;
        }
        for (auto it = program.signs.cbegin(); it != program.signs.cend(); ++it)
            EXPECT_EQ(documents.value(it.key()), it.value()) << "document " << it.key();
    }
}

// The names in «» of a notice.
QStringList Named(const QString& notice)
{
    QStringList names;
    static const QRegularExpression quoted(QStringLiteral("«([^»]*)»"));
    for (auto it = quoted.globalMatch(notice); it.hasNext();)
        names.append(it.next().captured(1));
    return names;
}

} // namespace

TEST(EmuStoreLogs, AFilePutAtThePathWhileProgramsSellKeepsItsOwnDocumentsAndTheOldOneEachReceiptAnsweredForIt)
{
    enum class TPut { Backup, Swap, MovedOnto };
    const struct {
        const char* name;
        TPut put;
        // The programs on the old file wait (holding it) until the third sold on the new one.
        bool waiting;
    } cases[] = {
        {"a backup put back", TPut::Backup, false},
        {"two files swapped", TPut::Swap, false},
        {"another store moved onto the path", TPut::MovedOnto, false},
        {"a backup put back while the programs wait", TPut::Backup, true},
        {"two files swapped while the programs wait", TPut::Swap, true},
        {"another store moved onto the path while the programs wait", TPut::MovedOnto, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder, elsewhere;
        const QString file = folder.filePath(QStringLiteral("registers.db"));
        const QString stop = folder.filePath(QStringLiteral("stop"));
        // The old file: a registered register with receipts; the file to be put in its place: a
        // copy of it (a backup) or another store with documents of its own.
        RunClient(file, {QStringLiteral("register")});
        RunClient(file, {QStringLiteral("sell"), QStringLiteral("3")});
        const QString incoming = c.put == TPut::Backup ? folder.filePath(QStringLiteral("backup.db"))
            : c.put == TPut::Swap                      ? folder.filePath(QStringLiteral("other.db"))
                                                       : elsewhere.filePath(QStringLiteral("other.db"));
        if (c.put == TPut::Backup) {
            ASSERT_TRUE(QFile::copy(file, incoming));
        } else {
            RunClient(incoming, {QStringLiteral("register")});
            RunClient(incoming, {QStringLiteral("sell"), QStringLiteral("2")});
        }
        const QHash<int, QString> own = DocumentsOf(incoming);
        ASSERT_FALSE(own.isEmpty());

        // Two programs sell on the old file; it is replaced under them; a third program starts
        // on the file now at the path, whether or not the first two have let go of the old one.
        TClient first(file, {QStringLiteral("sell-through"), stop});
        TClient second(file, {QStringLiteral("sell-through"), stop});
        const auto signs = [](int n) { return [n](const QStringList& l) { return Count(l, "sign") >= n; }; };
        ASSERT_TRUE(first.waitFor(signs(2)));
        ASSERT_TRUE(second.waitFor(signs(2)));
        const QString pause = stop + QStringLiteral(".pause");
        if (c.waiting) {
            QFile(pause).open(QIODevice::WriteOnly);
            const auto paused = [](const QStringList& lines) { return lines.contains(QStringLiteral("paused")); };
            ASSERT_TRUE(first.waitFor(paused));
            ASSERT_TRUE(second.waitFor(paused));
        }
        QString old = folder.filePath(QStringLiteral("broken.db"));
        switch (c.put) {
        case TPut::Backup:
            ASSERT_TRUE(QFile::rename(file, old));
            ASSERT_TRUE(QFile::rename(incoming, file));
            break;
        case TPut::Swap:
            ASSERT_TRUE(QFile::rename(file, old));
            ASSERT_TRUE(QFile::rename(incoming, file));
            ASSERT_TRUE(QFile::rename(old, incoming));
            old = incoming;
            break;
        case TPut::MovedOnto: ASSERT_EQ(::rename(qPrintable(incoming), qPrintable(file)), 0); break;
        }
        TClient third(file, {QStringLiteral("sell-through"), stop + QStringLiteral("-third")});
        if (c.waiting) {
            // It found beside the file the log the waiting programs hold for theirs: kept, not
            // applied.
            ASSERT_TRUE(third.waitFor(signs(2)));
            const QStringList kept = third.lines().filter(QStringLiteral("журнал изменений другого файла"));
            ASSERT_EQ(kept.size(), 1);
            EXPECT_TRUE(QFileInfo::exists(Named(kept[0]).value(1))) << kept[0].toStdString();
            ASSERT_TRUE(QFile::remove(pause));
        }
        const auto switched = [](const QStringList& lines) {
            return Count(lines, QStringLiteral("failed")) > 0 && SplitAtFailure(lines).second.signs.size() >= 2;
        };
        ASSERT_TRUE(first.waitFor(switched));
        ASSERT_TRUE(second.waitFor(switched));
        ASSERT_TRUE(third.waitFor(signs(2)));
        QFile(stop).open(QIODevice::WriteOnly);
        QFile(stop + QStringLiteral("-third")).open(QIODevice::WriteOnly);
        ASSERT_TRUE(first.finish());
        ASSERT_TRUE(second.finish());
        ASSERT_TRUE(third.finish());

        // Each program that held the old file was told where it is, or (deleted) where its copy
        // is; every receipt it answered before is there, with no log beside it to apply.
        const auto [firstOld, firstNew] = SplitAtFailure(first.lines());
        const auto [secondOld, secondNew] = SplitAtFailure(second.lines());
        const auto [thirdBefore, thirdAll] = SplitAtFailure(QStringList {QStringLiteral("failed 0")} + third.lines());
        EXPECT_TRUE(thirdBefore.receipts.isEmpty());
        QStringList olds;
        for (TClient* client : {&first, &second}) {
            const QStringList notices
                = client->lines().filter(QRegularExpression(QStringLiteral("^notice Файл памяти эмулятора ККТ ")));
            ASSERT_FALSE(notices.isEmpty()) << client->lines().join(QLatin1Char('\n')).toStdString();
            const QStringList names = Named(notices.first());
            ASSERT_GE(names.size(), 2);
            EXPECT_EQ(names[0], QDir::toNativeSeparators(file));
            ASSERT_NE(names[1], names[0]) << notices.first().toStdString() << client->errors().toStdString();
            // Where it was when the program let go of it: its last name, or on the way there.
            if (c.put != TPut::MovedOnto) {
                EXPECT_TRUE(names[1] == QDir::toNativeSeparators(old)
                    || names[1] == QDir::toNativeSeparators(folder.filePath(QStringLiteral("broken.db"))))
                    << notices.first().toStdString();
            }
            olds.append(c.put == TPut::MovedOnto ? names[1] : old);
        }
        for (int k = 0; k < 2; ++k) {
            EXPECT_FALSE(QFileInfo(olds[k] + QStringLiteral("-wal")).size() > 0);
            ExpectAllIn({k == 0 ? firstOld : secondOld}, DocumentsOf(olds[k]), "the old file");
        }
        if (olds[0] == olds[1])
            ExpectAllIn({firstOld, secondOld}, DocumentsOf(olds[0]), "the old file");
        // The file put in place keeps its own documents, and holds each receipt answered after.
        const QHash<int, QString> now = DocumentsOf(file);
        for (auto it = own.cbegin(); it != own.cend(); ++it)
            EXPECT_EQ(now.value(it.key()), it.value()) << "its own document " << it.key();
        ExpectAllIn({firstNew, secondNew, thirdAll}, now, "the file put in place");
        for (const TAnswered& answered : {firstNew, secondNew, thirdAll})
            for (int number : answered.receipts)
                EXPECT_FALSE(own.contains(number)) << "a number of its own answered again: " << number;
    }
}

TEST(EmuStoreCause, AfterACloseRefusedForWantOfSpaceEveryCallNamesTheCauseUntilItIsGone)
{
    struct TCase {
        const char* name;
        bool sizeLimit;
        const char* cause;
    };
    const TCase cases[] = {
        {"a full disk", false, "нет места на диске"},
        {"the size limit", true, "предельного размера"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("registers.db"));
        TFaultyDisk disk;
        auto setup = ResetEmuWorld(FileWorld(file));
        TFendrix driver;
        RegisterFN(driver);
        ASSERT_EQ(OpenWithALine(driver, 100), 0);
        ASSERT_EQ(CloseReceipt(driver), 0);
        const int sold = driver.DocumentNumber();
        ASSERT_EQ(OpenWithALine(driver, 200), 0);

        // The close is refused for want of space; the receipt stays open, as the store holds it.
        std::unique_ptr<TFileSizeLimit> limit;
        // (A limit below what the file holds: no page past it can be written, as on a full disk.)
        if (c.sizeLimit)
            limit = std::make_unique<TFileSizeLimit>(rlim_t(8192));
        else
            disk.fillAfter(0);
        ASSERT_EQ(CloseReceipt(driver), EmuCode::MemoryFailed);
        ASSERT_TRUE(driver.ResultCodeDescription().contains(QString::fromUtf8(c.cause)))
            << driver.ResultCodeDescription().toStdString();
        // Every call after it succeeds or names that cause: never the register's refusal of a
        // state the failure left (a receipt still open) with the cause lost.
        const auto namesTheCause = [&](const char* call, int code) {
            SCOPED_TRACE(call);
            if (code != 0) {
                EXPECT_EQ(code, EmuCode::MemoryFailed);
                EXPECT_TRUE(driver.ResultCodeDescription().contains(QString::fromUtf8(c.cause)))
                    << driver.ResultCodeDescription().toStdString();
            }
        };
        for (int n = 0; n < 3; ++n) {
            driver.setCheckType(0);
            namesTheCause("OpenCheck", driver.OpenCheck());
            namesTheCause("FNGetStatus", driver.FNGetStatus());
            namesTheCause("CloseCheck", CloseReceipt(driver));
        }
        // The cancel is refused too: the receipt is still open, and the call that would open
        // another names the cause.
        EXPECT_EQ(driver.CancelCheck(), EmuCode::MemoryFailed);
        driver.setCheckType(0);
        EXPECT_EQ(driver.OpenCheck(), EmuCode::MemoryFailed);
        EXPECT_TRUE(driver.ResultCodeDescription().contains(QString::fromUtf8(c.cause)))
            << driver.ResultCodeDescription().toStdString();
        EXPECT_EQ(setup.ui.storeNotices.size(), 1);

        // Once the cause is gone the register answers as the store holds it, never the cause
        // again: the receipt is still open; cancelled, the next one takes the next number.
        limit.reset();
        disk.free();
        driver.setCheckType(0);
        EXPECT_EQ(driver.OpenCheck(), EmuCode::WrongReceiptState) << driver.ResultCodeDescription().toStdString();
        EXPECT_EQ(driver.CancelCheck(), 0) << driver.ResultCodeDescription().toStdString();
        ASSERT_EQ(OpenWithALine(driver, 300), 0) << driver.ResultCodeDescription().toStdString();
        ASSERT_EQ(CloseReceipt(driver), 0);
        EXPECT_EQ(driver.DocumentNumber(), sold + 1);
        ResetEmuWorld();
        TEmuWorld reader;
        reader.reset(FileWorld(file));
        const QList<TEmuFNDocument> archive = EmuFN::Archive(reader.device());
        ASSERT_EQ(archive.size(), sold + 1);
        EXPECT_EQ(archive.last().type, EmuFN::FindReceipt);
    }
}

namespace {

// The log of a database while it is open (its commits not yet written into it): its bytes.
QByteArray LogOfAnOpenDatabase(const QString& file, int pageSize, const QStringList& statements)
{
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
    const QString setup
        = QStringLiteral("PRAGMA page_size=%1; PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;").arg(pageSize);
    for (const QString& sql : QStringList {setup} + statements)
        EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
    const QByteArray log = FileBytes(file + QStringLiteral("-wal"));
    // Closed as a killed program leaves it: its log not written into it.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close(db);
    return log;
}

// The log of a register store while a program sells on it (`meanwhile` runs between two sales).
QByteArray LogOfAStoreSelling(const QString& file, const std::function<void(const QString&)>& meanwhile = {})
{
    auto setup = ResetEmuWorld(FileWorld(file));
    TFendrix seller;
    if (EmuFN::Phase(setup.world.device()) != TEmuFNPhase::Fiscalised)
        RegisterFN(seller);
    SellReceipt(seller, 700);
    if (meanwhile)
        meanwhile(file);
    SellReceipt(seller, 800);
    const QByteArray log = FileBytes(file + QStringLiteral("-wal"));
    ResetEmuWorld();
    return log;
}

} // namespace

TEST(EmuStoreLogs, ALogThatIsNotTheFilesOwnIsKeptAsFoundAndNeverApplied)
{
    QTemporaryDir others;
    const struct {
        const char* name;
        std::function<QByteArray(const QString& file)> log;
    } cases[] = {
        {"another program's database's log, of pages as small",
            [&](const QString&) {
                return LogOfAnOpenDatabase(others.filePath(QStringLiteral("notes1.db")), 1024,
                    {QStringLiteral("CREATE TABLE notes(text TEXT)"),
                        QStringLiteral("INSERT INTO notes VALUES('a'),('b')")});
            }},
        {"another program's database's log, of larger pages",
            [&](const QString&) {
                return LogOfAnOpenDatabase(others.filePath(QStringLiteral("notes2.db")), 4096,
                    {QStringLiteral("CREATE TABLE notes(text TEXT)"), QStringLiteral("INSERT INTO notes VALUES('a')")});
            }},
        {"another register store's log",
            [&](const QString&) { return LogOfAStoreSelling(others.filePath(QStringLiteral("other.db"))); }},
        // A copy of this very file, sold on after its log was written into it and started anew:
        // its log goes on from a later point than this file's.
        {"the log of a later copy of this file",
            [&](const QString& file) {
                const QString copy = others.filePath(QStringLiteral("copy.db"));
                EXPECT_TRUE(QFile::copy(file, copy));
                return LogOfAStoreSelling(copy, [](const QString& at) {
                    sqlite3* db = nullptr;
                    EXPECT_EQ(sqlite3_open(at.toUtf8().constData(), &db), SQLITE_OK);
                    // Read first, so that the connection finds the log.
                    EXPECT_EQ(
                        sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr), SQLITE_OK);
                    EXPECT_EQ(sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr),
                        SQLITE_OK);
                    EXPECT_EQ(QFileInfo(at + QStringLiteral("-wal")).size(), 0);
                    sqlite3_close(db);
                });
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("registers.db"));
        QHash<int, QString> own;
        {
            auto setup = ResetEmuWorld(FileWorld(file));
            TFendrix driver;
            RegisterFN(driver);
            for (int n = 0; n < 5; ++n)
                SellReceipt(driver, 100 + n);
            own = DocumentsIn(setup.world.device());
            ResetEmuWorld();
        }
        ASSERT_FALSE(QFileInfo::exists(file + QStringLiteral("-wal")));
        const QByteArray log = c.log(file);
        ASSERT_FALSE(log.isEmpty());
        WriteFile(file + QStringLiteral("-wal"), log);

        // The file opens as it is, with its own documents; the log is kept as it was found, and
        // the user is told where.
        auto setup = ResetEmuWorld(FileWorld(file));
        const QStringList kept = Entries(folder.path(), QStringLiteral("registers.db-wal.kept-*"));
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(FileBytes(folder.filePath(kept[0])), log);
        ASSERT_EQ(setup.ui.storeNotices.size(), 1);
        EXPECT_TRUE(setup.ui.storeNotices[0].contains(QDir::toNativeSeparators(folder.filePath(kept[0]))))
            << setup.ui.storeNotices[0].toStdString();
        EXPECT_EQ(DocumentsIn(setup.world.device()), own);
        EXPECT_TRUE(Entries(folder.path(), QStringLiteral("registers.db.damaged-*")).isEmpty());
        TFendrix driver;
        EXPECT_EQ(SellReceipt(driver, 900), own.size() + 1);
        ResetEmuWorld();
    }
}

TEST(EmuStoreLogs, ALogIsJudgedOnlyWhenNoOtherProgramCanWriteItOrTheFileMeanwhile)
{
    // Beside a store's file, another database's log (of pages four times as large): another
    // file's, once the file and the log can be read at one moment.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("registers.db"));
    const QString log = file + QStringLiteral("-wal"), index = file + QStringLiteral("-shm");
    {
        ResetEmuWorld(FileWorld(file));
        TFendrix driver;
        RegisterFN(driver);
        ResetEmuWorld();
    }
    WriteFile(log,
        LogOfAnOpenDatabase(folder.filePath(QStringLiteral("notes.db")), 4096,
            {QStringLiteral("CREATE TABLE notes(text TEXT)"), QStringLiteral("INSERT INTO notes VALUES('a')")}));
    // The locks another program's connection takes: the file's shared bytes (read while it is
    // open, written by the last one as it closes), and the index's bytes of its writer and its
    // checkpointer.
    const TLockSpec open {file, 0x40000002, 510}, closing {file, 0x40000002, 510, true};
    const TLockSpec writing {index, 120, 1, true}, checkpointing {index, 121, 1, true};
    const struct {
        const char* name;
        bool indexBeside;
        QList<TLockSpec> held;
        EmuStoreLog::TOwner owner;
    } cases[] = {
        {"nobody holds the file", true, {}, EmuStoreLog::TOwner::Foreign},
        {"no index beside the file", false, {}, EmuStoreLog::TOwner::Foreign},
        {"a program holds the file, idle", true, {open}, EmuStoreLog::TOwner::Foreign},
        {"a program writes the log", true, {open, writing}, EmuStoreLog::TOwner::Own},
        {"a program writes the log into the file", true, {open, checkpointing}, EmuStoreLog::TOwner::Own},
        {"the last program closes the file", true, {closing}, EmuStoreLog::TOwner::Own},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(index);
        if (c.indexBeside)
            WriteFile(index, QByteArray(32768, '\0'));
        const TLockHolder holder(c.held);
        ASSERT_TRUE(holder.holding());
        const EmuStoreLog::TVerdict verdict = EmuStoreLog::JudgeBeside(file, log, index);
        EXPECT_EQ(verdict.owner, c.owner) << verdict.why.toStdString();
    }
}

TEST(EmuStoreLogs, AFileRefusedOrFoundDamagedIsKeptWithItsLogExactlyAsFound)
{
    // Refused at the opening: another program's database with its own log, not yet written
    // into it.
    {
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("registers.db"));
        const QByteArray log = LogOfAnOpenDatabase(file, 4096,
            {QStringLiteral("CREATE TABLE notes(text TEXT)"), QStringLiteral("INSERT INTO notes VALUES('a'),('b')")});
        ASSERT_FALSE(log.isEmpty());
        WriteFile(file + QStringLiteral("-wal"), log);
        const QByteArray bytes = FileBytes(file);
        auto setup = ResetEmuWorld(FileWorld(file));
        const QStringList aside = Entries(folder.path(), QStringLiteral("registers.db.damaged-*"));
        ASSERT_EQ(aside.size(), 2) << aside.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(FileBytes(folder.filePath(aside[0])), bytes);
        EXPECT_EQ(aside[1], aside[0] + QStringLiteral("-wal"));
        EXPECT_EQ(FileBytes(folder.filePath(aside[1])), log);
        ASSERT_EQ(setup.ui.storeNotices.size(), 1);
        EXPECT_TRUE(setup.ui.storeNotices[0].contains(QDir::toNativeSeparators(folder.filePath(aside[0]))));
        ResetEmuWorld();
    }
    // Found damaged by a call, its last commits still in its log: the call commits nothing,
    // and the file and its log are put aside as they were.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("registers.db"));
    auto setup = ResetEmuWorld(FileWorld(file));
    TFendrix driver;
    RegisterFN(driver);
    SellReceipt(driver, 100);
    Sql(file, QStringLiteral("UPDATE devices SET version=0"));
    const QByteArray bytes = FileBytes(file), log = FileBytes(file + QStringLiteral("-wal"));
    ASSERT_FALSE(log.isEmpty());
    driver.setCheckType(0);
    EXPECT_EQ(driver.OpenCheck(), EmuCode::MemoryFailed);
    const QStringList aside = Entries(folder.path(), QStringLiteral("registers.db.damaged-*"));
    ASSERT_EQ(aside.size(), 2) << aside.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(FileBytes(folder.filePath(aside[0])), bytes);
    EXPECT_EQ(FileBytes(folder.filePath(aside[1])), log);
    ASSERT_EQ(setup.ui.storeNotices.size(), 1);
    EXPECT_TRUE(setup.ui.storeNotices[0].contains(QDir::toNativeSeparators(folder.filePath(aside[0]))));
    ResetEmuWorld();
}

TEST(EmuStoreLogs, ADeletedFileIsNamedWithAWholeCopyByEachProgramThatHeldIt)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("registers.db"));
    const QString stop = folder.filePath(QStringLiteral("stop"));
    RunClient(file, {QStringLiteral("register")});
    // Two programs sell on the file; it is deleted under them.
    TClient first(file, {QStringLiteral("sell-through"), stop});
    TClient second(file, {QStringLiteral("sell-through"), stop});
    const auto sold = [](const QStringList& lines) { return Count(lines, QStringLiteral("sign")) >= 2; };
    ASSERT_TRUE(first.waitFor(sold));
    ASSERT_TRUE(second.waitFor(sold));
    ASSERT_TRUE(QFile::remove(file));
    // Each finds it at its next call and names a copy of everything it answered for the file
    // (the same copy, when the other made it of the file as it last was).
    const auto told = [](const QStringList& lines) {
        return !lines.filter(QRegularExpression(QStringLiteral("^notice Файл памяти"))).isEmpty();
    };
    ASSERT_TRUE(first.waitFor(told));
    ASSERT_TRUE(second.waitFor(told));
    QFile(stop).open(QIODevice::WriteOnly);
    ASSERT_TRUE(first.finish());
    ASSERT_TRUE(second.finish());
    for (TClient* client : {&first, &second}) {
        SCOPED_TRACE(client == &first ? "the first program" : "the second program");
        const QString notice = client->lines().filter(QRegularExpression(QStringLiteral("^notice Файл памяти")))[0];
        EXPECT_TRUE(notice.contains(QStringLiteral("удалён"))) << notice.toStdString();
        const QString copy = Named(notice).value(1);
        ASSERT_TRUE(copy.contains(QStringLiteral("registers.db.deleted-"))) << notice.toStdString();
        ASSERT_TRUE(QFileInfo::exists(copy));
        ExpectAllIn({SplitAtFailure(client->lines()).first}, DocumentsOf(copy), "the copy");
    }
}

TEST(EmuStoreLogs, AFileDeletedUnderItsNameButLinkedUnderAnotherIsNamedByAName)
{
    for (const bool beside : {true, false}) {
        SCOPED_TRACE(beside ? "the other name beside it" : "the other name in another folder");
        QTemporaryDir folder, elsewhere;
        const QString file = folder.filePath(QStringLiteral("registers.db"));
        const QString link = (beside ? folder : elsewhere).filePath(QStringLiteral("linked.db"));
        auto setup = ResetEmuWorld(FileWorld(file));
        TFendrix driver;
        RegisterFN(driver);
        QList<int> sold;
        for (int n = 0; n < 3; ++n)
            sold.append(SellReceipt(driver, 100 + n));
        ASSERT_EQ(::link(qPrintable(file), qPrintable(link)), 0);
        ASSERT_TRUE(QFile::remove(file));
        driver.setCheckType(0);
        EXPECT_EQ(driver.OpenCheck(), EmuCode::MemoryFailed);
        ASSERT_EQ(setup.ui.storeNotices.size(), 1);
        const QString notice = setup.ui.storeNotices[0];
        EXPECT_FALSE(notice.contains(QStringLiteral("(deleted)"))) << notice.toStdString();
        // Every name it gives is a file that exists, and the one it names for the old memory holds
        // every receipt sold: the other name, or (out of sight) a copy.
        const QStringList names = Named(notice);
        ASSERT_GE(names.size(), 2);
        for (const QString& name : names)
            EXPECT_TRUE(QFileInfo::exists(name)) << name.toStdString();
        if (beside)
            EXPECT_EQ(names[1], QDir::toNativeSeparators(link));
        else
            EXPECT_TRUE(names[1].contains(QStringLiteral("registers.db.deleted-"))) << notice.toStdString();
        ResetEmuWorld();
        EXPECT_FALSE(QFileInfo(names[1] + QStringLiteral("-wal")).size() > 0);
        ExpectAllIn({{sold, {}}}, DocumentsOf(names[1]), "the old memory");
    }
}

TEST(EmuStoreLogs, AProgramOpeningTheFileNeverSetsAsideTheLogOfAnotherStillUsingIt)
{
    enum class TOther {
        // Writes the log into the file after each receipt: the file's count of commits rises and
        // the log starts anew at the next commit, between any two readings of them.
        Checkpointing,
        // Killed while it sells, with many descriptors open between the file's and the index's:
        // ending, it holds the index for a while after the file's lock is gone.
        Killed,
    };
    const struct {
        const char* name;
        TOther other;
        // Programs in turn, and the openings beside each (killed: until the system ended it).
        int programs;
        int openings;
    } cases[] = {
        {"beside a program writing its log into the file after each receipt", TOther::Checkpointing, 1, 400},
        {"beside programs killed as they sell", TOther::Killed, 12, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("registers.db"));
        const QString stop = folder.filePath(QStringLiteral("stop"));
        RunClient(file, {QStringLiteral("register")});
        QList<TAnswered> answered;
        int openings = 0;
        for (int program = 0; program < c.programs; ++program) {
            TClient other(file,
                c.other == TOther::Checkpointing
                    ? QStringList {QStringLiteral("checkpointing"), QStringLiteral("sell-through"), stop}
                    : QStringList {QStringLiteral("crowded"), QStringLiteral("sell"), QStringLiteral("0")});
            const auto sold = [](const QStringList& lines) { return Count(lines, QStringLiteral("receipt")) >= 2; };
            ASSERT_TRUE(other.waitFor(sold)) << other.lines().join(QLatin1Char('\n')).toStdString();
            // This program opens the file again and again while the other holds it (and, killed,
            // while the system ends it, and once after).
            const auto open = [&] {
                const auto store = TEmuStore::openFile(file);
                EXPECT_TRUE(store->available()) << store->problem().toStdString();
                ++openings;
            };
            if (c.other == TOther::Killed) {
                other.kill();
                while (!other.ended())
                    open();
                open();
            } else {
                for (int n = 0; n < c.openings; ++n)
                    open();
                QFile(stop).open(QIODevice::WriteOnly);
                ASSERT_TRUE(other.finish());
            }
            // It never found its file gone or its memory failing.
            const auto [before, after] = SplitAtFailure(other.lines());
            EXPECT_TRUE(after.receipts.isEmpty()) << other.lines().join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(other.lines().filter(QStringLiteral("notice")).isEmpty())
                << other.lines().join(QLatin1Char('\n')).toStdString();
            answered.append(before);
        }
        // No log was set aside, and every receipt each program was told was sold is in the file.
        EXPECT_EQ(Entries(folder.path(), QStringLiteral("registers.db-wal.kept-*")), QStringList())
            << openings << " openings";
        ExpectAllIn(answered, DocumentsOf(file), "the file");
    }
}
