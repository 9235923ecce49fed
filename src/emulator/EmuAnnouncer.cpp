/*
 * Sends UDP announcements for the emulated world, one datagram per TCP endpoint of each device,
 * either on demand or on each tick of a timer. The socket is created lazily by the first send and
 * kept for later ones. One shared announcer is created on first use and parented to the
 * application object.
 */
#include "EmuAnnouncer.h"

#include "common/errors/Errors.h"
#include "emulator/EmuMethods.h"
#include "emulator/EmuWorld.h"

#include <QCoreApplication>
#include <QPointer>

TEmuAnnouncer::TEmuAnnouncer(quint16 port, QObject* parent) : QObject(parent), FPort(port)
{
    // The timer's tick discards announceNow's count.
    connect(&FTimer, &QTimer::timeout, this, [this] { announceNow(); });
}

QByteArray TEmuAnnouncer::datagram(const QString& serial, const QString& address, int port)
{
    return QStringLiteral("SN:%1;IP:%2; port:%3").arg(serial, address, QString::number(port)).toLatin1();
}

int TEmuAnnouncer::announceNow()
{
    int sent = 0;
    auto& world = EmuWorld();
    for (int i = 0, n = world.deviceCount(); i < n; ++i) {
        const auto device = world.devicePtr(i);
        // A slot with no device is skipped and counts nothing.
        if (!device)
            continue;
        QString serial;
        QList<TEmuEndpoint> endpoints;
        {
            TEmuDeviceLock guard(device->mutex());
            serial = device->config().serial;
            endpoints = EmuMethods().endpointsOf(*device);
        }
        for (const auto& endpoint : endpoints)
            sent += sendRaw(datagram(serial, endpoint.host, endpoint.port)) ? 1 : 0;
    }
    return sent;
}

bool TEmuAnnouncer::sendRaw(const QByteArray& datagram)
{
    // A failed socket creation leaves FSocket empty, so the next send tries to create it again.
    if (!FSocket) {
        try {
            FSocket = NetSockets().NewUdpSocket();
        } catch (const EError&) {
            return false;
        }
    }
    // A datagram counts as sent only when the whole of it went out.
    return FSocket->SendToLocalHost(datagram, FPort) == datagram.size();
}

void TEmuAnnouncer::start(int intervalMs) { FTimer.start(intervalMs); }

void TEmuAnnouncer::stop() { FTimer.stop(); }

TEmuAnnouncer& EmuAnnouncer()
{
    // Owned by the application object, so that its socket closes while Qt still runs.
    static QPointer<TEmuAnnouncer> announcer;
    // The QPointer empties if the announcer is deleted, and a new one is then created on the next
    // use.
    if (!announcer)
        announcer = new TEmuAnnouncer(TEmuAnnouncer::DefaultPort, QCoreApplication::instance());
    return *announcer;
}
