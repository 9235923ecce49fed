#pragma once
// The page "БД чеков": finds one fiscal document of the driver's receipt database by number
// and shows its fiscal sign, date and time, session, total and text, or prints it again.
#include "shell/Page.h"

class QLineEdit;
class QPlainTextEdit;
class TDriver;

// The fields that name the database, common to both receipt database pages: the fiscal
// storage's serial number and the database folder (both may stay empty).
struct TDBSource {
    QLineEdit* edtSerialNumber;
    QLineEdit* edtDBFilePath;
    explicit TDBSource(QWidget* page);
    void CopyTo(TDriver& driver) const;
    // The two fields with their note, for the page's layout.
    QWidget* Panel(QWidget* page) const;
};

class TfmDB : public TPage {
    Q_OBJECT
public:
    explicit TfmDB(QWidget* parent = nullptr);

private:
    void btnDBFindDocumentClick();
    void btnDBFindDocumentDBPrintDocumentClick();
    // Empties the results and copies the fields into the driver.
    void Prepare(TDriver& driver);
    void ShowStamp(TDriver& driver);

    TDBSource FSource;
    QLineEdit* edtDocumentNumber;
    QLineEdit* edtFiscalSign;
    QLineEdit* edtDateTime;
    QLineEdit* edtSessionNumber;
    QLineEdit* edtSumm;
    QPlainTextEdit* Memo;
};
