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
// The register's notices about its memory are written as "notice <text>" (one line). It exits
// with 0 when every call succeeded (sell-through: when it stopped on its stop file).
#include "driver/Fendrix.h"
#include "emulator/EmuBackend.h"
#include "emulator/EmuUi.h"
#include "emulator/EmuWorld.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <cstdio>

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
            driver.setCheckType(1);
            driver.setPrice(Currency::fromRaw(1000000 + n * 100 + k));
            driver.setQuantity(1);
            driver.setTax1(1);
            driver.setDepartment(1);
            driver.setPaymentTypeSign(4);
            driver.setPaymentItemSign(1);
            driver.setSumm1Enabled(false);
            driver.setStringForPrinting(QStringLiteral("Товар %1").arg(k));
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
        driver.setCheckType(1);
        driver.setPrice(Currency::fromRaw(1000000 + n * 100 + k));
        driver.setQuantity(1);
        driver.setTax1(1);
        driver.setDepartment(1);
        driver.setPaymentTypeSign(4);
        driver.setPaymentItemSign(1);
        driver.setSumm1Enabled(false);
        driver.setStringForPrinting(QStringLiteral("Товар %1").arg(k));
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

bool SellThrough(TFendrix& driver, const QString& stop)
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
        if (const int code = SellOne(driver, n); code != 0) {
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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    SetFendrixBackendFactory(CreateEmulatorBackend);
    SetEmuUi(std::make_unique<TPrintedUi>());
    TEmuWorldConfig config = EmuWorld().config();
    config.devices[0].fnPhase = TEmuFNPhase::Fresh;
    config.storeFile = args[1];
    EmuWorld().reset(config);
    TFendrix driver;
    bool ok = false;
    if (args[2] == QLatin1String("register"))
        ok = Register(driver);
    else if (args[2] == QLatin1String("sell") && args.size() > 3)
        ok = Sell(driver, args[3].toInt());
    else if (args[2] == QLatin1String("documents"))
        ok = Documents(driver);
    else if (args[2] == QLatin1String("sell-through") && args.size() > 3)
        ok = SellThrough(driver, args[3]);
    std::fflush(stdout);
    if (!ok)
        std::fprintf(stderr, "(%d) %s\n", driver.ResultCode(), qPrintable(driver.ResultCodeDescription()));
    return ok ? 0 : 1;
}
