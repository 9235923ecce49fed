// The page "Буфер": the print buffer's line count, one line and the whole buffer in each of
// the three formats, the stop button and clearing.
#include "PrintPageFixture.h"
#include "pages/printing/fmuPrintBuffer.h"

using TPrintBufferTest = TPrintPageTest<TfmPrintBuffer>;

namespace {
// Each line is printed on the receipt station alone with the given font, so the print buffer gets
// one entry per line. A failed print ends this helper through the ASSERT.
void PrintLines(const QStringList& lines, int font)
{
    const TDriverRef driver = Driver();
    driver->setUseReceiptRibbon(true);
    driver->setUseJournalRibbon(false);
    driver->setUseSlipDocument(false);
    driver->setFontType(font);
    for (const QString& line : lines) {
        driver->setStringForPrinting(line);
        ASSERT_EQ(driver->PrintStringWithFont(), 0);
    }
}
} // namespace

TEST_F(TPrintBufferTest, ListsTheBufferInEachFormat)
{
    // Font 2 shows up as the "2;" prefix on each line in the unchanged format.
    PrintLines({"Итог", "AB"}, 2);
    click("btnReadPrintBufferLineNumber");
    EXPECT_EQ(memo(), (QStringList {"Количество строк в буфере печати : 2", "Количество напечатаных строк : 2"}));

    struct {
        int format;
        QStringList all;
    } cases[] = {
        {0, {"000: 2;Итог", "001: 2;AB"}}, // "Без изменений": as the buffer holds it
        {1, {"000: Итог", "001: AB"}}, // "Только текст"
        {2, {"000: C8 F2 EE E3", "001: 41 42"}}, // "Все символы"
    };
    for (const auto& c : cases) {
        choose("cbPrintBufferFormat", c.format);
        click("btnReadPrintBuffer");
        EXPECT_EQ(memo(), c.all) << c.format;
        setValue("seLineNumber", 1);
        click("btnReadPrintBufferLine");
        // mid(5) drops the five characters "001: ", since the single-line read gives the line
        // without its number.
        EXPECT_EQ(memo(), QStringList {c.all[1].mid(5)}) << c.format;
    }
    clearJournal();
    setValue("seLineNumber", 2);
    click("btnReadPrintBufferLine");
    EXPECT_EQ(journal(), "LineNumber=2; PrintBufferFormat=2; ReadPrintBufferLine→105");
    EXPECT_TRUE(memo().isEmpty()) << "a refused line adds nothing";
    // The stop button is enabled only while the whole-buffer loop runs.
    EXPECT_FALSE(enabled("btnStop"));
}

TEST_F(TPrintBufferTest, WholeBufferStopsOnRequestAndAnEmptyBufferListsNothing)
{
    PrintLines({"1", "2", "3"}, 1);
    choose("cbPrintBufferFormat", 1);
    clickDuringLoop("btnStop");
    click("btnReadPrintBuffer");
    EXPECT_EQ(memo(), QStringList {"000: 1"}) << "stopped before the next line";
    EXPECT_FALSE(enabled("btnStop"));
    EXPECT_TRUE(enabled("btnReadPrintBuffer"));

    click("btnClearPrintBuffer");
    clearJournal();
    click("btnReadPrintBuffer");
    // The whole-buffer read asks for the line count first and, given zero lines after clearing,
    // reads none.
    EXPECT_EQ(calls(), "ReadPrintBufferLineNumber→0");
    EXPECT_TRUE(memo().isEmpty());

    PrintLines({"x"}, 1);
    click("btnReadPrintBuffer");
    ASSERT_EQ(memo().size(), 1);
    click("btnClear");
    EXPECT_TRUE(memo().isEmpty());
}
