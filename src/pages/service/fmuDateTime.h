#pragma once
// The page "Дата и время": the register's clock, set from pickers or from the computer's clock,
// and the computer's clock shown once a second.
#include "shell/Page.h"

class QDateEdit;
class QLabel;
class QTimeEdit;
class QTimer;

class TfmDateTime : public TPage {
    Q_OBJECT
public:
    explicit TfmDateTime(QWidget* parent = nullptr);

private:
    void btnSetDateClick();
    void btnConfirmDateClick();
    void btnSetTimeClick();
    void btnSetCurrentDateTimeClick();
    void TimerTimer();

    QDateEdit* dtpDate;
    QTimeEdit* dtpTime;
    QLabel* lblDateTime;
    QTimer* Timer;
};
