#pragma once
// "Проверка связи по RNDIS": the link check after the RNDIS settings.
#include "wizard/CheckLAN.h"

class TfmCheckRNDIS : public TCheckLANPage {
    Q_OBJECT
public:
    using TCheckLANPage::TCheckLANPage;
};
