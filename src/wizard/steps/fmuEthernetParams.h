#pragma once
// "Параметры Ethernet": the register's Ethernet address (from DHCP or static) and its TCP port.
#include "wizard/framework/NetParamsPage.h"

class TfmEthernetParams : public TNetParamsPage {
    Q_OBJECT
public:
    explicit TfmEthernetParams(QWidget* parent = nullptr);

    void FormShow() override;
    void Next() override;
};
