#pragma once
// "Проверка связи по RNDIS": the link check after the RNDIS settings.
#include "wizard/discovery/CheckLAN.h"

class TfmCheckRNDIS : public TCheckLANPage {
    Q_OBJECT
public:
    using TCheckLANPage::TCheckLANPage;
};
