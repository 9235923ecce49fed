#include "EmuDevice.h"

TEmuDevice::TEmuDevice(int id, TEmuDeviceConfig config) : FId(id), FConfig(std::move(config)) {}

void TEmuDevice::setOffline(bool offline)
{
    std::lock_guard guard(FLock);
    FOffline = offline;
}

bool TEmuDevice::offline() const
{
    std::lock_guard guard(FLock);
    return FOffline;
}

void TEmuDevice::startReboot(int calls)
{
    std::lock_guard guard(FLock);
    FRebootCalls = qMax(0, calls);
}

bool TEmuDevice::unavailable()
{
    std::lock_guard guard(FLock);
    if (FOffline)
        return true;
    if (FRebootCalls > 0) {
        --FRebootCalls;
        return true;
    }
    return false;
}
