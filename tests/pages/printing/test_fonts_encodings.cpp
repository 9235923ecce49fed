// The pages "Кодировки" and "Шрифты": the generated character tables, printing them through
// the register's code page, the font metrics listings, the font sample, loading a font file,
// its hash and the reset.
#include "PrintPageFixture.h"
#include "pages/printing/CharacterTables.h"
#include "pages/printing/fmuFont.h"
#include "pages/printing/fmuTestEncoding.h"

#include <QFile>
#include <QTemporaryDir>

using TTestEncodingTest = TPrintPageTest<TfmTestEncoding>;
using TFontTest = TPrintPageTest<TfmFont>;

namespace {
// Builds count consecutive UTF-16 code units starting at first; for example, Chars(0x0530, 8) is
// U+0530 to U+0537. All codes used here stay below 0x10000, so one unit is one character.
QString Chars(int first, int count)
{
    QString text;
    for (int code = first; code < first + count; ++code)
        text += QChar(char16_t(code));
    return text;
}
} // namespace

// CharacterTable has 16 rows of 16 codes, each with a two-digit upper-case hex prefix; row 10
// starts at 160, written "0xA0". ReferenceTable spreads 256 codes over 32 rows of 8 numeric
// references, the last row starting at 248 (0xF8). ArmenianTable has 12 rows of 8 from U+0530, the
// last starting at 0x0530 + 11 × 8 = 0x0588.
TEST(CharacterTables, LinesAsTheRegisterPagesPrintThem)
{
    const QStringList table = CharacterTable();
    ASSERT_EQ(table.size(), 16);
    for (int row = 0; row < 16; ++row)
        EXPECT_EQ(table[row],
            "0x" + QString::number(row * 16, 16).toUpper().rightJustified(2, u'0') + " " + Chars(row * 16, 16));
    EXPECT_TRUE(table[10].startsWith("0xA0 ")) << "upper-case digits";

    const QStringList refs = ReferenceTable();
    ASSERT_EQ(refs.size(), 32);
    EXPECT_EQ(refs.first(), "0x00 &#0;&#1;&#2;&#3;&#4;&#5;&#6;&#7;");
    EXPECT_EQ(refs[1], "0x08 &#8;&#9;&#10;&#11;&#12;&#13;&#14;&#15;");
    EXPECT_EQ(refs.last(), "0xF8 &#248;&#249;&#250;&#251;&#252;&#253;&#254;&#255;");

    const QStringList armenian = ArmenianTable();
    ASSERT_EQ(armenian.size(), 12);
    EXPECT_EQ(armenian.first(), "0x0530: " + Chars(0x0530, 8));
    EXPECT_EQ(armenian[1], "0x0538: " + Chars(0x0538, 8));
    EXPECT_EQ(armenian.last(), "0x0588: " + Chars(0x0588, 8));
}

// The label counts the memo's lines after each table is generated. In the memo, row 0 shows codes
// 0 to 15 as the pictures from U+2400, while row 12 keeps its own characters.
TEST_F(TTestEncodingTest, GeneratedTablesFillTheMemoAndPrintThroughTheRegistersCodePage)
{
    EXPECT_EQ(label("lblStrCount"), "0");
    click("btnCodePage");
    ASSERT_EQ(memo().size(), 16) << "control characters stay visible, not line breaks";
    EXPECT_EQ(memo()[0], "0x00 " + Chars(0x2400, 16));
    EXPECT_EQ(memo()[12], "0xC0 " + Chars(0xC0, 16));
    EXPECT_EQ(label("lblStrCount"), "16");
    click("btnCodePageFR");
    EXPECT_EQ(memo(), ReferenceTable());
    EXPECT_EQ(label("lblStrCount"), "32");
    click("btnArmenian");
    EXPECT_EQ(memo(), ArmenianTable());

    // Printing with font 2 puts the same 12 lines on the receipt, journal and slip. The eight
    // Armenian letters of each row come out as "?".
    setValue("seFontType", 2);
    click("btnPrint");
    const QStringList printed = paper();
    ASSERT_EQ(printed.size(), 12);
    EXPECT_EQ(printed[1], "0x0538: " + QString(8, u'?')) << "letters the code page lacks print as \"?\"";
    EXPECT_EQ(printed, paper(TEmuStation::Journal));
    EXPECT_EQ(printed, paper(TEmuStation::Slip));
    EXPECT_EQ(items().first().font, 2);

    EmuPaper::Clear(device());
    click("btnCodePageFR");
    setValue("seFontType", 7); // 72 characters a line
    click("btnPrint");
    EXPECT_EQ(paper().last(), "0xF8 &#248;&#249;&#250;&#251;&#252;&#253;&#254;&#255;") << "references print as text";

    // With an empty memo, the print button only sets the print properties: the journal holds no
    // call, and the stop button stays disabled.
    setMemo("Memo", "");
    clearJournal();
    click("btnPrint");
    EXPECT_EQ(journal(),
        "FontType=7; UseReceiptRibbon=True; UseJournalRibbon=True; UseSlipDocument=True; "
        "UseSlipCheck=False");
    EXPECT_FALSE(enabled("btnStop"));
}

// The memo shows the table's control characters as pictures; printing sends the table's own
// characters, the no-break space of row A0 included.
TEST_F(TTestEncodingTest, PrintingTheCharacterTableSendsItsOwnCharacters)
{
    // The journal is split on "; " and each StringForPrinting value is taken, one per row. The 16
    // values equal CharacterTable, not the pictures the memo shows.
    click("btnCodePage");
    clearJournal();
    click("btnPrint");
    QStringList sent;
    const QString prefix = QStringLiteral("StringForPrinting=");
    for (const QString& part : journal().split(QStringLiteral("; ")))
        if (part.startsWith(prefix))
            sent << part.mid(prefix.size());
    ASSERT_EQ(sent.size(), 16) << journal().left(300).toStdString();
    EXPECT_EQ(sent, CharacterTable());
}

// Each round trip queues a path for the scripted file dialog before pressing the button, once for
// saving and once for loading.
TEST_F(TTestEncodingTest, SavedTextLoadsBackWithEveryCharacter)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("armenian.txt");
    click("btnArmenian");
    dialogs->paths.enqueue(file);
    click("btnSave");
    setMemo("Memo", "");
    dialogs->paths.enqueue(file);
    click("btnLoad");
    EXPECT_EQ(memo(), ArmenianTable()) << "text outside Windows-1251 is kept";

    // A text whose first character is U+FEFF (a zero-width no-break space), also on a later
    // line and alone: the file's own byte-order mark is one thing, the user's character another.
    const QString feff(QChar(0xFEFF));
    for (const QString& text : {feff + "Привет\n" + feff + "мир", feff, feff + feff + "a"}) {
        setMemo("Memo", text);
        dialogs->paths.enqueue(file);
        click("btnSave");
        setMemo("Memo", "");
        dialogs->paths.enqueue(file);
        click("btnLoad");
        EXPECT_EQ(memo().join(u'\n'), text) << "as saved: " << text.size() << " characters";
    }

    // In the saved bytes, every line ends with CR LF, the last line included, although the memo
    // held single LFs and no final break.
    const QString russian = dir.filePath("russian.txt");
    setMemo("Memo", "Привет\nмир");
    dialogs->paths.enqueue(russian);
    click("btnSave");
    QFile saved(russian);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2\r\n\xEC\xE8\xF0\r\n"))
        << "Windows-1251 when it fits";

    // The scripted font dialog is cancelled, so the memo keeps its font.
    const QFont before = control<QPlainTextEdit>("Memo")->font();
    click("btnFont"); // the scripted service cancels
    EXPECT_EQ(control<QPlainTextEdit>("Memo")->font(), before);
}

// A metric line is a space, the caption padded to 24, a colon and the value. Characters per line
// is print width over character width, so 576 / 24 = 24. With a character width of 0 that line is
// dropped, and font 11, past the 10 fonts, leaves the memo empty.
TEST_F(TFontTest, MetricsOfOneFontAndOfAllFonts)
{
    auto line = [](const char* caption, int value) {
        return QStringLiteral(" %1: %2").arg(QString::fromUtf8(caption).leftJustified(24)).arg(value);
    };
    setValue("seFontType", 2);
    click("btnGetFontMetrics");
    EXPECT_EQ(memo(),
        (QStringList {"", line("Ширина печати в точках", 576), line("Ширина символа в точках", 24),
            line("Высота символа в точках", 45), line("Количество шрифтов", 10), line("Символов в строке", 24)}));
    EmuPaper::SetFont(device(), 2, {576, 0, 45});
    click("btnGetFontMetrics");
    EXPECT_EQ(memo().size(), 5) << "no characters per line without a character width";
    setValue("seFontType", 11);
    click("btnGetFontMetrics");
    EXPECT_TRUE(memo().isEmpty());

    // The full listing is an empty line and the font count, then for each font a separator and
    // five metric lines: 2 + 10 × 6 = 62 lines. One is subtracted because font 2 still has
    // character width 0. Font 2's block starts at index 8, so the separator after its four lines
    // lands at 13.
    click("btnGetFontsMetrics");
    const QStringList all = memo();
    ASSERT_EQ(all.size(), 2 + 10 * 6 - 1);
    EXPECT_EQ(all[1], line("Количество шрифтов", 10));
    EXPECT_EQ(all[2], " " + QString(33, u'-'));
    EXPECT_EQ(all[3], line("Номер шрифта", 1));
    EXPECT_EQ(all[7], line("Символов в строке", 48));
    EXPECT_EQ(all[9], line("Номер шрифта", 2));
    EXPECT_EQ(all[13], " " + QString(33, u'-')) << "font 2 has no characters-per-line line";

    // The first two metric calls pass and the third fails with 105. The memo keeps the two head
    // lines and font 1's six lines, and nothing after them.
    scripts().next(TFendrixMember::GetFontMetrics, {TEmuAnswer::Pass(), TEmuAnswer::Pass(), TEmuAnswer::Code(105)});
    click("btnGetFontsMetrics");
    EXPECT_EQ(memo().size(), 2 + 6) << "what was listed before the failing font";
}

// The sample is a title plus 16 table rows, 17 lines in all, with row 5 starting at 0x40; the last
// paper item is a feed of 15. When the second print call fails with 80, the journal shows no third
// call.
TEST_F(TFontTest, SamplePrintsTheTitleTheTableAndFeeds)
{
    setValue("seFontType", 4);
    click("btnPrintFont");
    const QStringList printed = paper();
    ASSERT_EQ(printed.size(), 17);
    EXPECT_EQ(printed[0], "Шрифт 4");
    EXPECT_EQ(printed[5], "0x40 @ABCDEFGHIJKLMNO");
    EXPECT_EQ(printed[16], "0xF0 " + QString(16, u'?')) << "Latin letters that Windows-1251 lacks";
    EXPECT_EQ(items().last().kind, TEmuPaperItem::TKind::Feed);
    EXPECT_EQ(items().last().count, 15);

    EmuPaper::Clear(device());
    clearJournal();
    scripts().next(TFendrixMember::PrintStringWithFont, {TEmuAnswer::Pass(), TEmuAnswer::Code(80)});
    click("btnPrintFont");
    EXPECT_EQ(calls(), "PrintStringWithFont→0; PrintStringWithFont→80");
}

// The nine-byte file gives the hash CBF43926, the well-known CRC-32 check value of "123456789".
// The second load has no queued path, so its dialog is cancelled and no call is made.
TEST_F(TFontTest, LoadsAFontFileReadsItsHashAndResets)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("font.spf");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("123456789");
    file.close();
    dialogs->paths.enqueue(path);
    click("btnLoadFont");
    EXPECT_EQ(memo(), QStringList {"Шрифт загружен"});
    click("btnReadFontHash");
    EXPECT_EQ(memo(), QStringList {"CBF43926"});
    clearJournal();
    click("btnLoadFont"); // cancelled: nothing happens
    EXPECT_EQ(calls(), "");

    // The small font's path ends in "/../Fonts/font_9.spf". Here LoadFont answers -3 for it, and
    // the memo shows the load error text.
    click("btnLoadSmallFont");
    EXPECT_EQ(journal(), "FileName=" + TfmFont::SmallFontFile() + "; LoadFont→-3");
    EXPECT_TRUE(TfmFont::SmallFontFile().endsWith("/../Fonts/font_9.spf"));
    EXPECT_EQ(memo(), QStringList {"Ошибка загрузки шрифта"});

    // After ResetFont, the hash reads 00000000.
    clearJournal();
    click("btnResetFont");
    click("btnReadFontHash");
    EXPECT_EQ(calls(), "ResetFont→0; ReadFontHash→0");
    EXPECT_EQ(memo(), QStringList {"00000000"}) << "the preset fonts again";
}
