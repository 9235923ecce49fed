/*
 * Next asks for the registration file and reads its parameters into the controller's registration
 * record. It then adds the fiscal storage's and the register's serial numbers, read through the
 * wizard driver, and sends the wizard to the X5 parameter page.
 */
#include "fmuOpenRegParamsX5.h"

#include "common/errors/Errors.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Fendrix.h"
#include "wizard/driver/WizardDriver.h"
#include "wizard/framework/Controller.h"
#include "wizard/registration/X5Files.h"

#include <QLabel>

using namespace Layouting;

TfmOpenRegParamsX5::TfmOpenRegParamsX5(QWidget* parent) : TParamPage(parent)
{
    QLabel* hint
        = NewLabel(this, "lblHint", QStringLiteral("Нажмите \"Далее\" и выберите файл с параметрами регистрации ККТ"));
    hint->setWordWrap(true);
    Column {
        hint,
        st,
    }
        .margins(16)
        .attachTo(this);
}

void TfmOpenRegParamsX5::Next()
{
    using namespace wizard;
    const QString fileName = ChooseX5OpenFile();
    // Without a file the wizard stays here (the step named earlier is not followed).
    if (fileName.isEmpty())
        Abort();
    TRegParams& params = Controller().RegParams;
    ReadX5RegParams(params, fileName);
    TFendrix& driver = Driver();
    // Both reads report through SerialNumber(), so each value is copied out right after its own
    // call, before the next read overwrites it.
    CheckResult(driver.FNGetSerial());
    params.FNSerial = driver.SerialNumber();
    CheckResult(driver.ReadSerialNumber());
    params.KKTSerial = driver.SerialNumber();
    Controller().NextPageClass = TPageClass("TfmRegParamsX5");
}
