#pragma once
// The full status report: the long and short status, the printer parameters, every table
// with every field of every row, and all cash and operation registers, in one text report
// that can be interrupted and saved as a text file.
#include "shell/Page.h"

class QPlainTextEdit;
class QPushButton;
class TDriver;
class TMemoWriter;
class TReportLines;

class TfmFullStatus : public TPage {
    Q_OBJECT
public:
    explicit TfmFullStatus(QWidget* parent = nullptr);

    QPlainTextEdit* Memo;
    QPushButton* btnFullEcrStatus;
    QPushButton* btnInterrupt;
    QPushButton* btnSaveToFile;

private:
    // The sections of one run of the report.
    struct TRun {
        TDriver& driver;
        TReportLines& lines;
        TMemoWriter& memo;
        bool withFN = false;
    };

    void btnFullEcrStatusClick();
    void btnInterruptClick();
    void btnSaveToFileClick();

    // Lets pending window messages through (the lines so far reach the memo first), ends the
    // report when the user interrupted it, then checks the result code.
    void Check2(TRun& run, int resultCode);
    void AddLongStatus(TRun& run);
    void AddShortStatus(TRun& run);
    void AddPrinterParameters(TRun& run);
    void AddTables(TRun& run);
    // One table with every field of every row; returns the first non-zero result, else 0.
    int AddTable(TRun& run, int tableNumber);
    void AddCashRegisters(TRun& run);
    void AddOperationRegisters(TRun& run);

    bool FStopFlag = false;
};
