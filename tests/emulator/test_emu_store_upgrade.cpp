// The registers' memory across releases: a file an earlier release wrote keeps its register
// (registration, documents, the open session, the logical devices) after its steps up; one that
// cannot be read so is kept as it was found and told as an earlier version's; each layout's
// records keep their fields unless the layout number is raised with its step; the world's record
// of the logical devices is kept and checked like a register's.
#include "SaleLine.h"
#include "ScriptedDialogs.h"
#include "StoreFiles.h"
#include "common/errors/Errors.h"
#include "driver/Fendrix.h"
#include "emulator/EmuErrors.h"
#include "emulator/EmuRecordFields.h"
#include "emulator/EmuStore.h"
#include "emulator/EmuStoreUpgrades.h"
#include "emulator/EmuTesting.h"
#include "emulator/families/emuFN.h"
#include "emulator/families/emuLogicDevices.h"
#include "emulator/families/emuPaper.h"
#include "emulator/families/emuReceipts.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <thread>

namespace {

const QString DataFolder = QStringLiteral(EMU_TEST_DATA);

// The file a release of the layout wrote with its store client (tests/emulator/data).
QString Written(int layout) { return DataFolder + QStringLiteral("/store-layout-%1.db").arg(layout); }

// The files each form of a layout wrote, by the releases' own fixture writer (tests/emulator/data).
QStringList WrittenBy(int layout)
{
    const QStringList files
        = QDir(DataFolder).entryList({QStringLiteral("store-layout%1-*.db").arg(layout)}, QDir::Files);
    QStringList paths;
    for (const QString& file : files)
        paths.append(DataFolder + QLatin1Char('/') + file);
    return paths;
}

TEmuWorldConfig FileWorld(const QString& file)
{
    TEmuWorldConfig config;
    config.devices[0].fnPhase = TEmuFNPhase::Fresh;
    config.storeFile = file;
    return config;
}

// The files put aside (without their logs).
QStringList KeptAside(const QTemporaryDir& folder)
{
    return QDir(folder.path())
        .entryList({QStringLiteral("registers.db.damaged-*")}, QDir::Files)
        .filter(QRegularExpression(QStringLiteral("damaged-[0-9-]+$")));
}

// ---- Layout 1's encoding, read by this program's own reader ----

// A value written as layout 1 wrote it, and whether and how it reads back.
template <typename T> void ExpectReadsBack(const T& value, const std::function<void(QDataStream&)>& write)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        write(out);
    }
    T read {};
    const bool whole = EmuDecode(
        bytes,
        [&](TEmuBytesIn& in) {
            TEmuFieldsIn(in).item(read);
            return in.ok();
        },
        TEmuEncoding::DataStream);
    ASSERT_TRUE(whole) << bytes.toHex().toStdString();
    EXPECT_EQ(read, value) << bytes.toHex().toStdString();
}

template <typename T> void ExpectRefused(const QByteArray& bytes)
{
    T read {};
    EXPECT_FALSE(EmuDecode(
        bytes,
        [&](TEmuBytesIn& in) {
            TEmuFieldsIn(in).item(read);
            return in.ok();
        },
        TEmuEncoding::DataStream))
        << bytes.toHex().toStdString();
}

} // namespace

TEST(EmuStoreUpgrade, ValuesLayoutOneWroteReadBackAsTheyWereAndBadOnesAreRefused)
{
    const auto plain = [](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        ExpectReadsBack<T>(value, [&](QDataStream& out) { out << value; });
    };
    // Numbers were written as eight bytes whatever the field's type.
    ExpectReadsBack<int>(-7, [](QDataStream& out) { out << qint64(-7); });
    ExpectReadsBack<quint8>(200, [](QDataStream& out) { out << qint64(200); });
    ExpectReadsBack<Currency>(Currency::fromRaw(-123456789), [](QDataStream& out) { out << qint64(-123456789); });
    plain(true);
    plain(false);
    plain(-0.125);
    for (const QString& text : {QString(), QStringLiteral(""), QStringLiteral("Касса №1 — 😀")})
        plain(text);
    for (const QByteArray& bytes : {QByteArray(), QByteArray(""), QByteArray("\x00\xFF\x10", 3)})
        plain(bytes);
    plain(QDate(2024, 2, 29));
    plain(QDate());
    for (const QDateTime& time :
        {QDateTime(QDate(2024, 3, 1), QTime(23, 59, 59, 999)), QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::UTC),
            QDateTime(QDate(2024, 3, 1), QTime(12, 30), Qt::OffsetFromUTC, 3 * 3600), QDateTime()})
        plain(time);
    for (const QVariant& variant : {QVariant(), QVariant(true), QVariant(-5), QVariant(5u),
             QVariant::fromValue<qlonglong>(-(qint64(1) << 40)), QVariant::fromValue<qulonglong>(quint64(1) << 63),
             QVariant(2.5), QVariant(QStringLiteral("текст")), QVariant(QByteArray("\x01\x02", 2)),
             QVariant(QDate(2023, 1, 2)), QVariant(QDateTime(QDate(2023, 1, 2), QTime(3, 4), Qt::UTC))})
        plain(variant);
    // A fixed table of numbers was one block in the computer's order (little-endian here).
    ExpectReadsBack<std::array<int, 3>>({-1, 2, 70000}, [](QDataStream& out) {
        const std::array<int, 3> block {-1, 2, 70000};
        out.writeRawData(reinterpret_cast<const char*>(block.data()), int(sizeof(block)));
    });
    ExpectReadsBack<std::array<Currency, 2>>(
        {Currency::fromRaw(-3), Currency::fromRaw(qint64(1) << 50)}, [](QDataStream& out) {
            const std::array<qint64, 2> block {-3, qint64(1) << 50};
            out.writeRawData(reinterpret_cast<const char*>(block.data()), int(sizeof(block)));
        });

    // What layout 1 never wrote, or bytes that cannot be what it wrote.
    const auto written = [](const std::function<void(QDataStream&)>& write) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        write(out);
        return bytes;
    };
    ExpectRefused<QString>(QByteArray::fromHex("00000003414243")); // an odd length of UTF-16
    ExpectRefused<QString>(QByteArray::fromHex("0000001041")); // longer than the bytes left
    ExpectRefused<QByteArray>(QByteArray::fromHex("7FFFFFFF00")); // a huge length
    ExpectRefused<bool>(QByteArray::fromHex("02"));
    ExpectRefused<int>(written([](QDataStream& out) { out << qint64(1) << 32; }));
    ExpectRefused<QVariant>(written([](QDataStream& out) { out << QVariant(QStringList {QStringLiteral("a")}); }));
    ExpectRefused<QVariant>(written([](QDataStream& out) { out << QVariant(QPoint(1, 2)); }));
    ExpectRefused<QDateTime>(written(
        [](QDataStream& out) { out << QDateTime(QDate(2024, 1, 1), QTime(1, 0), QTimeZone("Europe/Moscow")); }));
    // A time of day past midnight.
    ExpectRefused<QDateTime>(written([](QDataStream& out) {
        out << qint64(QDate(2024, 1, 1).toJulianDay()) << quint32(86400000) << qint8(Qt::UTC);
    }));
    ExpectRefused<QDate>(written([](QDataStream& out) { out << qint64(1) << 60; }));
    ExpectRefused<std::array<int, 3>>(QByteArray(11, '\0')); // a block cut short
}

namespace {

// What each earlier release's file held when it was written (by its own store client): the
// register registered, two receipts sold in the session still open, one logical device made
// active.
const char* const FiscalSigns[] = {"2892930648", "38008787", "1497882433", "1952286558"};

void ExpectTheRegisterAsWritten(TEmuWorld& world, TFendrix& driver)
{
    TEmuDevice& device = world.device();
    EXPECT_EQ(EmuFN::Phase(device), TEmuFNPhase::Fiscalised);
    const QList<TEmuFNDocument> archive = EmuFN::Archive(device);
    ASSERT_EQ(archive.size(), 4);
    EXPECT_EQ(archive[0].registration.inn, QStringLiteral("7707083893"));
    EXPECT_EQ(archive[0].registration.rnm, QStringLiteral("0000000001010091"));
    for (int number = 1; number <= 4; ++number) {
        driver.setDocumentNumber(number);
        ASSERT_EQ(driver.FNFindDocument(), 0) << number;
        EXPECT_EQ(driver.FiscalSignAsString(), QLatin1String(FiscalSigns[number - 1])) << number;
    }
    // The session is open with its two receipts.
    ASSERT_EQ(driver.FNGetStatus(), 0);
    EXPECT_EQ(driver.DocumentNumber(), 4);
    EXPECT_EQ(device.state<TEmuFNState>().sessionOpen, true);
    EXPECT_EQ(device.state<TEmuFNState>().receiptNumber, 2);
    int receipts = 0;
    for (const TEmuSessionTotal& cashier : device.state<TEmuReceiptState>().session.cashiers)
        receipts += cashier.receipts;
    EXPECT_EQ(receipts, 2);
    const TEmuLogicalDevices logical = EmuLogicDevices::Snapshot(world);
    ASSERT_EQ(logical.records.size(), 1);
    EXPECT_EQ(logical.records[0].name, QStringLiteral("Касса у окна"));
    EXPECT_EQ(logical.records[0].comNumber, 3);
    EXPECT_EQ(logical.records[0].baudRate, 5);
    EXPECT_EQ(logical.records[0].computerName, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(logical.records[0].timeout, 700);
    EXPECT_EQ(logical.active, 1);
}

} // namespace

TEST(EmuStoreUpgrade, AFileAnEarlierReleaseWroteKeepsItsRegisterAndWorksOn)
{
    for (int layout : {1, 2}) {
        SCOPED_TRACE(layout);
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("registers.db"));
        ASSERT_TRUE(QFile::copy(Written(layout), file));
        ASSERT_EQ(SqlNumber(file, "PRAGMA user_version"), layout);
        {
            auto setup = ResetEmuWorld(FileWorld(file));
            EXPECT_TRUE(setup.ui.storeNotices.isEmpty()) << setup.ui.storeNotices.join('\n').toStdString();
            EXPECT_TRUE(KeptAside(folder).isEmpty());
            TFendrix driver;
            ExpectTheRegisterAsWritten(setup.world, driver);
            // It sells on in the same session, numbering on from the last document.
            driver.setCheckType(0);
            ASSERT_EQ(driver.OpenCheck(), 0);
            SetSaleLine(driver, Currency::fromRaw(1000000), 1, QStringLiteral("Товар"));
            ASSERT_EQ(driver.FNOperation(), 0);
            ASSERT_EQ(driver.CheckSubTotal(), 0);
            driver.setSumm1(driver.Summ1());
            driver.setTaxType(1);
            ASSERT_EQ(driver.FNCloseCheckEx(), 0);
            EXPECT_EQ(driver.DocumentNumber(), 5);
            ResetEmuWorld();
        }
        EXPECT_EQ(SqlNumber(file, "PRAGMA user_version"), TEmuStore::Layout);
        // The next program finds it as it was left, with nothing to bring up or tell.
        auto again = ResetEmuWorld(FileWorld(file));
        EXPECT_TRUE(again.ui.storeNotices.isEmpty());
        EXPECT_EQ(EmuFN::Archive(again.world.device()).size(), 5);
        EXPECT_EQ(again.world.device().state<TEmuFNState>().receiptNumber, 3);
        EXPECT_EQ(EmuLogicDevices::Snapshot(again.world).records.size(), 1);
        EXPECT_TRUE(KeptAside(folder).isEmpty());
        ResetEmuWorld();
    }
}

namespace {

// The time zone the fixtures were written in, for the life of the object (layout 1 keeps times
// as wall-clock readings, and the hourly report prints the hours of the zone).
class TUtc {
public:
    TUtc() : FHad(qEnvironmentVariableIsSet("TZ")), FOld(qgetenv("TZ"))
    {
        setenv("TZ", "UTC", 1);
        tzset();
    }
    ~TUtc()
    {
        if (FHad)
            setenv("TZ", FOld.constData(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    TUtc(const TUtc&) = delete;
    TUtc& operator=(const TUtc&) = delete;

private:
    bool FHad;
    QByteArray FOld;
};

// An amount as the fixtures write it: "1234.50" (four places when it has them).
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

// What the driver answers about the register, asked as the fixture's writer asked it
// (tests/emulator/data/README.md), as key=value lines in the order of its file.
QStringList Facts(TEmuWorld& world)
{
    QStringList facts, reports;
    const auto add = [](QStringList& to, const QString& key, const auto& value) {
        if constexpr (std::is_convertible_v<decltype(value), QString>)
            to << key + QLatin1Char('=') + value;
        else
            to << key + QLatin1Char('=') + QString::number(value);
    };
    TFendrix driver;
    const auto run = [&driver](const char* what, int result) {
        EXPECT_EQ(result, 0) << what << ": " << driver.ResultCodeDescription().toStdString();
    };
    const auto report = [&](const QString& key, const char* what, int (TFendrix::*print)()) {
        TEmuDevice& device = world.device(0);
        const qsizetype before = EmuPaper::Lines(device).size();
        run(what, (driver.*print)());
        const QStringList lines = EmuPaper::Lines(device).mid(before);
        add(reports, key + QStringLiteral(".lines"), lines.size());
        for (qsizetype n = 0; n < lines.size(); ++n)
            add(reports, QStringLiteral("%1.%2").arg(key).arg(n + 1), lines[n]);
    };
    run("FNGetFiscalizationResult", driver.FNGetFiscalizationResult());
    add(facts, QStringLiteral("registration.rnm"), driver.KKTRegistrationNumber());
    add(facts, QStringLiteral("registration.inn"), driver.INN());
    add(facts, QStringLiteral("registration.tax_type"), driver.TaxType());
    add(facts, QStringLiteral("registration.work_mode"), driver.WorkMode());
    add(facts, QStringLiteral("registration.document"), driver.DocumentNumber());
    add(facts, QStringLiteral("registration.fiscal_sign"), driver.FiscalSignAsString());
    run("FNGetSerial", driver.FNGetSerial());
    add(facts, QStringLiteral("registration.fn_serial"), driver.SerialNumber());

    run("FNGetStatus", driver.FNGetStatus());
    const int documents = driver.DocumentNumber();
    add(facts, QStringLiteral("documents"), documents);
    for (int number = 1; number <= documents; ++number) {
        driver.setDocumentNumber(number);
        run("FNFindDocument", driver.FNFindDocument());
        const QString key = QStringLiteral("document.%1.").arg(number);
        const int type = driver.DocumentType();
        add(facts, key + QStringLiteral("type"), type);
        add(facts, key + QStringLiteral("date_time"),
            QDateTime(driver.Date().date(), driver.Time().time()).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
        add(facts, key + QStringLiteral("fiscal_sign"), driver.FiscalSignAsString());
        add(facts, key + QStringLiteral("ticket"), driver.OFDTicketReceived() ? 1 : 0);
        if (type == 2 || type == 3 || type == 5)
            add(facts, key + QStringLiteral("session"), driver.SessionNumber());
        if (type == 3) {
            add(facts, key + QStringLiteral("operation"), driver.OperationType());
            add(facts, key + QStringLiteral("sum"), Money(driver.Summ1()));
        }
        if (type == 1) {
            add(facts, key + QStringLiteral("rnm"), driver.KKTRegistrationNumber());
            add(facts, key + QStringLiteral("inn"), driver.INN());
            add(facts, key + QStringLiteral("tax_type"), driver.TaxType());
        }
    }
    run("FNGetCurrentSessionParams", driver.FNGetCurrentSessionParams());
    add(facts, QStringLiteral("session.number"), driver.SessionNumber());
    add(facts, QStringLiteral("session.open"), driver.FNSessionState());
    add(facts, QStringLiteral("session.receipts"), driver.ReceiptNumber());
    for (int number = 0; number < 256; ++number) {
        driver.setRegisterNumber(number);
        run("GetCashReg", driver.GetCashReg());
        if (driver.ContentsOfCashRegister() != Currency())
            add(facts, QStringLiteral("register.cash.%1").arg(number), Money(driver.ContentsOfCashRegister()));
    }
    for (int number = 0; number < 256; ++number) {
        driver.setRegisterNumber(number);
        run("GetOperationReg", driver.GetOperationReg());
        if (driver.ContentsOfOperationRegister() != 0)
            add(facts, QStringLiteral("register.operation.%1").arg(number), driver.ContentsOfOperationRegister());
    }
    // The reports last: printing one counts it in the registers read above.
    driver.setPassword(30);
    report(QStringLiteral("report.x"), "PrintReportWithoutCleaning", &TFendrix::PrintReportWithoutCleaning);
    report(QStringLiteral("report.cashiers"), "PrintCashierReport", &TFendrix::PrintCashierReport);
    report(QStringLiteral("report.hours"), "PrintHourlyReport", &TFendrix::PrintHourlyReport);
    report(QStringLiteral("report.wares"), "PrintWareReport", &TFendrix::PrintWareReport);

    facts << reports;

    TFendrix devices;
    run("GetCountLD", devices.GetCountLD());
    const int count = devices.LDCount();
    add(facts, QStringLiteral("ld.count"), count);
    for (int index = 0; index < count; ++index) {
        devices.setLDIndex(index);
        run("EnumLD", devices.EnumLD());
        const QString key = QStringLiteral("ld.%1.").arg(index + 1);
        add(facts, key + QStringLiteral("number"), devices.LDNumber());
        add(facts, key + QStringLiteral("name"), devices.LDName());
        add(facts, key + QStringLiteral("com"), devices.LDComNumber());
        add(facts, key + QStringLiteral("baud"), devices.LDBaudrate());
        add(facts, key + QStringLiteral("computer"), devices.LDComputerName());
        add(facts, key + QStringLiteral("timeout"), devices.LDTimeout());
    }
    run("GetActiveLD", devices.GetActiveLD());
    add(facts, QStringLiteral("ld.active"), devices.LDNumber());
    return facts;
}

// The facts a fixture's writer wrote beside it (its comments and commit left out).
QStringList ExpectedFacts(const QString& name)
{
    QFile file(DataFolder + QLatin1Char('/') + name + QStringLiteral(".expected"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    QStringList facts;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!line.startsWith(QLatin1Char('#')) && !line.startsWith(QLatin1String("commit=")))
            facts << line;
    return facts;
}

// The file a release wrote comes up whole in this program: what the driver answers about it is
// what that release's driver answered, and the next program finds it as it was left.
void ExpectBroughtUpAsWritten(const QString& name, int layout)
{
    const TUtc utc;
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("registers.db"));
    ASSERT_TRUE(QFile::copy(DataFolder + QLatin1Char('/') + name + QStringLiteral(".db"), file));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_EQ(SqlNumber(file, "PRAGMA user_version"), layout);
    const QStringList expected = ExpectedFacts(name);
    ASSERT_GT(expected.size(), 100);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "brought up" : "opened again");
        auto setup = ResetEmuWorld(FileWorld(file));
        EXPECT_TRUE(setup.ui.storeNotices.isEmpty()) << setup.ui.storeNotices.join('\n').toStdString();
        EXPECT_TRUE(KeptAside(folder).isEmpty());
        QStringList facts = Facts(setup.world);
        ResetEmuWorld();
        EXPECT_EQ(SqlNumber(file, "PRAGMA user_version"), TEmuStore::Layout);
        // Every record is cut anew: each piece but a record's last as long as a page of the file
        // keeps (the page less 75 bytes).
        EXPECT_EQ(SqlNumber(file,
                      "SELECT count(*) FROM rows AS r WHERE length(data)<>(SELECT page_size FROM pragma_page_size)-75"
                      " AND id<>(SELECT max(id) FROM rows WHERE id>>24=r.id>>24)"),
            0);
        EXPECT_GT(SqlNumber(file, "SELECT count(*) FROM rows"), 0);
        // The next program reads what this one left: its reports printed once more are counted.
        if (run == 1)
            facts = facts.filter(QRegularExpression(QStringLiteral("^(registration|document|session|ld)")));
        const QStringList wanted = run == 0
            ? expected
            : expected.filter(QRegularExpression(QStringLiteral("^(registration|document|session|ld)")));
        for (qsizetype n = 0; n < qMax(facts.size(), wanted.size()); ++n)
            EXPECT_EQ(facts.value(n).toStdString(), wanted.value(n).toStdString()) << "line " << n + 1;
    }
}

} // namespace

TEST(EmuStoreUpgrade, ALayoutOneFileOfTheFirstFormComesUpWhole)
{
    ExpectBroughtUpAsWritten(QStringLiteral("store-layout1-9443e15"), 1);
}

TEST(EmuStoreUpgrade, ALayoutOneFileOfTheSecondFormComesUpWhole)
{
    ExpectBroughtUpAsWritten(QStringLiteral("store-layout1-4d57417"), 1);
}

TEST(EmuStoreUpgrade, ALayoutTwoFileComesUpWhole)
{
    ExpectBroughtUpAsWritten(QStringLiteral("store-layout2-32c0cc1"), 2);
}

TEST(EmuStoreUpgrade, ALayoutThreeFileOfTheFirstFormComesUpWhole)
{
    ExpectBroughtUpAsWritten(QStringLiteral("store-layout3-970825c"), 3);
}

TEST(EmuStoreUpgrade, ALayoutThreeFileOfTheSecondFormComesUpWhole)
{
    ExpectBroughtUpAsWritten(QStringLiteral("store-layout3-164b148"), 3);
}

TEST(EmuStoreUpgrade, ALayoutFourFileComesUpWhole)
{
    ExpectBroughtUpAsWritten(QStringLiteral("store-layout4-40b0f67"), 4);
}

// This layout's own file as two of its releases wrote it: the rows' checks of f3efd70's worked out
// by zlib, those of 94681af's by libdeflate (the same CRC-32), each proved as it is read.
TEST(EmuStoreUpgrade, ALayoutFiveFileOfTheLastReleaseComesUpWhole)
{
    for (const char* name : {"store-layout5-f3efd70", "store-layout5-94681af"}) {
        SCOPED_TRACE(name);
        ExpectBroughtUpAsWritten(QString::fromLatin1(name), 5);
    }
}

TEST(EmuStoreUpgrade, AnEarlierFileThatCannotBeReadSoIsKeptAsFoundAndToldAsAnEarlierVersions)
{
    struct TCase {
        int layout;
        const char* name;
        QString spoil;
    };
    const TCase cases[] = {
        {1, "a record cut short", "UPDATE records SET data=substr(data, 1, length(data) - 3) WHERE family='receipts'"},
        {1, "a record in pieces with one missing", "DELETE FROM rows WHERE family='tables' AND list=-1 AND idx=3"},
        {1, "a session row cut short", "UPDATE rows SET data=substr(data, 1, 5) WHERE family='receipts' AND list=0"},
        {1, "session rows with a gap", "DELETE FROM rows WHERE family='receipts' AND list=1 AND idx=0"},
        {1, "a record of no known family",
            "INSERT INTO records SELECT device, 'engines', version, data FROM records WHERE family='clock'"},
        {1, "a fiscal document cut short", "UPDATE documents SET data=substr(data, 1, 40) WHERE number=3"},
        {1, "a document whose number is not its row's", "UPDATE documents SET number=9 WHERE number=4"},
        {1, "the logical devices cut short",
            "UPDATE records SET data=substr(data, 1, length(data) - 1) WHERE device='world'"},
        {2, "the logical devices cut short",
            "UPDATE records SET data=substr(data, 1, length(data) - 1) WHERE device='world'"},
        // A table or a column the layout has, gone: its steps cannot read the file either.
        {1, "the records dropped", "DROP TABLE records"},
        {2, "the pieces dropped", "DROP TABLE rows"},
        {1, "the devices' versions gone", "ALTER TABLE devices DROP COLUMN version"},
        {2, "a logical device on port 300",
            // active, count, number, the name's length and bytes, the rate, then the port.
            "UPDATE records SET data=substr(data, 1, 40 + length(CAST('Касса у окна' AS BLOB)))"
            " || x'2C01000000000000' || substr(data, 49 + length(CAST('Касса у окна' AS BLOB)))"
            " WHERE device='world'"},
        // Records no step changes the form of, which the register alone would read.
        {3, "a record no step reads, cut short",
            "UPDATE records SET data=substr(data, 1, length(data) - 1) WHERE family='status'"},
        {3, "a record in pieces with one missing", "DELETE FROM rows WHERE family='tables' AND list=-1 AND idx=3"},
        {3, "a record newer than its register", "UPDATE records SET version=version+1000 WHERE family='goods'"},
        {3, "the fiscal storage's record cut short",
            "UPDATE records SET data=substr(data, 1, length(data) - 1) WHERE family='fiscal storage'"},
        {3, "the archive without the last document its record names",
            "DELETE FROM documents WHERE number=(SELECT max(number) FROM documents)"},
        {3, "a document past the last its record names",
            "INSERT INTO documents SELECT device, number + 1, session, ticket, data FROM documents"
            " WHERE number=(SELECT max(number) FROM documents)"},
        // From layout 4 on a register has every family's record (or its reset's mark).
        {4, "a record missing", "DELETE FROM records WHERE family='tax officer'"},
        {4, "the registers' record missing", "DELETE FROM records WHERE family='registers'"},
        // The step into layout 6 reads every row of layout 5 with its check.
        {5, "a piece that fails its check", "UPDATE rows SET crc=crc+1 WHERE family='registers' AND idx=0"},
        {5, "a record that fails its check", "UPDATE records SET crc=crc+1 WHERE family='tax officer'"},
        {5, "a device's row that fails its check", "UPDATE devices SET crc=crc+1"},
    };
    // Layout 3 in its later form, which the step into layout 4 changes least.
    const auto source = [](int layout) {
        if (layout == 4)
            return DataFolder + QStringLiteral("/store-layout4-40b0f67.db");
        if (layout == 5)
            return DataFolder + QStringLiteral("/store-layout5-f3efd70.db");
        return layout == 3 ? DataFolder + QStringLiteral("/store-layout3-164b148.db") : Written(layout);
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("layout %1: %2").arg(c.layout).arg(QLatin1String(c.name)).toStdString());
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("registers.db"));
        ASSERT_TRUE(QFile::copy(source(c.layout), file));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        Sql(file, c.spoil);
        const QByteArray spoilt = FileBytes(file);

        auto setup = ResetEmuWorld(FileWorld(file));
        ASSERT_EQ(setup.ui.storeNotices.size(), 1);
        EXPECT_TRUE(setup.ui.storeNotices[0].contains(QStringLiteral("записана прежней версией программы")))
            << setup.ui.storeNotices[0].toStdString();
        EXPECT_FALSE(setup.ui.storeNotices[0].contains(QStringLiteral("повреждена")));
        const QStringList kept = KeptAside(folder);
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(FileBytes(folder.filePath(kept[0])), spoilt) << "the file is kept as it was found";
        EXPECT_TRUE(setup.ui.storeNotices[0].contains(QDir::toNativeSeparators(folder.filePath(kept[0]))));
        EXPECT_EQ(EmuFN::Phase(setup.world.device()), TEmuFNPhase::Fresh);
        ResetEmuWorld();
    }
}

TEST(EmuStoreUpgrade, TwoProgramsOpeningAnEarlierFileAtOnceBringItUpOnce)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("registers.db"));
    ASSERT_TRUE(QFile::copy(Written(1), file));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    QProcess first, second;
    for (QProcess* client : {&first, &second})
        client->start(QStringLiteral(EMU_STORE_CLIENT), {file, QStringLiteral("documents")});
    for (QProcess* client : {&first, &second}) {
        ASSERT_TRUE(client->waitForFinished(120000));
        EXPECT_EQ(client->exitCode(), 0) << client->readAllStandardError().toStdString();
        const QStringList lines
            = QString::fromUtf8(client->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 5) << lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("last 4"));
        for (int number = 1; number <= 4; ++number)
            EXPECT_EQ(lines[number], QStringLiteral("document %1 %2").arg(number).arg(FiscalSigns[number - 1]));
    }
    EXPECT_TRUE(KeptAside(folder).isEmpty());
    EXPECT_EQ(SqlNumber(file, "PRAGMA user_version"), TEmuStore::Layout);
}

TEST(EmuStore, ADamagedRecordOfTheLogicalDevicesAnswersAnErrorWritesNothingAndIsKeptAsFound)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("registers.db"));
    {
        ResetEmuWorld(FileWorld(file));
        TFendrix driver;
        driver.setLDName(QStringLiteral("Склад"));
        driver.setLDComNumber(2);
        ASSERT_EQ(driver.AddLD(), 0);
        ResetEmuWorld();
    }
    // Another program's change leaves the record with a count of devices it does not have (its
    // row's check made again, as that program's writer would).
    SqlResealed(file,
        QStringLiteral("UPDATE records SET data=substr(data, 1, 9) || x'0500000000000000' || substr(data, 18),"
                       " version=version+1 WHERE device=(SELECT id FROM device_ids WHERE key='world');"
                       "UPDATE devices SET version=version+1 WHERE id=(SELECT id FROM device_ids WHERE key='world');"));
    const QByteArray spoilt = FileBytes(file);

    auto setup = ResetEmuWorld(FileWorld(file));
    EXPECT_TRUE(setup.ui.storeNotices.isEmpty()) << "the record is read when first used";
    TFendrix driver;
    driver.setLDName(QStringLiteral("Новое"));
    EXPECT_EQ(driver.AddLD(), EmuCode::MemoryFailed);
    EXPECT_TRUE(driver.ResultCodeDescription().contains(QStringLiteral("повреждена")))
        << driver.ResultCodeDescription().toStdString();
    ASSERT_EQ(setup.ui.storeNotices.size(), 1);
    const QStringList kept = KeptAside(folder);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(FileBytes(folder.filePath(kept[0])), spoilt) << "nothing was written over what was found";
    // The new register's memory starts with no logical devices and keeps the next one.
    EXPECT_EQ(driver.GetCountLD(), 0);
    EXPECT_EQ(driver.LDCount(), 0);
    ASSERT_EQ(driver.AddLD(), 0);
    EXPECT_EQ(driver.LDNumber(), 1);
    ResetEmuWorld();
}

TEST(EmuStore, TheLogicalDevicesOneProgramChangesAreWhatTheOtherReads)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("registers.db"));
    ResetEmuWorld(FileWorld(file));
    TFendrix driver;
    for (const QString& name : {QStringLiteral("Первая"), QStringLiteral("Вторая")}) {
        driver.setLDName(name);
        ASSERT_EQ(driver.AddLD(), 0);
    }
    // Another program (a world of its own on the same file) deletes the first and adds one.
    {
        TEmuWorld other;
        other.reset(FileWorld(file));
        ASSERT_TRUE(other.withLogicalDevices([](TEmuLogicalDevices& devices) {
            devices.records.removeFirst();
            devices.records.append({7, QStringLiteral("Третья"), 4, 5, QStringLiteral("host"), 900});
            devices.active = 7;
        }));
    }
    ASSERT_EQ(driver.GetCountLD(), 0);
    EXPECT_EQ(driver.LDCount(), 2);
    ASSERT_EQ(driver.GetActiveLD(), 0);
    EXPECT_EQ(driver.LDName(), QStringLiteral("Третья"));
    EXPECT_EQ(driver.LDTimeout(), 900);
    driver.setLDIndex(0);
    ASSERT_EQ(driver.EnumLD(), 0);
    EXPECT_EQ(driver.LDName(), QStringLiteral("Вторая"));
    ResetEmuWorld();
}

namespace {

// The fingerprint of every record the store keeps: for each family, the kinds of its fields in
// order (whatever their values), and the encoding of a document as the archive keeps it.
QMap<QString, QByteArray> Fingerprints(TEmuDevice& device)
{
    QMap<QString, QByteArray> prints;
    const auto add = [&](const TEmuStateCodec& codec) {
        const std::unique_ptr<TEmuFamilyState> state = codec.make(device, nullptr);
        TEmuBytesOut shape = TEmuBytesOut::shapeOnly();
        TEmuStateWriter writer(shape);
        codec.save(*state, writer);
        prints.insert(QString::fromLatin1(codec.family),
            QCryptographicHash::hash(shape.result(), QCryptographicHash::Sha1).toHex().left(16));
    };
    for (const TEmuStateCodec& codec : EmuStateCodecs())
        add(codec);
    for (const TEmuStateCodec& codec : EmuWorldRecordCodecs())
        add(codec);
    prints.insert(QStringLiteral("(a fiscal document)"),
        QCryptographicHash::hash(EmuEncodeDocument(TEmuFNDocument {}), QCryptographicHash::Sha1).toHex().left(16));
    return prints;
}

} // namespace

// When this test fails, a record's fields changed. A file an earlier version wrote would then be
// read with the new field list: raise TEmuStore::Layout, add its step up from the layout before
// (EmuStoreUpgrades.cpp) with a file the release before wrote in tests/emulator/data, and add the
// new layout's fingerprints here. A layout's fingerprints never change once released.
TEST(EmuStoreLayout, EachLayoutsRecordsKeepTheirFieldsAndEveryEarlierLayoutHasItsStepAndItsFile)
{
    // Layout 4 added the file's identity and the rows' checks, layout 5 the documents table's rowid,
    // layout 6 the keys made of the ids of devices and families and pieces of nearly a page; each
    // kept every record's fields.
    const QMap<QString, QByteArray> layout3 = {
        {QStringLiteral("(a fiscal document)"), "76ccb577ddbf5903"},
        {QStringLiteral("barcode blocks"), "d7e7a867fd743e99"},
        {QStringLiteral("clock"), "be7b6bd64f4cd462"},
        {QStringLiteral("config"), "0c09bf520af39757"},
        {QStringLiteral("connection"), "fa4158d98a95795e"},
        {QStringLiteral("firmware and sd card"), "c51c4b7e0ef320ed"},
        {QStringLiteral("fiscal memory"), "b8dece000e7c2ca9"},
        {QStringLiteral("fiscal storage"), "d46a998b53a9e1de"},
        {QStringLiteral("goods"), "2ee4449ff69deabf"},
        {QStringLiteral("graphics"), "bd3ce8387ac611be"},
        {QStringLiteral("logical devices"), "47c9c9068c75fdc1"},
        {QStringLiteral("marking"), "d119f1f54a33c0ce"},
        {QStringLiteral("model parameters"), "7474b36d63ae48dd"},
        {QStringLiteral("notifications"), "4768378c48339ffe"},
        {QStringLiteral("ofd"), "fda4397e01220717"},
        {QStringLiteral("paper and fonts"), "57dcbdb50083ba0c"},
        {QStringLiteral("raw commands"), "e67f8bcc310899fd"},
        {QStringLiteral("receipts"), "953bd0131f74f5b5"},
        {QStringLiteral("registers"), "ea5a65699ae08728"},
        {QStringLiteral("service"), "ca54632c51d84c3f"},
        {QStringLiteral("status"), "f0a934cf792ba2d4"},
        {QStringLiteral("tables"), "93f896d9e1af12fb"},
        {QStringLiteral("tax officer"), "c98fd6def80aae7d"},
    };
    const QMap<int, QMap<QString, QByteArray>> layouts = {{3, layout3}, {4, layout3}, {5, layout3}, {6, layout3}};
    auto setup = ResetEmuWorld();
    const QMap<QString, QByteArray> now = Fingerprints(setup.world.device());
    ASSERT_TRUE(layouts.contains(TEmuStore::Layout)) << "no fingerprints of layout " << TEmuStore::Layout;
    const QMap<QString, QByteArray>& expected = layouts[TEmuStore::Layout];
    QString table;
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        table += QStringLiteral("{QStringLiteral(\"%1\"), \"%2\"},\n").arg(it.key(), QString::fromLatin1(it.value()));
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        EXPECT_EQ(expected.value(it.key()).toStdString(), it.value().toStdString())
            << "the record " << it.key().toStdString();
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        EXPECT_TRUE(now.contains(it.key())) << "the record " << it.key().toStdString() << " is no longer kept";
    if (now != expected)
        ADD_FAILURE() << "the records as they are now:\n" << table.toStdString();
    for (int layout = 1; layout < TEmuStore::Layout; ++layout) {
        EXPECT_TRUE(EmuCanUpgrade(layout)) << "no step up from layout " << layout;
        EXPECT_FALSE(WrittenBy(layout).isEmpty()) << "no file layout " << layout << " wrote";
    }
    EXPECT_FALSE(EmuCanUpgrade(0));
    EXPECT_FALSE(EmuCanUpgrade(TEmuStore::Layout + 1));
}

TEST(EmuStore, AScopedTransactionKeepsOnlyWhatItCommits)
{
    const auto store = TEmuStore::inMemory();
    const QString a = QStringLiteral("A"), b = QStringLiteral("B");
    {
        TEmuStoreTransaction left(*store);
        ASSERT_TRUE(left.ok());
        store->setVersion(a, 1);
    }
    EXPECT_EQ(store->version(a), 0u) << "a scope left without a commit keeps nothing";
    {
        TEmuStoreTransaction outer(*store);
        store->setVersion(a, 2);
        TEmuStoreTransaction inner(*store);
        ASSERT_TRUE(inner.ok());
        store->setVersion(b, 3);
        EXPECT_TRUE(inner.commit());
        EXPECT_TRUE(outer.commit());
    }
    EXPECT_EQ(store->version(a), 2u);
    EXPECT_EQ(store->version(b), 3u);
    {
        // A joined transaction abandoned abandons the one it joined.
        TEmuStoreTransaction outer(*store);
        store->setVersion(a, 4);
        {
            TEmuStoreTransaction inner(*store);
            store->setVersion(b, 5);
        }
        EXPECT_FALSE(outer.commit());
    }
    try {
        TEmuStoreTransaction thrown(*store);
        store->setVersion(a, 6);
        throw EError(QStringLiteral("прервано"));
    } catch (const EError&) { }
    EXPECT_EQ(store->version(a), 2u);
    EXPECT_EQ(store->version(b), 3u);
    // The store is free again: another thread takes and commits its own.
    std::thread other([&] {
        TEmuStoreTransaction next(*store);
        EXPECT_TRUE(next.ok());
        store->setVersion(a, 7);
        EXPECT_TRUE(next.commit());
    });
    other.join();
    EXPECT_EQ(store->version(a), 7u);
}
