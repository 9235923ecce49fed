/*
 * X5 register-parameters step. Next fills a record from the typed factory code and automat number,
 * the register serial, model description and model number, and the fiscal storage serial. It adds
 * a storage model name built from the combo choice, then asks for a file named from today's date
 * and the serial and saves the record. The factory code and automat number also go into the
 * registration parameters, where the X5 report's file name reuses the factory code.
 */
#include "fmuKKTParamsX5.h"

#include "common/errors/Errors.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Fendrix.h"
#include "wizard/driver/WizardDriver.h"
#include "wizard/framework/Controller.h"
#include "wizard/registration/X5Files.h"

#include <QComboBox>
#include <QLineEdit>

using namespace Layouting;

namespace {
const QString FNModelPrefix
    = QStringLiteral("ФН Шифровальное (криптографическое) средство защиты фискальных данных фискальный накопитель ФН-");
// The fiscal storage versions of cbbModelFN's items as the model name ends.
const QStringList FNModelVersions = {QStringLiteral("1"), QStringLiteral("1.05"), QStringLiteral("1.1")};
} // namespace

TfmKKTParamsX5::TfmKKTParamsX5(QWidget* parent)
    : TParamPage(parent), edtFactoryCode(NewEdit(this, "edtFactoryCode")),
      edtAutomatNumber(NewEdit(this, "edtAutomatNumber")),
      cbbModelFN(NewCombo(this, "cbbModelFN", QStringList {"1.0", "1.05", "1.1"}))
{
    Column {
        Grid {
            {"Код завода:", edtFactoryCode},
            {"Номер автомата:", edtAutomatNumber},
            {"Модель ФН:", cbbModelFN},
        }
            .stretchColumn(1),
        st,
    }
        .margins(16)
        .attachTo(this);
}

void TfmKKTParamsX5::Next()
{
    using namespace wizard;
    TController& controller = Controller();
    TFendrix& driver = Driver();
    TX5KKTParamsRec rec;
    rec.FactoryCode = edtFactoryCode->text();
    rec.AutomatNumber = edtAutomatNumber->text();
    controller.RegParams.AutomatNumber = edtAutomatNumber->text();
    CheckResult(driver.ReadSerialNumber());
    rec.KKTSerial = driver.SerialNumber();
    CheckResult(driver.GetDeviceMetrics());
    rec.KKTModel = driver.UDescription();
    rec.KKTModelNumber = QString::number(driver.UModel());
    CheckResult(driver.FNGetSerial());
    rec.FNSerial = driver.SerialNumber();
    controller.RegParams.X5FactoryCode = edtFactoryCode->text();
    // For a current index outside the list, such as -1, value() gives an empty string and the bare
    // prefix is stored.
    rec.FNModel = FNModelPrefix + FNModelVersions.value(cbbModelFN->currentIndex());

    const QString fileName
        = ChooseX5SaveFile(X5FileName(QDate::currentDate(), X5DocKKTParams, rec.FactoryCode, rec.KKTSerial));
    // Without the file the wizard stays here (the step named earlier is not followed).
    if (fileName.isEmpty())
        Abort();
    rec.SaveX5KKTParams(fileName);
    controller.NextPageClass = TPageClass("TfmOpenRegParamsX5");
}
