/*
 * Lists the fiscal storage's documents, read on a worker thread, and shows, sends, reads or prints
 * single documents as TLV or as text. UpdateDocuments reads the last document number from the
 * status and lets the user choose a range. It then starts a TNotifyThread running
 * ThreadReadingDocumentsProc, which fills FDocuments through ReadDocument and emits ReadEvent
 * after each one; FinishReadingDocumentsProc then builds the list. FStopFlag is shared by the
 * reader, the TLV read loop, StopWorkers and the destructor to end a loop early. FInReadingState
 * and FReadingTLV turn the update button into an abort button.
 */
#include "fmuFNData.h"

#include "FNTexts.h"
#include "common/numbers/Hex.h"
#include "common/numbers/IntText.h"
#include "common/platform/NotifyThread.h"
#include "common/text/Texts.h"
#include "common/text/ValueTexts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"
#include "driver/ResultCodes.h"
#include "fmuSelectFNDocumentRange.h"
#include "shell/ReportMemo.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTreeWidget>

#include <numeric>

using namespace Layouting;

namespace {

// A document's TLV length is a two-byte field.
constexpr int MaxDocumentTLVSize = 65535;

// Types 3, 4, 31 and 41 (receipt, BSO and their corrections in TypeName) carry a sum and a
// settlement type; ReadDocument, FNDocumentTypeToStr and the sum column all test this.
bool HasSum(int docType) { return docType == 3 || docType == 4 || docType == 31 || docType == 41; }

QString TypeName(int docType)
{
    switch (docType) {
    case 1: return GetRes("регистрация ФН");
    case 2: return GetRes("откр. смены");
    case 3: return GetRes("чек");
    case 4: return GetRes("БСО");
    case 5: return GetRes("закр. смены");
    case 6: return GetRes("закр. фн");
    case 7: return GetRes("подтв. оператора");
    case 11: return GetRes("изм. парам. регистрации");
    case 21: return GetRes("отч. о тек. сост. расч.");
    case 31: return GetRes("чек корр.");
    case 41: return GetRes("БСО корр.");
    default: return GetRes("неизв.");
    }
}

// Each name starts with a space so it can be appended to the type name; an unknown type yields an
// empty string, so nothing is appended.
QString SettlementName(int checkType)
{
    switch (checkType) {
    case 1: return GetRes(" прихода");
    case 2: return GetRes(" возвр. прихода");
    case 3: return GetRes(" расхода");
    case 4: return GetRes(" возвр. расхода");
    default: return {};
    }
}

// The document as FNFindDocument reports it (checked).
TDocumentRec ReadDocument(const TDriverRef& driver, quint32 number)
{
    // The reader shares the program's driver object with the pages: the whole sequence holds
    // its lock, so no page's call lands between the request and its answers.
    const TFendrixLock lock(*driver);
    // FNFindDocument looks up the number set here, and every value below is read back from driver
    // properties, so all of it must happen inside the lock.
    driver->setDocumentNumber(static_cast<int>(number));
    Check(driver->FNFindDocument());
    TDocumentRec doc;
    doc.DocNumber = number;
    doc.DocDate = SumDateTime(driver->Date(), driver->Time());
    doc.DocType = driver->DocumentType();
    doc.CheckType = driver->OperationType();
    // Only sum-bearing types read Summ1; other documents keep the default DocSum, and the list
    // shows "-" for them.
    if (HasSum(doc.DocType))
        doc.DocSum = driver->Summ1();
    doc.SessionNumber = driver->SessionNumber();
    doc.DocFS = driver->FiscalSignAsString();
    doc.HasOFDTicket = driver->OFDTicketReceived();
    return doc;
}

// A driver text with CR LF line breaks as memo text.
QString MemoText(QString text) { return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

} // namespace

// Example: type 3 with check type 2 gives "чек возвр. прихода"; type 2 with session 15 gives
// "откр. смены №15"; type 21 gives just its type name.
QString FNDocumentTypeToStr(const TDocumentRec& doc)
{
    QString text = TypeName(doc.DocType);
    if (HasSum(doc.DocType))
        text += SettlementName(doc.CheckType);
    if (doc.DocType == 2 || doc.DocType == 5)
        text += GetRes(" №") + QString::number(doc.SessionNumber);
    return text;
}

TfmFNData::TfmFNData(QWidget* parent)
    : TPage(parent), lblDocs(NewLabel(this, "lblDocs", GetRes("Документы ФН:"))),
      lvDocuments(Named(new QTreeWidget(this), "lvDocuments")),
      btnUpdateDocuments(
          NewButton(this, "btnUpdateDocuments", GetRes("Обновить список"), [this] { UpdateDocuments(); })),
      Memo(NewMemo(this, "Memo")), edtDocumentNumber(NewEdit(this, "edtDocumentNumber", QStringLiteral("0"))),
      chbShowTag(NewCheckBox(this, "chbShowTag", GetRes("Показ. номера тегов"), true))
{
    setWindowTitle(GetRes("Данные"));
    // The document number field accepts digits only, so StrToInt on its text gets a plain number.
    SetDigitKeyFilter(edtDocumentNumber);
    edtDocumentNumber->setToolTip(QStringLiteral("DocumentNumber"));
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    lvDocuments->setHeaderLabels({GetRes("№"), GetRes("Дата"), GetRes("Тип"), GetRes("Сумма"), GetRes("ФП")});
    lvDocuments->setRootIsDecorated(false);
    lvDocuments->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvDocuments->setSelectionMode(QAbstractItemView::SingleSelection);
    lvDocuments->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvDocuments->setUniformRowHeights(true);
    // The date column takes a whole date and time ("dd.MM.yyyy HH:mm:ss") in the list's font.
    const int dateWidth = lvDocuments->fontMetrics().horizontalAdvance(QStringLiteral("88.88.8888 88:88:88"))
        + 2 * (lvDocuments->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, lvDocuments) + 1);
    // Column widths are number 45, date at least 115 or the measured width, type 130 and sum 70;
    // the fifth column (fiscal sign) stretches.
    const int widths[] = {45, std::max(115, dateWidth), 130, 70};
    for (int column = 0; column < 4; ++column)
        lvDocuments->setColumnWidth(column, widths[column]);
    lvDocuments->header()->setStretchLastSection(true);
    // The list shows its columns whole (the fiscal sign column as wide as the type column).
    lvDocuments->setMinimumWidth(std::accumulate(std::begin(widths), std::end(widths), widths[2])
        + 2 * lvDocuments->frameWidth() + lvDocuments->verticalScrollBar()->sizeHint().width());
    // Choosing a row reads that document into the memo through SelectItem.
    Bind(lvDocuments, &QTreeWidget::itemSelectionChanged, this, [this] { SelectItem(); });
    // ReadEvent carries the number just read by the reader thread, which shows as "Чтение n/last".
    Bind(this, &TfmFNData::ReadEvent, this, [this](const QString& text) { UpdateReadingState(text); });

    // The optional hint becomes the button's tooltip, which names the driver methods the button
    // calls.
    auto button = [this](const char* name, const char* caption, auto handler, const char* hint = nullptr) {
        QPushButton* b = Button(name, caption, handler);
        if (hint)
            b->setToolTip(QString::fromUtf8(hint));
        return b;
    };
    Column list {
        lblDocs,
        lvDocuments,
        Row {btnUpdateDocuments, st},
    };
    QWidget* listPanel = list.margins(0).emerge();
    Column memo {
        Named(new QLabel(GetRes("Данные TLV (HEX):"), this), "lblFMType"),
        Memo,
        Row {button("btnSave", "Сохранить в файл...", [this] { Save(); }), st},
    };
    QWidget* memoPanel = memo.margins(0).emerge();
    auto* splitter = Named(new QSplitter(Qt::Horizontal, this), "Splitter");
    splitter->addWidget(listPanel);
    splitter->addWidget(memoPanel);
    splitter->setChildrenCollapsible(false);

    Column {
        Row {
            splitter,
            Column {
                Form {{GetRes("№Док."), edtDocumentNumber}},
                chbShowTag,
                button(
                    "btnFNSendTLV", "Передать данные TLV", [this] { SendTLV(false); }, "FNSendTLV"),
                button(
                    "btnFNSendTLVOperation", "ПередатьTLV прив. к операции", [this] { SendTLV(true); },
                    "FNSendTLVOperation"),
                button(
                    "btnFNRequestFiscalDocumentTLV", "Запросить фиск. документ в TLV ",
                    [this] { RequestFiscalDocumentTLV(); }, "FNRequestFiscalDocumentTLV"),
                button(
                    "btnReadFiscalDocumentTLV", "Прочитать весь фиск. док. в TLV", [this] { ReadFiscalDocumentTLV(); }),
                button(
                    "btnReadTLVDoc", "Прочитать фиск. документ",
                    [this] {
                        // The bracket supplies the driver for as long as the read lasts.
                        const TPageBracket bracket(*this);
                        ReadTLVDoc(bracket.driver());
                    },
                    "FNGetDocumentAsString"),
                button(
                    "btnPrintText", "Прочитать и распечатать ФД", [this] { PrintDocument(); }, "FNPrintDocument"),
                button(
                    "btnReadLastDocument", "Прочитать последний документ", [this] { ReadLastDocument(); },
                    "FNGetStatus;\r\nFNGetDocumentAsString;"),
                button(
                    "btnReadAndPrintLastDocument", "Распечатать последний документ", [this] { PrintLastDocument(); },
                    "FNGetStatus;\r\nFNPrintDocument;"),
                st,
            },
        },
    }
        .attachTo(this);
}

TfmFNData::~TfmFNData()
{
    // The reader is joined before the documents it writes go away; no hand-back runs then.
    FStopFlag = true;
    const TFendrixUnlock unlock; // the reader may be waiting for a driver lock of this thread
    FThread.reset();
}

// Does nothing unless a reader exists and is still reading. FStopping tells
// FinishReadingDocumentsProc to re-enable the buttons without rebuilding the list.
void TfmFNData::StopWorkers()
{
    if (!FThread || !FInReadingState)
        return;
    FStopFlag = true;
    FStopping = true;
    const TFendrixUnlock unlock;
    // Waits with this thread's driver lock released, because the reader may be blocked on that
    // lock.
    FThread->WaitFor();
    FStopping = false;
}

// ---- The reader -------------------------------------------------------------------------------

void TfmFNData::UpdateDocuments()
{
    // While a list or TLV read runs, the same button aborts it. The reader checks the flag before
    // each document, and the TLV loop checks it every 64 blocks.
    if (FInReadingState || FReadingTLV) {
        FStopFlag = true;
        return;
    }
    const TDriverRef driver = Driver();
    Check(driver->FNGetStatus());
    // The last number from the status is offered as the end of the range. The dialog may change
    // either bound, and cancelling leaves the current list untouched.
    FLastDocumentNumber = driver->DocumentNumber();
    if (!QuerySelectFNDocumentRange(FFirstDocumentNumber, FLastDocumentNumber))
        return;
    lvDocuments->clear();
    FDocuments.clear();
    EnableButtons(false);
    FInReadingState = true;
    // With FInReadingState set, the label reads "Чтение /last" until the first ReadEvent arrives.
    UpdateReadingState(QString());
    if (FThread) {
        // Freed once control is back in the event loop: its hand-back may still be on the stack.
        FThread->setParent(this);
        FThread.release()->deleteLater();
    }
    // The reader keeps the object it started with to its end, also when the program lets go of
    // it meanwhile.
    FThread = std::make_unique<TNotifyThread>([this, driver] { ThreadReadingDocumentsProc(driver); });
    FThread->setOnTerminate([this] { FinishReadingDocumentsProc(); });
    FThread->start();
    // EnableButtons(false) also disabled this button; it is enabled again so it can serve as the
    // abort button.
    btnUpdateDocuments->setEnabled(true);
}

void TfmFNData::ThreadReadingDocumentsProc(const TDriverRef& driver)
{
    // The range is copied once and read inclusive: 5..7 reads three documents, and first > last
    // reads none.
    const qint64 first = FFirstDocumentNumber;
    const qint64 last = FLastDocumentNumber;
    for (qint64 number = first; number <= last; ++number) {
        if (FStopFlag)
            return;
        // FDocuments is filled on the reader thread and is read only by
        // FinishReadingDocumentsProc, after the thread has ended.
        FDocuments.push_back(ReadDocument(driver, static_cast<quint32>(number)));
        emit ReadEvent(QString::number(number));
    }
}

// Runs when the thread terminates, whether it finished, was stopped or failed.
void TfmFNData::FinishReadingDocumentsProc()
{
    FInReadingState = false;
    // Clearing the flag here lets the next read start without stopping at once.
    FStopFlag = false;
    UpdateReadingState(QString());
    if (FStopping) {
        EnableButtons(true);
        return;
    }
    UpdateDocumentsView();
    // Selecting the first row fires SelectItem, which reads that document into the memo.
    if (lvDocuments->topLevelItemCount() > 0)
        lvDocuments->setCurrentItem(lvDocuments->topLevelItem(0));
    else
        EnableButtons(true);
    // A failed read ends the reading silently; any other error is shown.
    if (const std::exception_ptr error = FThread->FatalException())
        std::rethrow_exception(error);
}

// Example: while reading 12 of a range ending at 40, the label reads "Чтение 12/40" and the button
// reads "Прервать".
void TfmFNData::UpdateReadingState(const QString& text)
{
    if (FInReadingState) {
        btnUpdateDocuments->setText(GetRes("Прервать"));
        lblDocs->setText(GetRes("Чтение ") + text + QLatin1Char('/') + QString::number(FLastDocumentNumber));
    } else {
        btnUpdateDocuments->setText(GetRes("Обновить список"));
        lblDocs->setText(GetRes("Документы ФН:"));
    }
}

void TfmFNData::UpdateDocumentsView()
{
    // Blocking signals keeps clearing and refilling the list from firing SelectItem once per row.
    const QSignalBlocker blocker(lvDocuments);
    lvDocuments->setUpdatesEnabled(false);
    lvDocuments->clear();
    for (const TDocumentRec& doc : FDocuments) {
        auto* item = new QTreeWidgetItem(lvDocuments);
        item->setText(0, QString::number(doc.DocNumber));
        item->setText(1, doc.DocDate.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
        item->setText(2, FNDocumentTypeToStr(doc));
        item->setText(3, HasSum(doc.DocType) ? FixedToStr(doc.DocSum.toDouble()) : QStringLiteral("-"));
        item->setText(4, doc.DocFS);
        // The number is kept as item data so SelectItem does not have to parse the column text.
        item->setData(0, Qt::UserRole, doc.DocNumber);
    }
    // The date column only grows, and only when its contents need more than its current width.
    if (lvDocuments->header()->sectionSize(1)
        < static_cast<const QAbstractItemView*>(lvDocuments)->sizeHintForColumn(1))
        lvDocuments->resizeColumnToContents(1);
    lvDocuments->setUpdatesEnabled(true);
}

void TfmFNData::SelectItem()
{
    const QList<QTreeWidgetItem*> selected = lvDocuments->selectedItems();
    if (selected.isEmpty())
        return;
    // The selected number goes into the edit field, because ReadTLVDoc takes the number from
    // there.
    edtDocumentNumber->setText(QString::number(selected.first()->data(0, Qt::UserRole).toUInt()));
    const TPageBracket bracket(*this);
    ReadTLVDoc(bracket.driver());
}

// ---- Single documents ---------------------------------------------------------------------------

void TfmFNData::SendTLV(bool operation)
{
    const TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    // The memo text is read as hex and turned into the TLV bytes; operation chooses
    // FNSendTLVOperation over FNSendTLV.
    driver.setTLVData(HexToStr(Memo->toPlainText()));
    Check(operation ? driver.FNSendTLVOperation() : driver.FNSendTLV());
}

void TfmFNData::RequestFiscalDocumentTLV()
{
    const TPageBracket bracket(*this);
    Memo->clear();
    TDriver& driver = bracket.driver();
    driver.setDocumentNumber(StrToInt(edtDocumentNumber->text()));
    Check(driver.FNRequestFiscalDocumentTLV());
    // Only the document's type and length are shown; ReadFiscalDocumentTLV fetches the data
    // itself.
    Memo->appendPlainText(QStringLiteral("%1: %2").arg(GetRes("Тип документа")).arg(driver.DocumentType()));
    Memo->appendPlainText(QStringLiteral("%1: %2").arg(GetRes("Длина док-та")).arg(driver.DataLength()));
}

void TfmFNData::ReadFiscalDocumentTLV()
{
    const TPageBracket bracket(*this);
    Memo->clear();
    TDriver& driver = bracket.driver();
    driver.setDocumentNumber(StrToInt(edtDocumentNumber->text()));
    // The document states its length; the read never goes past it (nor past what a document
    // can hold), whatever the register keeps answering.
    Check(driver.FNRequestFiscalDocumentTLV());
    // Example: a stated length of 70000 becomes 65535 and a negative one becomes 0; at 0 the loop
    // never runs.
    const qsizetype length = qBound(0, driver.DataLength(), MaxDocumentTLVSize);
    FStopFlag = false;
    // Like a list read, FReadingTLV makes the update button stop this loop through FStopFlag.
    FReadingTLV = true;
    btnUpdateDocuments->setText(GetRes("Прервать"));
    btnUpdateDocuments->setEnabled(true);
    QByteArray document;
    // Whatever ends the read (the end, a stop, a failure), the blocks read so far are shown;
    // they follow each other on one line.
    const auto finish = qScopeGuard([this, &document] {
        FReadingTLV = false;
        FStopFlag = false;
        btnUpdateDocuments->setText(GetRes("Обновить список"));
        if (!document.isEmpty())
            Memo->setPlainText(StrToHex(document) + QLatin1Char(' '));
    });
    // The loop ends when the stated length is reached, on NoMoreData, on an empty block, on a
    // stop, or when Check throws; the guard shows the data in every case.
    for (int blocks = 0; document.size() < length; ++blocks) {
        const int result = driver.FNReadFiscalDocumentTLV();
        if (result == ResultCodes::NoMoreData)
            break;
        Check(result);
        const QByteArray data = driver.TLVData();
        if (data.isEmpty())
            break;
        document += data;
        // After blocks 63, 127 and so on, pending page messages are handled, so an abort click can
        // set FStopFlag before the next check.
        if (blocks % 64 == 63) {
            ProcessPageMessages();
            if (FStopFlag)
                break;
        }
    }
}

void TfmFNData::ReadTLVDoc(TDriver& driver)
{
    Memo->clear();
    // Request type 0 and the tag-number checkbox shape the text that FNGetDocumentAsString
    // returns.
    driver.setRequestDocumentType(0);
    driver.setShowTagNumber(chbShowTag->isChecked());
    driver.setDocumentNumber(StrToInt(edtDocumentNumber->text()));
    // A failed request leaves the previous document's text in the driver: show nothing then.
    if (driver.FNGetDocumentAsString() == 0)
        Memo->setPlainText(MemoText(driver.StringForPrinting()));
}

// Works like ReadTLVDoc, but through FNPrintDocument, which prints the document. The memo shows
// the returned text only when the call returns 0.
void TfmFNData::ShowPrintedDocument(TDriver& driver, int documentNumber)
{
    driver.setRequestDocumentType(0);
    driver.setShowTagNumber(chbShowTag->isChecked());
    driver.setDocumentNumber(documentNumber);
    if (driver.FNPrintDocument() == 0)
        Memo->setPlainText(MemoText(driver.StringForPrinting()));
}

void TfmFNData::PrintDocument()
{
    const TPageBracket bracket(*this);
    Memo->clear();
    ShowPrintedDocument(bracket.driver(), StrToInt(edtDocumentNumber->text()));
}

void TfmFNData::ReadLastDocument()
{
    const TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    Check(driver.FNGetStatus());
    driver.setRequestDocumentType(0);
    driver.setShowTagNumber(chbShowTag->isChecked());
    // The status's last document number goes into the edit field, because ReadTLVDoc reads its
    // number from there.
    edtDocumentNumber->setText(QString::number(driver.DocumentNumber()));
    ReadTLVDoc(driver);
}

void TfmFNData::PrintLastDocument()
{
    const TPageBracket bracket(*this);
    Memo->clear();
    TDriver& driver = bracket.driver();
    Check(driver.FNGetStatus());
    // Unlike ReadLastDocument, the number from the status is passed on directly, and the edit
    // field keeps its value.
    ShowPrintedDocument(driver, driver.DocumentNumber());
}

void TfmFNData::Save()
{
    // The suggested file name follows the edit field: "12" gives "Doc12.hex".
    SaveMemoAs(Memo, QStringLiteral("Doc") + edtDocumentNumber->text() + QStringLiteral(".hex"),
        QStringLiteral("Все файлы (*)"), QString());
}
