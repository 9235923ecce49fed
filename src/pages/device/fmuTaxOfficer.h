#pragma once
// The page "НИ": the tax inspector's functions of a register with a fiscal memory:
// fiscalisation, its parameters, the range of dates and sessions, fiscal reports by dates or
// sessions, interrupting the full report and the operational tax report.
#include "shell/Page.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QSpinBox;
class TDriver;

// The question before a tax inspector's function: the driver enters its Password as the tax
// password, and a wrong one locks the register. True to go on.
bool AskTaxPassword(TDriver& driver);
// Copies the session range the driver read back into the four range controls.
void ShowSessionRange(TDriver& driver, QSpinBox* first, QSpinBox* last, QDateEdit* firstDate, QDateEdit* lastDate);

class TfmTaxOfficer : public TPage {
    Q_OBJECT
public:
    explicit TfmTaxOfficer(QWidget* parent = nullptr);

private:
    // Asks only on a register with the tax-password lock when the tax password entered
    // differs from the driver's Password.
    bool ConfirmNI();
    void btnFiscalizationClick();
    void btnGetFiscalizationParametersClick();
    void btnGetRangeDatesAndSessionsClick();
    void btnFiscalReportforDatesRangeClick();
    void btnFiscalReportforSessionRangeClick();
    void btnInterruptFullReportClick();
    void btnOperationalTaxReportClick();
    void ShowRange(TDriver& driver);

    QLineEdit* edtNewPasswordTI;
    QLineEdit* edtRNM;
    QLineEdit* edtINN;
    QSpinBox* seRegistrationNumber;
    QLineEdit* edtFreeRegistration;
    QLineEdit* edtSessionNumber;
    QLineEdit* edtDate;
    QDateEdit* dtpFirstSessionDate;
    QDateEdit* dtpLastSessionDate;
    QSpinBox* seFirstSessionNumber;
    QSpinBox* seLastSessionNumber;
    QComboBox* cbReportType;
};
