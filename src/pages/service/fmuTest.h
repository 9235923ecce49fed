#pragma once
// The page "Тест": a worker runs cycles of printing random lines, cutting, reading cash
// registers and opening and cancelling a receipt, and counts the failures.
#include "shell/Page.h"

#include <QTimer>
#include <atomic>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class TDriver;
class TNotifyThread;

// A random print line: 0 to 39 characters, each from U+00C0 to U+00D3.
QString GetRandomStr();

class TfmTest : public TPage {
    Q_OBJECT
public:
    explicit TfmTest(QWidget* parent = nullptr);
    ~TfmTest() override;
    void StopWorkers() override;

    QLineEdit* edtCount;
    QCheckBox* chkStopOnError;
    QLabel* lblRepCount;
    QLabel* lblErrorCount;
    QLabel* lblError;
    QPushButton* btnStart;
    QPushButton* btnStop;

    bool Running() const { return FTimer.isActive(); }
    TDriver* WorkerDriver() const { return FWorkerDriver.get(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void btnStartClick();
    // Runs the cycles; returns when the count is reached, on a stop or on a failure that
    // ends the test.
    void RunCycles(TDriver& driver);
    // Stores a call's result; true when it ends the test.
    bool Failed(TDriver& driver, int result);
    void ThreadFinished();
    void UpdateInfo();

    std::atomic<int> FRepCount{0};
    std::atomic<int> FErrCount{0};
    int FTotalCount = 0;
    std::atomic<int> FResultCode{0};
    QString FResultDescription; // written by the worker, read after it has ended
    std::atomic<bool> FStopOnError{false};
    std::atomic<bool> FStopFlag{false};
    QTimer FTimer;
    std::unique_ptr<TDriver> FWorkerDriver;
    std::unique_ptr<TNotifyThread> FThread;
};
