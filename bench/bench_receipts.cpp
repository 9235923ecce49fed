// Fiscal storage receipts through the driver layer on the emulated register, with the register's
// memory in a file, against the size of the fiscal archive, each beside what plain SQLite takes
// for the same work on a file set up as the store sets up its own (pages of the store's size, a
// WAL log, synchronous=NORMAL, the same checkpoint threshold):
//   BM_FNReceipts/documents:N    five-item receipts (opening, items, subtotal, extended close) on
//                                a register whose archive holds N documents: receipts per second,
//                                the average cost of one call and the bytes written per receipt,
//                                and of each call's time, each call's bytes and each receipt's
//                                bytes the least, the median and the most
//   BM_PlainSQLiteSameBytes/documents:N   one transaction that writes as many bytes as a call of
//                                BM_FNReceipts/documents:N did on average (whole pages, updated
//                                in place): its time as above, and the register call's mean and
//                                median over the transaction's
//   BM_FindDocument/documents:N  FNFindDocument of a document spread over the archive: each
//                                call's time as above and the bytes written
//   BM_PlainPointLookup/rows:N   a 1 KB blob read by its integer key from a table of N such rows,
//                                looked up in the same order: its time as above, and the mean and
//                                median of FNFindDocument over it
//   BM_FirstCallOfANewProcess    a new process opens the file and asks the fiscal storage's
//                                status: the time to that answer and the process's resident memory
//   BM_FirstCallAtALongOpenSession   the same, on a register whose one open session holds N
//                                receipts sold through the driver
//   BM_ReceiptsInALongOpenSession    two-item receipts sold in that session: the bytes written per
//                                receipt and the average cost of one call, with the least, median
//                                and most of each as above
//   BM_SellersMemory             a new process sells N two-item receipts: its resident memory
//                                after the first receipts and at the end
//   BM_PlainSQLiteTransaction    for comparison: one transaction writing one 1 KB row, on a WAL
//                                file with the store's synchronisation
// The archives are seeded once per size, directly as documents in one transaction (not through
// calls); the long open sessions through the driver, a thousand receipts per transaction. Each
// run starts from a copy of the seeded file. The plain SQLite figures that compare with a
// register's take the register's from the run of its benchmark before them (run them together).
#include "driver/Fendrix.h"
#include "emulator/EmuBackend.h"
#include "emulator/EmuSql.h"
#include "emulator/EmuStore.h"
#include "emulator/EmuTesting.h"
#include "emulator/families/emuFN.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sqlite3.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// ---- A VFS that counts the bytes SQLite writes (database, log and journal together) ---------

std::atomic<qint64> WrittenBytes {0};
sqlite3_vfs* RealVfs = nullptr;

struct TCountingFile {
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_file* Real(sqlite3_file* file) { return reinterpret_cast<TCountingFile*>(file)->real; }

int CountingClose(sqlite3_file* f)
{
    const int rc = Real(f)->pMethods ? Real(f)->pMethods->xClose(Real(f)) : SQLITE_OK;
    return rc;
}
int CountingRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset)
{
    return Real(f)->pMethods->xRead(Real(f), buffer, amount, offset);
}
int CountingWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset)
{
    WrittenBytes += amount;
    return Real(f)->pMethods->xWrite(Real(f), buffer, amount, offset);
}
int CountingTruncate(sqlite3_file* f, sqlite3_int64 size) { return Real(f)->pMethods->xTruncate(Real(f), size); }
int CountingSync(sqlite3_file* f, int flags) { return Real(f)->pMethods->xSync(Real(f), flags); }
int CountingFileSize(sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); }
int CountingLock(sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
int CountingUnlock(sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
int CountingCheckReservedLock(sqlite3_file* f, int* out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); }
int CountingFileControl(sqlite3_file* f, int op, void* arg)
{
    return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int CountingSectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int CountingDeviceCharacteristics(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }
int CountingShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out)
{
    return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, out);
}
int CountingShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void CountingShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
int CountingShmUnmap(sqlite3_file* f, int deleteFlag) { return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag); }
int CountingFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out)
{
    return Real(f)->pMethods->xFetch(Real(f), offset, amount, out);
}
int CountingUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* page)
{
    return Real(f)->pMethods->xUnfetch(Real(f), offset, page);
}

const sqlite3_io_methods CountingMethods = {3, CountingClose, CountingRead, CountingWrite, CountingTruncate,
    CountingSync, CountingFileSize, CountingLock, CountingUnlock, CountingCheckReservedLock, CountingFileControl,
    CountingSectorSize, CountingDeviceCharacteristics, CountingShmMap, CountingShmLock, CountingShmBarrier,
    CountingShmUnmap, CountingFetch, CountingUnfetch};

int CountingOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    auto* counting = reinterpret_cast<TCountingFile*>(file);
    counting->real = reinterpret_cast<sqlite3_file*>(counting + 1);
    counting->base.pMethods = nullptr;
    const int rc = RealVfs->xOpen(RealVfs, name, counting->real, flags, outFlags);
    if (counting->real->pMethods)
        counting->base.pMethods = &CountingMethods;
    return rc;
}

// Makes the counting VFS the default one (before any store is opened).
void InstallCountingVfs()
{
    static sqlite3_vfs vfs;
    RealVfs = sqlite3_vfs_find(nullptr);
    vfs = *RealVfs;
    vfs.zName = "counting";
    vfs.szOsFile = int(sizeof(TCountingFile)) + RealVfs->szOsFile;
    vfs.xOpen = CountingOpen;
    sqlite3_vfs_register(&vfs, 1);
}

// ---- Archives of a given size ------------------------------------------------------------

QTemporaryDir& Folder()
{
    static QTemporaryDir folder;
    return folder;
}

TEmuWorldConfig FileWorld(const QString& file)
{
    TEmuWorldConfig config;
    config.storeFile = file;
    return config;
}

// A five-item receipt of the archive as a sale makes it.
TEmuFNDocument SeededReceipt(int n)
{
    TEmuFNDocument doc;
    doc.type = EmuFN::FindReceipt;
    doc.sessionNumber = 2;
    doc.receiptNumber = n;
    doc.operationType = 1;
    doc.taxSystem = 1;
    for (int k = 1; k <= 5; ++k) {
        TEmuFNItem item;
        item.name = QStringLiteral("%1 Товар").arg(k);
        item.price = Currency::fromRaw(1000000 + k * 100);
        item.quantity = 1.5;
        item.sum = Currency::fromRaw((1000000 + k * 100) * 3 / 2);
        item.tax = 1;
        item.paymentTypeSign = 4;
        item.paymentItemSign = 1;
        doc.sum = Currency::fromRaw(doc.sum.raw() + item.sum.raw());
        doc.items << item;
    }
    doc.cash = doc.sum;
    return doc;
}

// A store file whose register holds `documents` documents in its archive (made once).
QString SeededFile(int documents)
{
    static QMap<int, QString> made;
    if (made.contains(documents))
        return made[documents];
    const QString file = Folder().filePath(QStringLiteral("seeded-%1.db").arg(documents));
    {
        auto setup = ResetEmuWorld(FileWorld(file));
        TEmuDevice& device = setup.world.device();
        const std::shared_ptr<TEmuStore> store = setup.world.store();
        TEmuDeviceLock lock(device.mutex());
        store->begin();
        for (int number = EmuFN::Archive(device).size() + 1, n = 1; number <= documents; ++number, ++n)
            EmuFN::AddDocument(device, SeededReceipt(n));
        device.save();
        if (!store->commit())
            std::fprintf(stderr, "the seeded archive was not kept\n");
    }
    // Closing the store copies its log into the file.
    ResetEmuWorld();
    made[documents] = file;
    return file;
}

// A fresh copy of a seeded file for one run.
QString CopyOf(const QString& seeded)
{
    static int runs = 0;
    const QString copy = Folder().filePath(QStringLiteral("run-%1.db").arg(++runs));
    QFile::copy(seeded, copy);
    return copy;
}

QString WorkingCopy(int documents) { return CopyOf(SeededFile(documents)); }

// ---- Each call's time and each receipt's bytes ----

// The times and bytes of the calls and the bytes of the receipts of one run.
struct TSpread {
    std::vector<double> callUs;
    std::vector<double> callBytes;
    std::vector<double> receiptBytes;
    bool on = false;
};
TSpread Spread;

// The call's result, its time and the bytes it wrote kept.
template <typename Fn> int Timed(Fn&& call)
{
    if (!Spread.on)
        return call();
    const qint64 written = WrittenBytes;
    QElapsedTimer timer;
    timer.start();
    const int result = call();
    Spread.callUs.push_back(double(timer.nsecsElapsed()) / 1e3);
    Spread.callBytes.push_back(double(WrittenBytes - written));
    return result;
}

double Mean(const std::vector<double>& values)
{
    double sum = 0;
    for (const double value : values)
        sum += value;
    return values.empty() ? 0 : sum / double(values.size());
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The least, the median, the most and the mean of what was gathered, as counters named `name`.
void Report(benchmark::State& state, const char* name, std::vector<double> values)
{
    if (values.empty())
        return;
    std::sort(values.begin(), values.end());
    state.counters[std::string(name) + " min"] = values.front();
    state.counters[std::string(name) + " median"] = values[values.size() / 2];
    state.counters[std::string(name) + " max"] = values.back();
    state.counters[std::string(name) + " mean"] = Mean(values);
}

// What a register's call took in the last run of a benchmark, by the size of its archive: for
// the plain SQLite figures beside it.
struct TCallFigures {
    double meanUs = 0;
    double medianUs = 0;
    double meanBytes = 0;
};
QMap<int, TCallFigures> ReceiptCalls;
QMap<int, TCallFigures> FindCalls;

// Gathers each call's time and each receipt's bytes while it lives, then reports them.
class TGathered {
public:
    explicit TGathered(benchmark::State& state) : FState(state)
    {
        Spread = {};
        Spread.on = true;
    }
    ~TGathered()
    {
        Spread.on = false;
        Report(FState, "call us", Spread.callUs);
        Report(FState, "call bytes", Spread.callBytes);
        Report(FState, "receipt bytes", Spread.receiptBytes);
    }
    TGathered(const TGathered&) = delete;
    TGathered& operator=(const TGathered&) = delete;
    // The figures of the calls gathered so far.
    TCallFigures calls() const { return {Mean(Spread.callUs), Median(Spread.callUs), Mean(Spread.callBytes)}; }
    // A receipt is sold: what was written since the last one.
    void receipt()
    {
        Spread.receiptBytes.push_back(double(WrittenBytes - FWritten));
        FWritten = WrittenBytes;
    }

private:
    benchmark::State& FState;
    qint64 FWritten = WrittenBytes;
};

// A receipt of two items as a cashier sells it; false when a call was refused.
bool SellTwoItems(TFendrix& driver, int n)
{
    driver.setCheckType(0);
    if (Timed([&] { return driver.OpenCheck(); }) != 0)
        return false;
    for (int k = 1; k <= 2; ++k) {
        driver.setCheckType(1);
        driver.setPrice(Currency::fromRaw(10000 + (n % 97) * 100 + k * 100));
        driver.setQuantity(k);
        driver.setTax1(1);
        driver.setDepartment(k);
        driver.setPaymentTypeSign(4);
        driver.setPaymentItemSign(1);
        driver.setSumm1Enabled(false);
        driver.setStringForPrinting(QStringLiteral("Товар %1").arg((n + k) % 20));
        if (Timed([&] { return driver.FNOperation(); }) != 0)
            return false;
    }
    if (Timed([&] { return driver.CheckSubTotal(); }) != 0)
        return false;
    driver.setSumm1(driver.Summ1());
    driver.setTaxType(1);
    return Timed([&] { return driver.FNCloseCheckEx(); }) == 0;
}

// A store file whose register has one open session of `receipts` receipts sold through the
// driver (made once).
QString LongSessionFile(int receipts)
{
    static QMap<int, QString> made;
    if (made.contains(receipts))
        return made[receipts];
    const QString file = Folder().filePath(QStringLiteral("session-%1.db").arg(receipts));
    {
        auto setup = ResetEmuWorld(FileWorld(file));
        const std::shared_ptr<TEmuStore> store = setup.world.store();
        TFendrix driver;
        if (driver.FNBeginCloseSession() == 0)
            driver.PrintReportWithCleaning();
        for (int n = 0; n < receipts;) {
            store->begin();
            for (const int end = qMin(receipts, n + 1000); n < end; ++n)
                if (!SellTwoItems(driver, n))
                    std::fprintf(stderr, "receipt %d was refused: %d\n", n, driver.ResultCode());
            if (!store->commit())
                std::fprintf(stderr, "the seeded session was not kept\n");
        }
    }
    ResetEmuWorld();
    made[receipts] = file;
    return file;
}

// The resident memory of this process, in MB.
double ResidentMB()
{
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A line of a receipt, in a function of its own that is never inlined, so that a profiler can
// count what one takes (valgrind --tool=callgrind --toggle-collect='*ReceiptLine*').
[[gnu::noinline]] int ReceiptLine(TFendrix& driver) { return driver.FNOperation(); }

void SellFiveItems(TFendrix& driver, benchmark::State& state)
{
    driver.setCheckType(0);
    Timed([&] { return driver.OpenCheck(); });
    for (int k = 1; k <= 5; ++k) {
        driver.setCheckType(1);
        driver.setPrice(Currency::fromRaw(1000000 + k * 100));
        driver.setQuantity(1.5);
        driver.setTax1(1);
        driver.setDepartment(1);
        driver.setPaymentTypeSign(4);
        driver.setPaymentItemSign(1);
        driver.setSumm1Enabled(false);
        driver.setStringForPrinting(QStringLiteral("%1 Товар").arg(k));
        Timed([&] { return ReceiptLine(driver); });
    }
    Timed([&] { return driver.CheckSubTotal(); });
    driver.setSumm1(driver.Summ1());
    driver.setTaxType(1);
    if (Timed([&] { return driver.FNCloseCheckEx(); }) != 0)
        state.SkipWithError("a receipt was refused");
}

// A receipt is eight calls: OpenCheck, five FNOperation, CheckSubTotal and FNCloseCheckEx.
constexpr int CallsPerReceipt = 8;

} // namespace

static void BM_FNReceipts(benchmark::State& state)
{
    const QString file = WorkingCopy(int(state.range(0)));
    ResetEmuWorld(FileWorld(file));
    TFendrix driver;
    driver.FNGetStatus();
    const qint64 written = WrittenBytes;
    TGathered gathered(state);
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        SellFiveItems(driver, state);
        gathered.receipt();
    }
    const double elapsedUs = double(timer.nsecsElapsed()) / 1e3;
    const double receipts = double(state.iterations());
    ReceiptCalls[int(state.range(0))] = gathered.calls();
    state.counters["receipts/s"] = benchmark::Counter(receipts, benchmark::Counter::kIsRate);
    state.counters["us/call"] = elapsedUs / (receipts * CallsPerReceipt);
    state.counters["bytes/receipt"] = double(WrittenBytes - written) / receipts;
    ResetEmuWorld();
}
BENCHMARK(BM_FNReceipts)
    ->ArgName("documents")
    ->Arg(1000)
    ->Arg(100000)
    ->Iterations(500)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

namespace {

// ---- Plain SQLite, set up as the store sets up its file ----

// A new file of plain SQLite with the store's page size, log and synchronisation.
sqlite3* PlainFile(const char* name)
{
    static int runs = 0;
    const QString file = Folder().filePath(QStringLiteral("%1-%2.db").arg(QLatin1String(name)).arg(++runs));
    sqlite3* db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    const QByteArray setup = QStringLiteral("PRAGMA page_size=%1; PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                                            "PRAGMA wal_autocheckpoint=%2; PRAGMA journal_size_limit=1048576;"
                                            "CREATE TABLE t(id INTEGER PRIMARY KEY, data BLOB NOT NULL)")
                                 .arg(TEmuStore::NewPageSize)
                                 .arg(1048576 / TEmuStore::NewPageSize)
                                 .toUtf8();
    sqlite3_exec(db, setup.constData(), nullptr, nullptr, nullptr);
    return db;
}

// Each step's time (us), gathered.
template <typename Fn> void TimedStep(std::vector<double>& times, Fn&& step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    times.push_back(double(timer.nsecsElapsed()) / 1e3);
}

} // namespace

static void BM_PlainSQLiteSameBytes(benchmark::State& state)
{
    const TCallFigures call = ReceiptCalls.value(int(state.range(0)));
    if (call.meanBytes <= 0) {
        state.SkipWithError("run BM_FNReceipts of the same archive before it");
        return;
    }
    sqlite3* db = PlainFile("plain-same-bytes");
    // Rows of which each fills a page of its own, so that a row updated is a page written.
    constexpr int Rows = 64;
    QByteArray row(TEmuStore::NewPageSize * 2 / 3, 'x');
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t(id, data) VALUES(?1, ?2)", -1, &insert, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int id = 0; id < Rows; ++id) {
        sqlite3_bind_int(insert, 1, id);
        sqlite3_bind_blob(insert, 2, row.constData(), int(row.size()), SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(insert);
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(db, "UPDATE t SET data=?2 WHERE id=?1", -1, &update, nullptr);
    // The pages a commit writes to the log, each with its frame's header: as many on average as
    // make the call's bytes.
    double pages = call.meanBytes / double(TEmuStore::NewPageSize + 24);
    double owed = 0;
    int next = 0;
    const auto transaction = [&] {
        owed += pages;
        const int now = int(owed);
        owed -= now;
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int n = 0; n < now; ++n) {
            row[0] = char(row[0] + 1);
            sqlite3_bind_int(update, 1, next++ % Rows);
            sqlite3_bind_blob(update, 2, row.constData(), int(row.size()), SQLITE_STATIC);
            if (sqlite3_step(update) != SQLITE_DONE)
                state.SkipWithError("the row was not written");
            sqlite3_reset(update);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    };
    // The log's checkpoints write too: the pages per commit are set by what a first run wrote.
    constexpr int Calibration = 2000;
    const qint64 start = WrittenBytes;
    for (int n = 0; n < Calibration; ++n)
        transaction();
    pages *= call.meanBytes * Calibration / double(qMax<qint64>(1, WrittenBytes - start));
    std::vector<double> times;
    const qint64 written = WrittenBytes;
    for (auto _ : state)
        TimedStep(times, transaction);
    state.counters["bytes/transaction"] = double(WrittenBytes - written) / double(state.iterations());
    state.counters["call bytes mean"] = call.meanBytes;
    Report(state, "transaction us", times);
    state.counters["call/plain mean"] = call.meanUs / Mean(times);
    state.counters["call/plain median"] = call.medianUs / Median(times);
    sqlite3_finalize(update);
    sqlite3_close(db);
}
BENCHMARK(BM_PlainSQLiteSameBytes)
    ->ArgName("documents")
    ->Arg(1000)
    ->Arg(100000)
    ->Iterations(4000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// The document looked up at the n-th step of a run over `documents`: spread over the archive.
static int Scattered(qint64 n, int documents) { return int((n * 7919) % documents) + 1; }

static void BM_FindDocument(benchmark::State& state)
{
    const int documents = int(state.range(0));
    ResetEmuWorld(FileWorld(WorkingCopy(documents)));
    TFendrix driver;
    driver.FNGetStatus();
    int n = 0;
    {
        TGathered gathered(state);
        const qint64 written = WrittenBytes;
        for (auto _ : state) {
            driver.setDocumentNumber(Scattered(++n, documents));
            if (Timed([&] { return driver.FNFindDocument(); }) != 0)
                state.SkipWithError("a document was not found");
        }
        FindCalls[documents] = gathered.calls();
        state.counters["bytes/call"] = double(WrittenBytes - written) / double(state.iterations());
    }
    ResetEmuWorld();
}
BENCHMARK(BM_FindDocument)
    ->ArgName("documents")
    ->Arg(100000)
    ->Iterations(20000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

static void BM_PlainPointLookup(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const TCallFigures find = FindCalls.value(rows);
    if (find.meanUs <= 0) {
        state.SkipWithError("run BM_FindDocument of the same archive before it");
        return;
    }
    sqlite3* db = PlainFile("plain-lookup");
    {
        QByteArray blob(1024, '\0');
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t(id, data) VALUES(?1, ?2)", -1, &insert, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (int id = 1; id <= rows; ++id) {
            for (qsizetype k = 0; k < blob.size(); ++k)
                blob[k] = char((id * 31 + k * 7) & 0xFF);
            sqlite3_bind_int(insert, 1, id);
            sqlite3_bind_blob(insert, 2, blob.constData(), int(blob.size()), SQLITE_STATIC);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_finalize(insert);
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    }
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT data FROM t WHERE id=?1", -1, &select, nullptr);
    std::vector<double> times;
    int n = 0;
    for (auto _ : state) {
        TimedStep(times, [&] {
            sqlite3_bind_int(select, 1, Scattered(++n, rows));
            if (sqlite3_step(select) != SQLITE_ROW)
                state.SkipWithError("a row was not found");
            // Taken as the store takes a document's bytes.
            const QByteArray data(
                static_cast<const char*>(sqlite3_column_blob(select, 0)), sqlite3_column_bytes(select, 0));
            benchmark::DoNotOptimize(data.constData());
            sqlite3_reset(select);
        });
    }
    Report(state, "lookup us", times);
    state.counters["find/plain mean"] = find.meanUs / Mean(times);
    state.counters["find/plain median"] = find.medianUs / Median(times);
    sqlite3_finalize(select);
    sqlite3_close(db);
}
BENCHMARK(BM_PlainPointLookup)
    ->ArgName("rows")
    ->Arg(100000)
    ->Iterations(20000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// The child's side: opens the store, asks the fiscal storage's status, and prints the time it
// took from the start of the open, the resident memory of the process then, and the time the
// open alone took.
static int FirstCall(const QString& file)
{
    QElapsedTimer timer;
    timer.start();
    ResetEmuWorld(FileWorld(file));
    const double openMs = double(timer.nsecsElapsed()) / 1e6;
    TFendrix driver;
    const int result = driver.FNGetStatus();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    std::printf("%d %d %.3f %.1f %.3f\n", result, driver.DocumentNumber(), ms, ResidentMB(), openMs);
    return result == 0 ? 0 : 1;
}

static QString Program;

// A new process's first call on copies of `seeded`, which holds at least `documents` documents.
static void FirstCallOn(benchmark::State& state, const QString& seeded, int documents)
{
    double ms = 0;
    double mb = 0;
    double openMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString file = CopyOf(seeded);
        state.ResumeTiming();
        QProcess child;
        child.start(Program, {QStringLiteral("--first-call"), file});
        if (!child.waitForFinished(120000) || child.exitCode() != 0) {
            state.SkipWithError("the new process failed");
            break;
        }
        const QStringList fields = QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
        if (fields.size() != 5 || fields[1].toInt() < documents) {
            state.SkipWithError("the new process did not see the archive");
            break;
        }
        ms += fields[2].toDouble();
        mb += fields[3].toDouble();
        openMs += fields[4].toDouble();
    }
    state.counters["first call ms"] = ms / double(state.iterations());
    state.counters["of it open ms"] = openMs / double(state.iterations());
    state.counters["resident MB"] = mb / double(state.iterations());
}

static void BM_FirstCallOfANewProcess(benchmark::State& state)
{
    const int documents = int(state.range(0));
    FirstCallOn(state, SeededFile(documents), documents);
}
BENCHMARK(BM_FirstCallOfANewProcess)
    ->ArgName("documents")
    ->Arg(100000)
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

static void BM_FirstCallAtALongOpenSession(benchmark::State& state)
{
    const int receipts = int(state.range(0));
    FirstCallOn(state, LongSessionFile(receipts), receipts);
}
BENCHMARK(BM_FirstCallAtALongOpenSession)
    ->ArgName("receipts")
    ->Arg(100000)
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

static void BM_ReceiptsInALongOpenSession(benchmark::State& state)
{
    ResetEmuWorld(FileWorld(CopyOf(LongSessionFile(int(state.range(0))))));
    TFendrix driver;
    driver.FNGetStatus();
    const qint64 written = WrittenBytes;
    TGathered gathered(state);
    QElapsedTimer timer;
    timer.start();
    int n = 0;
    for (auto _ : state) {
        if (!SellTwoItems(driver, ++n))
            state.SkipWithError("a receipt was refused");
        gathered.receipt();
    }
    const double receipts = double(state.iterations());
    // A two-item receipt is six calls.
    state.counters["us/call"] = double(timer.nsecsElapsed()) / 1e3 / (receipts * 6);
    state.counters["bytes/receipt"] = double(WrittenBytes - written) / receipts;
    ResetEmuWorld();
}
BENCHMARK(BM_ReceiptsInALongOpenSession)
    ->ArgName("receipts")
    ->Arg(100000)
    ->Iterations(500)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// The child's side: sells `receipts` receipts on the register of `file` and prints its resident
// memory after the first hundred receipts and at the end.
static int Sell(const QString& file, int receipts)
{
    ResetEmuWorld(FileWorld(file));
    TFendrix driver;
    double start = 0;
    for (int n = 0; n < receipts; ++n) {
        if (!SellTwoItems(driver, n)) {
            std::fprintf(stderr, "receipt %d was refused: %d\n", n, driver.ResultCode());
            return 1;
        }
        if (n == 99)
            start = ResidentMB();
    }
    std::printf("%.1f %.1f\n", start, ResidentMB());
    return 0;
}

static void BM_SellersMemory(benchmark::State& state)
{
    const int receipts = int(state.range(0));
    for (auto _ : state) {
        QProcess child;
        child.start(Program, {QStringLiteral("--sell"), WorkingCopy(1000), QString::number(receipts)});
        if (!child.waitForFinished(-1) || child.exitCode() != 0) {
            state.SkipWithError("the selling process failed");
            break;
        }
        const QStringList fields = QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
        if (fields.size() != 2) {
            state.SkipWithError("the selling process said nothing");
            break;
        }
        state.counters["MB after 100"] = fields[0].toDouble();
        state.counters["MB at the end"] = fields[1].toDouble();
        state.counters["MB grown"] = fields[1].toDouble() - fields[0].toDouble();
    }
}
BENCHMARK(BM_SellersMemory)->ArgName("receipts")->Arg(100000)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

static void BM_PlainSQLiteTransaction(benchmark::State& state)
{
    static int runs = 0;
    const QString file = Folder().filePath(QStringLiteral("plain-%1.db").arg(++runs));
    sqlite3* db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db,
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
        "CREATE TABLE t(id INTEGER PRIMARY KEY, data BLOB NOT NULL)",
        nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t(data) VALUES(?1)", -1, &insert, nullptr);
    const QByteArray row(1024, 'x');
    const qint64 written = WrittenBytes;
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_blob(insert, 1, row.constData(), int(row.size()), SQLITE_STATIC);
        if (sqlite3_step(insert) != SQLITE_DONE)
            state.SkipWithError("the row was not written");
        sqlite3_reset(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    state.counters["bytes/transaction"] = double(WrittenBytes - written) / double(state.iterations());
    sqlite3_finalize(insert);
    sqlite3_close(db);
}
BENCHMARK(BM_PlainSQLiteTransaction)->UseRealTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SetFendrixBackendFactory(CreateEmulatorBackend);
    if (argc == 3 && std::strcmp(argv[1], "--first-call") == 0)
        return FirstCall(QString::fromLocal8Bit(argv[2]));
    if (argc == 4 && std::strcmp(argv[1], "--sell") == 0)
        return Sell(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    // SQLite set up as the programs' first store sets it up, before the counting layer
    // initialises it.
    EmuSqlSetUp();
    InstallCountingVfs();
    Program = QString::fromLocal8Bit(argv[0]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
