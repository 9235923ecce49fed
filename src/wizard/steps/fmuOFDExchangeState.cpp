/*
 * Step showing how many documents the fiscal storage has not yet sent to the OFD, read again on
 * each show and on each press of the refresh button; Next names TfmFinalMessage.
 */
#include "fmuOFDExchangeState.h"

#include "common/widgets/FormBuilder.h"
#include "driver/Fendrix.h"
#include "wizard/driver/WizardDriver.h"
#include "wizard/framework/Controller.h"

#include <QLabel>
#include <QPushButton>

using namespace Layouting;

TfmOFDExchangeState::TfmOFDExchangeState(QWidget* parent)
    : TParamPage(parent), lblInfo(NewLabel(this, "lblInfo")),
      btnRefresh(NewButton(this, "btnRefresh", QStringLiteral("Обновить состояние"), [this] { Refresh(); }))
{
    // A copy of the label's font is made bold and set back.
    QFont font = lblInfo->font();
    font.setBold(true);
    lblInfo->setFont(font);
    lblInfo->setWordWrap(true);
    Column {
        lblInfo,
        Space(10),
        Row {btnRefresh, st},
        st,
    }
        .attachTo(this);
}

void TfmOFDExchangeState::FormShow() { Refresh(); }

void TfmOFDExchangeState::Next() { Controller().NextPageClass = TPageClass("TfmFinalMessage"); }

void TfmOFDExchangeState::Refresh()
{
    const wizard::TDisconnectGuard disconnect;
    TFendrix& driver = wizard::Driver();
    wizard::CheckResult(driver.FNGetInfoExchangeStatus());
    // A count of 0 gives the success text; a count of 3, for example, is shown with a hint to
    // check the Internet connection.
    if (driver.MessageCount() != 0)
        lblInfo->setText(
            QStringLiteral("Кол-во неотправленных документов в ОФД: %1\r\nПроверьте настройки соединения с Интернет")
                .arg(driver.MessageCount()));
    else
        lblInfo->setText(QStringLiteral("Все документы успешно отправлены в ОФД\r\nНажмите \"Далее\""));
}
