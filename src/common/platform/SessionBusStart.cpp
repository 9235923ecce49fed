#include "SessionBusStart.h"

#include <QDBusConnection>

#include <system_error>

TSessionBusStart::TSessionBusStart()
{
    try {
        FThread = std::thread([] { QDBusConnection::sessionBus(); });
    } catch (const std::system_error&) {
        // No thread to be had: the connection is made where it is first needed, as always.
    }
}

TSessionBusStart::~TSessionBusStart()
{
    if (FThread.joinable())
        FThread.join();
}
