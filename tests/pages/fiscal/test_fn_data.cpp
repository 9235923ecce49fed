// The fiscal storage documents page: the range dialog, the reader on its worker thread (range,
// progress, stop, failures, closing while it runs), the document as text, printed and as TLV,
// TLV sent from the memo, and saving the memo.
#include "FNServicePageFixture.h"
#include "WholeTexts.h"
#include "common/numbers/Hex.h"
#include "common/text/ValueTexts.h"
#include "emulator/EmuClock.h"
#include "emulator/EmuScripts.h"
#include "emulator/EmuWorld.h"
#include "emulator/families/emuFN.h"
#include "emulator/families/emuPaper.h"
#include "pages/fiscal/fmuFNData.h"
#include "pages/fiscal/fmuSelectFNDocumentRange.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Fixture for the documents page. It offers finders for the list, the update button and the label,
// plus helpers that answer the range dialog and wait for the worker thread.
class TFNDataPageTest : public TFNServicePageTest<TfmFNData> {
protected:
    QTreeWidget* list() { return control<QTreeWidget>(page, "lvDocuments"); }
    QPushButton* updateButton() { return control<QPushButton>(page, "btnUpdateDocuments"); }
    QString label() { return control<QLabel>(page, "lblDocs")->text(); }

    // Answers the range dialog that the next click opens.
    static void AnswerRange(int first, int last, bool ok = true)
    {
        // The zero timer fires inside the modal dialog's own event loop, after the click has
        // opened the dialog.
        QTimer::singleShot(0, [=] {
            auto* dialog = qobject_cast<TfmSelectFNDocumentRange*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->findChild<QSpinBox*>("udLastDocumentNumber")->setValue(last);
            dialog->findChild<QSpinBox*>("udFirstDocumentNumber")->setValue(first);
            // OK accepts the range; Cancel ends the click with the page unchanged.
            dialog->findChild<QPushButton*>(ok ? "btnOK" : "btnCancel")->click();
        });
    }
    bool WaitForReader()
    {
        // The button reads "Обновить список" again only once the reader has finished.
        return QTest::qWaitFor([this] { return updateButton()->text() == "Обновить список"; }, 10000);
    }
    bool WaitForPendingFind()
    {
        // "→?" marks a call still waiting for its result, here a find blocked on the held
        // register.
        return QTest::qWaitFor([] { return calls().contains("FNFindDocument→?"); }, 10000);
    }
    // Whether every button of the page is enabled.
    bool ButtonsEnabled()
    {
        for (QPushButton* button : page.findChildren<QPushButton*>())
            if (!button->isEnabled())
                return false;
        return true;
    }
    // The text of a document as the storage gives it, with tag numbers.
    static QString DocumentText(int number)
    {
        // A separate driver instance sets the document type, the tag display and the number for
        // itself.
        TFendrix driver;
        driver.setRequestDocumentType(0);
        driver.setShowTagNumber(true);
        driver.setDocumentNumber(number);
        EXPECT_EQ(driver.FNGetDocumentAsString(), 0);
        // Line ends become \n to match the memo's plain text.
        return driver.StringForPrinting().replace("\r\n", "\n");
    }
    QString memoText() { return control<QPlainTextEdit>(page, "Memo")->toPlainText(); }
};

// A document record with only the type, the settlement kind and the session filled in; the other
// fields keep their defaults.
TDocumentRec Rec(int type, int checkType = 0, int session = 0)
{
    TDocumentRec doc;
    doc.DocType = type;
    doc.CheckType = checkType;
    doc.SessionNumber = session;
    return doc;
}

} // namespace

TEST(FNDocumentTypeNames, TypeSettlementKindAndSession)
{
    // Receipts and forms are named by their settlement kind, and shift reports add the session
    // number. Registration ignores both, and an unknown type gives "неизв.".
    EXPECT_EQ(FNDocumentTypeToStr(Rec(3, 2)), "чек возвр. прихода");
    EXPECT_EQ(FNDocumentTypeToStr(Rec(3, 1)), "чек прихода");
    EXPECT_EQ(FNDocumentTypeToStr(Rec(4, 3)), "БСО расхода");
    EXPECT_EQ(FNDocumentTypeToStr(Rec(31, 4)), "чек корр. возвр. расхода");
    EXPECT_EQ(FNDocumentTypeToStr(Rec(41, 9)), "БСО корр.");
    EXPECT_EQ(FNDocumentTypeToStr(Rec(5, 1, 12)), "закр. смены №12");
    EXPECT_EQ(FNDocumentTypeToStr(Rec(2, 0, 3)), "откр. смены №3");
    EXPECT_EQ(FNDocumentTypeToStr(Rec(1, 2, 3)), "регистрация ФН");
    EXPECT_EQ(FNDocumentTypeToStr(Rec(21)), "отч. о тек. сост. расч.");
    EXPECT_EQ(FNDocumentTypeToStr(Rec(99, 1, 1)), "неизв.");
}

TEST(SelectFNDocumentRange, KeepsTheFirstNumberAtMostTheLast)
{
    // Built for 10 documents, so the range starts as 1..10.
    TfmSelectFNDocumentRange dialog(10);
    EXPECT_EQ(dialog.windowTitle(), "Выберите диапазон документов");
    EXPECT_EQ(dialog.findChild<QLabel*>("lblFNInfo")->text(), "В ФН доступно 10 документов");
    auto* first = dialog.findChild<QSpinBox*>("udFirstDocumentNumber");
    auto* last = dialog.findChild<QSpinBox*>("udLastDocumentNumber");
    EXPECT_EQ(dialog.First(), 1);
    EXPECT_EQ(dialog.Last(), 10);
    EXPECT_NE(dialog.findChild<QLineEdit*>("edtFirstDocumentNumber"), nullptr);
    last->setValue(5);
    first->setValue(5);
    first->stepUp(); // refused: it would pass the last number
    last->stepDown(); // refused: it would fall below the first
    EXPECT_EQ(dialog.First(), 5);
    EXPECT_EQ(dialog.Last(), 5);
    // Raising the last number to 6 lets the first number go up to 6.
    last->stepUp();
    first->stepUp();
    EXPECT_EQ(dialog.First(), 6);
    // Values outside the storage's range are clamped: 11 becomes 10 and 0 becomes 1.
    last->setValue(11);
    EXPECT_EQ(dialog.Last(), 10);
    first->setValue(0);
    EXPECT_EQ(dialog.First(), 1);
}

TEST_F(TFNDataPageTest, ReaderListsTheRangeAndShowsTheFirstDocument)
{
    const QList<TEmuFNDocument> archive = EmuFN::Archive(device());
    // ReadEvent is emitted once for each document read, with its number as the first argument.
    QSignalSpy progress(&page, &TfmFNData::ReadEvent);
    AnswerRange(5, 7);
    click(page, "btnUpdateDocuments");
    // While the reader runs, the label shows the last number and the update button becomes a stop
    // button; btnReadTLVDoc is off.
    EXPECT_EQ(label(), "Чтение /7");
    EXPECT_EQ(updateButton()->text(), "Прервать");
    EXPECT_TRUE(updateButton()->isEnabled());
    EXPECT_FALSE(control<QPushButton>(page, "btnReadTLVDoc")->isEnabled());
    ASSERT_TRUE(WaitForReader());

    // Documents 5, 6 and 7 give three events, from 5 to 7.
    ASSERT_EQ(progress.size(), 3);
    EXPECT_EQ(progress[0][0].toString(), "5");
    EXPECT_EQ(progress[2][0].toString(), "7");
    EXPECT_EQ(label(), "Документы ФН:");
    ASSERT_EQ(list()->topLevelItemCount(), 3);
    for (int i = 0; i < 3; ++i) {
        // archive[4 + i] is document 5 + i, since document numbers start at 1.
        const TEmuFNDocument& doc = archive[4 + i];
        const QTreeWidgetItem* item = list()->topLevelItem(i);
        TDocumentRec rec = Rec(doc.type, doc.operationType, doc.sessionNumber);
        EXPECT_EQ(item->text(0), QString::number(5 + i));
        EXPECT_EQ(item->text(1), doc.dateTime.toString("dd.MM.yyyy HH:mm:ss"));
        EXPECT_EQ(item->text(2), FNDocumentTypeToStr(rec));
        // The sum is shown only for receipts; other documents show "-".
        EXPECT_EQ(item->text(3), EmuFN::IsReceipt(doc.type) ? FixedToStr(doc.sum.toDouble()) : "-");
        EXPECT_EQ(item->text(4), QString::number(doc.fiscalSign));
    }
    // In the emulated archive, document 7 is the close of session 1.
    EXPECT_EQ(list()->topLevelItem(2)->text(2), "закр. смены №1");
    // The first row is selected and its text is fetched once the finds are done.
    EXPECT_TRUE(list()->topLevelItem(0)->isSelected());
    EXPECT_EQ(text(page, "edtDocumentNumber"), "5");
    EXPECT_EQ(memoText(), DocumentText(5));
    EXPECT_TRUE(ButtonsEnabled());
    // One status read, one find per document, then the text of the selected document.
    EXPECT_TRUE(calls().startsWith("FNGetStatus→0; FNFindDocument→0; FNFindDocument→0; FNFindDocument→0; "
                                   "FNGetDocumentAsString→0"));

    // Another item selected shows that document.
    list()->setCurrentItem(list()->topLevelItem(2));
    EXPECT_EQ(text(page, "edtDocumentNumber"), "7");
    EXPECT_EQ(memoText(), DocumentText(7));
}

// The range dialog's title and the listed dates with their seconds show whole.
TEST_F(TFNDataPageTest, TheRangeDialogsTitleAndTheDatesShowWhole)
{
    TfmSelectFNDocumentRange dialog(10);
    dialog.show();
    QApplication::processEvents();
    EXPECT_TRUE(TitleShowsWhole(&dialog)) << dialog.width();

    AnswerRange(1, 3);
    click(page, "btnUpdateDocuments");
    ASSERT_TRUE(WaitForReader());
    ASSERT_EQ(list()->topLevelItemCount(), 3);
    // Column 1 holds the date with seconds, and its width must show it whole.
    EXPECT_TRUE(ColumnShowsWhole(list(), 1, list()->columnWidth(1))) << list()->columnWidth(1);
}

TEST_F(TFNDataPageTest, StopEndsTheReadingAfterTheDocumentBeingRead)
{
    {
        // The worker waits inside its first read while the register is held.
        std::unique_lock hold(device().mutex());
        AnswerRange(5, 7);
        click(page, "btnUpdateDocuments");
        // The worker is now blocked inside its find for document 5.
        ASSERT_TRUE(WaitForPendingFind());
        click(page, "btnUpdateDocuments"); // "Прервать"
    }
    // Once released, the worker finishes document 5 and stops before document 6.
    ASSERT_TRUE(WaitForReader());
    ASSERT_EQ(list()->topLevelItemCount(), 1);
    EXPECT_EQ(list()->topLevelItem(0)->text(0), "5");
    EXPECT_EQ(label(), "Документы ФН:");
    EXPECT_TRUE(ButtonsEnabled());

    // The next run starts with the flag cleared and reads the whole range.
    AnswerRange(6, 7);
    click(page, "btnUpdateDocuments");
    ASSERT_TRUE(WaitForReader());
    // The range 6..7 gives both rows.
    EXPECT_EQ(list()->topLevelItemCount(), 2);
}

TEST_F(TFNDataPageTest, AFailingReadKeepsTheDocumentsReadBefore)
{
    // Two finds pass and the third answers 2, so documents 5 and 6 are listed and nothing from 7
    // on is read.
    scripts().pass(TFendrixMember::FNFindDocument, 2);
    scripts().next(TFendrixMember::FNFindDocument, 2);
    AnswerRange(5, 9);
    click(page, "btnUpdateDocuments");
    ASSERT_TRUE(WaitForReader());
    EXPECT_EQ(list()->topLevelItemCount(), 2);
    // A failed read ends the run without a dialog.
    EXPECT_TRUE(dialogs->shown.isEmpty());

    // A failing first read: an empty list and the buttons back.
    control<QPlainTextEdit>(page, "Memo")->setPlainText("прежний текст");
    // This time the very first find fails, with code 8.
    scripts().next(TFendrixMember::FNFindDocument, 8);
    AnswerRange(1, 3);
    click(page, "btnUpdateDocuments");
    ASSERT_TRUE(WaitForReader());
    EXPECT_EQ(list()->topLevelItemCount(), 0);
    // No document was read, so the memo keeps its earlier text.
    EXPECT_EQ(memoText(), "прежний текст");
    EXPECT_TRUE(ButtonsEnabled());
    EXPECT_TRUE(dialogs->shown.isEmpty());
}

TEST_F(TFNDataPageTest, CancelOrAFailingStatusChangesNothing)
{
    AnswerRange(5, 7);
    click(page, "btnUpdateDocuments");
    ASSERT_TRUE(WaitForReader());
    clearJournal();

    // A cancelled dialog leaves only the status read; the previous list and label stay.
    AnswerRange(1, 2, false);
    click(page, "btnUpdateDocuments");
    EXPECT_EQ(calls(), "FNGetStatus→0");
    EXPECT_EQ(list()->topLevelItemCount(), 3);
    EXPECT_EQ(label(), "Документы ФН:");

    // No dialog at all when the status read fails.
    scripts().next(TFendrixMember::FNGetStatus, 2);
    click(page, "btnUpdateDocuments");
    EXPECT_EQ(list()->topLevelItemCount(), 3);
    // After the failed status read the buttons are enabled and the list is unchanged.
    EXPECT_TRUE(ButtonsEnabled());
}

TEST_F(TFNDataPageTest, ClosingThePageWhileReadingWaitsForTheReader)
{
    {
        std::unique_lock hold(device().mutex());
        AnswerRange(5, 7);
        click(page, "btnUpdateDocuments");
        ASSERT_TRUE(WaitForPendingFind());
    }
    // Stops the reader; when it returns the button reads "Обновить список" again. The blocked find
    // was the reader's last call, so no text is fetched.
    page.StopWorkers();
    EXPECT_EQ(updateButton()->text(), "Обновить список");
    EXPECT_TRUE(ButtonsEnabled());
    EXPECT_FALSE(calls().contains("FNGetDocumentAsString"));

    // A page destroyed while its reader runs joins it first.
    auto other = std::make_unique<TfmFNData>();
    other->show();
    {
        std::unique_lock hold(device().mutex());
        AnswerRange(1, 7);
        other->findChild<QPushButton*>("btnUpdateDocuments")->click();
        // One find is waiting on the held register.
        ASSERT_TRUE(QTest::qWaitFor([] { return calls().count("FNFindDocument→?") == 1; }, 10000));
    }
    // Destroys the page while its reader is still running.
    other.reset();
    QCoreApplication::processEvents();
}

TEST_F(TFNDataPageTest, LookupsOnTheSharedDriverDuringAReadNeverMixIntoItsRows)
{
    const auto archive = EmuFN::Archive(device());
    ASSERT_GE(archive.size(), 11);
    // Slow finds (real sleeps) widen the window in which another page's lookup could land
    // inside a read.
    TEmuWorldConfig config = EmuWorld().config();
    // A system clock makes the scripted delays real sleeps.
    config.clock = std::make_shared<TEmuSystemClock>();
    EmuWorld().reset(config);
    // Delays every FNFindDocument the reader makes.
    scripts().delay(TFendrixMember::FNFindDocument, 2);
    AnswerRange(1, 11);
    click(page, "btnUpdateDocuments");
    int lookups = 0;
    // While the reader runs, the test keeps looking up document 1 on the page's driver, at most
    // 2000 times.
    while (updateButton()->text() != "Обновить список" && lookups < 2000) {
        Driver()->setDocumentNumber(1);
        Driver()->FNFindDocument();
        ++lookups;
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(WaitForReader());
    scripts().clear();
    ASSERT_EQ(list()->topLevelItemCount(), 11);
    // Each row's fiscal sign must match the sign of its own number, read on a separate driver, so
    // no lookup of document 1 has leaked into a row.
    for (int row = 0; row < 11; ++row) {
        const QTreeWidgetItem* item = list()->topLevelItem(row);
        const int number = item->text(0).toInt();
        TFendrix own;
        own.setDocumentNumber(number);
        ASSERT_EQ(own.FNFindDocument(), 0);
        EXPECT_EQ(item->text(4), own.FiscalSignAsString()) << "row " << row;
    }
}

TEST_F(TFNDataPageTest, WholeDocumentTlvReadStopsAtTheStatedLengthWhateverTheRegisterAnswers)
{
    const TEmuFNDocument doc = EmuFN::Archive(device())[4];
    setText(page, "edtDocumentNumber", QString::number(doc.number));
    // A register that answers every read with the same four bytes and never says "no more".
    Driver()->setTLVData(QByteArray("\x01\x02\x03\x04", 4));
    // Every read succeeds, so only the stated length can end the loop.
    scripts().always(TFendrixMember::FNReadFiscalDocumentTLV, 0);
    click(page, "btnReadFiscalDocumentTLV");
    // The number of reads is the stated length at 4 bytes each, rounded up: 10 bytes take 3 reads.
    const qsizetype reads = (doc.tlv.size() + 3) / 4;
    EXPECT_EQ(calls().count("FNReadFiscalDocumentTLV→0"), reads);
    // Each block becomes a hex group followed by a space.
    EXPECT_EQ(memoText(), StrToHex(QByteArray("\x01\x02\x03\x04", 4).repeated(reads)) + " ");
    scripts().clear();
}

TEST_F(TFNDataPageTest, WholeDocumentTlvEndsOnNoMoreData)
{
    const TEmuFNDocument doc = EmuFN::Archive(device())[4];
    setText(page, "edtDocumentNumber", QString::number(doc.number));
    click(page, "btnReadFiscalDocumentTLV");
    // The hex of the whole TLV, with a trailing space.
    EXPECT_EQ(memoText(), StrToHex(doc.tlv) + " ");
    // The stated length bounds the read: it ends with the last block of the document.
    EXPECT_TRUE(journal().startsWith(
        QStringLiteral("DocumentNumber=%1; FNRequestFiscalDocumentTLV→0; FNReadFiscalDocumentTLV→0").arg(doc.number)));
    EXPECT_TRUE(journal().endsWith("FNReadFiscalDocumentTLV→0"));
    EXPECT_TRUE(dialogs->shown.isEmpty());

    // A failure after two blocks keeps them.
    clearJournal();
    // Two reads pass and the third answers 3.
    scripts().pass(TFendrixMember::FNReadFiscalDocumentTLV, 2);
    scripts().next(TFendrixMember::FNReadFiscalDocumentTLV, 3);
    click(page, "btnReadFiscalDocumentTLV");
    EXPECT_EQ(calls(),
        "FNRequestFiscalDocumentTLV→0; FNReadFiscalDocumentTLV→0; FNReadFiscalDocumentTLV→0; "
        "FNReadFiscalDocumentTLV→3");
    // Each block's size is four header bytes plus the length BinToInt takes from that block's
    // header.
    const qsizetype first = 4 + BinToInt(doc.tlv, 3, 2);
    const qsizetype second = 4 + BinToInt(doc.tlv, int(first) + 3, 2);
    // The memo keeps the two blocks that were read, each as its own hex group.
    EXPECT_EQ(memoText(), StrToHex(doc.tlv.left(first)) + " " + StrToHex(doc.tlv.mid(first, second)) + " ");

    clearJournal();
    // The request alone reports the type and length without reading any block.
    click(page, "btnFNRequestFiscalDocumentTLV");
    EXPECT_EQ(journal(), QStringLiteral("DocumentNumber=%1; FNRequestFiscalDocumentTLV→0").arg(doc.number));
    EXPECT_EQ(memoText(), QStringLiteral("Тип документа: %1\nДлина док-та: %2").arg(doc.type).arg(doc.tlv.size()));
}

TEST_F(TFNDataPageTest, TextPrintAndLastDocument)
{
    const QList<TEmuFNDocument> archive = EmuFN::Archive(device());
    const int last = archive.last().number;
    setText(page, "edtDocumentNumber", "3");
    // Without tag numbers the text contains no "[1077]".
    tick(page, "chbShowTag", false);
    click(page, "btnReadTLVDoc");
    EXPECT_EQ(journal(), "RequestDocumentType=0; ShowTagNumber=False; DocumentNumber=3; FNGetDocumentAsString→0");
    EXPECT_FALSE(memoText().contains("[1077]"));
    tick(page, "chbShowTag", true);
    click(page, "btnReadTLVDoc");
    EXPECT_EQ(memoText(), DocumentText(3));
    // A number the storage does not hold shows no text, not the previous document's.
    setText(page, "edtDocumentNumber", QString::number(last + 5));
    click(page, "btnReadTLVDoc");
    EXPECT_EQ(memoText(), "");
    setText(page, "edtDocumentNumber", "3");

    // Printing: the text only when the print succeeded.
    clearJournal();
    // Printing uses the same settings and shows the text after a good print; the paper carries the
    // receipt.
    click(page, "btnPrintText");
    EXPECT_EQ(journal(), "RequestDocumentType=0; ShowTagNumber=True; DocumentNumber=3; FNPrintDocument→0");
    EXPECT_EQ(memoText(), DocumentText(3));
    EXPECT_TRUE(EmuPaper::Lines(device()).contains("КАССОВЫЙ ЧЕК"));
    // Error 101 from the print clears the memo.
    scripts().next(TFendrixMember::FNPrintDocument, 101);
    click(page, "btnPrintText");
    EXPECT_EQ(memoText(), "");

    clearJournal();
    // Reads the status for the last number, puts it in the field and shows that document. The type
    // and tag display are set twice along the way.
    click(page, "btnReadLastDocument");
    EXPECT_EQ(text(page, "edtDocumentNumber"), QString::number(last));
    EXPECT_EQ(journal(),
        QStringLiteral("FNGetStatus→0; RequestDocumentType=0; ShowTagNumber=True; RequestDocumentType=0; "
                       "ShowTagNumber=True; DocumentNumber=%1; FNGetDocumentAsString→0")
            .arg(last));
    EXPECT_EQ(memoText(), DocumentText(last));

    clearJournal();
    setText(page, "edtDocumentNumber", "1");
    // Prints the last document but leaves the number field, which keeps 1.
    click(page, "btnReadAndPrintLastDocument");
    EXPECT_EQ(journal(),
        QStringLiteral("FNGetStatus→0; RequestDocumentType=0; ShowTagNumber=True; "
                       "DocumentNumber=%1; FNPrintDocument→0")
            .arg(last));
    EXPECT_EQ(memoText(), DocumentText(last));
    EXPECT_EQ(text(page, "edtDocumentNumber"), "1");
}

TEST_F(TFNDataPageTest, TlvFromTheMemoGoesToTheOpenDocument)
{
    // The memo holds tag 1008 (F0 03 read little-endian), length 3 and the bytes "abc".
    control<QPlainTextEdit>(page, "Memo")->setPlainText("F0 03 03 00 61 62 63");
    click(page, "btnFNSendTLV");
    EXPECT_EQ(calls(), "FNSendTLV→2"); // no open document
    // Opening a session start gives the send an open document.
    ASSERT_EQ(Driver()->FNBeginOpenSession(), 0);
    click(page, "btnFNSendTLV");
    // The tag lands in the open document, and the memo is kept.
    EXPECT_EQ(EmuFN::OpenTags(device()), QList<TEmuFNTag>({{1008, 9, QByteArray("abc")}}));
    EXPECT_EQ(memoText(), "F0 03 03 00 61 62 63");
    clearJournal();
    click(page, "btnFNSendTLVOperation");
    // The operation variant has no item to go to and fails with 2, without a dialog.
    EXPECT_EQ(calls(), "FNSendTLVOperation→2");
    EXPECT_TRUE(dialogs->shown.isEmpty());
}

TEST_F(TFNDataPageTest, SaveOffersTheDocumentFileName)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Doc5.hex");
    setText(page, "edtDocumentNumber", "5");
    control<QPlainTextEdit>(page, "Memo")->setPlainText("01 02\nЧек");
    dialogs->paths.enqueue(path);
    click(page, "btnSave");
    ASSERT_EQ(dialogs->shown.size(), 1);
    EXPECT_EQ(dialogs->shown[0].kind, TShownDialog::SaveFile);
    // The offered name is "Doc", then the number field, then ".hex".
    EXPECT_EQ(dialogs->shown[0].text, "Doc5.hex");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Lines end in CRLF, and each of the three Cyrillic letters takes one byte.
    EXPECT_EQ(file.readAll(), QByteArray("01 02\r\n\xD7\xE5\xEA\r\n"));
    // Saving makes no driver call.
    EXPECT_TRUE(calls().isEmpty());
}
