#pragma once
// The page "Обнуление": technological reset, general clearing and EEPROM initialisation.
#include "shell/Page.h"

class TDriver;

class TfmResetSettings : public TPage {
    Q_OBJECT
public:
    explicit TfmResetSettings(QWidget* parent = nullptr);

private:
    // One driver method inside the page bracket; its result goes to the result panel.
    void Run(int (TDriver::*method)());
};
