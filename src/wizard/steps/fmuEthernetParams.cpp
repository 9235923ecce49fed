/*
 * Ethernet settings step of the wizard. On show it ticks DHCP when the network table's
 * static-address flag is 0. On Next it turns the Ethernet link on and Wi-Fi and RNDIS off, and
 * writes either DHCP or the static address, gateway and mask. It then writes the TCP port, records
 * the choice in the controller, disconnects and names TfmCheckEthernet as the next step.
 */
#include "fmuEthernetParams.h"

#include "common/errors/Dialogs.h"
#include "common/numbers/IntText.h"
#include "driver/Fendrix.h"
#include "wizard/driver/WizardDriver.h"
#include "wizard/framework/Controller.h"

#include <QCheckBox>
#include <QLineEdit>

using namespace wizard;

TfmEthernetParams::TfmEthernetParams(QWidget* parent)
    : TNetParamsPage(QStringLiteral("Введите настройки Ethernet и нажмите \"Далее\""), parent)
{
    BuildLayout();
}

void TfmEthernetParams::FormShow()
{
    const TDisconnectGuard disconnect;
    // Only a stored 0 counts as DHCP; any other value leaves the box clear.
    chkDHCP->setChecked(ReadTableInt(NetTable::Network, 1, NetTable::StaticAddress) == 0);
    UpdateControls();
    ShowNetworkTable();
}

void TfmEthernetParams::Next()
{
    const TDisconnectGuard disconnect;
    TController& controller = Controller();
    WriteTableInt(NetTable::Link, 1, NetTable::LinkOn, 1);
    WriteTableInt(NetTable::Link, 1, NetTable::WiFiOn, 0);
    if (chkDHCP->isChecked()) {
        WriteTableInt(NetTable::Network, 1, NetTable::StaticAddress, 0);
        controller.DHCP = true;
    } else {
        WriteTableInt(NetTable::Network, 1, NetTable::StaticAddress, 1);
        WriteAddress(NetTable::Network, NetTable::Address, ipStatic->text());
        WriteAddress(NetTable::Network, NetTable::Gateway, ipGateway->text());
        WriteAddress(NetTable::Network, NetTable::Mask, ipMask->text());
        controller.DHCP = false;
        // The controller's IP and port are set only in the static branch; with DHCP they keep
        // their earlier values, though the port still reaches the link table below.
        controller.IP = ipStatic->text();
        controller.TCPPort = StrToInt(edtTCPPort->text());
    }
    WriteTableInt(NetTable::Link, 1, NetTable::TCPPort, StrToInt(edtTCPPort->text()));
    WriteTableInt(NetTable::Link, 1, NetTable::RNDISOn, 0);
    Driver().Disconnect();
    controller.NextPageClass = TPageClass("TfmCheckEthernet");
    ShowInfo(QStringLiteral("Настройки Ethernet успешно записаны.\r\nПерезагрузите устройство и нажмите \"ОК\""));
}
