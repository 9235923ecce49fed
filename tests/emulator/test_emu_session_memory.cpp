// The session's receipts in the register's memory: what the session reports need is kept as
// running totals in the receipts record, so that opening the store reads as many rows at a long
// session as at a short one; the reports agree with the receipts sold, across a restart and a Z
// report; a store the previous layout wrote is brought up with its session and its open
// receipt, and what that step cannot read is damage; a record's pieces that disagree with its
// head are damage too.
#include "StoreFiles.h"
#include "driver/Fendrix.h"
#include "emulator/EmuClock.h"
#include "emulator/EmuErrors.h"
#include "emulator/EmuLayout5Tables.h"
#include "emulator/EmuStore.h"
#include "emulator/EmuStoreTables.h"
#include "emulator/EmuTesting.h"
#include "emulator/EmuUpgradeReceipts.h"
#include "emulator/families/emuPaper.h"
#include "emulator/families/emuReceipts.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A world of the default register kept in `file`, its clock in UTC from `start` (the hours of the
// hourly report do not depend on the machine's time zone).
TEmuTestSetup FileWorld(const QString& file, QDateTime start = QDateTime(QDate(2024, 3, 15), QTime(10, 5), Qt::UTC))
{
    TEmuWorldConfig config;
    config.storeFile = file;
    config.clock = std::make_shared<TEmuTestClock>(start);
    return ResetEmuWorld(config);
}

// One line of a legacy receipt.
struct TLine {
    QString name;
    qint64 priceKopecks;
    double quantity;
    bool storno = false;
};

// One receipt: the cashier's password (their operator number), sale (0) or sale return (2), the
// minutes the clock moves on before it and its lines.
struct TReceipt {
    int cashier;
    int type;
    int minutesLater;
    QList<TLine> lines;
};

// A line's sum as the register counts it: kopecks, halves away from zero.
qint64 LineKopecks(const TLine& line)
{
    const qint64 sum = std::llround(double(line.priceKopecks) * line.quantity);
    return line.storno ? -sum : sum;
}

QString Money(qint64 kopecks)
{
    return QStringLiteral("%1%2.%3")
        .arg(kopecks < 0 ? QStringLiteral("-") : QString())
        .arg(std::abs(kopecks) / 100)
        .arg(std::abs(kopecks) % 100, 2, 10, QLatin1Char('0'));
}

void Sell(TFendrix& driver, TEmuTestClock& clock, const TReceipt& receipt)
{
    clock.advance(qint64(receipt.minutesLater) * 60 * 1000);
    driver.setPassword(receipt.cashier);
    for (const TLine& line : receipt.lines) {
        driver.setPrice(Currency::fromRaw(line.priceKopecks * 100));
        driver.setQuantity(line.quantity);
        driver.setTax1(1);
        driver.setDepartment(1);
        driver.setStringForPrinting(line.name);
        const int result = line.storno ? driver.Storno() : receipt.type == 0 ? driver.Sale() : driver.ReturnSale();
        ASSERT_EQ(result, 0) << line.name.toStdString();
    }
    ASSERT_EQ(driver.CheckSubTotal(), 0);
    driver.setSumm1(driver.Summ1());
    for (const auto set : {&TFendrix::setSumm2, &TFendrix::setSumm3, &TFendrix::setSumm4})
        (driver.*set)(Currency());
    driver.setDiscountOnCheck(0);
    driver.setStringForPrinting(QString());
    ASSERT_EQ(driver.CloseCheck(), 0);
}

// The lines of a report under its title and session number.
QStringList ReportBody(TFendrix& driver, TEmuDevice& device, int (TFendrix::*print)())
{
    const qsizetype before = EmuPaper::Lines(device).size();
    EXPECT_EQ((driver.*print)(), 0);
    return EmuPaper::Lines(device).mid(before + 2);
}

// The cashier, hourly and ware reports' lines for receipts sold from `start`, worked out from
// the receipts themselves.
struct TExpected {
    QStringList cashiers, hours, wares;
};

TExpected Expected(const QList<TReceipt>& receipts, QDateTime time)
{
    QMap<QString, QPair<int, qint64>> cashiers, hours;
    QMap<QString, QPair<double, qint64>> wares;
    for (const TReceipt& receipt : receipts) {
        time = time.addSecs(qint64(receipt.minutesLater) * 60);
        qint64 total = 0;
        for (const TLine& line : receipt.lines) {
            total += LineKopecks(line);
            auto& ware = wares[line.name];
            ware.first += line.storno ? -line.quantity : line.quantity;
            ware.second += LineKopecks(line);
        }
        const int hour = time.time().hour();
        for (auto* group : {&cashiers[QStringLiteral("КАССИР %1").arg(receipt.cashier, 2, 10, QLatin1Char('0'))],
                 &hours[QStringLiteral("%1:00-%2:00")
                            .arg(hour, 2, 10, QLatin1Char('0'))
                            .arg((hour + 1) % 24, 2, 10, QLatin1Char('0'))]}) {
            ++group->first;
            group->second += total;
        }
    }
    TExpected expected;
    for (auto it = cashiers.cbegin(); it != cashiers.cend(); ++it)
        expected.cashiers
            << QStringLiteral("%1: ЧЕКОВ %2, СУММА %3").arg(it.key()).arg(it->first).arg(Money(it->second));
    for (auto it = hours.cbegin(); it != hours.cend(); ++it)
        expected.hours << QStringLiteral("%1: ЧЕКОВ %2, СУММА %3").arg(it.key()).arg(it->first).arg(Money(it->second));
    for (auto it = wares.cbegin(); it != wares.cend(); ++it)
        expected.wares << QStringLiteral("%1: КОЛ-ВО %2, СУММА %3")
                              .arg(it.key(), QString::number(it->first, 'f', 3), Money(it->second));
    return expected;
}

void ExpectReports(TFendrix& driver, TEmuDevice& device, const TExpected& expected)
{
    EXPECT_EQ(ReportBody(driver, device, &TFendrix::PrintCashierReport), expected.cashiers);
    EXPECT_EQ(ReportBody(driver, device, &TFendrix::PrintHourlyReport), expected.hours);
    EXPECT_EQ(ReportBody(driver, device, &TFendrix::PrintWareReport), expected.wares);
}
QStringList FilesPutAside(const QString& folder)
{
    return QDir(folder)
        .entryList({QStringLiteral("registers.db.damaged-*")}, QDir::Files)
        .filter(QRegularExpression(QStringLiteral("damaged-[0-9-]+$")));
}

// A copy of the store the previous release left: a registered register whose open session holds
// five receipts of three cashiers over three hours, and a receipt of twelve lines left open
// (cashier 3), so that its receipts record is kept in pieces.
QString PreviousReleaseStore(const QTemporaryDir& folder)
{
    const QString file = folder.filePath(QStringLiteral("registers.db"));
    QFile::copy(QStringLiteral(EMU_TEST_DATA "/receipts-layout2.db"), file);
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    return file;
}

} // namespace

TEST(EmuSessionMemory, AFreshOpenReadsAsManyRowsAtALongOpenSessionAsAtAShortOne)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("registers.db"));
    QList<quint64> rowsRead;
    int sold = 0;
    for (const int receipts : {5, 40, 160}) {
        SCOPED_TRACE(receipts);
        {
            auto setup = FileWorld(file);
            TFendrix driver;
            // Every family keeps a record, so that what the opening reads differs by the session only.
            setup.world.device().touchEveryFamily();
            ASSERT_TRUE(setup.world.device().save());
            for (; sold < receipts; ++sold)
                Sell(driver, setup.clock,
                    {1 + sold % 3, 0, 0, {{QStringLiteral("Товар %1").arg(sold % 5), 1000 + sold, 1}}});
        }
        ResetEmuWorld();
        // A new program opens the store and asks its first questions; a report of the session
        // reads nothing more.
        const quint64 before = TEmuStore::recordRowsRead() + TEmuStore::documentRowsRead();
        auto setup = FileWorld(file);
        TFendrix driver;
        ASSERT_EQ(driver.FNGetStatus(), 0);
        ASSERT_EQ(driver.GetECRStatus(), 0);
        const quint64 opened = TEmuStore::recordRowsRead() + TEmuStore::documentRowsRead();
        const QStringList cashiers = ReportBody(driver, setup.world.device(), &TFendrix::PrintCashierReport);
        EXPECT_EQ(TEmuStore::recordRowsRead() + TEmuStore::documentRowsRead(), opened);
        ASSERT_EQ(cashiers.size(), 3);
        EXPECT_TRUE(cashiers[0].startsWith(QStringLiteral("КАССИР 01: ЧЕКОВ %1,").arg((receipts + 2) / 3)));
        rowsRead << opened - before;
        ResetEmuWorld();
    }
    EXPECT_EQ(rowsRead[1], rowsRead[0]);
    EXPECT_EQ(rowsRead[2], rowsRead[0]);
}

TEST(EmuSessionMemory, SessionReportsAgreeWithTheReceiptsSoldAcrossARestartAndAZReport)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("registers.db"));
    const QDateTime start(QDate(2024, 3, 15), QTime(10, 5), Qt::UTC);
    // Cashiers 1, 2 and the administrator (30); hours 10, 11 and 13; a weighed line rounded to
    // kopecks, a storno taking a line back, a return, and a name sold in several receipts.
    const QList<TReceipt> receipts = {
        {1, 0, 0, {{QStringLiteral("Хлеб"), 4550, 2}, {QStringLiteral("Молоко"), 8990, 1}}},
        {2, 0, 20, {{QStringLiteral("Сыр"), 51237, 0.35}, {QStringLiteral("Молоко"), 8990, 3}}},
        {2, 0, 30, {{QStringLiteral("Молоко"), 8990, 2}, {QStringLiteral("Молоко"), 8990, 1, true}}},
        {30, 2, 5, {{QStringLiteral("Сыр"), 51237, 0.1}}},
        {1, 0, 130, {{QStringLiteral("Кефир"), 7999, 1.5}, {QStringLiteral("Хлеб"), 4550, 1}}},
    };
    {
        auto setup = FileWorld(file, start);
        TFendrix driver;
        for (const TReceipt& receipt : receipts)
            Sell(driver, setup.clock, receipt);
        ExpectReports(driver, setup.world.device(), Expected(receipts, start));
    }
    ResetEmuWorld();

    // A new program prints the same, and goes on counting.
    auto setup = FileWorld(file, start.addSecs(3 * 3600));
    TEmuDevice& device = setup.world.device();
    TFendrix driver;
    ExpectReports(driver, device, Expected(receipts, start));
    const TReceipt later {2, 0, 0, {{QStringLiteral("Хлеб"), 4550, 4}}};
    Sell(driver, setup.clock, later);
    // Sold at 13:05, five minutes before the first program's last receipt (13:10).
    QList<TReceipt> all = receipts;
    all << TReceipt {later.cashier, later.type, -5, later.lines};
    ExpectReports(driver, device, Expected(all, start));

    // A Z report forgets the session: nothing to report, then only what is sold after it.
    ASSERT_EQ(driver.PrintReportWithCleaning(), 0);
    const QStringList nothing {QStringLiteral("ОПЕРАЦИЙ НЕТ")};
    ExpectReports(driver, device, {nothing, nothing, nothing});
    Sell(driver, setup.clock, later);
    ExpectReports(driver, device, Expected({later}, setup.clock.now()));
}

TEST(EmuSessionMemory, AStoreThePreviousReleaseWroteKeepsItsSessionAndItsOpenReceipt)
{
    QTemporaryDir folder;
    const QString file = PreviousReleaseStore(folder);
    ASSERT_EQ(SqlNumber(file, "PRAGMA user_version"), 2);
    {
        auto setup = FileWorld(file, QDateTime(QDate(2024, 3, 15), QTime(13, 30), Qt::UTC));
        TEmuDevice& device = setup.world.device();
        EXPECT_TRUE(setup.ui.storeNotices.isEmpty());
        EXPECT_TRUE(FilesPutAside(folder.path()).isEmpty());
        TFendrix driver;
        ASSERT_EQ(driver.FNGetStatus(), 0);
        EXPECT_EQ(driver.DocumentNumber(), 7);

        // The receipt left open, line by line.
        const QList<TEmuReceiptItem> open = EmuReceipts::Items(device);
        ASSERT_EQ(open.size(), 12);
        for (qsizetype k = 0; k < open.size(); ++k) {
            EXPECT_EQ(open[k].item.name, QStringLiteral("Вода"));
            EXPECT_EQ(open[k].item.quantity, double(k + 1));
        }
        driver.setPassword(3);
        ASSERT_EQ(driver.CancelCheck(), 0);

        // The session's reports print what the previous release printed of it.
        const QList<QPair<int (TFendrix::*)(), QStringList>> reports = {
            {&TFendrix::PrintCashierReport,
                {"КАССИР 01: ЧЕКОВ 3, СУММА 277.64", "КАССИР 02: ЧЕКОВ 1, СУММА 359.13",
                    "КАССИР 30: ЧЕКОВ 1, СУММА 119.99"}},
            {&TFendrix::PrintHourlyReport,
                {"09:00-10:00: ЧЕКОВ 2, СУММА 540.03", "11:00-12:00: ЧЕКОВ 2, СУММА 96.74",
                    "12:00-13:00: ЧЕКОВ 1, СУММА 119.99"}},
            {&TFendrix::PrintWareReport,
                {"Кефир: КОЛ-ВО 1.500, СУММА 119.99", "Молоко: КОЛ-ВО 3.000, СУММА 269.70",
                    "Сыр: КОЛ-ВО 0.450, СУММА 230.57", "Хлеб: КОЛ-ВО 3.000, СУММА 136.50"}},
            {&TFendrix::PrintReportWithoutCleaning,
                {"ПРИХОД: 705.52, ЧЕКОВ 4", "РАСХОД: 0.00, ЧЕКОВ 0", "ВОЗВРАТ ПРИХОДА: 51.24, ЧЕКОВ 1",
                    "ВОЗВРАТ РАСХОДА: 0.00, ЧЕКОВ 0", "ВНЕСЕНИЯ: 0.00", "ВЫПЛАТЫ: 0.00",
                    "НАЛИЧНОСТЬ В КАССЕ: 2777.03"}},
        };
        for (const auto& [print, lines] : reports)
            EXPECT_EQ(ReportBody(driver, device, print), lines);

        // Selling goes on in the same session.
        Sell(driver, setup.clock, {1, 0, 0, {{QStringLiteral("Хлеб"), 4550, 1}}});
        EXPECT_EQ(ReportBody(driver, device, &TFendrix::PrintCashierReport)[0],
            QStringLiteral("КАССИР 01: ЧЕКОВ 4, СУММА 323.14"));
    }
    ResetEmuWorld();
    // The file is of the new layout and holds no session rows (every row of rows is a piece of a
    // record kept in pieces); a new program opens it as it is.
    EXPECT_EQ(SqlNumber(file, "PRAGMA user_version"), TEmuStore::Layout);
    const char* const notAPiece = "SELECT count(*) FROM rows"
                                  " WHERE (id>>24)<<24 NOT IN (SELECT id FROM records WHERE substr(data, 1, 1)=x'43')";
    EXPECT_EQ(SqlNumber(file, notAPiece), 0);
    auto setup = FileWorld(file, QDateTime(QDate(2024, 3, 15), QTime(14, 0), Qt::UTC));
    EXPECT_TRUE(setup.ui.storeNotices.isEmpty());
    TFendrix driver;
    EXPECT_EQ(ReportBody(driver, setup.world.device(), &TFendrix::PrintCashierReport)[0],
        QStringLiteral("КАССИР 01: ЧЕКОВ 4, СУММА 323.14"));
    ResetEmuWorld();
}

TEST(EmuSessionMemory, TheStepFromTheReceiptsOfLayoutTwoRefusesWhatItCannotRead)
{
    // Each spoils the previous release's store as damage would; the step must then say what it
    // could not read, and the file must stay as it was.
    const struct {
        const char* name;
        const char* spoil;
    } cases[] = {
        {"as the previous release left it", ""},
        {"a session receipt missing", "DELETE FROM rows WHERE family='receipts' AND list=0 AND idx=2"},
        {"a session receipt too many",
            "INSERT INTO rows SELECT device, family, list, 5, data FROM rows "
            "WHERE family='receipts' AND list=0 AND idx=4"},
        {"session receipts in each other's place",
            "UPDATE rows SET idx=-idx-1 WHERE family='receipts' AND list=0;"
            "UPDATE rows SET idx=1 WHERE family='receipts' AND list=0 AND idx=-1;"
            "UPDATE rows SET idx=0 WHERE family='receipts' AND list=0 AND idx=-2"},
        {"a session line cut short",
            "UPDATE rows SET data=substr(data, 1, length(data)-1) WHERE family='receipts' AND list=1 AND idx=3"},
        {"a session receipt of an operator the register has not",
            "UPDATE rows SET data=substr(data, 1, 17) || X'2A00000000000000' || substr(data, 26) "
            "WHERE family='receipts' AND list=0 AND idx=0"},
        {"a piece of the record missing", "DELETE FROM rows WHERE family='receipts' AND list=-1 AND idx=1"},
        {"a piece of the record cut short",
            "UPDATE rows SET data=substr(data, 2) WHERE family='receipts' AND list=-1 AND idx=0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString file = PreviousReleaseStore(folder);
        if (*c.spoil)
            Sql(file, QString::fromUtf8(c.spoil));
        QFile before(file);
        ASSERT_TRUE(before.open(QIODevice::ReadOnly));
        const QByteArray bytes = before.readAll();
        before.close();

        TEmuOutcome upgraded;
        {
            TEmuStoreTables tables;
            ASSERT_TRUE(tables.openFile(file, 0).ok());
            ASSERT_TRUE(tables.exec("BEGIN IMMEDIATE"));
            // As the upgrade runs it: the rows of layout 2 have no check yet.
            tables.readEarlierRows(true);
            TEmuLayout5Tables layout5(tables);
            ASSERT_TRUE(layout5.addCheckColumns().ok());
            upgraded = EmuUpgradeReceiptsToLayout3(layout5);
            tables.exec("ROLLBACK");
        }
        EXPECT_EQ(upgraded.ok(), !*c.spoil);
        EXPECT_EQ(upgraded.damaged(), bool(*c.spoil)) << upgraded.why().toStdString();
        if (!*c.spoil)
            continue;

        // A program that opens such a file puts it aside as it found it and starts a new register.
        {
            auto setup = FileWorld(file);
            EXPECT_EQ(setup.ui.storeNotices.size(), 1);
            const QStringList aside = FilesPutAside(folder.path());
            ASSERT_EQ(aside.size(), 1);
            QFile kept(folder.filePath(aside[0]));
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), bytes);
        }
        ResetEmuWorld();
    }
}

TEST(EmuSessionMemory, PiecesThatDisagreeWithTheirRecordAreDamage)
{
    // The registers' record is long enough to be kept in pieces in any store.
    const struct {
        const char* name;
        const char* spoil;
    } cases[] = {
        {"a piece missing",
            "DELETE FROM rows WHERE family=(SELECT id FROM family_ids WHERE name='registers') AND idx=3"},
        {"a piece too many",
            "INSERT INTO rows SELECT id+1, device, family, idx+1, data, 0 FROM rows WHERE family=(SELECT id FROM "
            "family_ids WHERE name='registers')"
            " AND idx=(SELECT max(idx) FROM rows WHERE family=(SELECT id FROM family_ids WHERE name='registers'))"},
        {"a piece cut short",
            "UPDATE rows SET data=substr(data, 2) WHERE family=(SELECT id FROM family_ids WHERE name='registers') AND "
            "idx=2"},
        {"a piece under another's key",
            "UPDATE rows SET id=id+100 WHERE family=(SELECT id FROM family_ids WHERE name='registers') AND idx=2"},
        {"a head naming fewer pieces",
            "UPDATE records SET data=substr(data, 1, 1) || X'0100000000000000' || substr(data, 10) WHERE "
            "family=(SELECT id FROM family_ids WHERE name='registers')"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("registers.db"));
        {
            auto setup = FileWorld(file);
            TFendrix driver;
            Sell(driver, setup.clock, {1, 0, 0, {{QStringLiteral("Хлеб"), 4550, 2}}});
        }
        ResetEmuWorld();
        ASSERT_GT(SqlNumber(file,
                      "SELECT count(*) FROM rows WHERE family=(SELECT id FROM family_ids WHERE name='registers')"),
            3);
        // With the rows' checks made again, so that what is found wrong is the pieces' order.
        SqlResealed(file, QString::fromUtf8(c.spoil));
        {
            auto setup = FileWorld(file);
            EXPECT_EQ(setup.ui.storeNotices.size(), 1);
            EXPECT_EQ(FilesPutAside(folder.path()).size(), 1);
        }
        ResetEmuWorld();
    }
}
