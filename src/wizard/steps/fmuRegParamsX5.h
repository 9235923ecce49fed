#pragma once
// "Параметры регистрации (X5)": the cashier, the tax service's site, the sender address,
// the format version and the re-registration reason that the X5 file does not carry.
#include "wizard/framework/ParamPage.h"

class QComboBox;
class QLabel;
class QLineEdit;

class TfmRegParamsX5 : public TParamPage {
    Q_OBJECT
public:
    explicit TfmRegParamsX5(QWidget* parent = nullptr);

    void FormShow() override;
    void Next() override;

private:
    QLineEdit* edtCashierName;
    QLineEdit* edtCashierPosition;
    QLineEdit* edtCashierINN;
    QLineEdit* edtFNSSite;
    QLineEdit* edtSenderEmail;
    QComboBox* cbbFFD;
    QLabel* lblReasonCode;
    QComboBox* cbbReasonCode;
};
