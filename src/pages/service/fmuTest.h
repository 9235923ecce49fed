#pragma once
// The page "Тест": a worker runs cycles of printing random lines, cutting, reading cash
// registers and opening and cancelling a receipt, and counts the failures.
#include "pages/service/LinkTestDriver.h"
#include "shell/Page.h"

#include <QTimer>

#include <atomic>
#include <exception>

class QCheckBox;
class QLabel;
class QLineEdit;
class TDriver;

// A random print line: 0 to 39 characters, each a Cyrillic capital from "А" to "У" (bytes
// C0 to D3 of Windows-1251).
QString GetRandomStr();

class TfmTest : public TPage {
    Q_OBJECT
public:
    explicit TfmTest(QWidget* parent = nullptr);
    ~TfmTest() override;
    void StopWorkers() override;
    // Also keeps "Начать" disabled and "Прервать" enabled while the test runs, and "Прервать"
    // disabled while it does not.
    void EnableButtons(bool value) override;

    QLineEdit* edtCount;
    QCheckBox* chkStopOnError;
    QLabel* lblRepCount;
    QLabel* lblErrorCount;
    QLabel* lblError;
    QPushButton* btnStart;
    QPushButton* btnStop;

    bool Running() const { return FRun.Running(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void btnStartClick();
    // Runs the cycles; returns when the count is reached, on a stop or on a failure that
    // ends the test.
    void RunCycles(TDriver& driver);
    // Runs one set-and-call under the object's lock and stores its result; true when the
    // result ends the test.
    template <typename Call> bool Failed(TDriver& driver, Call call);
    // The run's end on the user-interface thread, with the exception that ended the worker.
    void ThreadFinished(std::exception_ptr error);
    void EnableStart(bool enabled);
    void UpdateInfo();

    std::atomic<int> FRepCount {0};
    std::atomic<int> FErrCount {0};
    int FTotalCount = 0;
    std::atomic<int> FResultCode {0};
    QString FResultDescription; // written by the worker, read after it has ended
    std::atomic<bool> FStopOnError {false};
    QTimer FTimer;
    TLinkTestRun FRun;
};
