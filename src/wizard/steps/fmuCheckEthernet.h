#pragma once
// "Проверка связи по Ethernet": the link check after the Ethernet settings.
#include "wizard/discovery/CheckLAN.h"

class TfmCheckEthernet : public TCheckLANPage {
    Q_OBJECT
public:
    using TCheckLANPage::TCheckLANPage;
};
