#pragma once
// The announcement datagram by which a register makes itself known on the local network:
// "SN", a separator, the serial, ";", "IP", a separator, the address, ";", a blank, "port",
// a separator and the port number, one character per byte.
#include <QByteArray>
#include <QString>

#include <optional>

struct TTCPAnnouncement {
    QString Serial;
    QString IP;
    int Port = 0;
};

// Reads an announcement: none unless the text holds "SN", "IP" and "port" and the port
// text is an integer. Only the datagram's own bytes are read.
std::optional<TTCPAnnouncement> ParseTCPAnnouncement(const QByteArray& datagram);
