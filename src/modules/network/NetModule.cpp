// The network module (liblumidor_network.so): the sockets of NetSockets.h made with Qt's
// network library.
#include "common/platform/NetSockets.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

namespace {

// Owns its QUdpSocket by value. FReadyRead keeps the single readyRead connection, so that setting
// a new handler replaces the previous one.
class TUdpSocket final : public INetUdpSocket {
public:
    // Members are destroyed after this body, so the handler's connection is cut before the socket
    // member goes away.
    ~TUdpSocket() override { QObject::disconnect(FReadyRead); }

    bool Bind(quint16 port, bool ipv4Only, bool exclusive) override
    {
        // ipv4Only picks AnyIPv4 instead of Any, which accepts both protocols. exclusive asks for
        // DontShareAddress; otherwise the platform's default sharing applies.
        return FSocket.bind(ipv4Only ? QHostAddress::AnyIPv4 : QHostAddress::Any, port,
            exclusive ? QAbstractSocket::DontShareAddress : QAbstractSocket::DefaultForPlatform);
    }
    void Close() override { FSocket.close(); }
    bool Bound() const override { return FSocket.state() == QAbstractSocket::BoundState; }
    quint16 LocalPort() const override { return FSocket.localPort(); }
    QString ErrorString() const override { return FSocket.errorString(); }
    bool HasPendingDatagrams() const override { return FSocket.hasPendingDatagrams(); }
    // Only the payload of the next datagram is kept; the sender's address and port are dropped.
    QByteArray ReceiveDatagram() override { return FSocket.receiveDatagram().data(); }
    void SetReceiveBufferSize(int bytes) override
    {
        FSocket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, bytes);
    }
    // Goes only to the loopback address. Qt returns the number of bytes sent, or -1 on failure.
    qint64 SendToLocalHost(const QByteArray& datagram, quint16 port) override
    {
        return FSocket.writeDatagram(datagram, QHostAddress(QHostAddress::LocalHost), port);
    }
    void SetOnReadyRead(std::function<void()> handler) override
    {
        // Cutting the old connection first makes each call a replacement. An empty handler just
        // removes the current one.
        QObject::disconnect(FReadyRead);
        if (handler)
            FReadyRead = QObject::connect(&FSocket, &QUdpSocket::readyRead, &FSocket, std::move(handler));
    }

private:
    QUdpSocket FSocket;
    QMetaObject::Connection FReadyRead;
};

// Wraps a socket handed over by TTcpServer. The QPointer becomes null if the socket is deleted
// elsewhere, and every method checks it, falling back to an empty array, 0 or doing nothing.
class TTcpConnection final : public INetTcpConnection {
public:
    explicit TTcpConnection(QTcpSocket* socket) : FSocket(socket) { }
    ~TTcpConnection() override
    {
        // The socket may be in the middle of one of its signals: it goes once that has returned.
        if (FSocket) {
            // Removes every connection from the socket's signals, so none of the handlers set
            // through this object runs after it is gone.
            FSocket->disconnect();
            if (FSocket->state() != QAbstractSocket::UnconnectedState)
                FSocket->abort();
            FSocket->deleteLater();
        }
    }
    TTcpConnection(const TTcpConnection&) = delete;
    TTcpConnection& operator=(const TTcpConnection&) = delete;

    QByteArray Read(qint64 limit) override { return FSocket ? FSocket->read(limit) : QByteArray(); }
    qint64 BytesAvailable() const override { return FSocket ? FSocket->bytesAvailable() : 0; }
    void SetReadBufferSize(qint64 bytes) override
    {
        if (FSocket)
            FSocket->setReadBufferSize(bytes);
    }
    // Unlike the UDP and server handlers, nothing is disconnected here, so each call adds another
    // handler alongside the earlier ones.
    void SetOnReadyRead(std::function<void()> handler) override
    {
        if (FSocket && handler)
            QObject::connect(FSocket, &QTcpSocket::readyRead, FSocket, std::move(handler));
    }
    void SetOnDisconnected(std::function<void()> handler) override
    {
        if (FSocket && handler)
            QObject::connect(FSocket, &QTcpSocket::disconnected, FSocket, std::move(handler));
    }

private:
    QPointer<QTcpSocket> FSocket;
};

// Owns its QTcpServer by value. Accepted sockets stay children of the server until
// NextPendingConnection hands each one to a TTcpConnection.
class TTcpServer final : public INetTcpServer {
public:
    ~TTcpServer() override { QObject::disconnect(FNewConnection); }

    // QHostAddress::Any accepts connections over both IPv4 and IPv6.
    bool Listen(quint16 port) override { return FServer.listen(QHostAddress::Any, port); }
    void Close() override { FServer.close(); }
    QString ErrorString() const override { return FServer.errorString(); }
    std::unique_ptr<INetTcpConnection> NextPendingConnection() override
    {
        // Qt returns null when no connection is waiting, and the caller then gets an empty
        // pointer.
        QTcpSocket* socket = FServer.nextPendingConnection();
        if (!socket)
            return nullptr;
        // The connection frees the socket; the server no longer does.
        socket->setParent(nullptr);
        return std::make_unique<TTcpConnection>(socket);
    }
    void SetOnNewConnection(std::function<void()> handler) override
    {
        QObject::disconnect(FNewConnection);
        if (handler)
            FNewConnection = QObject::connect(&FServer, &QTcpServer::newConnection, &FServer, std::move(handler));
    }

private:
    QTcpServer FServer;
    QMetaObject::Connection FNewConnection;
};

// Holds no state: each call makes a new, independent object.
class TNetSockets final : public INetSockets {
public:
    std::unique_ptr<INetUdpSocket> NewUdpSocket() const override { return std::make_unique<TUdpSocket>(); }
    std::unique_ptr<INetTcpServer> NewTcpServer() const override { return std::make_unique<TTcpServer>(); }
    bool IsIPv4Address(const QString& text) const override
    {
        QHostAddress address;
        return address.setAddress(text) && address.protocol() == QAbstractSocket::IPv4Protocol;
    }
};

} // namespace

extern "C" Q_DECL_EXPORT const INetSockets* LumidorNetSockets()
{
    // Fails the build if this function's signature drifts from the pointer type
    // TNetSocketsFunction.
    static_assert(std::is_same_v<decltype(&LumidorNetSockets), TNetSocketsFunction>);
    // Function-local static: it is built on the first call, and every call returns the same
    // pointer.
    static const TNetSockets sockets;
    return &sockets;
}
