/*
 * Step choosing the fiscal document format version. On show it selects the version read from the
 * register, or the first item (1.05) when no item has that code. On Next, unless the model is 152
 * or ReadTrevaltParam is true, it reads the firmware version and asks for confirmation before 1.2
 * or later on firmware outside the known list. It then stores the code and names TfmOFDParams.
 */
#include "fmuFFD.h"

#include "common/errors/Dialogs.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Fendrix.h"
#include "driver/FormatVersion.h"
#include "wizard/driver/WizardDriver.h"
#include "wizard/framework/Controller.h"

#include <QComboBox>
#include <QLabel>

using namespace Layouting;

namespace {
constexpr int ModelWithoutQuestion = 152;

// Firmware that can take format 1.2: a version starting with "D", or C.4, C.3 and E.3.
bool FirmwareTakesFFD12(const QString& version)
{
    // For example "D.2" passes by its first letter, while "C.5" or "E.4" fails.
    return version.startsWith(QLatin1Char('D')) || version == QLatin1String("C.4") || version == QLatin1String("C.3")
        || version == QLatin1String("E.3");
}
} // namespace

TfmFFD::TfmFFD(QWidget* parent)
    : TParamPage(parent),
      cbbFFD(NewCombo(this, "cbbFFD",
          {{QStringLiteral("ФФД 1.05"), FormatVersion::FFD105}, {QStringLiteral("ФФД 1.2"), FormatVersion::FFD12}}))
{
    Column {
        Form {{"Версия ФФД:", cbbFFD}},
        Space(16),
        NewLabel(this, "lblHint", QStringLiteral("Укажите нужные параметры и нажмите \"Далее\"")),
        st,
    }
        .margins(24)
        .attachTo(this);
}

void TfmFFD::FormShow()
{
    if (!SetComboCode(cbbFFD, wizard::ReadFFDVersion()))
        cbbFFD->setCurrentIndex(0);
}

void TfmFFD::Next()
{
    const int code = ComboCode(cbbFFD);
    TFendrix& driver = wizard::Driver();
    wizard::CheckResult(driver.GetDeviceMetrics());
    if (driver.UModel() != ModelWithoutQuestion && !wizard::ReadTrevaltParam()) {
        wizard::CheckResult(driver.GetECRStatus());
        if (!FirmwareTakesFFD12(driver.ECRSoftVersion()) && IsFFD12OrLater(code)) {
            const TMsgResult answer = Dialogs().message(TMsgIcon::Warning, QStringLiteral("Внимание!"),
                QStringLiteral("Установленная в ККТ версия прошивки\r\nскорее всего несовместима ФФД 1.2\r\n"
                               "Вы уверены, что хотите продолжить?"),
                TMsgButtons::OkCancel, TMsgResult::Cancel);
            // Any answer but Ok, including the default Cancel, aborts before the code is stored.
            if (answer != TMsgResult::Ok)
                Abort();
        }
    }
    Controller().RegParams.FFD = code;
    Controller().NextPageClass = TPageClass("TfmOFDParams");
}
