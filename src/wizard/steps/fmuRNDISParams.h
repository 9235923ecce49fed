#pragma once
// "Настройки подключения RNDIS": the static address of the register on the USB network link
// and its TCP port.
#include "wizard/framework/NetParamsPage.h"

class TfmRNDISParams : public TNetParamsPage {
    Q_OBJECT
public:
    explicit TfmRNDISParams(QWidget* parent = nullptr);

    void FormShow() override;
    void Next() override;
};
