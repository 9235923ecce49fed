#pragma once
// "Проверка состояния": the check that must pass before a registration, a re-registration or
// the closing of the fiscal storage archive: the session is closed and the operator has every
// message. The descendants differ only in the step that follows.
#include "wizard/framework/ParamPage.h"

class QLabel;
class QPushButton;

class TfmCheckStatus : public TParamPage {
    Q_OBJECT
public:
    explicit TfmCheckStatus(QWidget* parent = nullptr);

    void FormShow() override;

protected:
    // Reads the register's state and shows it; "Далее >" is enabled only when it passes.
    void CheckState();

private:
    void btnCloseSessionClick();
    void btnSyncDateTimeClick();
    void btnSkipClick();

    QLabel* lblOFDStatus;
    QPushButton* btnUpdataState;
    QPushButton* btnCloseSession;
    QPushButton* btnSkip;
    QPushButton* btnSyncDateTime;
    QLabel* lblTimeKKT;
    QLabel* lblTimePC;
    QLabel* lblTimeDiff;
};

class TFmCheckStatusBeforeRegistration : public TfmCheckStatus {
    Q_OBJECT
public:
    using TfmCheckStatus::TfmCheckStatus;
    void Next() override;
};

class TFmCheckStatusBeforeReRegistration : public TfmCheckStatus {
    Q_OBJECT
public:
    using TfmCheckStatus::TfmCheckStatus;
    void Next() override;
};

class TFmCheckStatusBeforeCloseFN : public TfmCheckStatus {
    Q_OBJECT
public:
    using TfmCheckStatus::TfmCheckStatus;
    void Next() override;
};

// The time difference as the step shows it: "время совпадает", or minutes and seconds.
QString TimeDiffText(qint64 seconds);
