#pragma once
// The page "Дамп": a memory dump of one of the register's devices, read block by block by
// hand or all at once on a worker thread with progress; the last download can be viewed,
// compared with a reference file and saved raw.
#include "shell/Page.h"

#include <QByteArray>

#include <atomic>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QTimer;
class TNotifyThread;

class TfmReadDump : public TPage {
    Q_OBJECT
public:
    explicit TfmReadDump(QWidget* parent = nullptr);
    ~TfmReadDump() override;

    void Initialize() override;
    void EnableButtons(bool value) override;
    void StopWorkers() override;

    // The dump of the last download, complete or not.
    const QByteArray& Dump() const { return FDump; }

private:
    void btnDampRequestClick();
    void btnGetDataClick();
    void btnInterruptDataStreamClick();
    void btnStartClick();
    void btnStopClick();
    void btnViewDataClick();
    void btnSaveDumpClick();
    void TimerTimer();

    // Waits until a worker that is still finishing its last block has ended.
    void WaitForWorker();
    void StartDownload(const std::shared_ptr<TDriver>& driver);
    void ThreadProc(TDriver& driver);
    void ThreadTerminated();

    QByteArray FDump;
    int FCount = 0;
    std::atomic<bool> FStopFlag {false};
    std::unique_ptr<TNotifyThread> FThread;
    std::atomic<int> FBlockNumber {0};
    int FResultCode = 0;
    QString FResultCodeDescription;

    QComboBox* cbDeviceCode;
    QLineEdit* edtBlockCount;
    QLineEdit* edtBlockNumber;
    QPlainTextEdit* Memo;
    QPushButton* btnStart;
    QPushButton* btnStop;
    QProgressBar* ProgressBar;
    QLabel* lblCount;
    QTimer* Timer;
};
