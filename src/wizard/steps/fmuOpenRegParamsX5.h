#pragma once
// "Открыть файл с парметрами (X5)": loads the registration parameters from the file the
// retail chain prepared and takes the register's and fiscal storage's serial numbers.
#include "wizard/framework/ParamPage.h"

class TfmOpenRegParamsX5 : public TParamPage {
    Q_OBJECT
public:
    explicit TfmOpenRegParamsX5(QWidget* parent = nullptr);

    void Next() override;
};
