#pragma once
// The page "Сервер печати": the driver's remote mode (a register attached to another
// computer), its port locks, and freeing and re-creating the driver object.
#include "driver/FendrixMembers.h"
#include "shell/Page.h"

class QComboBox;
class QLineEdit;

class TfmPrintServer : public TPage {
    Q_OBJECT
public:
    explicit TfmPrintServer(QWidget* parent = nullptr);
    void Initialize() override;

    QLineEdit* edtComputerName;
    QComboBox* cbCOMNumber;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Run(TFendrixMember method);
    void btnServerConnectClick();
    void btnLockPortClick();
    void btnComputerNameClick();
};
