#pragma once
// The link check of the network settings: a background task that finds the register's
// address (waiting for DHCP when the register uses it) and connects to it over TCP with a
// driver object of its own, and the step base that runs it (the Ethernet and RNDIS checks).
#include "wizard/driver/WorkThread.h"
#include "wizard/framework/ParamPage.h"

class QLabel;
class QPushButton;
class QTimer;

class TCheckLANWorkTask : public TWorkThread {
public:
    // How long the register may take to obtain an address by DHCP, and the poll interval.
    static constexpr quint32 DHCPWaitMs = 60000;
    static constexpr int DHCPPollMs = 50;
    static constexpr int ConnectionTimeoutMs = 10000;

    ~TCheckLANWorkTask() override;
    // Starts the state on the calling thread, then the worker.
    void Execute() override;
    void Cancel() override;
    // Stops a running check and waits for it, also one whose worker has not begun yet.
    void StopCheck();

protected:
    void DoExecute() override;

private:
    void Check();
};

// The step of a link check: runs the task each time it is shown and on "Повторить", keeps
// the navigation off while it runs and shows its progress.
class TCheckLANPage : public TParamPage {
    Q_OBJECT
public:
    explicit TCheckLANPage(QWidget* parent = nullptr);
    // Stops the check, waiting for it.
    ~TCheckLANPage() override;

    void FormShow() override;
    void Next() override;
    void CloseEvent() override;
    void Prev() override;

    TCheckLANWorkTask& Task() { return FTask; }

private:
    void Start();
    void TimerTick();
    void TaskCompleted();
    void EnableNavigation(bool value);

    QLabel* lblStatus;
    QPushButton* btnStart;
    QPushButton* btnStop;
    QTimer* Timer;
    TCheckLANWorkTask FTask;
};
