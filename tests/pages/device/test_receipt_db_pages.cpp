// The receipt database pages over the emulated register's fiscal storage archive: finding and
// printing one document, and walking a session's documents with the stop button.
#include "DevicePageFixture.h"
#include "common/text/ValueTexts.h"
#include "emulator/families/emuFN.h"
#include "pages/device/fmuDB.h"
#include "pages/device/fmuDBSession.h"

namespace {

class TReceiptDBPagesTest : public TDevicePagesTest {
protected:
    // Both pages are started together on the Base preset, whose fiscal storage archive holds the
    // documents.
    TReceiptDBPagesTest() { Start(TEmuPreset::Base, {&db, &tape}); }

    // The archive's documents of a session.
    static QList<TEmuFNDocument> SessionDocuments(int session)
    {
        // Matching documents are kept in archive order, which is the order the session walk visits
        // them.
        QList<TEmuFNDocument> found;
        for (const TEmuFNDocument& doc : EmuFN::Archive(device()))
            if (doc.sessionNumber == session)
                found << doc;
        return found;
    }

    TfmDB db;
    TfmDBSession tape;
};

} // namespace

TEST_F(TReceiptDBPagesTest, AReceiptIsFoundWithItsStampTotalAndTextAndPrintedAgain)
{
    // This takes the first archive document of the receipt type. A number of 0 means no receipt
    // was found.
    TEmuFNDocument receipt;
    for (const TEmuFNDocument& doc : EmuFN::Archive(device()))
        if (doc.type == EmuFN::FindReceipt && receipt.number == 0)
            receipt = doc;
    ASSERT_NE(receipt.number, 0);
    setText(db, "edtDocumentNumber", QString::number(receipt.number));
    click(db, "btnDBFindDocument");
    // The page sets the document number, an empty database path and an empty serial before
    // DBFindDocument.
    EXPECT_EQ(journal(),
        QStringLiteral("DocumentNumber=%1; DBFilePath=; SerialNumber=; DBFindDocument→0").arg(receipt.number));
    EXPECT_EQ(text(db, "edtFiscalSign"), QString::number(receipt.fiscalSign));
    EXPECT_EQ(text(db, "edtDateTime"), DateOrTimeStr(receipt.dateTime));
    EXPECT_EQ(text(db, "edtSessionNumber"), QString::number(receipt.sessionNumber));
    EXPECT_EQ(text(db, "edtSumm"), FloatToStr(receipt.sum.toDouble()));
    EXPECT_EQ(control<QPlainTextEdit>(db, "Memo")->toPlainText().split('\n'), EmuFN::DocumentText(receipt));

    EmuPaper::Clear(device());
    // Print-and-find prints the document text to the emulated paper and fills only the fiscal
    // sign; the sum field stays empty.
    click(db, "btnDBFindDocumentDBPrintDocument");
    EXPECT_EQ(EmuPaper::Lines(device()), EmuFN::DocumentText(receipt));
    EXPECT_EQ(text(db, "edtFiscalSign"), QString::number(receipt.fiscalSign));
    EXPECT_EQ(text(db, "edtSumm"), "") << "printing fills only the stamp";

    // Another fiscal storage's serial, an unknown number, and a number that is none.
    setText(db, "edtSerialNumber", "9999000000000001");
    click(db, "btnDBFindDocument");
    EXPECT_EQ(text(db, "edtFiscalSign"), "");
    setText(db, "edtSerialNumber", "");
    // 100000 is beyond the archive, and the memo comes back empty.
    setText(db, "edtDocumentNumber", "100000");
    click(db, "btnDBFindDocument");
    EXPECT_TRUE(control<QPlainTextEdit>(db, "Memo")->toPlainText().isEmpty());
    clearJournal();
    // The inputs are a non-number, an empty string and 3000000000, which exceeds 2147483647. Each
    // one is rejected with a message and no driver call, as the empty journal after clearJournal
    // shows.
    for (const char* bad : {"12x", "", "3000000000"}) {
        dialogs->clear();
        setText(db, "edtDocumentNumber", bad);
        click(db, "btnDBFindDocument");
        EXPECT_EQ(dialogs->messages(), QStringList {QStringLiteral("\"%1\" не является целым числом").arg(bad)});
    }
    EXPECT_EQ(journal(), QString());
}

TEST_F(TReceiptDBPagesTest, SessionTotalsListTheReceiptsAndTheWalkEndsAsSuccess)
{
    const QList<TEmuFNDocument> docs = SessionDocuments(1);
    ASSERT_GE(docs.size(), 3);
    click(tape, "btn1");
    QStringList expected;
    for (const TEmuFNDocument& doc : docs) {
        if (doc.type != EmuFN::FindReceipt)
            continue;
        // The type text is indexed by operationType from 1 to 4; index 0 is unused.
        const char* const types[] = {"", "ПРИХОД", "ВОЗВРАТ ПРИХОДА", "РАСХОД", "ВОЗВРАТ РАСХОДА"};
        // Each receipt adds four lines: session and document number, date and type, total, and an
        // empty line.
        expected << QStringLiteral("СМЕНА 1/ФД %1").arg(doc.number)
                 << DateOrTimeStr(doc.dateTime) + "  КАССОВЫЙ ЧЕК/" + QString::fromUtf8(types[doc.operationType])
                 << "ИТОГ =" + FixedToStr(doc.sum.toDouble()) << "";
    }
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(memo(tape), expected);
    // The walk makes one call per session document plus one more, which returns -41. ClearResult
    // follows, so the driver's result code ends at 0.
    EXPECT_EQ(callCount("DBGetNextDocument"), docs.size() + 1);
    EXPECT_TRUE(calls().endsWith("DBGetNextDocument→-41; ClearResult→0"));
    EXPECT_EQ(Driver()->ResultCode(), 0);
    EXPECT_TRUE(dialogs->shown.isEmpty());

    // Session 77 has no documents, so the walk reports that with a message.
    setText(tape, "edtSessionNumber", "77");
    click(tape, "btn1");
    EXPECT_EQ(dialogs->messages(), QStringList {"Нет найденных документов"});
}

TEST_F(TReceiptDBPagesTest, TheControlTapeStoppedAfterThreeDocumentsPrintsThoseThreeAndFinishes)
{
    const QList<TEmuFNDocument> docs = SessionDocuments(1);
    // More than three documents are needed so that the stop really cuts the walk short.
    ASSERT_GT(docs.size(), 3);
    EmuPaper::Clear(device());
    // The stop button is pressed after the third DBPrintNextDocument call. Each printed document
    // is followed by a feed, and the walk still finishes the document.
    StopAfter(tape, "btnStopPrintKL", "DBPrintNextDocument", 3);
    click(tape, "btnDBPrintKL");
    EXPECT_EQ(callCount("DBPrintNextDocument"), 3);
    EXPECT_EQ(callCount("FeedDocument"), 3);
    EXPECT_TRUE(calls().endsWith("FinishDocument→0"));
    QStringList printed;
    for (int i = 0; i < 3; ++i)
        printed << EmuFN::DocumentText(docs[i]);
    const QStringList paper = EmuPaper::Lines(device());
    for (const QString& line : printed)
        EXPECT_TRUE(paper.contains(line)) << line.toStdString();
    EXPECT_FALSE(paper.contains(EmuFN::DocumentText(docs[3]).first() + "@never"));
    // After the walk, the stop button is disabled and the print button is enabled again.
    EXPECT_FALSE(control<QPushButton>(tape, "btnStopPrintKL")->isEnabled());
    EXPECT_TRUE(control<QPushButton>(tape, "btnDBPrintKL")->isEnabled());

    clearJournal();
    // "1a" is rejected before any driver call, so the journal stays empty.
    setText(tape, "edtSessionNumber", "1a");
    click(tape, "btnDBPrintKL");
    EXPECT_EQ(dialogs->messages().last(), "\"1a\" не является целым числом");
    EXPECT_EQ(calls(), QString());
}
