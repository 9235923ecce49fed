#pragma once
// The common part of the network settings steps (Ethernet, RNDIS, Wi-Fi): the DHCP box, the
// four address edits with their labels, the register's TCP port and the hint; reading and
// writing addresses kept in the register's network table as four octet fields.
#include "common/widgets/FormBuilder.h"
#include "wizard/framework/ParamPage.h"

#include <QString>

#include <array>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;

// The register's network tables and their fields (row 1).
namespace NetTable {
constexpr int Network = 16; // Ethernet and RNDIS
constexpr int StaticAddress = 1; // 0: address from DHCP, 1: static
constexpr int DHCPState = 2; // DHCPObtained once an address was obtained
constexpr int Address = 3; // four octets each, first octet first
constexpr int Gateway = 7;
constexpr int Mask = 11;
constexpr int DNS = 15;
constexpr int DHCPObtained = 10;

constexpr int Link = 21;
constexpr int LinkOn = 3;
constexpr int TCPPort = 4;
constexpr int WiFiOn = 6;
constexpr int WiFiSSID = 7;
constexpr int WiFiPassword = 8;
constexpr int RNDISOn = 9;

constexpr int WiFi = 22; // dotted texts
constexpr int WiFiStatic = 1;
constexpr int WiFiAddress = 2;
constexpr int WiFiMask = 3;
constexpr int WiFiGateway = 4;
constexpr int WiFiDNS = 5;
} // namespace NetTable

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
