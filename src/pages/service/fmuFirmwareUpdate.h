#pragma once
// The page "Прошивка": starts a firmware update through the driver after warnings about the
// connection, the fiscal storage's version and an open shift, then follows its status.
#include "shell/Page.h"

class QComboBox;
class QLineEdit;
class QTimer;

class TfmFirmwareUpdate : public TPage {
    Q_OBJECT
public:
    explicit TfmFirmwareUpdate(QWidget* parent = nullptr);

    // Whether a fiscal storage's software version names the 1.2 format ("fn 1.2", "fn_v_1_2").
    static bool IsFNCompatibleToFFD12(const QString& text);

private:
    void btnOpenFileClick();
    void btnUpdateFirmwareClick();
    void btnCancelFirmwareUpdateClick();
    void TimerTimer();
    // The questions before the update; false when the user cancelled one.
    bool ConfirmConnection(TDriver& driver);
    bool ConfirmFNVersion(TDriver& driver);
    bool ConfirmShift(TDriver& driver);

    QLineEdit* edtFileName;
    QComboBox* cbUpdateMethod;
    QLineEdit* edtFWUpdateStatus;
    QTimer* Timer;
};
