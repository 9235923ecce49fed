#pragma once
// "Печать чека о фискализации": the registration result read from the register, shown,
// printed for the OFD's personal account and saved as text or, with the X5 profile, as an
// X5 registration report.
#include "wizard/framework/ParamPage.h"
#include "wizard/registration/Slip.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TfmFiscalizationInfo : public TParamPage {
    Q_OBJECT
public:
    explicit TfmFiscalizationInfo(QWidget* parent = nullptr);

    void FormShow() override;
    void Next() override;

    // Reads the registration result into the controller's registration parameters.
    void ReadFiscalizationResult();

private:
    void btnPrintReceiptClick();
    void btnSaveClick();
    void btnSaveX5Click();

    QLabel* lbl1;
    QPlainTextEdit* Memo;
    QPushButton* btnPrintReceipt;
    QPushButton* btnSave;
    QPushButton* btnSaveX5;
    TSlip FSlip {0};
};

// Characters per line of font 1: its print width over its character width, 40 when the
// register gives no character width.
int PrintWidthChars();
