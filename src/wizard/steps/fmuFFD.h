#pragma once
// "Версия ФФД": the fiscal document format version of the registration.
#include "wizard/framework/ParamPage.h"

class QComboBox;

class TfmFFD : public TParamPage {
    Q_OBJECT
public:
    explicit TfmFFD(QWidget* parent = nullptr);
    void FormShow() override;
    void Next() override;

private:
    QComboBox* cbbFFD;
};
