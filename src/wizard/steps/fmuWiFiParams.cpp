#include "fmuWiFiParams.h"

#include "common/errors/Dialogs.h"
#include "common/numbers/IntText.h"
#include "driver/Fendrix.h"
#include "wizard/driver/WizardDriver.h"
#include "wizard/framework/Controller.h"
#include "wizard/framework/StepInput.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

using namespace wizard;
using namespace Layouting;

TfmWiFiParams::TfmWiFiParams(QWidget* parent)
    : TNetParamsPage(QStringLiteral("Введите настройки WiFi и нажмите \"Далее\""), parent),
      lblWiFiSSID(NewLabel(this, "lblWiFiSSID", QStringLiteral("Точка доступа WiFI:"))),
      edtWiFiSSID(NewEdit(this, "edtWiFiSSID")),
      lblWiFiPass(NewLabel(this, "lblWiFiPass", QStringLiteral("Пароль WiFi:"))),
      edtWiFiPass(NewEdit(this, "edtWiFiPass"))
{
    // The static address itself is not edited here: the one the register holds is kept.
    ipStatic->hide();
    lblIP->hide();
    BuildLayout({
        {lblWiFiSSID, edtWiFiSSID},
        {lblWiFiPass, edtWiFiPass},
    });
}

void TfmWiFiParams::FormShow()
{
    const TDisconnectGuard disconnect;
    edtWiFiSSID->setText(ReadTableStr(NetTable::Link, 1, NetTable::WiFiSSID));
    edtWiFiPass->setText(ReadTableStr(NetTable::Link, 1, NetTable::WiFiPassword));
    chkDHCP->setChecked(ReadTableInt(NetTable::WiFi, 1, NetTable::WiFiStatic) == 0);
    UpdateControls();
    ipStatic->setText(ReadTableStr(NetTable::WiFi, 1, NetTable::WiFiAddress));
    ipMask->setText(ReadTableStr(NetTable::WiFi, 1, NetTable::WiFiMask));
    ipGateway->setText(ReadTableStr(NetTable::WiFi, 1, NetTable::WiFiGateway));
    ipDNS->setText(ReadTableStr(NetTable::WiFi, 1, NetTable::WiFiDNS));
    edtTCPPort->setText(QString::number(ReadTableInt(NetTable::Link, 1, NetTable::TCPPort)));
}

// Every field is checked before the first write, so a refused entry leaves the register as it was.
void TfmWiFiParams::CheckInput() const
{
    RequireValue(edtWiFiSSID->text().trimmed(), QStringLiteral("Точка доступа WiFi"));
    if (!chkDHCP->isChecked()) {
        // The hidden static address is not the user's to fill: it goes back as it was read.
        const std::pair<QLineEdit*, QString> addresses[]
            = {{ipMask, QStringLiteral("Маска")}, {ipGateway, QStringLiteral("Шлюз")}, {ipDNS, QStringLiteral("DNS")}};
        for (const auto& [edit, name] : addresses) {
            RequireValue(edit->text().trimmed(), name);
            AddressOctets(edit->text());
        }
    }
    StrToInt(edtTCPPort->text());
}

void TfmWiFiParams::Next()
{
    CheckInput();
    const TDisconnectGuard disconnect;
    WriteTableInt(NetTable::Link, 1, NetTable::LinkOn, 1);
    WriteTableInt(NetTable::Link, 1, NetTable::WiFiOn, 1);
    WriteTableStr(NetTable::Link, 1, NetTable::WiFiSSID, edtWiFiSSID->text());
    WriteTableStr(NetTable::Link, 1, NetTable::WiFiPassword, edtWiFiPass->text());
    if (chkDHCP->isChecked()) {
        WriteTableInt(NetTable::WiFi, 1, NetTable::WiFiStatic, 0);
    } else {
        WriteTableInt(NetTable::WiFi, 1, NetTable::WiFiStatic, 1);
        WriteTableStr(NetTable::WiFi, 1, NetTable::WiFiAddress, ipStatic->text());
        WriteTableStr(NetTable::WiFi, 1, NetTable::WiFiMask, ipMask->text());
        WriteTableStr(NetTable::WiFi, 1, NetTable::WiFiGateway, ipGateway->text());
        WriteTableStr(NetTable::WiFi, 1, NetTable::WiFiDNS, ipDNS->text());
    }
    WriteTableInt(NetTable::Link, 1, NetTable::RNDISOn, 0);
    WriteTableInt(NetTable::Link, 1, NetTable::TCPPort, StrToInt(edtTCPPort->text()));
    Driver().Disconnect();
    // The link check reads the Ethernet table, so Wi-Fi goes on to the exchange state, which
    // shows whether the register reaches the operator.
    Controller().NextPageClass = TPageClass("TfmOFDExchangeState");
    ShowInfo(QStringLiteral("Настройки WiFi успешно записаны.\r\nПерезагрузите устройство и нажмите \"ОК\""));
}
