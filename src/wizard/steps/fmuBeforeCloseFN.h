#pragma once
// "Закрытие архива ФН", first part: the cashier who closes the archive.
#include "wizard/framework/ParamPage.h"

class QLineEdit;

class TfmBeforeCloseFN : public TParamPage {
    Q_OBJECT
public:
    explicit TfmBeforeCloseFN(QWidget* parent = nullptr);
    void Next() override;

private:
    QLineEdit* edtCashier;
};
