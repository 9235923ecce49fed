#pragma once
// The page "Контрольная лента": walks all documents of one session of the driver's receipt
// database, printing each (the control tape) or listing the receipts' totals.
#include "pages/device/fmuDB.h"

class QPushButton;

// The database's document type as text: 1 "ПРИХОД", 2 "РАСХОД", 3 "ВОЗВРАТ ПРИХОДА",
// 4 "ВОЗВРАТ РАСХОДА", other values "".
QString DBDocTypeToStr(int docType);

class TfmDBSession : public TPage {
    Q_OBJECT
public:
    explicit TfmDBSession(QWidget* parent = nullptr);

private:
    void btnDBPrintKLClick();
    void btn1Click();
    // Queries the session and fetches its documents until the end, an error or the stop
    // button; `handle` gets each document fetched. Returns the number of documents.
    int WalkSession(TDriver& driver, int (TDriver::*next)(), const std::function<void(TDriver&)>& handle);

    TDBSource FSource;
    QLineEdit* edtSessionNumber;
    QPlainTextEdit* Memo;
    QPushButton* btnStopPrintKL;
    bool FStopFlag = false;
};
