#pragma once
// "Введите ИНН и РНМ ККТ": the user's INN and the registration number, checked against
// the register's serial number.
#include "wizard/framework/ParamPage.h"

class QLabel;
class QLineEdit;

class TfmINN : public TParamPage {
    Q_OBJECT
public:
    explicit TfmINN(QWidget* parent = nullptr);

    void FormShow() override;
    void Next() override;

private:
    QLineEdit* edtINN;
    QLineEdit* edtRNM;
    QLabel* lblInfo;
};
