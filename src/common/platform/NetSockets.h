#pragma once
// Network sockets, for the few places that use them (the Ormelle page's listener, the TCP
// step's listener, the emulated registers' announcer). They are made by the network module
// (liblumidor_network.so, see ProgramModules.h), which alone links Qt's network library and
// what that library brings (Kerberos, proxy discovery): the programs load it when the first
// socket is made, not at start. The sockets behave as Qt's do, on the thread that made them.
#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

// A UDP socket.
class INetUdpSocket {
public:
    virtual ~INetUdpSocket() = default;
    // Binds to `port` of every local address (IPv4 only when `ipv4Only`), exclusively when
    // `exclusive` (no other socket may bind the port then); false when it cannot (ErrorString).
    virtual bool Bind(quint16 port, bool ipv4Only, bool exclusive) = 0;
    virtual void Close() = 0;
    virtual bool Bound() const = 0;
    virtual quint16 LocalPort() const = 0;
    virtual QString ErrorString() const = 0;
    virtual bool HasPendingDatagrams() const = 0;
    // The payload of the next datagram waiting (empty when none waits).
    virtual QByteArray ReceiveDatagram() = 0;
    // Asks the system for a receive buffer of that many bytes (it may give less).
    virtual void SetReceiveBufferSize(int bytes) = 0;
    // Sends the datagram to `port` of 127.0.0.1; the bytes sent, -1 on failure.
    virtual qint64 SendToLocalHost(const QByteArray& datagram, quint16 port) = 0;
    // Called when datagrams have arrived.
    virtual void SetOnReadyRead(std::function<void()> handler) = 0;
};

// A connection accepted by a TCP server. Freeing it aborts the connection; it may be freed
// within its own handlers.
class INetTcpConnection {
public:
    virtual ~INetTcpConnection() = default;
    // At most `limit` bytes of what has arrived.
    virtual QByteArray Read(qint64 limit) = 0;
    virtual qint64 BytesAvailable() const = 0;
    // At most this many bytes wait unread; the sender waits beyond them.
    virtual void SetReadBufferSize(qint64 bytes) = 0;
    virtual void SetOnReadyRead(std::function<void()> handler) = 0;
    // Called once the peer has closed the connection (what arrived before can still be read).
    virtual void SetOnDisconnected(std::function<void()> handler) = 0;
};

// A TCP server.
class INetTcpServer {
public:
    virtual ~INetTcpServer() = default;
    // Listens on `port` of every local address; false when it cannot (ErrorString).
    virtual bool Listen(quint16 port) = 0;
    virtual void Close() = 0;
    virtual QString ErrorString() const = 0;
    // The next connection accepted, or null when none waits.
    virtual std::unique_ptr<INetTcpConnection> NextPendingConnection() = 0;
    // Called when connections wait to be taken.
    virtual void SetOnNewConnection(std::function<void()> handler) = 0;
};

// What the network module makes.
class INetSockets {
public:
    virtual std::unique_ptr<INetUdpSocket> NewUdpSocket() const = 0;
    virtual std::unique_ptr<INetTcpServer> NewTcpServer() const = 0;
    // Whether the text is an IPv4 address as Qt reads one ("192.168.0.1").
    virtual bool IsIPv4Address(const QString& text) const = 0;

protected:
    ~INetSockets() = default;
};

// The network module's sockets; the module is loaded at the first call. Raises EError with a
// Russian message when the module cannot be loaded.
const INetSockets& NetSockets();

// Module and entry point names; the entry point returns the module's INetSockets.
inline constexpr const char* NetModuleName = "lumidor_network";
inline constexpr const char* NetSocketsFunction = "LumidorNetSockets";
using TNetSocketsFunction = const INetSockets* (*)();
