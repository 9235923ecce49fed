#pragma once
// The page "Тесты": printing under the port lock (two running copies of the program take
// turns on one register), the print speed and a sample of every font.
#include "shell/Page.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class TDriver;
class TLinkStatistics;

class TfmPrintTest : public TPage {
    Q_OBJECT
public:
    explicit TfmPrintTest(QWidget* parent = nullptr);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    enum class TLockResult { Ours, Busy, Failed };

    void StartPrintWithLock();
    void RunPrintWithLock(TDriver& driver);
    // LockPort; a refusal is "busy", an error the call raises is "failed" (never "ours").
    TLockResult LockPort(TDriver& driver, int& result);
    // The receipt of one locked cycle; returns the result of its last line.
    int PrintLockedReceipt(TDriver& driver);
    void EndPrintWithLock();
    void SpeedPrintTest();
    void FontsTest();
    // Handles pending messages until more than `ms` milliseconds have passed.
    static void Wait(int ms);

    QPushButton* btnStartPrintWithLock;
    QPushButton* btnStopPrintWithLock;
    QCheckBox* chbStopOnError;
    TLinkStatistics* statistics;
    QSpinBox* sePrintCount;
    QPushButton* btnStartSpeedPrintTest;
    QPushButton* btnStopSpeedPrintTest;
    QLabel* lblSpeedPrinting;
    bool StopFlag = false;
};
