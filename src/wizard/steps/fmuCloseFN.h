#pragma once
// "Закрытие архива ФН", second part: closes the fiscal mode of the fiscal storage as soon as
// the step is shown and shows the outcome.
#include "wizard/ParamPage.h"

class QLabel;

class TfmCloseFN : public TParamPage {
    Q_OBJECT
public:
    explicit TfmCloseFN(QWidget* parent = nullptr);
    void FormShow() override;
    void Next() override;

private:
    QLabel* lblStatus;
};
