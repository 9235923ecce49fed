#pragma once
// "Сохранить параметры ФР (X5)": reads the register's and fiscal storage's identities and
// saves them, with the typed factory code and automatic device number, as the X5
// register-parameters file.
#include "wizard/framework/ParamPage.h"

class QComboBox;
class QLineEdit;

class TfmKKTParamsX5 : public TParamPage {
    Q_OBJECT
public:
    explicit TfmKKTParamsX5(QWidget* parent = nullptr);

    void Next() override;

private:
    QLineEdit* edtFactoryCode;
    QLineEdit* edtAutomatNumber;
    QComboBox* cbbModelFN;
};
