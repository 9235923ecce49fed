#pragma once
// The page "Связь": the driver's serial link parameters, connect and disconnect, the
// register's exchange parameters per interface, the connected state and the waits.
#include "driver/FendrixMembers.h"
#include "shell/Page.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

class TfmConnection : public TPage {
    Q_OBJECT
public:
    explicit TfmConnection(QWidget* parent = nullptr);
    void Initialize() override;
    void UpdatePage() override;

    QComboBox* cbCOMNumber;
    QComboBox* cbBaudRate;
    QSpinBox* seTimeout;
    QComboBox* cbPortNumber;
    QSpinBox* seTCPPortCode;
    QLineEdit* edtTCPPortReal;
    QCheckBox* chkConnected;
    QSpinBox* seConnectionTimeout;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The TCP port fields are enabled only for the interface "TCP socket".
    void UpdateTCPFields();
    // The driver's TCPPort from the port code (its low 8 bits).
    int TCPPortOfCode() const;
    // Page bracket, then fn, then the page refreshed.
    template <typename Fn>
    void Run(Fn fn);
    void Connect();
    void GetParams();
    void SetParams();
    void Wait(TFendrixMember method);
};
