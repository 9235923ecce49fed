#pragma once
// The page "Проверка связи": a worker repeats one status request until stopped and the page
// shows the request rate and the error rate; a second group times the printing of 100 lines.
#include "pages/service/LinkTestDriver.h"
#include "shell/Page.h"

#include <QTimer>

#include <atomic>
#include <exception>

class QCheckBox;
class QLineEdit;
class TDriver;
class TLinkStatistics;

class TfmConnectionTest : public TPage {
    Q_OBJECT
public:
    explicit TfmConnectionTest(QWidget* parent = nullptr);
    ~TfmConnectionTest() override;
    void StopWorkers() override;
    // Also keeps "Начать" disabled and "Прервать" enabled while the test runs, and "Прервать"
    // disabled while it does not, whichever operation's buttons come back.
    void EnableButtons(bool value) override;

    TLinkStatistics* statistics;
    QPushButton* btnStart;
    QPushButton* btnStop;
    QCheckBox* chkCheckFM;
    QCheckBox* chkUseShortStatus;
    QCheckBox* chbStopOnError;
    QPushButton* btnConnectionTest;
    QLineEdit* edtTime;

    bool Running() const { return FRun.Running(); }
    int RepCount() const { return FRepCount; }
    int ErrCount() const { return FErrCount; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void btnStartClick();
    void btnConnectionTestClick();
    void Execute(TDriver& driver, quint32 tickCount);
    // The run's end on the user-interface thread, with the exception that ended the worker.
    void ThreadFinished(std::exception_ptr error);
    void UpdateInfo();
    void EnableStart(bool enabled);

    // Written by the worker, read by the timer on the user-interface thread.
    std::atomic<quint32> FTimeLeft {0};
    std::atomic<int> FRepCount {0};
    std::atomic<int> FErrCount {0};
    std::atomic<int> FResultCode {0};
    std::atomic<bool> FStopOnError {false};
    // The two boxes the worker reads on every pass, mirrored from the user-interface thread.
    std::atomic<bool> FCheckFM {false};
    std::atomic<bool> FShortStatus {false};
    QTimer FTimer;
    TLinkTestRun FRun;
};
