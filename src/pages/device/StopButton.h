#pragma once
// A page's stop button is enabled only while its loop runs. Declared before the page bracket,
// this disables it when the handler ends, after the bracket has enabled every button.
#include <QPushButton>

class TStopButtonOff {
public:
    explicit TStopButtonOff(QPushButton* button) : FButton(button) { }
    ~TStopButtonOff() { FButton->setEnabled(false); }
    TStopButtonOff(const TStopButtonOff&) = delete;
    TStopButtonOff& operator=(const TStopButtonOff&) = delete;

private:
    QPushButton* FButton;
};
