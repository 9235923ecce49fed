#pragma once
// "Свойства драйвера": the emulated driver's connection dialog. It edits the connection type,
// port, baud rate, host, TCP port and time-out, lists the emulated devices (picking one fills
// the fields) and checks the link through a private driver object. Beside them it shows the
// paper of the device the settings reach (text, rasters and barcodes as printed), drawing only
// the part in sight however long the paper is, and saves it as a PNG. It shows where the
// registers keep their memory and returns a register to its factory state.
#include "emulator/EmuConfig.h"

#include <QDialog>
#include <QImage>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QSpinBox;
class TEmuDevice;
class TEmuPaperModel;

class TEmuPropertiesDialog final : public QDialog {
    Q_OBJECT
public:
    explicit TEmuPropertiesDialog(const TEmuConnectionSettings& settings, QWidget* parent = nullptr);

    TEmuConnectionSettings settings() const;
    void setSettings(const TEmuConnectionSettings& settings);
    // "Проверить связь": GetECRStatus with the dialog's values; the outcome goes to the status
    // line.
    void checkConnection();
    QString checkResult() const;
    // The receipt paper shown (one row a paper item, taken when the settings change), drawn whole
    // as saved (null when no device answers to the settings).
    QImage paperImage() const;
    // "Сохранить ленту в PNG": asks for a file name and saves the paper shown.
    void savePaper();
    // "Вернуть ККТ к заводскому состоянию…": after a confirmation, the device the settings reach
    // forgets everything it kept and starts as a new register with a new fiscal storage.
    void resetDevice();
    // Where the registers keep their memory, as the dialog shows it.
    QString storeText() const;

private:
    void deviceChosen(int row);
    void updateFields();
    void showPaper();
    std::shared_ptr<TEmuDevice> paperDevice() const;

    QComboBox* cbConnectionType;
    QComboBox* cbComNumber;
    QComboBox* cbBaudRate;
    QLineEdit* edtComputerName;
    QSpinBox* seTCPPort;
    QSpinBox* seTimeout;
    QListWidget* lbDevices;
    QLabel* lblCheckResult;
    QLabel* lblStore;
    QListView* lvPaper = nullptr;
    QLabel* lblNoPaper = nullptr;
    TEmuPaperModel* FPaper = nullptr;
    bool FHasPaper = false;
    TEmuConnectionSettings FSettings;
};
