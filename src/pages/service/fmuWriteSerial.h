#pragma once
// The page "Программирование": the register's serial number, the decimal point position and
// the service-centre password.
#include "shell/Page.h"

class QComboBox;
class QLineEdit;

class TfmWriteSerial : public TPage {
    Q_OBJECT
public:
    explicit TfmWriteSerial(QWidget* parent = nullptr);

private:
    void btnSetSerialNumberClick();
    void btnSetPointPositionClick();
    void btnSetSCPasswordClick();

    QLineEdit* edtSerialNumber;
    QComboBox* cbPointPosition;
    QLineEdit* edtSCPassword;
    QLineEdit* edtNewSCPassword;
};
