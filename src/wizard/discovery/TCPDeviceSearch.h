#pragma once
// The listener behind the TCP step's list: it receives the registers' announcements on
// UDP port 16327 of every local address (it never sends) and reports each new serial once.
// Announcements whose address or port is not valid are ignored, and the list is bounded.
#include "common/platform/NetSockets.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TTCPSearchItems;

class TTCPSearchItem {
public:
    QString Serial;
    QString IP;
    int Port = 0;
};

// The registers heard so far; the collection owns its items.
class TTCPSearchItems {
public:
    TTCPSearchItem& Add(const QString& serial);
    // The item with exactly this serial (case-sensitive), or none.
    TTCPSearchItem* FindBySerial(const QString& serial) const;
    void Clear()
    {
        FList.clear();
        FBySerial.clear();
    }
    int Count() const { return static_cast<int>(FList.size()); }
    TTCPSearchItem& Items(int index) const { return *FList.at(size_t(index)); }

private:
    std::vector<std::unique_ptr<TTCPSearchItem>> FList;
    QHash<QString, TTCPSearchItem*> FBySerial;
};

class TTCPDeviceSearch {
public:
    static constexpr quint16 DefaultPort = 16327;
    // At most this many registers are listed; later newcomers are ignored.
    static constexpr int MaxItems = 256;
    // Serial numbers are short; a longer one is no register's announcement.
    static constexpr int MaxSerialLength = 64;
    using TFoundEvent = std::function<void(const TTCPSearchItem& item)>;

    TTCPDeviceSearch();
    ~TTCPDeviceSearch();
    TTCPDeviceSearch(const TTCPDeviceSearch&) = delete;
    TTCPDeviceSearch& operator=(const TTCPDeviceSearch&) = delete;

    // Starts listening; false when the port cannot be opened (ErrorString tells why, also when
    // the network module cannot be loaded). Datagrams are read on the user-interface thread.
    bool Start();
    // Stops listening and forgets the registers heard.
    void Stop();
    bool Active() const;
    QString ErrorString() const { return FError; }

    // The port to listen on (0: any free port, for tests); after Start, the port in use.
    quint16 Port() const;
    void setPort(quint16 port) { FPort = port; }
    // The port new listeners take from now on (DefaultPort unless a test changed it).
    static void setNewListenerPort(quint16 port);

    const TTCPSearchItems& Items() const { return FItems; }
    void setOnFound(TFoundEvent handler) { FOnFound = std::move(handler); }

private:
    void ReadPending();
    void DatagramReceived(const QByteArray& datagram);

    std::unique_ptr<INetUdpSocket> FServer; // made at the first start
    TTCPSearchItems FItems;
    TFoundEvent FOnFound;
    quint16 FPort;
    QString FError;
};
