#include "TCPDeviceSearch.h"

#include "common/errors/Errors.h"
#include "wizard/discovery/TCPAnnouncement.h"

#include <atomic>

namespace {
std::atomic<quint16> NewPort {TTCPDeviceSearch::DefaultPort};

// A register that can be reached: a serial of sane length, an IPv4 address in dotted form
// and a TCP port.
bool ValidAnnouncement(const TTCPAnnouncement& announcement)
{
    if (announcement.Serial.isEmpty() || announcement.Serial.size() > TTCPDeviceSearch::MaxSerialLength)
        return false;
    if (announcement.Port < 1 || announcement.Port > 65535)
        return false;
    return NetSockets().IsIPv4Address(announcement.IP);
}
} // namespace

TTCPSearchItem& TTCPSearchItems::Add(const QString& serial)
{
    FList.push_back(std::make_unique<TTCPSearchItem>());
    TTCPSearchItem& item = *FList.back();
    item.Serial = serial;
    FBySerial.insert(serial, &item);
    return item;
}

TTCPSearchItem* TTCPSearchItems::FindBySerial(const QString& serial) const { return FBySerial.value(serial, nullptr); }

TTCPDeviceSearch::TTCPDeviceSearch() : FPort(NewPort) { }

TTCPDeviceSearch::~TTCPDeviceSearch()
{
    FItems.Clear();
    if (FServer)
        FServer->Close();
}

void TTCPDeviceSearch::setNewListenerPort(quint16 port) { NewPort = port; }

bool TTCPDeviceSearch::Start()
{
    if (Active())
        return true;
    FError.clear();
    if (!FServer) {
        // The socket, and the network module behind it, is made at the first start.
        try {
            FServer = NetSockets().NewUdpSocket();
        } catch (const EError& error) {
            FError = error.message();
            return false;
        }
        FServer->SetOnReadyRead([this] { RunGuarded([this] { ReadPending(); }); });
    }
    // Exclusive, as another listener on the port would take the datagrams away.
    if (FServer->Bind(FPort, true, true))
        return true;
    FError = FServer->ErrorString();
    FServer->Close();
    return false;
}

void TTCPDeviceSearch::Stop()
{
    if (FServer)
        FServer->Close();
    FItems.Clear();
}

bool TTCPDeviceSearch::Active() const { return FServer && FServer->Bound(); }

quint16 TTCPDeviceSearch::Port() const { return Active() ? FServer->LocalPort() : FPort; }

void TTCPDeviceSearch::ReadPending()
{
    // Only what has arrived by now: a flood of datagrams cannot keep the handler here.
    for (int n = 0; n < 256 && FServer->HasPendingDatagrams(); ++n)
        DatagramReceived(FServer->ReceiveDatagram());
}

void TTCPDeviceSearch::DatagramReceived(const QByteArray& datagram)
{
    const auto announcement = ParseTCPAnnouncement(datagram);
    if (!announcement || !ValidAnnouncement(*announcement) || FItems.Count() >= MaxItems
        || FItems.FindBySerial(announcement->Serial))
        return;
    auto& item = FItems.Add(announcement->Serial);
    item.IP = announcement->IP;
    item.Port = announcement->Port;
    if (FOnFound)
        FOnFound(item);
}
