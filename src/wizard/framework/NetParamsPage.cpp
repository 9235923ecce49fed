/*
 * Builds the shared network settings step and converts addresses between dotted text and the
 * register's tables. The constructor creates every label and edit, connects the DHCP box to
 * UpdateControls and runs it once, so the enabled state matches the initial tick. BuildLayout and
 * ShowNetworkTable are protected, left for the derived steps to call. ReadAddress and WriteAddress
 * go through the wizard driver's table access, one number field per octet in row 1. WriteAddress
 * parses and checks the whole text with AddressOctets before it writes any field.
 */
#include "NetParamsPage.h"

#include "common/errors/Errors.h"
#include "common/numbers/IntText.h"
#include "wizard/driver/WizardDriver.h"
#include "wizard/framework/StepInput.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

using namespace Layouting;

namespace {
constexpr int AddressWidth = 130;

QLineEdit* NewAddressEdit(QWidget* parent, const char* name)
{
    QLineEdit* edit = NewEdit(parent, name, QStringLiteral("0.0.0.0"), 15);
    // The pattern accepts partial input while typing: empty text, or up to four groups of one to
    // three digits with an optional trailing dot, so "192.168." passes. A group such as 300 also
    // passes here; the 0..255 range is left to AddressOctets.
    static const QRegularExpression address(QStringLiteral("^(\\d{1,3}(\\.\\d{1,3}){0,3}\\.?)?$"));
    // The validator is parented to the edit, so Qt frees it together with the edit.
    edit->setValidator(new QRegularExpressionValidator(address, edit));
    edit->setFixedWidth(AddressWidth);
    return edit;
}
} // namespace

TNetParamsPage::TNetParamsPage(const QString& hint, QWidget* parent)
    : TParamPage(parent), lblHint(NewLabel(this, "lblHint", hint)),
      chkDHCP(NewCheckBox(this, "chkDHCP", QStringLiteral("Использовать DHCP"), true)),
      lblIP(NewLabel(this, "lblIP", QStringLiteral("IP адрес:"))), ipStatic(NewAddressEdit(this, "ipStatic")),
      lblMask(NewLabel(this, "lblMask", QStringLiteral("Маска:"))), ipMask(NewAddressEdit(this, "ipMask")),
      lblGateway(NewLabel(this, "lblGateway", QStringLiteral("Шлюз:"))), ipGateway(NewAddressEdit(this, "ipGateway")),
      lblDNS(NewLabel(this, "lblDNS", QStringLiteral("DNS:"))), ipDNS(NewAddressEdit(this, "ipDNS")),
      lblTCPPort(NewLabel(this, "lblTCPPort", QStringLiteral("TCP порт:"))),
      edtTCPPort(NewEdit(this, "edtTCPPort", QStringLiteral("7779"), 5))
{
    lblHint->setWordWrap(true);
    edtTCPPort->setFixedWidth(AddressWidth);
    SetDigitsOnly(edtTCPPort);
    // clicked fires only on user clicks, not on setChecked. Code that ticks the box itself must
    // therefore call UpdateControls afterwards.
    Bind(chkDHCP, &QCheckBox::clicked, this, [this] { UpdateControls(); });
    UpdateControls();
}

void TNetParamsPage::BuildLayout(std::vector<TRowItems> extraRows)
{
    std::vector<TRowItems> rows = std::move(extraRows);
    rows.insert(rows.end(),
        {
            {chkDHCP},
            {lblIP, ipStatic},
            {lblMask, ipMask},
            {lblGateway, ipGateway},
            {lblDNS, ipDNS},
            {lblTCPPort, edtTCPPort},
        });
    Column {
        lblHint,
        Space(10),
        Row {Grid(std::move(rows)), st},
        st,
    }
        .attachTo(this);
}

void TNetParamsPage::ShowNetworkTable()
{
    ipStatic->setText(ReadAddress(NetTable::Network, NetTable::Address));
    ipGateway->setText(ReadAddress(NetTable::Network, NetTable::Gateway));
    ipMask->setText(ReadAddress(NetTable::Network, NetTable::Mask));
    ipDNS->setText(ReadAddress(NetTable::Network, NetTable::DNS));
    // The port is not in the network table. It is read from the link table, field TCPPort of row
    // 1.
    edtTCPPort->setText(QString::number(wizard::ReadTableInt(NetTable::Link, 1, NetTable::TCPPort)));
}

void TNetParamsPage::UpdateControls()
{
    // An unticked DHCP box means manual entry. The port edit and its label are not in this list,
    // so they stay enabled either way.
    const bool manual = !chkDHCP->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(ipStatic), static_cast<QWidget*>(ipMask), static_cast<QWidget*>(ipGateway),
             static_cast<QWidget*>(ipDNS), static_cast<QWidget*>(lblIP), static_cast<QWidget*>(lblMask),
             static_cast<QWidget*>(lblGateway), static_cast<QWidget*>(lblDNS)})
        w->setEnabled(manual);
}

std::array<int, 4> AddressOctets(const QString& text)
{
    // split keeps empty parts: "1.2.3." gives four parts, the last one empty, and that empty text
    // goes to StrToInt.
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        RaiseError(QStringLiteral("\"%1\" не является IP адресом").arg(text));
    std::array<int, 4> octets {};
    for (int i = 0; i < 4; ++i) {
        octets[size_t(i)] = StrToInt(parts[i]);
        if (octets[size_t(i)] < 0 || octets[size_t(i)] > 255)
            RaiseError(QStringLiteral("\"%1\" не является IP адресом").arg(text));
    }
    return octets;
}

QString ReadAddress(int table, int firstField)
{
    QStringList octets;
    for (int i = 0; i < 4; ++i)
        octets << QString::number(wizard::ReadTableInt(table, 1, firstField + i));
    return octets.join(QLatin1Char('.'));
}

void WriteAddress(int table, int firstField, const QString& text)
{
    // All four octets are parsed and range-checked before the first field is written.
    const std::array<int, 4> octets = AddressOctets(text);
    for (int i = 0; i < 4; ++i)
        wizard::WriteTableInt(table, 1, firstField + i, octets[size_t(i)]);
}
