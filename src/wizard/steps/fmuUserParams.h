#pragma once
// "Настройки места установки ККТ": the user's name, the cashier, the address and place of
// settlement, the sender e-mail and the cashier's INN.
#include "wizard/framework/ParamPage.h"

class QLineEdit;

class TfmUserParams : public TParamPage {
    Q_OBJECT
public:
    explicit TfmUserParams(QWidget* parent = nullptr);

    void FormShow() override;
    void Next() override;

private:
    QLineEdit* edtUser;
    QLineEdit* edtOperator;
    QLineEdit* edtAddress;
    QLineEdit* edtPaymentPlace;
    QLineEdit* edtSenderEmail;
    QLineEdit* edtCashierINN;
};
