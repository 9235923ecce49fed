#pragma once
// "Регистрация ККТ": the registration text of the collected parameters; "Далее >" registers
// the register.
#include "wizard/framework/ParamPage.h"
#include "wizard/registration/Slip.h"

class QLabel;
class QPlainTextEdit;

class TfmFiscalizationBefore : public TParamPage {
    Q_OBJECT
public:
    explicit TfmFiscalizationBefore(QWidget* parent = nullptr);

    void FormShow() override;
    void Next() override;

private:
    QLabel* lbl1;
    QPlainTextEdit* Memo;
    TSlip FSlip {0};
};
