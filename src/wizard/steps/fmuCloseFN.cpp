#include "fmuCloseFN.h"

#include "common/FormBuilder.h"
#include "driver/Fendrix.h"
#include "wizard/Controller.h"
#include "wizard/WizardDriver.h"

#include <QLabel>

using namespace Layouting;

TfmCloseFN::TfmCloseFN(QWidget* parent) : TParamPage(parent), lblStatus(NewLabel(this, "lblStatus"))
{
    lblStatus->setWordWrap(true);
    Column {lblStatus, st}.margins(24).attachTo(this);
}

void TfmCloseFN::FormShow()
{
    const wizard::TDisconnectGuard disconnect;
    TFendrix& driver = wizard::Driver();
    // The failure is shown here, not raised: "Далее >" then leads back to the job choice.
    if (driver.FNCloseFiscalMode() != 0) {
        lblStatus->setText(QStringLiteral("Ошибка при закрытии архива ФН: %1, %2")
                               .arg(driver.ResultCode())
                               .arg(driver.ResultCodeDescription()));
        SetTextColor(lblStatus, Qt::red);
    } else {
        lblStatus->setText(QStringLiteral("Архив ФН успешно закрыт "));
        SetTextColor(lblStatus, Qt::black);
    }
}

void TfmCloseFN::Next() { Controller().NextPageClass = TPageClass("TfmSelectWorkType"); }
