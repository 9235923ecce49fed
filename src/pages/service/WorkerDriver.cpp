/*
 * Copies the eleven connection members of one driver object into a list under its lock. It then
 * replays them as setters on a fresh object, in the same order.
 */
#include "pages/service/WorkerDriver.h"

using enum TFendrixMember;

namespace {
constexpr TFendrixMember ConnectionMembers[] = {
    ConnectionType, ProtocolType, ComNumber, BaudRate, ComputerName, IPAddress, UseIPAddress, TCPPort,
    Timeout, TCPConnectionTimeout, Password,
};
}

TDriverConnection TDriverConnection::Of(TDriver& driver)
{
    TFendrixLock lock(driver);
    TDriverConnection connection;
    for (TFendrixMember member : ConnectionMembers)
        connection.FValues.emplace_back(member, driver.get(member));
    return connection;
}

std::unique_ptr<TDriver> TDriverConnection::NewDriver() const
{
    auto driver = std::make_unique<TDriver>();
    // Members are set in list order, so ConnectionType and ProtocolType are applied before the
    // port and network values.
    for (const auto& [member, value] : FValues)
        driver->set(member, value);
    return driver;
}
