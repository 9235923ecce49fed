#pragma once
// "Завершение": the last step of a job; "Далее >" returns to the start.
#include "wizard/framework/ParamPage.h"

class TfmFinalMessage : public TParamPage {
    Q_OBJECT
public:
    explicit TfmFinalMessage(QWidget* parent = nullptr);
    void Next() override;
};
