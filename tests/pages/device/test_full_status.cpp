// The full status report on registers with and without a fiscal storage: whole reports against
// golden files (with a small table schema), the end of the table list, interruption at a
// table and at a register, failing reads, and saving the report as a text file.
#include "StatusPageFixture.h"
#include "common/text/CodePage.h"
#include "emulator/EmuErrors.h"
#include "emulator/families/emuRegisters.h"
#include "emulator/families/emuTables.h"

#include <QTemporaryDir>
#include <QTimer>

using enum TFendrixMember;

namespace {
// A space followed by 52 dashes closes each section of the full report.
const QString Separator = " " + QString(52, u'-');
// This text is the last line of a report that the user interrupted.
const QString Stopped = QStringLiteral("<Прервано пользователем>");

// Three small tables in place of the preset's: one row of three fields, three rows of two
// fields, and one row of two fields.
void SmallTables(TEmuDevice& device)
{
    using namespace EmuTables;
    // Every preset table is removed first, so only the three tables below exist and the golden
    // files stay small and fixed.
    for (const int table : device.state<TEmuTablesState>().schema.keys())
        RemoveTable(device, table);
    SetTable(device, 1,
        TEmuTable {QStringLiteral("Тип и режим кассы"), 1,
            {
                Num(QStringLiteral("Автоматическое обнуление наличности"), 1, 1),
                Num(QStringLiteral("Звуковой сигнал"), 1, 0),
                Text(QStringLiteral("Заголовок чека"), 20, QStringLiteral("МАГАЗИН")),
            }});
    SetTable(device, 2,
        TEmuTable {QStringLiteral("Пароли кассиров и администраторов"), 3,
            {
                Num(QStringLiteral("Пароль"), 99999999),
                Text(QStringLiteral("Имя"), 20),
            }});
    // Row N of table 2 gets password N and the name "Кассир N", so row 1 reads " 01.01. Пароль:1".
    for (int row = 1; row <= 3; ++row) {
        SetField(device, 2, row, 1, qint64(row));
        SetField(device, 2, row, 2, QStringLiteral("Кассир %1").arg(row));
    }
    SetTable(device, 3,
        TEmuTable {QStringLiteral("Сетевые параметры"), 1,
            {
                Num(QStringLiteral("Порт TCP"), 65535, 7779),
                Text(QStringLiteral("Адрес"), 15, QStringLiteral("127.0.0.1")),
            }});
}

// The last call of the global driver object.
TEmuJournalEntry LastCall()
{
    // Calls are filtered by the current driver object's id, so calls made through any other object
    // are ignored.
    const auto calls = EmuWorld().journal().calls(EmuObjectId(*Driver()));
    // An empty journal yields a default entry, and InterruptWhen ignores entries whose seq is 0.
    return calls.isEmpty() ? TEmuJournalEntry {} : calls.last();
}

int InputAt(const TEmuJournalEntry& call, TFendrixMember member)
{
    // This looks up the input value given to the call, such as TableNumber, by the call's sequence
    // number and returns it as an int.
    return EmuWorld().journal().inputAt(call.seq, member).toInt();
}
} // namespace

class TFullStatusTest : public TStatusPagesTest {
protected:
    // Presses "Прервать" from inside the running report, as soon as the last call matches;
    // records whether the buttons allowed it then.
    void InterruptWhen(std::function<bool(const TEmuJournalEntry&)> when)
    {
        // The timer is owned by the page. With interval 0 it fires whenever the event loop runs,
        // which happens while the report runs inside the click.
        auto* timer = new QTimer(&full);
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, &full, [this, timer, when] {
            const TEmuJournalEntry call = LastCall();
            if (call.seq == 0 || !when(call))
                return;
            // Stopping before clicking makes the interrupt happen once, at the first matching
            // call.
            timer->stop();
            interruptEnabled = full.btnInterrupt->isEnabled();
            saveEnabled = full.btnSaveToFile->isEnabled();
            full.btnInterrupt->click();
        });
        timer->start();
    }

    // These defaults are the opposite of what the tests expect, so a timer that never fires fails
    // both checks.
    bool interruptEnabled = false;
    bool saveEnabled = true;
};

TEST_F(TFullStatusTest, WholeReportOfARegisterWithAFiscalStorage)
{
    Start(TEmuPreset::Base);
    // The tables are replaced after Start, because Start resets the world to the preset.
    SmallTables(device());
    full.btnFullEcrStatus->click();
    ExpectGolden(lines(full), "full_fn.txt");
    EXPECT_EQ(full.Memo->textCursor().position(), 0) << "caret at the start";
    // Saving is allowed again once the report has ended.
    EXPECT_TRUE(full.btnSaveToFile->isEnabled());
}

TEST_F(TFullStatusTest, WholeReportOfARegisterWithFiscalMemoryAndTrevalt)
{
    // The legacy register here has only parameter 28 set, unlike the device status test's tuning.
    Start(TEmuPreset::Legacy, [](TEmuDeviceConfig& c) { c.modelParams = {{28, true}}; });
    SmallTables(device());
    full.btnFullEcrStatus->click();
    ExpectGolden(lines(full), "full_legacy.txt");
}

TEST_F(TFullStatusTest, ARegisterWithoutTablesShowsTheHeaderAndGoesOnWithTheRegisters)
{
    Start(TEmuPreset::Base);
    // With no tables left, the table section must still close and the register sections must
    // follow.
    for (const int table : device().state<TEmuTablesState>().schema.keys())
        EmuTables::RemoveTable(device(), table);
    full.btnFullEcrStatus->click();
    const QStringList memo = lines(full);
    const qsizetype at = memo.indexOf(" ТАБЛИЦЫ:");
    ASSERT_GT(at, 0);
    // After the tables caption come its separator, an empty line, the cash register caption and a
    // 54-dash rule.
    EXPECT_EQ(memo.mid(at + 1, 4), QStringList({Separator, QString(), " ДЕНЕЖНЫЕ РЕГИСТРЫ:", " " + QString(54, u'-')}));
    EXPECT_EQ(memo.last(), Separator) << "the report is complete";
}

TEST_F(TFullStatusTest, AFieldFailingInTheSecondRowEndsTheReportUnlessTheFieldDoesNotExist)
{
    // Row 1 of table 2 and the separator after it must be present whichever code the second row
    // fails with.
    const QStringList firstRow = {" 01.01. Пароль:1", " 01.02. Имя:Кассир 1", Separator};
    // GetFieldStruct: three calls for table 1, two for the first row of table 2, then the
    // second row's first field fails.
    for (const int code : {100, 93}) {
        Start(TEmuPreset::Base);
        SmallTables(device());
        EmuWorld().scripts().pass(GetFieldStruct, 5);
        EmuWorld().scripts().next(GetFieldStruct, code);
        full.btnFullEcrStatus->click();
        const QStringList memo = lines(full);
        const qsizetype row = memo.indexOf(firstRow[0]);
        ASSERT_GT(row, 0) << code;
        EXPECT_EQ(memo.mid(row, 3), firstRow) << code;
        // Code 100 ends the whole report: "Operation aborted" follows right after row 1's
        // separator, giving row + 4 lines.
        if (code == 100) {
            EXPECT_EQ(memo.size(), row + 4);
            EXPECT_EQ(memo.last(), "Operation aborted");
        } else {
            // Code 93 ends only the table list, and the report goes on to the cash registers and
            // closes with its separator.
            EXPECT_EQ(memo.mid(row + 3, 2), QStringList({QString(), " ДЕНЕЖНЫЕ РЕГИСТРЫ:"}))
                << "the list of tables ends";
            EXPECT_EQ(memo.last(), Separator);
        }
    }
    EXPECT_TRUE(dialogs->shown.isEmpty());
}

TEST_F(TFullStatusTest, InterruptedAtATable)
{
    Start(TEmuPreset::Base);
    SmallTables(device());
    InterruptWhen([](const TEmuJournalEntry& call) {
        // This matches once the last call read table 2, row 2.
        return call.member == ReadTable && InputAt(call, TableNumber) == 2 && InputAt(call, RowNumber) == 2;
    });
    full.btnFullEcrStatus->click();
    const QStringList memo = lines(full);
    ASSERT_GE(memo.size(), 3);
    // Row 2's first field is still written before the stop is noticed, so the memo ends with row
    // 1's separator, that field and the stop text.
    EXPECT_EQ(memo.mid(memo.size() - 3), QStringList({Separator, " 02.01. Пароль:2", Stopped}));
    EXPECT_TRUE(interruptEnabled) << "the interrupt button works during the run";
    EXPECT_FALSE(saveEnabled) << "saving waits for the end";
    EXPECT_TRUE(full.btnSaveToFile->isEnabled());
    // No cash register is read after the stop, which shows the stop also skips the later sections.
    EXPECT_FALSE(EmuWorld().journal().callsText().contains("GetCashReg")) << "nothing is read after the stop";
}

TEST_F(TFullStatusTest, InterruptedAtARegister)
{
    Start(TEmuPreset::Base);
    SmallTables(device());
    InterruptWhen(
        [](const TEmuJournalEntry& call) { return call.member == GetCashReg && InputAt(call, RegisterNumber) == 10; });
    full.btnFullEcrStatus->click();
    const QStringList memo = lines(full);
    ASSERT_GE(memo.size(), 2);
    // The register being read when the interrupt came is still written: two spaces, its number, a
    // dot, its name padded to 44, then " : ".
    EXPECT_TRUE(memo[memo.size() - 2].startsWith("  10." + EmuRegisters::CashName(10).leftJustified(44) + " : "))
        << memo[memo.size() - 2].toStdString();
    EXPECT_EQ(memo.last(), Stopped);
    // The last call is still that GetCashReg, so no register is read after the stop.
    EXPECT_EQ(EmuWorld().journal().calls(EmuObjectId(*Driver())).last().member, GetCashReg);
}

TEST_F(TFullStatusTest, AFailingCashRegisterEndsTheReportWithItsCodeAndDescription)
{
    Start(TEmuPreset::Base);
    SmallTables(device());
    // Registers 0 to 2 are read and the fourth read fails with 100, so register 2 is the last
    // value line.
    EmuWorld().scripts().pass(GetCashReg, 3);
    EmuWorld().scripts().next(GetCashReg, 100);
    full.btnFullEcrStatus->click();
    const QStringList memo = lines(full);
    EXPECT_TRUE(memo[memo.size() - 2].startsWith(QStringLiteral("   2.")));
    // The error line carries the code and its description in place of a message box.
    EXPECT_EQ(memo.last(), "<Прервано в результате ошибки: 100 " + EmuErrorDescription(100) + ">");
    EXPECT_TRUE(dialogs->shown.isEmpty());
}

TEST_F(TFullStatusTest, SavedReportIsWindows1251WithCrLfAndTheDialogOffersTextFiles)
{
    Start(TEmuPreset::Base);
    SmallTables(device());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.txt"));

    // An empty memo gives an empty file; a cancelled dialog writes nothing.
    dialogs->paths.enqueue(path);
    full.btnSaveToFile->click();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray());
    file.close();
    ASSERT_EQ(dialogs->shown.size(), 1);
    EXPECT_EQ(dialogs->shown[0].kind, TShownDialog::SaveFile);
    // The dialog offers a .txt filter and an all-files filter, with txt as the default suffix.
    EXPECT_TRUE(dialogs->shown[0].filter.contains("(*.txt)"));
    EXPECT_TRUE(dialogs->shown[0].filter.contains("(*)"));
    EXPECT_EQ(dialogs->shown[0].defaultSuffix, "txt");

    full.btnFullEcrStatus->click();
    const QStringList memo = lines(full);
    dialogs->paths.enqueue(path);
    full.btnSaveToFile->click();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QByteArray expected;
    for (const QString& line : memo)
        expected += StringToWin1251(line) + "\r\n";
    EXPECT_EQ(bytes, expected);
    // The file starts with the report's empty first line and its 52-dash separator, followed by
    // the cp1251 bytes of the first caption.
    EXPECT_TRUE(bytes.startsWith("\r\n " + QByteArray(52, '-') + "\r\n \xCF\xEE\xEB\xED\xEE\xE5 ")) << "cp1251 text";
    // The CRLF count and the LF count both equal the line count, so every LF is preceded by a CR.
    EXPECT_EQ(bytes.count("\r\n"), memo.size());
    EXPECT_EQ(bytes.count('\n'), memo.size()) << "no bare line feeds";

    // The dialog queue is empty, so the dialog is cancelled and the file keeps its earlier size.
    full.btnSaveToFile->click(); // cancelled: no path queued
    EXPECT_EQ(QFileInfo(path).size(), bytes.size());
}
