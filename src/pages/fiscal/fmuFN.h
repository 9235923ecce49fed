#pragma once
// The page "Состояние ФН": status, identity, resources and service commands of the fiscal
// storage, its sessions and reports, and finding a fiscal document by number. Every result is
// written as aligned text lines into one read-only memo, which can be saved to a text file.
#include "common/text/ReportLines.h"
#include "shell/Page.h"

class QLineEdit;
class TFendrix;
class QPlainTextEdit;
class QPushButton;

class TfmFN : public TPage {
    Q_OBJECT
public:
    explicit TfmFN(QWidget* parent = nullptr);

private:
    // Empties the memo and returns the writer of its report lines.
    TReportLines NewReport();

    void FNGetStatus();
    void FNGetSerial();
    void FNGetExpirationTime();
    void FNGetVersion();
    void FNGetImplementation();
    void FNGetDocumentSize();
    void FNGetOSUSupportStatus();
    void FNGetFreeMemoryResource();
    void FNCountersSync();
    // The buttons that call one method and check it.
    void CallChecked(int (TFendrix::*method)());
    void OpenSession();
    void BuildCalculationStateReport();
    void FNGetCurrentSessionParams();
    void FNResetState();
    void FNReadFiscalBarcode();
    void FNCloseFiscalMode();
    void FNFindDocument();
    void UpdateOKPKeys();
    void SaveAs();

    void AddStatusReport(TDriver& driver, TReportLines& report);

    QPlainTextEdit* Memo;
    QLineEdit* edtRequestType;
    QLineEdit* edtDocumentNumber;
};
