#pragma once
// The page "Презентер": hands out, holds, or hands out and holds the printed receipt, opens
// and closes the presenter's shutter and shows its two paper sensors.
#include "shell/Page.h"

class QPlainTextEdit;

class TfmPresenter : public TPage {
    Q_OBJECT
public:
    explicit TfmPresenter(QWidget* parent = nullptr);

private:
    void OutputReceipt(int type);
    void OpenScreen();
    void CloseScreen();
    void GetStatus();

    QPlainTextEdit* Memo;
};
