/*
 * Shows the jobs the connected register offers, and on Next records the job in the controller's
 * registration record and flags and picks its first page. FormShow lists five jobs and adds the
 * OFD link setup only when the model's OFD table number is above zero, setting OFDEnabled to
 * match.
 */
#include "fmuSelectWorkType.h"

#include "common/widgets/FormBuilder.h"
#include "driver/Fendrix.h"
#include "driver/ModelParams.h"
#include "wizard/driver/WizardDriver.h"
#include "wizard/framework/ChoiceList.h"
#include "wizard/framework/Controller.h"

#include <QLabel>
#include <QListWidget>

namespace {
// The jobs in list order; the OFD link setup is offered only with the OFD table.
enum TJob { NewRegistration, ReRegistration, ReRegistrationNewFN, CalculationReport, CloseFN, OFDSetup };
constexpr int DeviceTop = 12;
} // namespace

TfmSelectWorkType::TfmSelectWorkType(QWidget* parent)
    : TParamPage(parent), lblDevice(NewLabel(this, "lblDevice")), listBox(wizard::NewChoiceList(this, "listBox"))
{
    // The device label sits above the list, aligned with its left edge; resizeEvent keeps it
    // aligned after centring.
    lblDevice->move(listBox->x(), DeviceTop);
    lblDevice->setMinimumWidth(listBox->width());
    setMinimumSize(listBox->width() + 40, listBox->y() + listBox->height() + 20);
}

void TfmSelectWorkType::resizeEvent(QResizeEvent* event)
{
    TParamPage::resizeEvent(event);
    wizard::CentreChoiceList(listBox);
    lblDevice->move(listBox->x(), lblDevice->y());
}

void TfmSelectWorkType::FormShow()
{
    TController& controller = Controller();
    // "< Назад" from here always leads to the connection step.
    PrevPage = controller.FindPageByClass(TPageClass("TfmConnectDevice"));
    controller.ClearRegParams();
    // The list is rebuilt on each show because its last item depends on the register now
    // connected.
    listBox->clear();
    listBox->addItems({QStringLiteral("Регистрация новой ККТ"), QStringLiteral("Перерегистрация ККТ без замены ФН"),
        QStringLiteral("Перерегистрация ККТ с заменой ФН"), QStringLiteral("Отчет о текущем состоянии расчетов"),
        QStringLiteral("Закрытие архива ФН")});
    {
        const wizard::TDisconnectGuard disconnect;
        TFendrix& driver = wizard::Driver();
        driver.setModelParamNumber(ModelParam::OFDTableNumber);
        wizard::CheckResult(driver.ReadModelParamValue());
        // OFDEnabled is reset first, so it is true only when this register reports an OFD table.
        controller.RegParams.OFDEnabled = false;
        if (driver.ModelParamValue().toInt() > 0) {
            listBox->addItem(QStringLiteral("Настройка связи с ОФД"));
            controller.RegParams.OFDEnabled = true;
        }
    }
    listBox->setCurrentRow(0);
    listBox->setFocus();
    lblDevice->setText(controller.KKTName + QStringLiteral(", зав. номер ") + controller.KKTSN);
    lblDevice->adjustSize();
}

void TfmSelectWorkType::Next()
{
    TController& controller = Controller();
    TRegParams& params = controller.RegParams;
    // Reset on every Next, so only the OFD setup job leaves it true.
    controller.IsOFDSettingMode = false;
    switch (listBox->currentRow()) {
    case NewRegistration:
        params.FirstTime = true;
        controller.NextPageClass = TPageClass("TFmCheckStatusBeforeRegistration");
        break;
    case ReRegistration:
    case ReRegistrationNewFN:
        params.FirstTime = false;
        // The two re-registration rows differ only in NewFN; in X5 mode both go to the X5 register
        // parameter page.
        params.NewFN = listBox->currentRow() == ReRegistrationNewFN;
        controller.NextPageClass
            = TPageClass(controller.X5Mode ? "TfmKKTParamsX5" : "TFmCheckStatusBeforeReRegistration");
        break;
    case CalculationReport: controller.NextPageClass = TPageClass("TfmCalculationStateReport"); break;
    case CloseFN: controller.NextPageClass = TPageClass("TFmCheckStatusBeforeCloseFN"); break;
    case OFDSetup:
        controller.IsOFDSettingMode = true;
        controller.NextPageClass = TPageClass("TfmOFDParams");
        break;
    default: break; // nothing selected: nothing stored
    }
}
