/*
 * Tests the report helpers. TReportLines sends each padded line to a callback, and the value
 * formatters follow the default QLocale. TMemoWriter holds lines for a QPlainTextEdit until Flush,
 * a due FlushIfDue, CaretToStart or its destruction writes them. SaveLinesToFile writes lines as
 * single-byte text with CR LF.
 */
#include "common/errors/Errors.h"
#include "shell/ReportMemo.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Runs the test body under a fixed user locale and restores the previous one.
class TLocaleScope {
public:
    // Saves the current default locale before replacing it, so the destructor can restore it even
    // when the test body returns early.
    explicit TLocaleScope(const QLocale& locale) : FOld(QLocale()) { QLocale::setDefault(locale); }
    ~TLocaleScope() { QLocale::setDefault(FOld); }

private:
    QLocale FOld;
};

// Returns the raw bytes so that encoding and line endings can be compared exactly; a failed open
// is recorded as a test failure.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}
} // namespace

TEST(ReportMemo, SinkLinesUseThePageSeparatorLength)
{
    QStringList lines;
    // The expected lines show that AddBool pads the name to a wider column than AddLine, that
    // false is written as [нет], and that the last argument, 5, makes the separator five dashes.
    TReportLines report([&](const QString& line) { lines << line; }, 26, 33, 5);
    report.AddLine(QStringLiteral("Версия ПО"), QStringLiteral("C.4"));
    report.AddBool(QStringLiteral("ФП1 есть"), false);
    report.AddSeparator();
    const QStringList expected = {
        QStringLiteral(" Версия ПО                 : C.4"),
        QStringLiteral(" ФП1 есть                         : [нет]"),
        QStringLiteral(" -----"),
    };
    EXPECT_EQ(lines, expected);
}

TEST(ReportMemo, ValueTextsFollowTheUserLocale)
{
    const TLocaleScope ru(QLocale(QLocale::Russian, QLocale::Russia));
    // A time on this zero date prints only the time, and midnight on any other date prints only
    // the date; midnight on the zero date itself still prints the date.
    const QDate zero(1899, 12, 30);
    EXPECT_EQ(DateOrTimeStr(QDateTime(QDate(2023, 3, 15), QTime(0, 0))), "15.03.2023");
    EXPECT_EQ(DateOrTimeStr(QDateTime(zero, QTime(9, 5, 7))), "09:05:07");
    EXPECT_EQ(DateOrTimeStr(QDateTime(QDate(2024, 1, 2), QTime(23, 59, 1))), "02.01.2024 23:59:01");
    EXPECT_EQ(DateOrTimeStr(QDateTime(zero, QTime(0, 0))), "30.12.1899");
    EXPECT_EQ(LongTimeStr(QTime(7, 0, 0)), "07:00:00");
    EXPECT_EQ(FloatToStr(12.3), "12,3");
    EXPECT_EQ(FloatToStr(5), "5");
    // The sum is not exactly 0.3 in binary, yet FloatToStr prints 0,3, so it uses fewer
    // significant digits than a full round-trip form would need.
    EXPECT_EQ(FloatToStr(0.1 + 0.2), "0,3");
    EXPECT_EQ(FixedToStr(3.0), "3,00");
    // FixedToStr always keeps two decimals and rounds, so 4.996 becomes 5,00.
    EXPECT_EQ(FixedToStr(4.996), "5,00");

    // A second scope declared after the first; destructors run in reverse order, restoring the
    // Russian locale first and then the original one.
    const TLocaleScope c(QLocale::c());
    EXPECT_EQ(FloatToStr(12.3), "12.3");
    EXPECT_EQ(FixedToStr(3.0), "3.00");
}

TEST(ReportMemo, MemoWriterBatchesLinesAndKeepsLeadingEmptyLines)
{
    QPlainTextEdit memo;
    memo.setPlainText(QStringLiteral("old"));
    {
        // With 1000000 as the second argument, FlushIfDue does not write in this test, so the
        // remaining lines reach the memo only when the writer is destroyed at the end of the
        // block.
        TMemoWriter writer(&memo, 1000000);
        // Clear removes the old text, and the empty lines added before and after the explicit
        // Flush both survive as leading blank lines.
        writer.Clear();
        writer.Add(QString());
        writer.Flush();
        writer.Add(QString());
        writer.Add(QStringLiteral(" a"));
        writer.FlushIfDue();
        EXPECT_EQ(memo.toPlainText(), QString()) << "not due yet";
        writer.Add(QStringLiteral(" b"));
    }
    EXPECT_EQ(MemoLines(&memo), QStringList({QString(), QString(), " a", " b"}));
}

TEST(ReportMemo, MemoWriterFlushesWhenTheReportEndsByAnException)
{
    QPlainTextEdit memo;
    try {
        TMemoWriter writer(&memo);
        writer.Add(QStringLiteral("first"));
        // Throwing unwinds the writer's scope, and its destructor still writes the pending line.
        throw EAbort();
    } catch (const EAbort&) { }
    EXPECT_EQ(MemoLines(&memo), QStringList({"first"}));
}

TEST(ReportMemo, MemoWriterCaretToStartShowsPendingLinesAndMovesTheCaret)
{
    QPlainTextEdit memo;
    TMemoWriter writer(&memo);
    writer.Add(QStringLiteral("1"));
    writer.Add(QStringLiteral("2"));
    // Pending lines are written first, then the cursor goes to position 0 with nothing selected.
    writer.CaretToStart();
    EXPECT_EQ(memo.toPlainText(), "1\n2");
    EXPECT_EQ(memo.textCursor().position(), 0);
    EXPECT_FALSE(memo.textCursor().hasSelection());
}

TEST(ReportMemo, SavedLinesAreWindows1251WithCrLfAfterEveryLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.txt"));
    // Every line, the empty one and the last one included, ends with CR LF.
    SaveLinesToFile({QStringLiteral(" Режим: "), QString(), QStringLiteral("ё№€")}, path);
    EXPECT_EQ(ReadAll(path), QByteArray(" \xD0\xE5\xE6\xE8\xEC: \r\n\r\n\xB8\xB9\x88\r\n"));

    // An empty list gives an empty file, not a lone line break; likewise an empty memo gives no
    // lines rather than one empty line.
    SaveLinesToFile({}, path);
    EXPECT_EQ(ReadAll(path), QByteArray());

    QPlainTextEdit memo;
    EXPECT_TRUE(MemoLines(&memo).isEmpty());
}

TEST(ReportMemo, SavingToAnUnwritablePlaceRaisesAnError)
{
    QTemporaryDir dir;
    // The subfolder does not exist, so the save fails with a message that starts with a fixed text
    // and the path, and no file is left behind.
    const QString path = dir.filePath(QStringLiteral("missing/report.txt"));
    try {
        SaveLinesToFile({QStringLiteral("x")}, path);
        FAIL() << "no error";
    } catch (const EError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Не удалось сохранить файл \"") + path))
            << e.message().toStdString();
    }
    EXPECT_FALSE(QFile::exists(path));
}
