#pragma once
// "Подключите устройство": creates the wizard's driver object and refuses a missing driver
// or one older than the minimum version.
#include "wizard/framework/ParamPage.h"
#include "wizard/registration/Checks.h"

class QLabel;

class TfmConnectDevice : public TParamPage {
    Q_OBJECT
public:
    static constexpr TVersion4 MinDriverVersion = {4, 13, 0, 594};

    explicit TfmConnectDevice(QWidget* parent = nullptr);

    void FormShow() override;
    void Next() override;

private:
    QLabel* lbl1;
    QLabel* lblInfo;
};
