// Report lines and integer fields.
#include "common/errors/Errors.h"
#include "common/numbers/IntText.h"
#include "common/text/ReportLines.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

TEST(ReportLines, PadsCaptionsToTheirWidthAndNeverCutsThem)
{
    QStringList lines;
    // 24 is the width captions are padded to, and 40 is the width for AddBool captions and for the
    // separator; a caption longer than 24, as in the second line, is kept whole with the colon
    // right after it.
    TReportLines report(lines, 24, 40);
    report.AddLine("Номер ФН", "9999078900001234");
    report.AddLine("Кол-во оставшихся отчетов о перерегистрации", "11");
    report.AddBool("  ОСН", true);
    report.AddBool("  ЕНВД", false);
    report.AddSeparator();
    report.Add("Состояние обновления ключей:");
    // Padded lines begin with a blank; Add writes its text as it stands.
    const QStringList expected = {
        " Номер ФН                : 9999078900001234",
        " Кол-во оставшихся отчетов о перерегистрации: 11",
        "   ОСН" + QString(35, ' ') + ": [да]",
        "   ЕНВД" + QString(34, ' ') + ": [нет]",
        " " + QString(40, '-'),
        "Состояние обновления ключей:",
    };
    EXPECT_EQ(lines, expected);
}

TEST(ReportLines, WritesIntoAMemoLineByLine)
{
    QPlainTextEdit memo;
    TReportLines report(&memo);
    report.AddMemoLine("Запрос");
    report.AddLine("ИНН", "123");
    // AddMemoLine adds the same leading blank, and lines are joined by newlines with none after
    // the last.
    EXPECT_EQ(memo.toPlainText(), " Запрос\n ИНН                     : 123");
}

TEST(IntText, ReadsDecimalIntegersWithinTheTypeRange)
{
    EXPECT_EQ(StrToInt("0"), 0);
    EXPECT_EQ(StrToInt("  42"), 42);
    // Both bounds of a 32-bit int are read, with a leading sign or leading blanks.
    EXPECT_EQ(StrToInt("-2147483648"), -2147483647 - 1);
    EXPECT_EQ(StrToInt("+2147483647"), 2147483647);
    EXPECT_EQ(StrToInt64("4294967295"), 4294967295LL);
    EXPECT_EQ(StrToInt64("-9223372036854775808"), std::numeric_limits<qint64>::min());
}

TEST(IntText, RefusesTextThatIsNoIntegerWithTheConversionMessage)
{
    for (const char* text : {"", " ", "-", "1.5", "12a", "1 ", "2147483648", "0x10"}) {
        try {
            StrToInt(QString::fromUtf8(text));
            ADD_FAILURE() << "accepted " << text;
        } catch (const EError& e) {
            // The message quotes the text as given, even when it is empty.
            EXPECT_EQ(e.message(), QStringLiteral("\"%1\" не является целым числом").arg(text));
        }
    }
    EXPECT_THROW(StrToInt64("9223372036854775808"), EError);
}

TEST(IntText, NumberKeyFilterDropsTypedLettersButKeepsDigitsAndPoint)
{
    QLineEdit edit;
    SetNumberKeyFilter(&edit);
    // Digits and the point are kept; letters, the minus, the blank and a key event carrying a
    // Cyrillic letter are dropped.
    QTest::keyClicks(&edit, "1a2.-3 ");
    QTest::sendKeyEvent(QTest::Click, &edit, Qt::Key_unknown, QStringLiteral("б"), Qt::NoModifier);
    EXPECT_EQ(edit.text(), "12.3");
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), "12.");
    // Shortcuts still work: select all, then a typed digit replaces the text.
    QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&edit, "7");
    EXPECT_EQ(edit.text(), "7");

    // Fields of whole numbers take no point.
    QLineEdit digits;
    SetDigitKeyFilter(&digits);
    QTest::keyClicks(&digits, "1.2,3a");
    // A comma is dropped as well as the point.
    EXPECT_EQ(digits.text(), "123");
}
