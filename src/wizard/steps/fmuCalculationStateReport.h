#pragma once
// "Отчет о текущем состоянии расчетов": prints the settlement-state report on "Далее >".
#include "wizard/framework/ParamPage.h"

class TfmCalculationStateReport : public TParamPage {
    Q_OBJECT
public:
    explicit TfmCalculationStateReport(QWidget* parent = nullptr);
    void Next() override;
};
