// The registers' memory across releases: a file an earlier release wrote keeps its register
// (registration, documents, the open session, the logical devices) after its steps up; one that
// cannot be read so is kept as it was found and told as an earlier version's; each layout's
// records keep their fields unless the layout number is raised with its step; the world's record
// of the logical devices is kept and checked like a register's.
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

// The file a release of the layout wrote (tests/emulator/data).
QString Written(int layout) { return DataFolder + QStringLiteral("/store-layout-%1.db").arg(layout); }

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
    for (int layout = 1; layout < TEmuStore::Layout; ++layout) {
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
            driver.setCheckType(1);
            driver.setPrice(Currency::fromRaw(1000000));
            driver.setQuantity(1);
            driver.setTax1(1);
            driver.setDepartment(1);
            driver.setPaymentTypeSign(4);
            driver.setPaymentItemSign(1);
            driver.setSumm1Enabled(false);
            driver.setStringForPrinting(QStringLiteral("Товар"));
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
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("layout %1: %2").arg(c.layout).arg(QLatin1String(c.name)).toStdString());
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("registers.db"));
        ASSERT_TRUE(QFile::copy(Written(c.layout), file));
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
        ASSERT_EQ(lines.size(), 5);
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
    // Another program's change leaves the record with a count of devices it does not have.
    Sql(file,
        QStringLiteral("UPDATE records SET data=substr(data, 1, 9) || x'0500000000000000' || substr(data, 18),"
                       " version=version+1 WHERE device='world';"
                       "UPDATE devices SET version=version+1 WHERE key='world';"));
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
    const QMap<int, QMap<QString, QByteArray>> layouts = {
        {3,
            {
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
            }},
    };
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
        EXPECT_TRUE(QFile::exists(Written(layout))) << "no file layout " << layout << " wrote";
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
