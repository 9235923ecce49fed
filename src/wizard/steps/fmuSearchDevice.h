#pragma once
// "Поиск устройств": probes every serial port of the computer at the usual baud rates and
// lists the registers that answer; Next connects the wizard's driver to the chosen one.
#include "wizard/discovery/SearchDevice.h"
#include "wizard/discovery/SerialPorts.h"
#include "wizard/framework/ParamPage.h"

#include <memory>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;

class TfmSearchDevice : public TParamPage {
    Q_OBJECT
public:
    // Registers with firmware older than this are refused.
    static const QDate MinFirmwareDate;

    explicit TfmSearchDevice(QWidget* parent = nullptr);
    // Releases the probes, waiting for their workers.
    ~TfmSearchDevice() override;

    void FormShow() override;
    void CloseEvent() override;
    void Next() override;
    void Prev() override;
    void Home() override;

private:
    void Start();
    void StopSearch();
    void TimerTick();
    void ListSelectionChanged();

    QLabel* lblStatus;
    QLabel* lblNext;
    QProgressBar* gifProgress;
    QTreeWidget* lvDevices;
    QPushButton* btnStop;
    QPushButton* btnStart;
    QTimer* Timer;

    TSerialPorts FPorts;
    std::vector<std::shared_ptr<ISearchDevice>> FSearchDevices;
};
