#pragma once
// The announcer: the emulated registers make themselves known on the local network the
// way registers with a network interface do, by a UDP datagram per device. It sends only
// to 127.0.0.1; the destination port is injectable (16327 by default).
#include "common/platform/NetSockets.h"

#include <QObject>
#include <QTimer>

#include <memory>

class TEmuAnnouncer : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 DefaultPort = 16327;

    explicit TEmuAnnouncer(quint16 port = DefaultPort, QObject* parent = nullptr);

    quint16 port() const { return FPort; }
    void setPort(quint16 port) { FPort = port; }

    // "SN", ":", the serial, ";", "IP", ":", the address, ";", " ", "port", ":", the port.
    static QByteArray datagram(const QString& serial, const QString& address, int port);

    // Sends one datagram for each TCP endpoint of each device of the world; returns how
    // many were sent.
    int announceNow();
    // Sends a datagram as given (malformed announcements for tests). The socket, and the
    // network module behind it, is made at the first; nothing is sent when the module cannot
    // be loaded (the TCP step's listener, which needs it too, tells the user).
    bool sendRaw(const QByteArray& datagram);

    // Announces every intervalMs until stop().
    void start(int intervalMs = 2000);
    void stop();
    bool isActive() const { return FTimer.isActive(); }

private:
    quint16 FPort;
    std::unique_ptr<INetUdpSocket> FSocket;
    QTimer FTimer;
};

// The announcer of the programs' default world, owned by the application object.
TEmuAnnouncer& EmuAnnouncer();
