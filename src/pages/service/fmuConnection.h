#pragma once
// The page "Связь": the driver's serial link parameters, connect and disconnect, the
// register's exchange parameters per interface, the connected state and the waits.
#include "driver/FendrixMembers.h"
#include "shell/Page.h"

#include <optional>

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
    // Shows a port read from the driver as its code, remembering both.
    void ShowTCPPort(int port);
    // The driver's TCPPort from the port code (its low 8 bits), or the port read when the
    // code is still the one shown for it.
    int TCPPortOfCode() const;
    // Page bracket, then fn on the bracket's driver, then the page refreshed.
    template <typename Fn> void Run(Fn fn);
    void Connect(TDriver& driver);
    void GetParams(TDriver& driver);
    void SetParams(TDriver& driver);
    void Wait(TFendrixMember method);

    struct TPortRead {
        int code = 0;
        int port = 0;
    };
    std::optional<TPortRead> FPortRead;
};
