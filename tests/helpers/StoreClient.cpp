// A second program on the emulated registers' memory, for the tests of the shared store. It
// opens the store named on its command line (the default register, its fiscal storage not yet
// registered unless the store holds it) and does one job, writing one line per result:
//   register        registers the fiscal storage: "registered <document number>"
//   sell <n>        sells n receipts (0: until killed): "receipt <document number>" as each
//                   receipt's call returns; with 0, a receipt left open by a killed run is
//                   cancelled first; otherwise a receipt the register refuses to open (another
//                   program's is open) is tried again, each refusal told as "refused <code>"
//   documents       "last <number>", then "document <number> <fiscal sign>" for each document
//   sell-through <stop file>
//                   sells receipts until the stop file exists, through failures of the memory
//                   (a file moved or replaced under it): "receipt <document number>" as each
//                   receipt's close returns, then "sign <document number> <fiscal sign>" as
//                   found again; a call refused is told as "refused <code>" (another program's
//                   receipt is open: the receipt is opened again) or "failed <code>" (the
//                   receipt is begun anew); while the file "<stop file>.pause" exists it makes
//                   no call, holding the store open, and says "paused" once
// Before the job, any of these words may stand, each changing how it holds the store:
//   checkpointing   after each receipt, a connection of its own writes the log into the file
//                   (the log then starts anew at the next commit)
//   crowded         it keeps as many descriptors open as it may, the file's (a second one, made
//                   once the store is open: "crowded <descriptor>") below them all and the
//                   index's above, so that a run killed leaves go of the file's lock long before
//                   the index's (the system closes a process's descriptors in their order)
// The register's notices about its memory are written as "notice <text>" (one line). It exits
// with 0 when every call succeeded (sell-through: when it stopped on its stop file).
#include "SaleLine.h"
#include "driver/Fendrix.h"
#include "emulator/EmuBackend.h"
#include "emulator/EmuSql.h"
#include "emulator/EmuStoreFiles.h"
#include "emulator/EmuUi.h"
#include "emulator/EmuWorld.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The notices are written out, one line each; no dialog is ever opened.
class TPrintedUi final : public IEmuUi {
public:
    std::optional<TEmuConnectionSettings> showProperties(const TEmuConnectionSettings&, qintptr) override
    {
        return std::nullopt;
    }
    void showTables(const TEmuConnectionSettings&, int, qintptr) override { }
    void showStoreNotice(const QString& text) override
    {
        std::printf("notice %s\n", qPrintable(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '))));
        std::fflush(stdout);
    }
};

bool Register(TFendrix& driver)
{
    driver.setReportTypeInt(0);
    if (driver.FNBeginRegistrationReport() != 0)
        return false;
    driver.setINN(QStringLiteral("7707083893"));
    driver.setKKTRegistrationNumber(QStringLiteral("0000000001010091"));
    driver.setTaxType(1);
    driver.setWorkMode(0);
    if (driver.FNBuildRegistrationReport() != 0)
        return false;
    std::printf("registered %d\n", driver.DocumentNumber());
    return true;
}

bool Sell(TFendrix& driver, int count)
{
    for (int n = 1; count == 0 || n <= count; ++n) {
        driver.setCheckType(0);
        if (count == 0 && n == 1) {
            // Alone on the register: a receipt left open by a run that was killed is cancelled
            // first, as a cashier would.
            if (driver.OpenCheck() != 0 && (driver.CancelCheck() != 0 || driver.OpenCheck() != 0))
                return false;
        } else {
            // Beside another program: while its receipt is open the register refuses this one's;
            // each refusal is told and the receipt is tried again.
            int refusals = 0;
            while (driver.OpenCheck() != 0) {
                std::printf("refused %d\n", driver.ResultCode());
                if (++refusals > 100000)
                    return false;
            }
        }
        for (int k = 1; k <= 2; ++k) {
            SetSaleLine(driver, Currency::fromRaw(1000000 + n * 100 + k), 1, QStringLiteral("Товар %1").arg(k));
            if (driver.FNOperation() != 0)
                return false;
        }
        if (driver.CheckSubTotal() != 0)
            return false;
        driver.setSumm1(driver.Summ1());
        driver.setTaxType(1);
        if (driver.FNCloseCheckEx() != 0)
            return false;
        std::printf("receipt %d\n", driver.DocumentNumber());
        std::fflush(stdout);
    }
    return true;
}

// One receipt of two lines, its number and fiscal sign written out; the code of the first call
// that is not 0 (a refused OpenCheck is told and tried again).
int SellOne(TFendrix& driver, int n)
{
    driver.setCheckType(0);
    int code = 0;
    for (int refusals = 0; (code = driver.OpenCheck()) == 104 && refusals < 100000; ++refusals)
        std::printf("refused %d\n", code);
    if (code != 0)
        return code;
    for (int k = 1; k <= 2; ++k) {
        SetSaleLine(driver, Currency::fromRaw(1000000 + n * 100 + k), 1, QStringLiteral("Товар %1").arg(k));
        if ((code = driver.FNOperation()) != 0)
            return code;
    }
    if ((code = driver.CheckSubTotal()) != 0)
        return code;
    driver.setSumm1(driver.Summ1());
    driver.setTaxType(1);
    if ((code = driver.FNCloseCheckEx()) != 0)
        return code;
    const int number = driver.DocumentNumber();
    std::printf("receipt %d\n", number);
    std::fflush(stdout);
    driver.setDocumentNumber(number);
    if ((code = driver.FNFindDocument()) != 0)
        return code;
    std::printf("sign %d %s\n", number, qPrintable(driver.FiscalSignAsString()));
    std::fflush(stdout);
    return 0;
}

bool SellThrough(TFendrix& driver, const QString& stop, const std::function<void()>& afterEach)
{
    int failures = 0;
    const QString pause = stop + QStringLiteral(".pause");
    for (int n = 1; !QFileInfo::exists(stop); ++n) {
        if (QFileInfo::exists(pause)) {
            std::printf("paused\n");
            std::fflush(stdout);
            while (QFileInfo::exists(pause) && !QFileInfo::exists(stop))
                QThread::msleep(5);
        }
        const int code = SellOne(driver, n);
        afterEach();
        if (code != 0) {
            std::printf("failed %d\n", code);
            std::fflush(stdout);
            std::fprintf(stderr, "(%d) %s\n", code, qPrintable(driver.ResultCodeDescription()));
            if (++failures > 1000)
                return false;
            // Not at full speed against a memory that cannot be used.
            QThread::msleep(10);
        }
    }
    return true;
}

bool Documents(TFendrix& driver)
{
    if (driver.FNGetStatus() != 0)
        return false;
    const int last = driver.DocumentNumber();
    std::printf("last %d\n", last);
    for (int number = 1; number <= last; ++number) {
        driver.setDocumentNumber(number);
        if (driver.FNFindDocument() != 0)
            return false;
        std::printf("document %d %s\n", driver.DocumentNumber(), qPrintable(driver.FiscalSignAsString()));
    }
    return true;
}

// A connection of its own on `file` that writes the whole log into the file when asked (the
// next commit then starts the log anew).
class TCheckpointer {
public:
    explicit TCheckpointer(const QString& file)
    {
        EmuSqlSetUp();
        if (sqlite3_open_v2(file.toUtf8().constData(), &FDb, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            return;
        sqlite3_busy_timeout(FDb, 1000);
        // Unsynced, a checkpoint takes microseconds: the log starts anew right after the file's
        // count of commits rose.
        sqlite3_exec(FDb, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    }
    ~TCheckpointer() { sqlite3_close(FDb); }
    TCheckpointer(const TCheckpointer&) = delete;
    TCheckpointer& operator=(const TCheckpointer&) = delete;
    void checkpoint() { sqlite3_wal_checkpoint_v2(FDb, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr); }

private:
    sqlite3* FDb = nullptr;
};

// Takes every descriptor the process may open but a few (left for the store), keeping the lowest
// free; returns it (-1 when none could be taken).
int Crowd()
{
    // Up to 2^18 where the system lets it raise its limit that far, else as many as it may.
    rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        const rlimit wanted {std::max<rlim_t>(limit.rlim_cur, 1 << 18), std::max<rlim_t>(limit.rlim_max, 1 << 18)};
        if (setrlimit(RLIMIT_NOFILE, &wanted) != 0 && limit.rlim_cur < limit.rlim_max) {
            limit.rlim_cur = limit.rlim_max;
            setrlimit(RLIMIT_NOFILE, &limit);
        }
    }
    const int low = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (low < 0)
        return -1;
    const rlim_t most = getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
    for (rlim_t n = 0; n + 64 < std::min<rlim_t>(most, 1 << 18); ++n)
        if (::fcntl(low, F_DUPFD_CLOEXEC, low + 1) < 0)
            break;
    return low;
}

// Gives the store's file, open by now, the descriptor `low` too.
bool PutFileBelow(const QString& file, int low)
{
    const QString held = EmuStoreFiles::HeldName(EmuStoreFiles::FileIdOf(file));
    if (held.isEmpty())
        return false;
    const int fd = held.section(QLatin1Char('/'), -1).toInt();
    if (::dup3(fd, low, O_CLOEXEC) != low)
        return false;
    std::printf("crowded %d\n", low);
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    bool checkpointing = false, crowded = false;
    while (args.size() > 2 && (args[2] == QLatin1String("checkpointing") || args[2] == QLatin1String("crowded"))) {
        (args[2] == QLatin1String("checkpointing") ? checkpointing : crowded) = true;
        args.removeAt(2);
    }
    if (args.size() < 3)
        return 2;
    const int low = crowded ? Crowd() : -1;
    if (crowded && low < 0)
        return 2;
    SetFendrixBackendFactory(CreateEmulatorBackend);
    SetEmuUi(std::make_unique<TPrintedUi>());
    TEmuWorldConfig config = EmuWorld().config();
    config.devices[0].fnPhase = TEmuFNPhase::Fresh;
    config.storeFile = args[1];
    EmuWorld().reset(config);
    TFendrix driver;
    if (crowded && (driver.FNGetStatus() != 0 || !PutFileBelow(args[1], low)))
        return 2;
    std::optional<TCheckpointer> checkpointer;
    if (checkpointing)
        checkpointer.emplace(args[1]);
    bool ok = false;
    if (args[2] == QLatin1String("register"))
        ok = Register(driver);
    else if (args[2] == QLatin1String("sell") && args.size() > 3)
        ok = Sell(driver, args[3].toInt());
    else if (args[2] == QLatin1String("documents"))
        ok = Documents(driver);
    else if (args[2] == QLatin1String("sell-through") && args.size() > 3)
        ok = SellThrough(driver, args[3], [&checkpointer] {
            if (checkpointer)
                checkpointer->checkpoint();
        });
    std::fflush(stdout);
    if (!ok)
        std::fprintf(stderr, "(%d) %s\n", driver.ResultCode(), qPrintable(driver.ResultCodeDescription()));
    return ok ? 0 : 1;
}
