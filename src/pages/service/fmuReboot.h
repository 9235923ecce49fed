#pragma once
// The page "Перезагрузка": restarts the register.
#include "shell/Page.h"

class TfmReboot : public TPage {
    Q_OBJECT
public:
    explicit TfmReboot(QWidget* parent = nullptr);
};
