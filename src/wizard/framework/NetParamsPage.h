#pragma once
// The common part of the network settings steps (Ethernet, RNDIS, Wi-Fi): the DHCP box, the
// four address edits with their labels, the register's TCP port and the hint; reading and
// writing addresses kept in the register's network table as four octet fields.
#include "common/widgets/FormBuilder.h"
#include "driver/NetworkTables.h"
#include "wizard/framework/ParamPage.h"

#include <QString>

#include <array>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;

class TNetParamsPage : public TParamPage {
    Q_OBJECT
public:
    explicit TNetParamsPage(const QString& hint, QWidget* parent = nullptr);

protected:
    // The address edits and their labels are enabled exactly when DHCP is not ticked.
    void UpdateControls();
    // Fills the four address edits and the port from the network tables (Ethernet and RNDIS).
    void ShowNetworkTable();
    // Lays the controls out; extra grid rows ({label, field}) go above the DHCP box.
    void BuildLayout(std::vector<Layouting::TRowItems> extraRows = {});

    QLabel* lblHint;
    QCheckBox* chkDHCP;
    QLabel* lblIP;
    QLineEdit* ipStatic;
    QLabel* lblMask;
    QLineEdit* ipMask;
    QLabel* lblGateway;
    QLineEdit* ipGateway;
    QLabel* lblDNS;
    QLineEdit* ipDNS;
    QLabel* lblTCPPort;
    QLineEdit* edtTCPPort;
};

// The four octets of a dotted address, first octet first; a text that is no such address
// raises the conversion error.
std::array<int, 4> AddressOctets(const QString& text);
// "%d.%d.%d.%d" of the number fields firstField..firstField+3 of row 1 of a table.
QString ReadAddress(int table, int firstField);
// Writes the octets of the address into the fields firstField..firstField+3 of row 1, in order.
void WriteAddress(int table, int firstField, const QString& text);
