/*
 * Prints the settlement-state report through the driver when "Далее >" is pressed, then returns to
 * the job choice.
 */
#include "fmuCalculationStateReport.h"

#include "common/errors/Dialogs.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Fendrix.h"
#include "wizard/driver/WizardDriver.h"
#include "wizard/framework/Controller.h"

#include <QLabel>

using namespace Layouting;

TfmCalculationStateReport::TfmCalculationStateReport(QWidget* parent) : TParamPage(parent)
{
    Column {
        NewLabel(this, "lblHint", QStringLiteral("Нажмите \"Далее\" чтобы распечатать отчет о состоянии расчетов")),
        st,
    }
        .margins(24)
        .attachTo(this);
}

void TfmCalculationStateReport::Next()
{
    // The next step is set before printing; the success message appears only after the print
    // result has passed CheckResult.
    Controller().NextPageClass = TPageClass("TfmSelectWorkType");
    wizard::CheckResult(wizard::Driver().FNBuildCalculationStateReport());
    ShowInfo(QStringLiteral("Отчет успешно распечатан"));
}
