#pragma once
// The page "НИ 2": short reports by a range of sessions or dates with their four sums, and the
// activation parameters of the electronic journal "ЭКЛЗ".
#include "shell/Page.h"

class QDateEdit;
class QLineEdit;
class QSpinBox;
class TDriver;

class TfmTaxOfficer2 : public TPage {
    Q_OBJECT
public:
    explicit TfmTaxOfficer2(QWidget* parent = nullptr);

private:
    // Asks whenever the tax password entered differs from the driver's Password.
    bool ConfirmNI();
    void ClearPage();
    void btnGetShortReportInSessionRangeClick();
    void btnGetShortReportInDatesRangeClick();
    void btnReadEKLZActivizationParamsClick();
    // The range read back and the four sums, or an empty page when the report failed.
    void ShowShortReport(TDriver& driver, int resultCode);

    QSpinBox* seFirstSessionNumber;
    QSpinBox* seLastSessionNumber;
    QDateEdit* dtpFirstSessionDate;
    QDateEdit* dtpLastSessionDate;
    QSpinBox* seRegistrationNumber;
    QLineEdit* edtECRDate;
    QLineEdit* edtSessionNumber;
    QLineEdit* edtEKLZNumber;
    QLineEdit* edtSumm1;
    QLineEdit* edtSumm2;
    QLineEdit* edtSumm3;
    QLineEdit* edtSumm4;
};
