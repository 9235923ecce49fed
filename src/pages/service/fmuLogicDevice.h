#pragma once
// The page "ЛУ": the driver's logical devices (named connection profiles): add, delete,
// count, enumerate, set and get their parameters, and choose the active one.
#include "driver/FendrixMembers.h"
#include "shell/Page.h"

class QComboBox;
class QLineEdit;
class QSpinBox;

class TfmLogicDevice : public TPage {
    Q_OBJECT
public:
    explicit TfmLogicDevice(QWidget* parent = nullptr);
    void Initialize() override;

    QLineEdit* edtLDName;
    QComboBox* cbBaudRate;
    QComboBox* cbComNumber;
    QLineEdit* edtComputerName;
    QSpinBox* seTimeout;
    QSpinBox* seLDNumber;
    QSpinBox* seLDIndex;
    QLineEdit* edtLDCount;

private:
    // Writes name, rate, port, computer and time-out into the driver.
    void SetLDParams(TDriver& driver);
    // Shows the driver's current logical-device properties, whatever the last call returned.
    void GetLDParams(TDriver& driver);
    // Page bracket; LDNumber (when `withNumber`); the method; the properties read back.
    void RunWithNumber(TFendrixMember method, bool withNumber);
    void btnAddLDClick();
    void btnEnumLDClick();
    void btnSetParamLDClick();
    void btnComputerNameClick();
};
