/*
 * Tests the emulated register's settings tables through the driver object's table properties. The
 * fixture resets the emulated world to one device of a preset and makes a fresh driver, and its
 * helpers set table, row and field numbers before each ReadTable or WriteTable call. The tests
 * check the result codes for missing coordinates (93), read-only fields (108), values above a
 * maximum (105), refused text (109) and a missing service password (100). They look at stored
 * values directly through the EmuTables helpers. Export and import round-trip through a CSV file
 * in a temporary directory, and the network tests connect a second driver object over TCP.
 */
#include "driver/Fendrix.h"
#include "emulator/EmuTesting.h"
#include "emulator/families/emuTables.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using enum TFendrixMember;

namespace {

class EmuTablesTest : public ::testing::Test {
protected:
    // Runs before each test, so every test starts from the Base preset's tables unless it calls
    // reset itself.
    void SetUp() override { reset(TEmuPreset::Base); }
    // The driver is recreated after the world is reset, so no property set on the previous object,
    // such as a password, carries into the new world.
    void reset(TEmuPreset preset)
    {
        TEmuWorldConfig config;
        config.devices = {TEmuDeviceConfig::make(preset)};
        ResetEmuWorld(config);
        driver = std::make_unique<TFendrix>();
    }
    // Returns only the result code; the value read lands in ValueOfFieldInteger and
    // ValueOfFieldString.
    int read(int table, int row, int field)
    {
        driver->setTableNumber(table);
        driver->setRowNumber(row);
        driver->setFieldNumber(field);
        return driver->ReadTable();
    }
    // The integer value property is set last, so per the rule tested below it is the integer that
    // WriteTable stores.
    int writeInt(int table, int row, int field, int value)
    {
        driver->setTableNumber(table);
        driver->setRowNumber(row);
        driver->setFieldNumber(field);
        driver->setValueOfFieldInteger(value);
        return driver->WriteTable();
    }
    // The string property is set last, so the text is what WriteTable stores, parsed when the
    // field holds a number.
    int writeStr(int table, int row, int field, const QString& value)
    {
        driver->setTableNumber(table);
        driver->setRowNumber(row);
        driver->setFieldNumber(field);
        driver->setValueOfFieldString(value);
        return driver->WriteTable();
    }
    // The single device configured in reset, used to read stored values without going through the
    // driver.
    TEmuDevice& device() { return EmuWorld().device(); }

    std::unique_ptr<TFendrix> driver;
};

} // namespace

TEST_F(EmuTablesTest, MissingTableFieldOrRowGives93)
{
    struct Case {
        int table, row, field;
    };
    // Table 0 and table 25 are outside the tables, fields 0 and 67 are outside table 17, row 2 is
    // past the one row of table 17, and rows 0 and 31 are outside the 30 rows of table 2.
    const Case missing[] = {{0, 1, 1}, {25, 1, 1}, {17, 1, 0}, {17, 1, 67}, {17, 2, 1}, {2, 31, 1}, {2, 0, 1}};
    for (const auto& c : missing) {
        EXPECT_EQ(read(c.table, c.row, c.field), 93) << c.table << "." << c.row << "." << c.field;
        EXPECT_EQ(writeInt(c.table, c.row, c.field, 0), 93) << c.table << "." << c.row << "." << c.field;
    }
    driver->setTableNumber(25);
    // The structure queries answer the same missing table and field with the same code.
    EXPECT_EQ(driver->GetTableStruct(), 93);
    driver->setTableNumber(17);
    driver->setFieldNumber(67);
    EXPECT_EQ(driver->GetFieldStruct(), 93);
    // The T family has no tables 18 to 24; the legacy family has no table 18 either.
    reset(TEmuPreset::T);
    EXPECT_EQ(read(18, 1, 1), 93);
    // Table 16 still reads in the T family, so the 93 at table 18 is about that table and not the
    // family as a whole.
    EXPECT_EQ(read(16, 1, 1), 0);
    reset(TEmuPreset::Legacy);
    EXPECT_EQ(read(18, 1, 2), 93);
}

TEST_F(EmuTablesTest, StructureQueriesAndReadsFillTheirProperties)
{
    // GetTableStruct fills the name, the row count and the field count; table 2 has 30 rows of 2
    // fields.
    driver->setTableNumber(2);
    ASSERT_EQ(driver->GetTableStruct(), 0);
    EXPECT_EQ(driver->TableName(), QStringLiteral("Пароли кассиров и администраторов"));
    EXPECT_EQ(driver->RowNumber(), 30);
    EXPECT_EQ(driver->FieldNumber(), 2);

    // GetFieldStruct leaves the value properties alone.
    driver->setTableNumber(17);
    driver->setFieldNumber(12);
    driver->setValueOfFieldInteger(-7);
    ASSERT_EQ(driver->GetFieldStruct(), 0);
    // FieldType false means a number field; 4 bytes give a maximum of 2^32 - 1, compared through
    // quint32 because as an int it would read -1.
    EXPECT_FALSE(driver->FieldType());
    EXPECT_EQ(driver->FieldSize(), 4);
    EXPECT_EQ(quint32(driver->MAXValueOfField()), 4294967295u);
    EXPECT_EQ(driver->ValueOfFieldInteger(), -7);

    // A number field: both values, the text unsigned.
    ASSERT_EQ(writeInt(17, 1, 12, -1), 0);
    ASSERT_EQ(read(17, 1, 12), 0);
    EXPECT_EQ(driver->ValueOfFieldInteger(), -1);
    EXPECT_EQ(driver->ValueOfFieldString(), QStringLiteral("4294967295"));
    // A text field: its text, and its text as a number or 0.
    ASSERT_EQ(read(2, 30, 2), 0);
    EXPECT_EQ(driver->ValueOfFieldString(), QStringLiteral("Системный администратор"));
    // The text is no number, so the integer property falls to 0.
    EXPECT_EQ(driver->ValueOfFieldInteger(), 0);
    EXPECT_TRUE(driver->FieldType());
    EXPECT_EQ(driver->FieldName(), QStringLiteral("Имя"));
    ASSERT_EQ(writeStr(18, 1, 2, QStringLiteral("7701234567")), 0);
    // 7701234567 does not fit 32 bits; the integer keeps the low 32 bits: 7701234567 - 4294967296
    // = 3406267271, which as an int is -888700025.
    EXPECT_EQ(driver->ValueOfFieldInteger(), int(quint32(7701234567LL)));
    // Cashier k's password is k.
    ASSERT_EQ(read(2, 7, 1), 0);
    EXPECT_EQ(driver->ValueOfFieldInteger(), 7);
    // The serials are read-only mirrors.
    ASSERT_EQ(read(18, 1, 1), 0);
    EXPECT_EQ(driver->ValueOfFieldString(), device().config().serial);
    ASSERT_EQ(read(18, 1, 4), 0);
    EXPECT_EQ(driver->ValueOfFieldString(), device().config().fnSerial);
    // Writing a serial is refused as read-only and leaves the mirrored value untouched.
    EXPECT_EQ(writeStr(18, 1, 1, QStringLiteral("1")), 108);
}

TEST_F(EmuTablesTest, WriteTakesTheValuePropertyWrittenLastAndChecksIt)
{
    struct Case {
        int table, field;
        bool text; // which value property is written (last)
        QString value;
        int code;
        QString stored; // ValueOfFieldString afterwards
    };
    // Field 17.66 takes 3 but refuses 12 as above its maximum; 17.12 is the 4-byte number field,
    // so "-1" stores 4294967295; 18.12 keeps only its first 12 characters; 10.4 and 20.6 are
    // read-only.
    const Case cases[] = {
        {17, 66, false, "3", 0, "3"},
        {17, 66, true, " 5 ", 0, "5"}, // text into a number field is parsed
        {17, 66, true, "пять", 109, {}}, // unreadable text is refused
        {17, 66, false, "12", 105, {}}, // above the maximum
        {17, 12, true, "4294967295", 0, "4294967295"},
        {17, 12, true, "4294967296", 109, {}}, // beyond 32 bits
        {17, 12, true, "-1", 0, "4294967295"},
        {18, 2, false, "12345", 0, "12345"}, // a number into a text field becomes its text
        {18, 12, true, "123456789012345", 0, "123456789012"}, // cut to the field size
        {18, 8, true, "Иванов И.И.", 0, "Иванов И.И."},
        {10, 4, false, "2", 108, {}}, // read-only
        {20, 6, false, "1", 108, {}},
    };
    for (const auto& c : cases) {
        // Integer cases keep their number as text and go through toInt, so one table holds both
        // kinds of case.
        const int code
            = c.text ? writeStr(c.table, 1, c.field, c.value) : writeInt(c.table, 1, c.field, c.value.toInt());
        EXPECT_EQ(code, c.code) << c.table << "." << c.field << " " << c.value.toStdString();
        // The stored form is checked only on success, because ValueOfFieldString after a write
        // shows what the field now holds.
        if (c.code == 0) {
            EXPECT_EQ(driver->ValueOfFieldString(), c.stored) << c.table << "." << c.field;
        }
    }
    // The property written last decides, whatever the field's type.
    driver->setTableNumber(17);
    driver->setRowNumber(1);
    driver->setFieldNumber(66);
    // String "7" then integer 2: the integer is set last, so 2 is stored and 7 is ignored.
    driver->setValueOfFieldString(QStringLiteral("7"));
    driver->setValueOfFieldInteger(2);
    ASSERT_EQ(driver->WriteTable(), 0);
    EXPECT_EQ(EmuTables::FieldInt(device(), 17, 1, 66), 2);
    // Only the string is set now, so it becomes the last one written and 8 replaces 2 even though
    // the integer property still holds 2.
    driver->setValueOfFieldString(QStringLiteral("8"));
    ASSERT_EQ(driver->WriteTable(), 0);
    EXPECT_EQ(EmuTables::FieldInt(device(), 17, 1, 66), 8);
    // Characters code page 1251 lacks are kept as "?".
    ASSERT_EQ(writeStr(18, 1, 7, QStringLiteral("A€B✓")), 0);
    EXPECT_EQ(EmuTables::FieldText(device(), 18, 1, 7), QStringLiteral("A€B?"));
}

TEST_F(EmuTablesTest, ServiceFieldsNeedTheServicePassword)
{
    // Without the service password the write gives 100 and the field keeps its 0.
    EXPECT_EQ(writeInt(10, 1, 7, 1), 100);
    EXPECT_EQ(EmuTables::FieldInt(device(), 10, 1, 7), 0);
    driver->setPassword(device().config().servicePassword);
    EXPECT_EQ(writeInt(10, 1, 7, 1), 0);
    EXPECT_EQ(EmuTables::FieldInt(device(), 10, 1, 7), 1);
    EXPECT_EQ(read(10, 1, 7), 0) << "reading needs no password";
    // With password 30, field 32 of the same table is written, so the check covers only some
    // fields of table 10.
    driver->setPassword(30);
    EXPECT_EQ(writeInt(10, 1, 32, 1), 0) << "an ordinary field of the service table";
}

TEST_F(EmuTablesTest, InitTableExportAndImport)
{
    ASSERT_EQ(writeInt(17, 1, 66, 5), 0);
    // The text holds quotes and the ";" separator, to test quoting in the file.
    ASSERT_EQ(writeStr(18, 1, 9, QStringLiteral("ул. \"Тест\"; д. 2")), 0);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tables.csv"));
    driver->setFileName(path);
    ASSERT_EQ(driver->ExportTables(), 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString csv = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(csv.startsWith(QStringLiteral("table;row;field;value\n")));
    EXPECT_TRUE(csv.contains(QStringLiteral("\n17;1;66;5\n")));
    // A value holding ";" is wrapped in quotes and each inner quote is doubled.
    EXPECT_TRUE(csv.contains(QStringLiteral("\n18;1;9;\"ул. \"\"Тест\"\"; д. 2\"\n")));

    driver->setTableNumber(17);
    ASSERT_EQ(driver->InitTable(), 0);
    EXPECT_EQ(EmuTables::FieldInt(device(), 17, 1, 66), 0);
    // The text is emptied so that the import has something to restore.
    ASSERT_EQ(writeStr(18, 1, 9, QString()), 0);
    driver->setFileName(path);
    ASSERT_EQ(driver->ImportTables(), 0);
    EXPECT_EQ(EmuTables::FieldInt(device(), 17, 1, 66), 5);
    EXPECT_EQ(EmuTables::FieldText(device(), 18, 1, 9), QStringLiteral("ул. \"Тест\"; д. 2"));

    // Both refusals keep the driver-side code; the description says what is wrong.
    const std::pair<QString, QString> bad[] = {
        {QString(), QStringLiteral("Не задано имя файла")},
        {QStringLiteral("  "), QStringLiteral("Не задано имя файла")},
        {dir.filePath(QStringLiteral("no/such/folder/t.csv")), QStringLiteral("Недопустимое значение параметра")},
    };
    for (const auto& [name, description] : bad) {
        driver->setFileName(name);
        // An empty or blank name and a path in a folder that does not exist both give -3, and only
        // the description tells them apart.
        EXPECT_EQ(driver->ExportTables(), -3);
        EXPECT_EQ(driver->ResultCodeDescription(), description) << name.toStdString();
        EXPECT_EQ(driver->ImportTables(), -3);
        EXPECT_EQ(driver->ResultCodeDescription(), description) << name.toStdString();
    }
}

TEST_F(EmuTablesTest, ExportedTextsWithBreaksSeparatorsAndQuotesLoadBackUnchanged)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tables.csv"));
    driver->setFileName(path);
    const QString cases[] = {
        QStringLiteral("a\nb"),
        QStringLiteral("a\rb"),
        QStringLiteral("a\r\nb"),
        QStringLiteral("\n"),
        QStringLiteral("\r"),
        QStringLiteral("end\r"),
        QStringLiteral("\"q\";x"),
        QStringLiteral(";"),
        QStringLiteral("\"\n\""),
        QStringLiteral("\n\n;\r\r"),
        QStringLiteral(" \"; "),
    };
    for (const QString& text : cases) {
        // CR and LF are spelled out so that failure messages stay on one line.
        const std::string name = QString(text).replace('\r', "<CR>").replace('\n', "<LF>").toStdString();
        ASSERT_EQ(writeStr(18, 1, 9, text), 0) << name;
        ASSERT_EQ(writeStr(18, 1, 10, text), 0) << name;
        ASSERT_EQ(writeInt(17, 1, 66, 5), 0);
        // A snapshot of every stored value, compared after the import to show that it changed
        // nothing else.
        const auto before = device().state<TEmuTablesState>().values;
        ASSERT_EQ(driver->ExportTables(), 0) << name;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray exported = file.readAll();
        file.close();

        ASSERT_EQ(driver->InitTable(), 0);
        // Makes sure InitTable really changed the field, so matching text after the import proves
        // the import restored it.
        ASSERT_NE(EmuTables::FieldText(device(), 18, 1, 9), text);
        ASSERT_EQ(driver->ImportTables(), 0) << name << ": " << driver->ResultCodeDescription().toStdString();
        EXPECT_EQ(EmuTables::FieldText(device(), 18, 1, 9), text) << name;
        EXPECT_EQ(EmuTables::FieldText(device(), 18, 1, 10), text) << name;
        EXPECT_EQ(EmuTables::FieldInt(device(), 17, 1, 66), 5) << name << ": the records after it are read";
        EXPECT_EQ(device().state<TEmuTablesState>().values, before) << name;

        // A second export of the restored tables must be byte for byte the first file, so quoting
        // and reading agree.
        ASSERT_EQ(driver->ExportTables(), 0);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), exported) << name << ": exporting again gives the same file";
    }
}

TEST_F(EmuTablesTest, DhcpLeaseAndNetworkEndpoints)
{
    TFendrix tcp;
    tcp.setConnectionType(6);
    tcp.setComputerName(QStringLiteral("127.0.0.2"));
    tcp.setTCPPort(7779);
    EXPECT_EQ(tcp.Connect(), -1);

    ASSERT_EQ(writeInt(16, 1, 1, 0), 0); // DHCP
    const int reads = device().config().dhcpReadsBeforeLease;
    // The lease is not ready for the first dhcpReadsBeforeLease reads of field 2, each of which
    // gives 0; the read after them shows it.
    for (int i = 0; i < reads; ++i) {
        ASSERT_EQ(read(16, 1, 2), 0);
        EXPECT_EQ(driver->ValueOfFieldInteger(), 0);
    }
    ASSERT_EQ(read(16, 1, 2), 0);
    EXPECT_EQ(driver->ValueOfFieldInteger(), 10);
    ASSERT_EQ(read(16, 1, 6), 0);
    EXPECT_EQ(driver->ValueOfFieldInteger(), 2);
    EXPECT_EQ(tcp.Connect(), 0) << "the device answers on its lease address";

    // Wi-Fi: the dotted text of table 22 with the port of table 21.
    ASSERT_EQ(writeInt(21, 1, 4, 8000), 0);
    ASSERT_EQ(writeStr(22, 1, 2, QStringLiteral("127.0.0.9")), 0);
    ASSERT_EQ(writeInt(21, 1, 6, 1), 0);
    tcp.setComputerName(QStringLiteral("127.0.0.9"));
    tcp.setTCPPort(8000);
    EXPECT_EQ(tcp.Connect(), 0);
}

TEST_F(EmuTablesTest, NetworkChangesCanWaitForTheReboot)
{
    TEmuWorldConfig config;
    // Network changes are set to take effect only at the next reboot.
    config.devices[0].networkAtReboot = true;
    ResetEmuWorld(config);
    driver = std::make_unique<TFendrix>();
    ASSERT_EQ(writeInt(21, 1, 4, 8001), 0);
    TFendrix tcp;
    tcp.setConnectionType(6);
    tcp.setComputerName(QStringLiteral("127.0.0.1"));
    tcp.setTCPPort(8001);
    // Port 8001 is written but not yet in use, so the connection fails.
    EXPECT_EQ(tcp.Connect(), -1);
    ASSERT_EQ(driver->RebootKKT(), 0);
    // Just after RebootKKT the first two status queries fail while the device restarts; the third
    // succeeds, and then the new port answers.
    EXPECT_EQ(driver->GetECRStatus(), -1) << "rebooting";
    EXPECT_EQ(driver->GetECRStatus(), -1);
    EXPECT_EQ(driver->GetECRStatus(), 0);
    EXPECT_EQ(tcp.Connect(), 0);
}
