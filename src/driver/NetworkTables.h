#pragma once
// The register's network settings: the same table numbers on every model the programs serve.
// Addresses are kept as four octet fields, first octet first (Wi-Fi's as dotted texts).

// The register's network tables and their fields (row 1).
namespace NetTable {
constexpr int Network = 16; // Ethernet and RNDIS
constexpr int StaticAddress = 1; // 0: address from DHCP, 1: static
constexpr int DHCPState = 2; // DHCPObtained once an address was obtained
constexpr int Address = 3; // four octets each, first octet first
constexpr int Gateway = 7;
constexpr int Mask = 11;
constexpr int DNS = 15;
constexpr int SocksOn = 19; // the Socks5 client
constexpr int SocksAddress = 20;
constexpr int SocksPort = 24;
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

// The register's log of its exchange with the OFD, one row.
namespace OFDExchangeTable {
constexpr int Number = 20;
constexpr int Row = 1;
constexpr int ErrorFlag = 6; // whether the OFD answered an error
constexpr int ErrorCode = 7;
constexpr int FirstLogLine = 8; // texts, up to LastLogLine
constexpr int LastLogLine = 17;
} // namespace OFDExchangeTable
