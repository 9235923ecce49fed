#pragma once
// The page "Данные": lists a chosen range of the fiscal storage's documents (read one by one
// on a worker thread that can be stopped), shows a document as text or as hexadecimal TLV,
// prints documents, sends TLV data typed into the memo and saves the memo to a file.
#include "common/numbers/Currency.h"
#include "shell/Page.h"

#include <QDateTime>

#include <atomic>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class TNotifyThread;

// One document read by the reader.
struct TDocumentRec {
    quint32 DocNumber = 0;
    QDateTime DocDate;
    int DocType = 0;
    int CheckType = 0;
    Currency DocSum; // receipts and strict-reporting forms only, else 0
    int SessionNumber = 0;
    QString DocFS;
    bool HasOFDTicket = false;
};

// The type name of the list: "чек возвр. прихода", "закр. смены №12", "неизв." ...
QString FNDocumentTypeToStr(const TDocumentRec& doc);

class TfmFNData : public TPage {
    Q_OBJECT
public:
    explicit TfmFNData(QWidget* parent = nullptr);
    ~TfmFNData() override;

    void StopWorkers() override;

signals:
    // From the reader, once per document read: its number in decimal.
    void ReadEvent(const QString& text);

private:
    void UpdateDocuments();
    void ThreadReadingDocumentsProc(const TDriverRef& driver);
    void FinishReadingDocumentsProc();
    void UpdateReadingState(const QString& text);
    void UpdateDocumentsView();
    void SelectItem();

    void SendTLV(bool operation);
    void RequestFiscalDocumentTLV();
    void ReadFiscalDocumentTLV();
    void ReadTLVDoc(TDriver& driver);
    void PrintDocument();
    void ReadLastDocument();
    void PrintLastDocument();
    void Save();
    void ShowPrintedDocument(TDriver& driver, int documentNumber);

    QLabel* lblDocs;
    QTreeWidget* lvDocuments;
    QPushButton* btnUpdateDocuments;
    QPlainTextEdit* Memo;
    QLineEdit* edtDocumentNumber;
    QCheckBox* chbShowTag;

    std::vector<TDocumentRec> FDocuments; // written by the reader, read after it has ended
    std::unique_ptr<TNotifyThread> FThread;
    bool FInReadingState = false;
    bool FReadingTLV = false; // the whole-document TLV read runs on this thread
    bool FStopping = false; // the page is closing: the finish shows nothing
    std::atomic<bool> FStopFlag {false};
    int FFirstDocumentNumber = 0;
    int FLastDocumentNumber = 0;
};
