// Writes a register's memory as the release it is built with keeps it, through that release's
// driver: a registered register, two closed sessions with receipts, a session left open with
// two receipts, the X report and the session reports printed, two logical devices. It then lets
// go of the file (its log written into it) and copies it out, with the facts the same driver
// answered about it in a key=value file (tests/emulator/data/README.md).
//
//   fixture_writer <file.db> <file.expected> <commit>
//
// Built against an earlier tree by make-fixture.sh; the calls it makes exist in every release
// that kept the registers' memory in a file, so the one source serves them all.
#include "driver/Fendrix.h"
#include "emulator/EmuBackend.h"
#include "emulator/EmuWorld.h"
#include "emulator/families/emuPaper.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <stdexcept>

namespace {

// A failed call ends the run with the call's name and the register's answer.
class TRun {
public:
    explicit TRun(TFendrix& driver) : FDriver(driver) { }
    void operator()(const char* what, int result) const
    {
        if (result != 0)
            throw std::runtime_error(QStringLiteral("%1: (%2) %3")
                                         .arg(QLatin1String(what))
                                         .arg(FDriver.ResultCode())
                                         .arg(FDriver.ResultCodeDescription())
                                         .toStdString());
    }

private:
    TFendrix& FDriver;
};

// An amount as the register keeps it, exactly: "1234.50" (four places when it has them).
QString Money(Currency amount)
{
    const qint64 raw = amount.raw();
    const quint64 magnitude = raw < 0 ? quint64(-raw) : quint64(raw);
    const QString sign = raw < 0 ? QStringLiteral("-") : QString();
    if (magnitude % 100 == 0)
        return sign
            + QStringLiteral("%1.%2").arg(magnitude / 10000).arg(magnitude % 10000 / 100, 2, 10, QLatin1Char('0'));
    return sign + QStringLiteral("%1.%2").arg(magnitude / 10000).arg(magnitude % 10000, 4, 10, QLatin1Char('0'));
}

// The facts, in the order they were asked.
class TFacts {
public:
    void add(const QString& key, const QString& value) { FLines << key + QLatin1Char('=') + value; }
    void add(const QString& key, qint64 value) { add(key, QString::number(value)); }
    void comment(const QString& text) { FLines << QStringLiteral("# ") + text; }
    void append(const TFacts& other) { FLines << other.FLines; }
    QByteArray bytes() const { return (FLines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(); }

private:
    QStringList FLines;
};

struct TLine {
    const char* name;
    qint64 priceKopecks;
    double quantity;
    int tax;
};

// One receipt of a kind (0 sale, 2 sale return), paid in cash (with this much handed over; 0:
// the exact total) or by card.
void Receipt(TFendrix& driver, const TRun& run, int cashier, int checkType, std::initializer_list<TLine> lines,
    bool card, qint64 handedKopecks = 0)
{
    driver.setPassword(cashier);
    driver.setCheckType(checkType);
    run("OpenCheck", driver.OpenCheck());
    for (const TLine& line : lines) {
        driver.setCheckType(checkType == 2 ? 2 : 1);
        driver.setPrice(Currency::fromRaw(line.priceKopecks * 100));
        driver.setQuantity(line.quantity);
        driver.setSumm1Enabled(false);
        driver.setTax1(line.tax);
        driver.setDepartment(1);
        driver.setPaymentTypeSign(4);
        driver.setPaymentItemSign(1);
        driver.setStringForPrinting(QString::fromUtf8(line.name));
        run("FNOperation", driver.FNOperation());
    }
    run("CheckSubTotal", driver.CheckSubTotal());
    const Currency total = driver.Summ1();
    driver.setSumm1(card ? Currency() : handedKopecks ? Currency::fromRaw(handedKopecks * 100) : total);
    driver.setSumm2(card ? total : Currency());
    driver.setSumm3(Currency());
    driver.setSumm4(Currency());
    driver.setRoundingSumm(0);
    driver.setTaxType(1);
    driver.setStringForPrinting(QString());
    run("FNCloseCheckEx", driver.FNCloseCheckEx());
}

// Prints a report and adds the lines it printed (what the paper holds beyond what it held before)
// under its key.
void Report(
    TFacts& facts, TFendrix& driver, const TRun& run, const QString& key, const char* what, int (TFendrix::*print)())
{
    TEmuDevice& device = EmuWorld().device(0);
    const qsizetype before = EmuPaper::Lines(device).size();
    run(what, (driver.*print)());
    const QStringList lines = EmuPaper::Lines(device).mid(before);
    facts.add(key + QStringLiteral(".lines"), lines.size());
    for (qsizetype n = 0; n < lines.size(); ++n)
        facts.add(QStringLiteral("%1.%2").arg(key).arg(n + 1), lines[n]);
}

QString Stamp(TFendrix& driver)
{
    return QDateTime(driver.Date().date(), driver.Time().time()).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

void Write(const QString& store, const QString& commit, TFacts& facts)
{
    TEmuWorldConfig config = EmuWorld().config();
    config.devices[0].fnPhase = TEmuFNPhase::Fresh;
    config.storeFile = store;
    EmuWorld().reset(config);
    {
        TFendrix driver;
        const TFendrixLock lock(driver);
        const TRun run(driver);

        facts.comment(QStringLiteral("Written at commit %1 by its own driver; keys in README.md.").arg(commit));
        facts.add(QStringLiteral("commit"), commit);

        driver.setPassword(30);
        driver.setReportTypeInt(0);
        run("FNBeginRegistrationReport", driver.FNBeginRegistrationReport());
        driver.setINN(QStringLiteral("7707083893"));
        driver.setKKTRegistrationNumber(QStringLiteral("0000000001010091"));
        driver.setTaxType(1);
        driver.setWorkMode(0);
        run("FNBuildRegistrationReport", driver.FNBuildRegistrationReport());

        // Two sessions closed, each with receipts of two cashiers, cash and card, a return in
        // the first; a third left open with two receipts.
        for (int session = 1; session <= 3; ++session) {
            driver.setPassword(30);
            run("OpenSession", driver.OpenSession());
            Receipt(driver, run, 1, 0, {{"Хлеб", 4550, 2, 1}, {"Молоко", 8990, 1, 2}}, false, 20000);
            Receipt(driver, run, 2, 0, {{"Сыр", 51230 + session, 0.35, 1}}, true);
            if (session == 1)
                Receipt(driver, run, 1, 2, {{"Молоко", 8990, 1, 2}}, false);
            if (session == 3)
                break;
            driver.setPassword(30);
            run("PrintReportWithCleaning", driver.PrintReportWithCleaning());
        }

        // The open session's reports as printed (after the facts below, in the file).
        TFacts reports;
        driver.setPassword(30);
        Report(reports, driver, run, QStringLiteral("report.x"), "PrintReportWithoutCleaning",
            &TFendrix::PrintReportWithoutCleaning);
        Report(reports, driver, run, QStringLiteral("report.cashiers"), "PrintCashierReport",
            &TFendrix::PrintCashierReport);
        Report(reports, driver, run, QStringLiteral("report.hours"), "PrintHourlyReport", &TFendrix::PrintHourlyReport);
        Report(reports, driver, run, QStringLiteral("report.wares"), "PrintWareReport", &TFendrix::PrintWareReport);

        run("FNGetFiscalizationResult", driver.FNGetFiscalizationResult());
        facts.add(QStringLiteral("registration.rnm"), driver.KKTRegistrationNumber());
        facts.add(QStringLiteral("registration.inn"), driver.INN());
        facts.add(QStringLiteral("registration.tax_type"), driver.TaxType());
        facts.add(QStringLiteral("registration.work_mode"), driver.WorkMode());
        facts.add(QStringLiteral("registration.document"), driver.DocumentNumber());
        facts.add(QStringLiteral("registration.fiscal_sign"), driver.FiscalSignAsString());
        run("FNGetSerial", driver.FNGetSerial());
        facts.add(QStringLiteral("registration.fn_serial"), driver.SerialNumber());

        run("FNGetStatus", driver.FNGetStatus());
        const int documents = driver.DocumentNumber();
        facts.add(QStringLiteral("documents"), documents);
        for (int number = 1; number <= documents; ++number) {
            driver.setDocumentNumber(number);
            run("FNFindDocument", driver.FNFindDocument());
            const QString key = QStringLiteral("document.%1.").arg(number);
            const int type = driver.DocumentType();
            facts.add(key + QStringLiteral("type"), type);
            facts.add(key + QStringLiteral("date_time"), Stamp(driver));
            facts.add(key + QStringLiteral("fiscal_sign"), driver.FiscalSignAsString());
            facts.add(key + QStringLiteral("ticket"), driver.OFDTicketReceived() ? 1 : 0);
            // The session of a session's report or receipt; the kind and sum of a receipt.
            if (type == 2 || type == 3 || type == 5)
                facts.add(key + QStringLiteral("session"), driver.SessionNumber());
            if (type == 3) {
                facts.add(key + QStringLiteral("operation"), driver.OperationType());
                facts.add(key + QStringLiteral("sum"), Money(driver.Summ1()));
            }
            if (type == 1) {
                facts.add(key + QStringLiteral("rnm"), driver.KKTRegistrationNumber());
                facts.add(key + QStringLiteral("inn"), driver.INN());
                facts.add(key + QStringLiteral("tax_type"), driver.TaxType());
            }
        }

        run("FNGetCurrentSessionParams", driver.FNGetCurrentSessionParams());
        facts.add(QStringLiteral("session.number"), driver.SessionNumber());
        facts.add(QStringLiteral("session.open"), driver.FNSessionState());
        facts.add(QStringLiteral("session.receipts"), driver.ReceiptNumber());

        // Every register that is not zero.
        for (int number = 0; number < 256; ++number) {
            driver.setRegisterNumber(number);
            run("GetCashReg", driver.GetCashReg());
            if (driver.ContentsOfCashRegister() != Currency())
                facts.add(QStringLiteral("register.cash.%1").arg(number), Money(driver.ContentsOfCashRegister()));
        }
        for (int number = 0; number < 256; ++number) {
            driver.setRegisterNumber(number);
            run("GetOperationReg", driver.GetOperationReg());
            if (driver.ContentsOfOperationRegister() != 0)
                facts.add(QStringLiteral("register.operation.%1").arg(number), driver.ContentsOfOperationRegister());
        }
        facts.append(reports);
    }
    {
        // The logical devices, on an object of their own (the active one becomes its connection).
        TFendrix driver;
        const TFendrixLock lock(driver);
        const TRun run(driver);
        struct TProfile {
            const char* name;
            int com;
            int baud;
            const char* computer;
            int timeout;
        };
        const TProfile profiles[] = {{"Касса у окна", 3, 5, "127.0.0.1", 700}, {"Склад", 7, 6, "", 1500}};
        for (const TProfile& profile : profiles) {
            driver.setLDName(QString::fromUtf8(profile.name));
            driver.setLDComNumber(profile.com);
            driver.setLDBaudrate(profile.baud);
            driver.setLDComputerName(QString::fromUtf8(profile.computer));
            driver.setLDTimeout(profile.timeout);
            run("AddLD", driver.AddLD());
        }
        driver.setLDNumber(2);
        run("SetActiveLD", driver.SetActiveLD());
        run("GetCountLD", driver.GetCountLD());
        const int count = driver.LDCount();
        facts.add(QStringLiteral("ld.count"), count);
        for (int index = 0; index < count; ++index) {
            driver.setLDIndex(index);
            run("EnumLD", driver.EnumLD());
            const QString key = QStringLiteral("ld.%1.").arg(index + 1);
            facts.add(key + QStringLiteral("number"), driver.LDNumber());
            facts.add(key + QStringLiteral("name"), driver.LDName());
            facts.add(key + QStringLiteral("com"), driver.LDComNumber());
            facts.add(key + QStringLiteral("baud"), driver.LDBaudrate());
            facts.add(key + QStringLiteral("computer"), driver.LDComputerName());
            facts.add(key + QStringLiteral("timeout"), driver.LDTimeout());
        }
        run("GetActiveLD", driver.GetActiveLD());
        facts.add(QStringLiteral("ld.active"), driver.LDNumber());
    }
    // Lets go of the file: the last connection closes and writes its log into it.
    config.storeFile.clear();
    EmuWorld().reset(config);
}

bool WriteFile(const QString& name, const QByteArray& bytes)
{
    QFile file(name);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() && file.flush();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: fixture_writer <file.db> <file.expected> <commit>\n");
        return 2;
    }
    SetFendrixBackendFactory(CreateEmulatorBackend);
    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString store = folder.filePath(QStringLiteral("registers.db"));
    TFacts facts;
    try {
        Write(store, args[3], facts);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    // The log must have gone into the file: the file alone is the fixture.
    const QFileInfo log(store + QStringLiteral("-wal"));
    if (log.exists() && log.size() > 0) {
        std::fprintf(stderr, "the log was left beside the file\n");
        return 1;
    }
    QFile::remove(args[1]);
    if (!QFile::copy(store, args[1]) || !WriteFile(args[2], facts.bytes())) {
        std::fprintf(stderr, "cannot write %s or %s\n", qPrintable(args[1]), qPrintable(args[2]));
        return 1;
    }
    std::printf("%s\n%s\n", qPrintable(args[1]), qPrintable(args[2]));
    return 0;
}
