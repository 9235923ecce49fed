#pragma once
// The page "Команда": one raw command typed as hexadecimal bytes with its answer, the scan
// of the one-byte command codes for those the register does not support, and a ping.
#include "shell/Page.h"

class QLineEdit;
class QPlainTextEdit;

class TfmCommand : public TPage {
    Q_OBJECT
public:
    explicit TfmCommand(QWidget* parent = nullptr);

    QLineEdit* edtTxData;
    QLineEdit* edtRxData;
    QPlainTextEdit* memOut;
    QLineEdit* edtURL;
    QLineEdit* edtPingResult;
    QLineEdit* edtPingTime;

private:
    void btnSendClick();
    void btnScanClick();
    void btnPingClick();
};
