/*
 * Sets up RNDIS on the register. The page hides the DHCP choice, and on Next it writes the link
 * and network tables with a static address, gateway, mask and TCP port. It then keeps the address
 * and port in the controller for the RNDIS check step.
 */
#include "fmuRNDISParams.h"

#include "common/errors/Dialogs.h"
#include "common/numbers/IntText.h"
#include "driver/Fendrix.h"
#include "wizard/driver/WizardDriver.h"
#include "wizard/framework/Controller.h"

#include <QCheckBox>
#include <QLineEdit>

using namespace wizard;

TfmRNDISParams::TfmRNDISParams(QWidget* parent)
    : TNetParamsPage(
        QStringLiteral("Подключите ККТ к компьютеру USB кабелем, введите настройки RNDIS и нажмите \"Далее\""), parent)
{
    // RNDIS always uses a static address.
    chkDHCP->setChecked(false);
    chkDHCP->hide();
    UpdateControls();
    BuildLayout();
}

void TfmRNDISParams::FormShow()
{
    const TDisconnectGuard disconnect;
    ShowNetworkTable();
    ipStatic->setFocus();
}

void TfmRNDISParams::Next()
{
    const TDisconnectGuard disconnect;
    TController& controller = Controller();
    // The link is switched on and Wi-Fi off before the addresses are written, and RNDIS itself is
    // switched on last, after the port.
    WriteTableInt(NetTable::Link, 1, NetTable::LinkOn, 1);
    WriteTableInt(NetTable::Link, 1, NetTable::WiFiOn, 0);
    WriteTableInt(NetTable::Network, 1, NetTable::StaticAddress, 1);
    WriteAddress(NetTable::Network, NetTable::Address, ipStatic->text());
    WriteAddress(NetTable::Network, NetTable::Gateway, ipGateway->text());
    WriteAddress(NetTable::Network, NetTable::Mask, ipMask->text());
    WriteTableInt(NetTable::Link, 1, NetTable::TCPPort, StrToInt(edtTCPPort->text()));
    WriteTableInt(NetTable::Link, 1, NetTable::RNDISOn, 1);
    // Kept for the steps that follow; the port is parsed again from the same text as the one
    // written to the table.
    controller.IP = ipStatic->text();
    controller.TCPPort = StrToInt(edtTCPPort->text());
    Driver().Disconnect();
    controller.NextPageClass = TPageClass("TfmCheckRNDIS");
    ShowInfo(QStringLiteral("Настройки RNDIS успешно записаны.\r\nПерезагрузите устройство и нажмите \"ОК\""));
}
