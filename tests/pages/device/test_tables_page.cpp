// The tables page on the emulated register: reading and writing fields, the structure lines,
// initialising the tables, and saving all tables to a file and loading them back.
#include "DevicePageFixture.h"
#include "emulator/families/emuTables.h"
#include "pages/device/fmuFullStatus.h"
#include "pages/device/fmuTable.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// The tables page is a member, so it is already built when the constructor body passes its address
// to Start on the base preset.
class TTablesPageTest : public TDevicePagesTest {
protected:
    TTablesPageTest() { Start(TEmuPreset::Base, {&page}); }
    // Sets the three spins in table, row, field order; the order the page hands them to the driver
    // is its own, as the journals below show.
    void Address(int table, int row, int field)
    {
        setSpin(page, "seTableNumber", table);
        setSpin(page, "seRowNumber", row);
        setSpin(page, "seFieldNumber", field);
    }
    TfmTable page;
};

} // namespace

TEST_F(TTablesPageTest, AFieldWrittenThroughThePageIsReadBackAndSeenByTheFullStatusReport)
{
    // A Cyrillic value with a space and a dot, so the string has to survive the write, the
    // emulator and the read back unchanged.
    const QString cashier = QStringLiteral("Иванова А.");
    Address(2, 30, 2);
    setText(page, "edtValue", cashier);
    click(page, "btnWriteTable");
    // The page sets table, field and row, then the string value, and only then calls WriteTable,
    // whose result is 0.
    EXPECT_EQ(journal(), "TableNumber=2; FieldNumber=2; RowNumber=30; ValueOfFieldString=Иванова А.; WriteTable→0");
    const QStringList written = memo(page);
    // After a write the memo describes the field with an indented "Структура поля:" block; the
    // read at the second test prints its lines without that header or indent.
    ASSERT_GE(written.size(), 4);
    EXPECT_EQ(written[0], "Структура поля:");
    EXPECT_TRUE(written[1].startsWith("    Название поля: "));
    EXPECT_EQ(written[2], "    Тип поля: строка");
    EXPECT_TRUE(written[3].startsWith("    Размер поля: "));
    // Checks the emulator's stored text directly, so a page that only echoed its own field would
    // fail here.
    EXPECT_EQ(EmuTables::FieldText(device(), 2, 30, 2), cashier);

    // The field is emptied first, so the read has to be what fills it.
    setText(page, "edtValue", QString());
    click(page, "btnReadTable");
    EXPECT_EQ(text(page, "edtValue"), cashier);

    TfmFullStatus full;
    full.show();
    click(full, "btnFullEcrStatus");
    // The full status report is a separate page, so this shows the written value reached the
    // register and not just this page.
    EXPECT_FALSE(memo(full).filter(cashier).isEmpty()) << "the full status report lists every field";
}

TEST_F(TTablesPageTest, StructureLinesAndNumberFieldsShownUnsigned)
{
    // Only the table number is needed for the table structure; row and field spins are left as
    // they are.
    setSpin(page, "seTableNumber", 17);
    click(page, "btnGetTableStruct");
    const QStringList table = memo(page);
    ASSERT_EQ(table.size(), 3);
    EXPECT_TRUE(table[0].startsWith("Название таблицы: "));
    EXPECT_EQ(table[1], "Количество рядов: 1");
    // Table 17 has one row and 66 fields; field 66 is the one the initialisation and import tests
    // change.
    EXPECT_EQ(table[2], "Количество полей: 66");

    // A 32-bit field holding all ones (field 22 of the FS table).
    ASSERT_TRUE(EmuTables::SetField(device(), 18, 1, 22, qint64(0xFFFFFFFFu)));
    Address(18, 1, 22);
    click(page, "btnReadTable");
    const QStringList field = memo(page);
    ASSERT_EQ(field.size(), 5);
    EXPECT_EQ(field[1], "Тип поля: число");
    EXPECT_EQ(field[2], "Размер поля: 4");
    EXPECT_TRUE(field[3].startsWith("Мин. значение: "));
    // 0xFFFFFFFF read as signed 32-bit would be -1, so 4294967295 here and in the value field
    // shows the page treats a 4-byte number as unsigned.
    EXPECT_EQ(field[4], "Макс. значение: 4294967295");
    EXPECT_EQ(text(page, "edtValue"), "4294967295");

    // A refused read leaves the memo empty and the value as it was.
    Address(99, 1, 1);
    click(page, "btnReadTable");
    EXPECT_TRUE(memo(page).isEmpty());
    EXPECT_EQ(text(page, "edtValue"), "4294967295");
    // The register's refusal code 93 reaches the journal while the page keeps the previous value.
    EXPECT_TRUE(calls().endsWith("ReadTable→93"));
}

TEST_F(TTablesPageTest, NumbersGoToTheDriverUnchangedAndAnUnreadableNumberSendsNothing)
{
    // The GetFieldStruct journal carries only table and field, so the row of -1 is never passed;
    // table 0 and field 0 go out as typed and the register answers 93.
    Address(0, -1, 0);
    click(page, "btnGetFieldStruct");
    EXPECT_EQ(journal(), "TableNumber=0; FieldNumber=0; GetFieldStruct→93");

    clearJournal();
    // Empties the spin's inner line edit without changing the spin's value, so the page has to
    // parse the text it shows and meet an empty string.
    control<QSpinBox>(page, "seRowNumber")->findChild<QLineEdit*>()->setText(QString());
    click(page, "btnReadTable");
    EXPECT_EQ(dialogs->messages(), QStringList {"\"\" не является целым числом"});
    // The parse failure stops the click before any property is set or any method is called.
    EXPECT_EQ(calls(), QString());
    // The button is enabled again after the error, so the page does not stay locked after a failed
    // parse.
    EXPECT_TRUE(control<QPushButton>(page, "btnReadTable")->isEnabled());
}

TEST_F(TTablesPageTest, InitialisingAsksFirstAndNoSendsNothing)
{
    // Field 66 of table 17 is made nonzero so that the initialisation's effect can be seen as the
    // return to 0.
    ASSERT_TRUE(EmuTables::SetField(device(), 17, 1, 66, qint64(5)));
    dialogs->answers.enqueue(TMsgResult::No);
    click(page, "btnInitTable");
    ASSERT_EQ(dialogs->shown.size(), 1);
    EXPECT_EQ(dialogs->shown[0].title, "Инициализировать таблицы");
    EXPECT_EQ(dialogs->shown[0].text, "Вы уверены?");
    EXPECT_EQ(dialogs->shown[0].icon, TMsgIcon::Warning);
    // The default button matters at the second click: with no answer queued, the scripted dialog
    // returns it.
    EXPECT_EQ(dialogs->shown[0].defaultButton, TMsgResult::Yes);
    EXPECT_EQ(calls(), QString());

    click(page, "btnInitTable"); // the default answer: Yes
    EXPECT_EQ(calls(), "InitTable→0");
    // InitTable reset the field changed above back to 0.
    EXPECT_EQ(EmuTables::FieldInt(device(), 17, 1, 66), 0);
}

TEST_F(TTablesPageTest, TablesExportedChangedAndImportedBackAreAsBefore)
{
    // The temporary directory and the exported file are removed when the test ends.
    QTemporaryDir dir;
    const QString path = dir.filePath("tables.csv");
    // The queued path is what the scripted file dialog returns, so the click fills the file name
    // field with it.
    dialogs->paths.enqueue(path);
    click(page, "btnOpenFile");
    EXPECT_EQ(text(page, "edtFileName"), path);
    EXPECT_EQ(dialogs->shown.last().defaultSuffix, "csv");

    // The stored value contains "; ", the separator of the export's lines ("17;1;66;0"), so the
    // export has to keep it intact for the import to bring it back whole.
    ASSERT_TRUE(EmuTables::SetField(device(), 18, 1, 9, QStringLiteral("ул. Ленина; д. 1")));
    click(page, "btnExportTables");
    ASSERT_EQ(calls(), "ExportTables→0");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray exported = file.readAll();
    file.close();

    // A change made after the export, which the import has to undo.
    Address(17, 1, 66);
    setText(page, "edtValue", "7");
    click(page, "btnWriteTable");
    ASSERT_EQ(EmuTables::FieldInt(device(), 17, 1, 66), 7);

    clearJournal();
    click(page, "btnImportTables");
    EXPECT_EQ(journal(), "FileName=" + path + "; ImportTables→0");
    // Field 66 had 0 at export time, so the import put back the exported value over the 7.
    EXPECT_EQ(EmuTables::FieldInt(device(), 17, 1, 66), 0);
    EXPECT_EQ(EmuTables::FieldText(device(), 18, 1, 9), "ул. Ленина; д. 1");

    clearJournal();
    click(page, "btnExportTables");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Comparing line by line makes a failure name the first differing line instead of one long
    // byte array.
    const QStringList before = QString::fromUtf8(exported).split('\n');
    const QStringList after = QString::fromUtf8(file.readAll()).split('\n');
    ASSERT_EQ(after.size(), before.size());
    for (qsizetype i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i], before[i]) << "line " << i + 1;
}

TEST_F(TTablesPageTest, ABrokenImportFileLeavesEveryTableAsItWasAndNamesTheLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("broken.csv");
    // Sets the file name directly, skipping the file dialog used in the export test.
    setText(page, "edtFileName", path);
    click(page, "btnExportTables");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    file.close();
    const qsizetype at = lines.indexOf("17;1;66;0");
    // At least two lines come before the changed one, so the inserted line is past the start of
    // the file.
    ASSERT_GT(at, 1);
    lines[at] = "17;1;66;5"; // a good change before the bad line
    lines.insert(at + 1, "17;1;x;1"); // line at + 2 of the file
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(lines.join('\n').toUtf8());
    file.close();

    // A snapshot of every table value before the import, to compare after it.
    const TEmuTablesState before = device().state<TEmuTablesState>();
    click(page, "btnImportTables");
    EXPECT_EQ(Driver()->ResultCode(), 109);
    // Only the start of the description is checked: it has to name the broken line's number.
    EXPECT_EQ(Driver()->ResultCodeDescription().left(QStringLiteral("Строка %1 файла таблиц").arg(at + 2).size()),
        QStringLiteral("Строка %1 файла таблиц").arg(at + 2));
    // The valid change to 5 on the line before the bad one was not applied either, so the import
    // changes nothing when any line fails.
    EXPECT_EQ(device().state<TEmuTablesState>().values, before.values);
}
