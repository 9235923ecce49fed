#pragma once
// "Свойства драйвера": the emulated driver's connection dialog. It edits the connection type,
// port, baud rate, host, TCP port and time-out, lists the emulated devices (picking one fills
// the fields) and checks the link through a private driver object.
#include "emulator/EmuConfig.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;

class TEmuPropertiesDialog final : public QDialog {
    Q_OBJECT
public:
    explicit TEmuPropertiesDialog(const TEmuConnectionSettings& settings, QWidget* parent = nullptr);

    TEmuConnectionSettings settings() const;
    void setSettings(const TEmuConnectionSettings& settings);
    // "Проверить связь": GetECRStatus with the dialog's values; the outcome goes to the status line.
    void checkConnection();
    QString checkResult() const;

private:
    void deviceChosen(int row);
    void updateFields();

    QComboBox* cbConnectionType;
    QComboBox* cbComNumber;
    QComboBox* cbBaudRate;
    QLineEdit* edtComputerName;
    QSpinBox* seTCPPort;
    QSpinBox* seTimeout;
    QListWidget* lbDevices;
    QLabel* lblCheckResult;
    TEmuConnectionSettings FSettings;
};
