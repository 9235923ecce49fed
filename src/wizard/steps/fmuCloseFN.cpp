/*
 * Closes the fiscal mode of the storage when the step is shown and reports the outcome on the page
 * without raising. When the controller's X5 mode is on and the closing succeeds, the closing
 * report's values are read into FX5Params. The save button later writes them as an X5 file named
 * after the closing date, the typed factory code and the register serial.
 */
#include "fmuCloseFN.h"

#include "common/widgets/FormBuilder.h"
#include "driver/Fendrix.h"
#include "driver/FiscalTable.h"
#include "wizard/driver/WizardDriver.h"
#include "wizard/framework/Controller.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Layouting;
using namespace wizard;

TfmCloseFN::TfmCloseFN(QWidget* parent)
    : TParamPage(parent), lblStatus(NewLabel(this, "lblStatus")),
      lblX5FactoryCode(NewLabel(this, "lblX5FactoryCode", QStringLiteral("Код завода:"))),
      edtX5FactoryCode(NewEdit(this, "edtX5FactoryCode")),
      btnSaveX5(NewButton(this, "btnSaveX5", QStringLiteral("Сохранить в формате X5..."), [this] { btnSaveX5Click(); }))
{
    lblStatus->setWordWrap(true);
    Column {
        lblStatus,
        Row {lblX5FactoryCode, edtX5FactoryCode, btnSaveX5, st},
        st,
    }
        .margins(24)
        .attachTo(this);
}

void TfmCloseFN::ShowX5Controls(bool visible)
{
    btnSaveX5->setVisible(visible);
    lblX5FactoryCode->setVisible(visible);
    edtX5FactoryCode->setVisible(visible);
}

void TfmCloseFN::FormShow()
{
    const TDisconnectGuard disconnect;
    TFendrix& driver = Driver();
    // Hidden first, so that a failed closing, or a show outside X5 mode, leaves no save controls
    // on the page.
    ShowX5Controls(false);
    // The failure is shown here, not raised: "Далее >" then leads back to the job choice.
    if (driver.FNCloseFiscalMode() != 0) {
        lblStatus->setText(QStringLiteral("Ошибка при закрытии архива ФН: %1, %2")
                               .arg(driver.ResultCode())
                               .arg(driver.ResultCodeDescription()));
        SetTextColor(lblStatus, Qt::red);
        return;
    }
    lblStatus->setText(QStringLiteral("Архив ФН успешно закрыт "));
    SetTextColor(lblStatus, Qt::black);
    if (Controller().X5Mode) {
        ReadX5Params();
        ShowX5Controls(true);
    }
}

// The closing report's values, read right after the closing while its document is the last.
void TfmCloseFN::ReadX5Params()
{
    TFendrix& driver = Driver();
    TX5CloseFNRec& r = FX5Params;
    // Reset so that nothing from an earlier closing stays in the record.
    r = TX5CloseFNRec();
    // Taken first, from the driver's state right after FNCloseFiscalMode.
    r.DocNumber = driver.DocumentNumber();
    r.FiscalSign = driver.FiscalSignAsString();
    using namespace FiscalTable;
    const TRegistrationTexts texts
        = ReadRegistrationTexts({Address, PayPlace, User, INN, RNM, KKTSerial, Cashier, FNSerial});
    r.Address = texts.Address;
    r.PayPlace = texts.PayPlace;
    r.UserName = texts.User;
    r.INN = texts.INN;
    r.RNM = texts.RNM;
    r.KKTSerial = texts.KKTSerial;
    r.FFD = ReadFFDVersion();
    r.Cashier = texts.Cashier;
    r.FNSerial = texts.FNSerial;
    CheckResult(driver.FNGetStatus());
    CheckResult(driver.FNFindDocument());
    r.DateTime = QDateTime(driver.Date().date(), driver.Time().time());
    CheckResult(driver.FNGetCurrentSessionParams());
    r.SessionNumber = driver.SessionNumber();
}

void TfmCloseFN::btnSaveX5Click()
{
    // An empty or odd factory code is passed as it is; X5FileName replaces any characters that
    // cannot stand in a file name.
    const QString fileName = ChooseX5SaveFile(
        X5FileName(FX5Params.DateTime.date(), X5DocCloseFN, edtX5FactoryCode->text(), FX5Params.KKTSerial));
    // A cancelled dialog returns an empty name, and then nothing is saved.
    if (!fileName.isEmpty())
        FX5Params.SaveX5CloseFNReport(fileName);
}

// Leads to the job choice whether or not the closing succeeded.
void TfmCloseFN::Next() { Controller().NextPageClass = TPageClass("TfmSelectWorkType"); }
