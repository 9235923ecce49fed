#pragma once
// The figures of a repeated link test, as the pages that repeat a command show them: repeats,
// errors, commands a second, the error percentage, the seconds the test has run and the
// milliseconds a command takes.
#include <QWidget>

class QLabel;

class TLinkStatistics : public QWidget {
public:
    explicit TLinkStatistics(QWidget* parent);

    // `elapsedMs` is the time since the test began; a figure that would divide by zero keeps
    // the text it had.
    void Show(qint64 cycles, qint64 errors, qint64 elapsedMs);

    QLabel* const lblRepCount;
    QLabel* const lblErrCount;
    QLabel* const lblTxSpeed;
    QLabel* const lblErrRate;
    QLabel* const lblTimeLeft;
    QLabel* const lblCommandTime;
};
