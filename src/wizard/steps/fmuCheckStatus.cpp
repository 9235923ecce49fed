/*
 * Checks the register before a registration, a re-registration or the closing of the archive:
 * reads its mode, its clock and the count of messages waiting for the operator, shows them, and
 * enables "Далее >" only for a closed session with no waiting messages. CheckState runs on every
 * show and after each button. It normally disconnects when it ends, but leaves the link open while
 * messages wait. Each descendant's Next disconnects and names the following step, and "Пропустить
 * проверку..." pushes the step on through that same Next.
 */
#include "fmuCheckStatus.h"

#include "common/platform/Now.h"
#include "common/text/ValueTexts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Fendrix.h"
#include "driver/RegisterMode.h"
#include "wizard/driver/WizardDriver.h"
#include "wizard/framework/Controller.h"

#include <QLabel>
#include <QPushButton>

using namespace Layouting;

namespace {
// Disconnects when the scope ends, unless told to keep the link.
class TDisconnectUnlessKept {
public:
    TDisconnectUnlessKept() = default;
    TDisconnectUnlessKept(const TDisconnectUnlessKept&) = delete;
    TDisconnectUnlessKept& operator=(const TDisconnectUnlessKept&) = delete;
    // When the link is not kept, the disconnecting is left to a TDisconnectGuard that lives only
    // for this statement.
    ~TDisconnectUnlessKept()
    {
        if (!FKeep)
            wizard::TDisconnectGuard disconnect;
    }
    void Keep(bool keep) { FKeep = keep; }

private:
    bool FKeep = false;
};
} // namespace

// Takes a non-negative count; for example 125 gives "2 мин. 5 сек.", and under a minute the
// minutes part is left out.
QString TimeDiffText(qint64 seconds)
{
    if (seconds == 0)
        return QStringLiteral("время совпадает");
    QString text;
    if (seconds / 60 > 0)
        text = QString::number(seconds / 60) + QStringLiteral(" мин.");
    return text + QStringLiteral(" ") + QString::number(seconds % 60) + QStringLiteral(" сек.");
}

TfmCheckStatus::TfmCheckStatus(QWidget* parent)
    : TParamPage(parent), lblOFDStatus(NewLabel(this, "lblOFDStatus")),
      btnUpdataState(NewButton(this, "btnUpdataState", QStringLiteral("Обновить состояние"), [this] { CheckState(); })),
      btnCloseSession(
          NewButton(this, "btnCloseSession", QStringLiteral("Закрыть смену"), [this] { btnCloseSessionClick(); })),
      btnSkip(NewButton(this, "btnSkip", QStringLiteral("Пропустить проверку..."), [this] { btnSkipClick(); })),
      btnSyncDateTime(NewButton(this, "btnSyncDateTime", QStringLiteral("Синхронизировать дату и время"),
          [this] { btnSyncDateTimeClick(); })),
      lblTimeKKT(NewLabel(this, "lblTimeKKT")), lblTimePC(NewLabel(this, "lblTimePC")),
      lblTimeDiff(NewLabel(this, "lblTimeDiff"))
{
    lblOFDStatus->setWordWrap(true);
    btnSkip->hide();
    Column {
        lblOFDStatus,
        Row {btnUpdataState, btnCloseSession, btnSkip, st},
        Space(16),
        Form {
            {"Дата и время в ККТ:", lblTimeKKT},
            {"Дата и время в ПК:", lblTimePC},
            {"Разница во времени:", lblTimeDiff},
        },
        Row {btnSyncDateTime, st},
        st,
    }
        .margins(24)
        .attachTo(this);
}

void TfmCheckStatus::FormShow() { CheckState(); }

void TfmCheckStatus::CheckState()
{
    TController& controller = Controller();
    // Until the state is known the check has not passed.
    controller.EnableNext(false);
    btnSkip->hide();
    // Declared after EnableNext(false) and before the first driver call, so every way out of this
    // method below passes through its destructor.
    TDisconnectUnlessKept disconnect;
    TFendrix& driver = wizard::Driver();
    wizard::CheckResult(driver.GetECRStatus());

    const QDateTime kktTime(driver.Date().date(), driver.Time().time());
    const QDateTime pcTime = Now();
    lblTimeKKT->setText(DateOrTimeStr(kktTime));
    lblTimePC->setText(DateOrTimeStr(pcTime));
    // The difference is taken as an absolute value, so a register clock that is ahead or behind
    // shows the same; any difference of one second or more turns the label red.
    const qint64 seconds = std::abs(kktTime.secsTo(pcTime));
    lblTimeDiff->setText(TimeDiffText(seconds));
    SetTextColor(lblTimeDiff, seconds == 0 ? Qt::darkGreen : Qt::red);

    const bool sessionClosed = driver.ECRMode() == RegisterMode::SessionClosed;
    btnCloseSession->setEnabled(!sessionClosed);

    // From here on the driver may send the queue to the operator.
    driver.setOFDExchangeSuspended(false);
    wizard::CheckResult(driver.FNGetInfoExchangeStatus());
    const int count = driver.MessageCount();
    // With unsent messages the link stays open, so that the driver goes on sending.
    disconnect.Keep(count != 0);
    // Refreshing is offered only while messages are still waiting to be sent.
    btnUpdataState->setEnabled(count != 0);
    controller.EnableNext(sessionClosed && count == 0);

    if (!sessionClosed) {
        lblOFDStatus->setText(QStringLiteral("Внимание! Смена не закрыта.\r\nПродолжение невозможно"));
        SetTextColor(lblOFDStatus, Qt::red);
    } else if (count <= 0) {
        lblOFDStatus->setText(
            QStringLiteral("Смена закрыта. Все сообщения отправлены в ОФД.\r\nНажмите \"Далее\" для продолжения"));
        SetTextColor(lblOFDStatus, Qt::black);
        controller.EnableNext(true);
        btnSkip->hide();
    } else {
        lblOFDStatus->setText(
            QStringLiteral("Внимание! Есть неотправленные сообщения для ОФД (%1 шт.)\r\nПродолжение невозможно")
                .arg(count));
        SetTextColor(lblOFDStatus, Qt::red);
        btnSkip->show();
    }
}

void TfmCheckStatus::btnCloseSessionClick()
{
    TFendrix& driver = wizard::Driver();
    wizard::CheckResult(driver.GetECRStatus());
    // Only an open document is cancelled, and its printing awaited, before the report; in every
    // other mode the report is printed at once.
    if (driver.ECRMode() == RegisterMode::OpenDocument) {
        wizard::CheckResult(driver.SysAdminCancelCheck());
        wizard::CheckResult(driver.WaitForPrinting());
    }
    wizard::CheckResult(driver.PrintReportWithCleaning());
    wizard::CheckResult(driver.WaitForPrinting());
    // This click has no guard of its own, so the link is dropped here before CheckState reads the
    // state again.
    driver.Disconnect();
    CheckState();
}

void TfmCheckStatus::btnSyncDateTimeClick()
{
    const wizard::TDisconnectGuard disconnect;
    TFendrix& driver = wizard::Driver();
    const QDateTime now = Now();
    // Date and time are taken from one moment, so they agree; the register is then given the date,
    // asked to confirm it and given the time, in that order.
    driver.setDate(now);
    driver.setTime(now);
    wizard::CheckResult(driver.SetDate());
    wizard::CheckResult(driver.ConfirmDate());
    wizard::CheckResult(driver.SetTime());
    CheckState();
}

void TfmCheckStatus::btnSkipClick()
{
    TController& controller = Controller();
    controller.EnableNext(true);
    // Next must run first: it sets the following page class that controller.Next then moves to.
    Next();
    controller.Next();
}

void TFmCheckStatusBeforeRegistration::Next()
{
    // Disconnects, since CheckState may have kept the link open for unsent messages.
    wizard::Driver().Disconnect();
    Controller().NextPageClass = TPageClass("TfmEnterSerial");
}

void TFmCheckStatusBeforeReRegistration::Next()
{
    wizard::Driver().Disconnect();
    Controller().NextPageClass = TPageClass("TfmSelectClientType");
}

void TFmCheckStatusBeforeCloseFN::Next()
{
    wizard::Driver().Disconnect();
    Controller().NextPageClass = TPageClass("TfmBeforeCloseFN");
}
