// The text printing pages "Текст", "Клише", "Реквизиты" and "Операции" on the emulated register:
// what each button sends and what lands on the paper.
#include "PrintPageFixture.h"
#include "common/platform/TextFile.h"
#include "pages/printing/fmuPrintAttribute.h"
#include "pages/printing/fmuPrintHeader.h"
#include "pages/printing/fmuPrintOperations.h"
#include "pages/printing/fmuPrintText.h"
#include "pages/printing/fmuTestEncoding.h"

#include <QTemporaryDir>
#include <QTextCursor>
#include <QtTest/QTest>

using TPrintTextTest = TPrintPageTest<TfmPrintText>;
using TPrintHeaderTest = TPrintPageTest<TfmPrintHeader>;
using TPrintAttributeTest = TPrintPageTest<TfmPrintAttribute>;
using TPrintOperationsTest = TPrintPageTest<TfmPrintOperations>;
using TKind = TEmuPaperItem::TKind;

TEST_F(TPrintTextTest, EachLineMethodPrintsOnTheTickedStationsAsTheRegisterCutsIt)
{
    // The line is 55 characters: 50 'ж' then "конец". Font 1 holds 48, so the register cuts it.
    const QString line = QString(50, u'ж') + QStringLiteral("конец");
    setText("edtStringForPrinting", line);
    // The slip document box is unticked and the slip check box is ticked. The journal below shows
    // how each flag is sent before the line.
    tick("chbUseSlipDocument", false);
    tick("chkUseSlipCheck");
    click("btnPrintString");
    EXPECT_EQ(journal(),
        "UseReceiptRibbon=True; UseJournalRibbon=True; UseSlipDocument=False; CarryStrings=False; "
        "DelayedPrint=False; UseSlipCheck=True; StringForPrinting="
            + line + "; PrintString→0");
    EXPECT_EQ(paper(), QStringList {QString(48, u'ж')}) << "cut at the line of font 1";
    // The journal ribbon is ticked by default, so it gets the same cut line as the receipt.
    EXPECT_EQ(paper(TEmuStation::Journal), paper());
    EXPECT_TRUE(paper(TEmuStation::Slip).isEmpty());

    // With the journal unticked, the later prints reach only the receipt ribbon.
    tick("chbUseJournalRibbon", false);
    // The wrapped print gives 48 'ж' and then the remaining 2 'ж' plus "конец", which is
    // "жжконец".
    click("btnPrintStringWithWrap");
    // The journal is cleared after the wrapped print, so the next expectation starts with the wide
    // print's flags.
    clearJournal();
    click("btnPrintWideString");
    EXPECT_EQ(journal(),
        "UseReceiptRibbon=True; UseJournalRibbon=False; UseSlipDocument=False; CarryStrings=False; "
        "DelayedPrint=False; StringForPrinting="
            + line + "; PrintWideString→0");
    clearJournal();
    setValue("seFontType", 2);
    click("btnPrintStringWithFont");
    EXPECT_EQ(journal(),
        "UseReceiptRibbon=True; UseJournalRibbon=False; UseSlipDocument=False; CarryStrings=False; "
        "DelayedPrint=False; StringForPrinting="
            + line + "; FontType=2; PrintStringWithFont→0");
    // The first receipt item is skipped because it is the plain print from the start of the test.
    // What remains are two wrapped lines, the wide line and the font 2 line.
    const auto printed = items().mid(1);
    ASSERT_EQ(printed.size(), 4);
    EXPECT_EQ(printed[0].text, QString(48, u'ж'));
    EXPECT_EQ(printed[1].text, QStringLiteral("жжконец")) << "wrapped";
    EXPECT_TRUE(printed[2].wide);
    // A wide line holds half of font 1's 48 characters.
    EXPECT_EQ(printed[2].text, QString(24, u'ж'));
    EXPECT_EQ(printed[3].font, 2);
    EXPECT_EQ(printed[3].text, QString(24, u'ж'));
    EXPECT_EQ(paper(TEmuStation::Journal).size(), 1) << "the journal was not ticked any more";
}

TEST_F(TPrintTextTest, PrintSendsTheMemoLineByLineInTheFontUntilStoppedOrRefused)
{
    // The memo starts with a fourteen-line default verse.
    EXPECT_EQ(label("lblStrCount"), "14") << "the default verse";
    setMemo("Memo", "первая\nвторая\nтретья\n");
    EXPECT_EQ(label("lblStrCount"), "3") << "a final line break adds no line";
    tick("chbUseJournalRibbon", false);
    tick("chbUseSlipDocument", false);
    setValue("seFontType", 3);
    click("btnPrint");
    EXPECT_EQ(paper(), (QStringList {"первая", "вторая", "третья"}));
    // Each line of the memo is sent with the font from the spin box, here 3.
    for (const auto& item : items())
        EXPECT_EQ(item.font, 3);
    EXPECT_FALSE(enabled("btnStop"));
    EXPECT_TRUE(enabled("btnPrint"));

    EmuPaper::Clear(device());
    // The stop click is queued. It runs when the print loop first handles pending events, after
    // the first line.
    clickDuringLoop("btnStop");
    click("btnPrint");
    EXPECT_EQ(paper(), QStringList {"первая"}) << "stopped before the next line";
    EXPECT_FALSE(enabled("btnStop"));

    EmuPaper::Clear(device());
    // The second line is refused with 80. The loop ends and keeps the code as the driver's result.
    scripts().next(TFendrixMember::PrintStringWithFont, {TEmuAnswer::Pass(), TEmuAnswer::Code(80)});
    click("btnPrint");
    EXPECT_EQ(paper(), QStringList {"первая"}) << "a refused line ends the loop";
    EXPECT_EQ(Driver()->ResultCode(), 80);
    EXPECT_TRUE(enabled("btnPrint"));
    EXPECT_FALSE(enabled("btnStop"));

    // With an empty memo no print call is made. Only the station flags and the font are sent.
    setMemo("Memo", "");
    clearJournal();
    click("btnPrint");
    EXPECT_EQ(calls(), "") << "an empty memo sets the flags and the font only";
    EXPECT_TRUE(journal().endsWith("DelayedPrint=False; FontType=3"));
}

TEST_F(TPrintTextTest, NonfiscalDocumentAndMemoFiles)
{
    // An open document, a line and a close leave the printed items framed by a begin item and an
    // end item.
    click("btnOpenNonfiscalDocument");
    click("btnPrintString");
    click("btnCloseNonFiscalDocument");
    const auto all = EmuPaper::Items(device());
    ASSERT_FALSE(all.isEmpty());
    EXPECT_EQ(all.first().kind, TKind::DocumentBegin);
    EXPECT_EQ(all.last().kind, TKind::DocumentEnd);
    // A second close has no open document and fails with a nonzero code.
    click("btnCloseNonFiscalDocument");
    EXPECT_NE(Driver()->ResultCode(), 0) << "no document is open any more";

    QTemporaryDir dir;
    const QString file = dir.filePath("text.txt");
    setMemo("Memo", "строка 1\nстрока 2");
    // The scripted dialog answers the next file dialog with the queued path. The memo is saved and
    // then reloaded from the same file.
    dialogs->paths.enqueue(file);
    click("btnSaveToFile");
    setMemo("Memo", "");
    dialogs->paths.enqueue(file);
    click("btnOpenFile");
    EXPECT_EQ(memo(), (QStringList {"строка 1", "строка 2"}));
    // Nothing is queued, so the file dialog counts as cancelled and the memo keeps its two lines.
    click("btnOpenFile"); // cancelled
    EXPECT_EQ(memo().size(), 2);
}

// The memos of printed text hold at most 4096 characters however the text comes: typed,
// pasted, set (as restored values are) or loaded from a file, which also says it was cut.
TEST_F(TPrintTextTest, MemosHoldAtMost4096Characters)
{
    TfmTestEncoding encoding;
    TfmPrintAttribute attribute;
    struct Case {
        QWidget* page;
        const char* memo;
        const char* load;
    };
    // The limit is checked on three memos across three pages. The attribute page has no load
    // button, so the file step is skipped for it.
    for (const Case c : {Case {&page, "Memo", "btnOpenFile"}, Case {&encoding, "Memo", "btnLoad"},
             Case {&attribute, "memAttribute", nullptr}}) {
        const std::string where = c.page->metaObject()->className();
        auto* memo = c.page->findChild<QPlainTextEdit*>(QString::fromLatin1(c.memo));
        ASSERT_NE(memo, nullptr) << where;

        // 5000 characters set at once are cut to 4096.
        memo->setPlainText(QString(5000, u'a'));
        EXPECT_EQ(memo->toPlainText(), QString(4096, u'a')) << where;
        memo->moveCursor(QTextCursor::End);
        // A full memo drops the typed characters.
        QTest::keyClicks(memo, "xyz");
        EXPECT_EQ(memo->toPlainText(), QString(4096, u'a')) << where;

        // A paste keeps what fits, at the place it went.
        memo->setPlainText(QString(4090, u'a'));
        QTextCursor cursor = memo->textCursor();
        cursor.setPosition(10);
        memo->setTextCursor(cursor);
        memo->insertPlainText(QStringLiteral("0123456789"));
        EXPECT_EQ(memo->toPlainText(), QString(10, u'a') + "012345" + QString(4080, u'a')) << where;

        if (!c.load)
            continue;
        QTemporaryDir dir;
        const QString file = dir.filePath("long.txt");
        // Two lines of 3000 characters: the first line and its line break take 3001 characters.
        // That leaves 1095 of the second line, for 4096 in all.
        SaveLinesToFile({QString(3000, u'b'), QString(3000, u'c')}, file);
        dialogs->clear();
        dialogs->paths.enqueue(file);
        c.page->findChild<QPushButton*>(QString::fromLatin1(c.load))->click();
        EXPECT_EQ(memo->toPlainText(), QString(3000, u'b') + u'\n' + QString(1095, u'c')) << where;
        // The load reports the cut in a single message that names the 4096 limit.
        ASSERT_EQ(dialogs->messages().size(), 1) << where;
        EXPECT_TRUE(dialogs->messages().first().contains("4096")) << where;
    }
}

TEST_F(TPrintHeaderTest, TitleShowsTheDocumentNumberAndTheRepeatedTitleStopsAtTheFirstFailure)
{
    // The number 7 is sent as DocumentNumber and printed after "№" in the title.
    setValue("seDocumentNumber", 7);
    click("btnPrintDocumentTitle");
    EXPECT_EQ(journal(), "DocumentNumber=7; DocumentName=Заголовок документа; PrintDocumentTitle→0");
    EXPECT_EQ(control<QLineEdit>("edtOpenDocumentNumber")->text(), "1");
    EXPECT_EQ(paper(), QStringList {"Заголовок документа № 7"});
    // On a refused title the open document number field is left empty.
    scripts().next(TFendrixMember::PrintDocumentTitle, 80);
    click("btnPrintDocumentTitle");
    EXPECT_EQ(control<QLineEdit>("edtOpenDocumentNumber")->text(), "");

    clearJournal();
    // The repeated title sends the fixed number 123 and the name "Doc" ten times. Each title is
    // followed by a wait for printing.
    click("btnPrintDocumentTitle2");
    EXPECT_EQ(calls(), QStringList(10, "PrintDocumentTitle→0; WaitForPrinting→0").join("; "));
    EXPECT_TRUE(journal().startsWith("DocumentNumber=123; DocumentName=Doc; "));
    clearJournal();
    // A refused title ends the repetition at the first call.
    scripts().next(TFendrixMember::PrintDocumentTitle, 80);
    click("btnPrintDocumentTitle2");
    EXPECT_EQ(calls(), "PrintDocumentTitle→80");
    clearJournal();
    // The second wait answers 101. The repetition stops after it, with no further title.
    scripts().next(TFendrixMember::WaitForPrinting, {TEmuAnswer::Pass(), TEmuAnswer::Code(101)});
    click("btnPrintDocumentTitle2");
    EXPECT_EQ(calls(), "PrintDocumentTitle→0; WaitForPrinting→0; PrintDocumentTitle→0; WaitForPrinting→101");
}

TEST_F(TPrintHeaderTest, ClicheTrailerAndTheEndOfTheDocument)
{
    click("btnPrintCliche");
    click("btnPrintTrailer");
    EXPECT_EQ(paper(), (QStringList {"КЛИШЕ СТРОКА 1", "КЛИШЕ СТРОКА 2", "РЕКЛАМНЫЙ ТЕКСТ"}));
    EmuPaper::Clear(device());
    clearJournal();
    click("btnFinishDocument");
    tick("chkFinishDocumentMode", false);
    click("btnFinishDocument");
    // The mode box is ticked by default, so the first finish sends mode 1 and the second mode 0.
    EXPECT_EQ(journal(), "FinishDocumentMode=1; FinishDocument→0; FinishDocumentMode=0; FinishDocument→0");
    EXPECT_EQ(paper(), QStringList {"РЕКЛАМНЫЙ ТЕКСТ"}) << "only with the advertising text";
}

TEST_F(TPrintAttributeTest, OneAttributeWithTheMemoAndAllNumbersWhateverTheyAnswer)
{
    setValue("seAttributeNumber", 300);
    setMemo("memAttribute", "значение");
    click("btnPrintAttribute");
    EXPECT_EQ(journal(), "AttributeNumber=300; AttributeValue=значение; PrintAttribute→0");
    EXPECT_EQ(paper(), QStringList {"значение"});

    clearJournal();
    // Every PrintAttribute answers 80, yet the loop still goes through all the numbers 0 to 255,
    // each sent with a single space as its value.
    scripts().always(TFendrixMember::PrintAttribute, 80);
    click("btnPrintAttributes");
    QStringList expected;
    for (int number = 0; number <= 255; ++number)
        expected << QStringLiteral("AttributeNumber=%1; AttributeValue= ; PrintAttribute→80").arg(number);
    EXPECT_EQ(journal(), expected.join("; "));
}

TEST_F(TPrintOperationsTest, FeedCutJournalTestAndContinue)
{
    // The feed goes to both ribbons that are ticked by default. It lands as one Feed item of 4
    // lines on each.
    setValue("seStringQuantity", 4);
    click("btnFeedDocument");
    EXPECT_EQ(journal(),
        "UseReceiptRibbon=True; UseJournalRibbon=True; UseSlipDocument=False; StringQuantity=4; "
        "FeedDocument→0");
    ASSERT_EQ(items().size(), 1);
    EXPECT_EQ(items()[0].kind, TKind::Feed);
    EXPECT_EQ(items()[0].count, 4);
    EXPECT_EQ(items(TEmuStation::Journal).size(), 1);

    clearJournal();
    click("btnCutCheck");
    // Combo index 1 sends CutType=True, and the cut is recorded as partial.
    choose("cbCutType", 1);
    click("btnCutCheck");
    EXPECT_EQ(journal(), "CutType=False; CutCheck→0; CutType=True; CutCheck→0");
    const auto cuts = items().mid(1);
    ASSERT_EQ(cuts.size(), 2);
    EXPECT_FALSE(cuts[0].partial);
    EXPECT_TRUE(cuts[1].partial);

    // A line is put on the journal ribbon straight through the driver. The journal operation then
    // has something to print.
    Driver()->setUseJournalRibbon(true);
    Driver()->setStringForPrinting("на ленте");
    ASSERT_EQ(Driver()->PrintString(), 0);
    click("btnJournalOperation");
    // The first paper line is skipped. After it come the journal copy's heading and the line
    // stored on the journal.
    EXPECT_EQ(paper().mid(1), (QStringList {"КОНТРОЛЬНАЯ ЛЕНТА", "на ленте"}));
    // Operation type 1 leaves the journal ribbon empty.
    choose("cbJrnOperationType", 1);
    click("btnJournalOperation");
    EXPECT_TRUE(paper(TEmuStation::Journal).isEmpty());

    clearJournal();
    setValue("sePeriod", 5);
    click("btnTest");
    click("btnInterruptTest");
    EXPECT_EQ(journal(), "RunningPeriod=5; Test→0; InterruptTest→0");

    // With the paper out the print is refused with 101. Once paper is back, "continue print"
    // prints the interrupted line.
    EmuPaper::SetPaperOut(device(), true);
    Driver()->setStringForPrinting("прервана");
    EXPECT_EQ(Driver()->PrintString(), 101);
    EmuPaper::SetPaperOut(device(), false);
    click("btnContinuePrint");
    EXPECT_EQ(paper().last(), "прервана");
}
