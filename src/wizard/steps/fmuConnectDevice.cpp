/*
 * Creates the driver object each time the step is shown and checks that the installed driver is at
 * least MinDriverVersion. Either failure shows a red warning in lblInfo and keeps "Далее >"
 * disabled.
 */
#include "fmuConnectDevice.h"

#include "common/widgets/FormBuilder.h"
#include "driver/Fendrix.h"
#include "wizard/driver/WizardDriver.h"
#include "wizard/framework/Controller.h"

#include <QLabel>

using namespace Layouting;

namespace {
QString MinVersionText()
{
    const auto& v = TfmConnectDevice::MinDriverVersion;
    return QStringLiteral("%1.%2.%3.%4").arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3]);
}
} // namespace

TfmConnectDevice::TfmConnectDevice(QWidget* parent)
    : TParamPage(parent), lbl1(NewLabel(this, "lbl1",
                              QStringLiteral("1. Подключите устройство к  ПК\n"
                                             "2. Включите устройство, дождитесь звукового сигнала\n"
                                             "3. Нажмите кнопку \"Далее\""))),
      lblInfo(NewLabel(this, "lblInfo"))
{
    QFont font = lbl1->font();
    font.setPointSizeF(font.pointSizeF() * 1.3);
    lbl1->setFont(font);
    lblInfo->setWordWrap(true);
    lblInfo->setStyleSheet(QStringLiteral("color: #c00000"));
    lblInfo->hide();
    Column {
        lbl1,
        Space(16),
        lblInfo,
        st,
    }
        .margins(24)
        .attachTo(this);
}

void TfmConnectDevice::FormShow()
{
    // Cleared first, so that a warning from an earlier show does not linger.
    lblInfo->hide();
    TController& controller = Controller();
    try {
        wizard::CreateDriver();
    } catch (...) {
        lblInfo->setText(QStringLiteral("Внимание! Не установлен драйвер ФР\r\n"
                                        "Для корректной работы установите драйвер версии не ниже ")
            + MinVersionText() + QStringLiteral(" и перезапустите приложение"));
        controller.EnableNext(false);
        controller.EnableSettings(false);
        lblInfo->show();
        return;
    }
    const TFendrix& driver = wizard::Driver();
    const TVersion4 version
        = {driver.DriverMajorVersion(), driver.DriverMinorVersion(), driver.DriverRelease(), driver.DriverBuild()};
    // A driver older than the minimum blocks only Next; settings stay as they were.
    if (CompareVersions(version, MinDriverVersion) < 0) {
        lblInfo->setText(QStringLiteral("Внимание! Установленная версия драйвера ФР меньше минимальной\r\n"
                                        "Для корректной работы необходима версия не ниже ")
            + MinVersionText());
        lblInfo->show();
        controller.EnableNext(false);
    } else {
        lblInfo->hide();
        controller.EnableNext(true);
    }
}

void TfmConnectDevice::Next() { Controller().NextPageClass = TPageClass("TfmSelectPortType"); }
