#include "TCPDeviceSearch.h"

#include "common/errors/Errors.h"
#include "wizard/discovery/TCPAnnouncement.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>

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
    QHostAddress address;
    return address.setAddress(announcement.IP) && address.protocol() == QAbstractSocket::IPv4Protocol;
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

TTCPDeviceSearch::TTCPDeviceSearch() : FServer(std::make_unique<QUdpSocket>()), FPort(NewPort)
{
    Bind(FServer.get(), &QUdpSocket::readyRead, FServer.get(), [this] { ReadPending(); });
}

TTCPDeviceSearch::~TTCPDeviceSearch()
{
    FItems.Clear();
    FServer->close();
}

void TTCPDeviceSearch::setNewListenerPort(quint16 port) { NewPort = port; }

bool TTCPDeviceSearch::Start()
{
    if (Active())
        return true;
    FError.clear();
    // Exclusive, as another listener on the port would take the datagrams away.
    if (FServer->bind(QHostAddress::AnyIPv4, FPort, QAbstractSocket::DontShareAddress))
        return true;
    FError = FServer->errorString();
    FServer->close();
    return false;
}

void TTCPDeviceSearch::Stop()
{
    FServer->close();
    FItems.Clear();
}

bool TTCPDeviceSearch::Active() const { return FServer->state() == QAbstractSocket::BoundState; }

quint16 TTCPDeviceSearch::Port() const { return Active() ? FServer->localPort() : FPort; }

void TTCPDeviceSearch::ReadPending()
{
    // Only what has arrived by now: a flood of datagrams cannot keep the handler here.
    for (int n = 0; n < 256 && FServer->hasPendingDatagrams(); ++n)
        DatagramReceived(FServer->receiveDatagram().data());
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
