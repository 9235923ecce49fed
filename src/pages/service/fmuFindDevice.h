#pragma once
// The page "Поиск устройства": the driver searches the serial ports for a register and the
// memo tells where it was found.
#include "shell/Page.h"

class QPlainTextEdit;
class QPushButton;

class TfmFindDevice : public TPage {
    Q_OBJECT
public:
    explicit TfmFindDevice(QWidget* parent = nullptr);

    QPlainTextEdit* Memo;
    QPushButton* btnRead;

private:
    void btnReadClick();
};
