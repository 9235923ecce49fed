#pragma once
// One emulated register: its configuration, one state record per family (created on first
// use) and its lock, held for a whole method call.
#include "emulator/EmuConfig.h"
#include "emulator/EmuStates.h"

#include <mutex>

class TEmuWorld;

// Base of the per-device state record of a family. A family's record is constructed from
// the device (TState(TEmuDevice&)) the first time the family touches it.
struct TEmuFamilyState {
    virtual ~TEmuFamilyState() = default;
};

class TEmuDevice {
public:
    TEmuDevice(int id, TEmuDeviceConfig config);
    TEmuDevice(const TEmuDevice&) = delete;
    TEmuDevice& operator=(const TEmuDevice&) = delete;

    // Position in the world (0 is the default device).
    int id() const { return FId; }
    // The configuration; change it only under the device's lock.
    const TEmuDeviceConfig& config() const { return FConfig; }
    TEmuDeviceConfig& config() { return FConfig; }
    std::recursive_mutex& mutex() const { return FLock; }

    // The state record of a family, created on first use (under the device's lock).
    template <typename S>
    S& state()
    {
        std::lock_guard guard(FLock);
        return FStates.get<S>(*this);
    }

    // Device switches: offline (every register call gives -1) and a reboot window (the
    // next `calls` register calls give -1).
    void setOffline(bool offline);
    bool offline() const;
    void startReboot(int calls);
    // Consumes one call of the reboot window; true while the device does not answer.
    bool unavailable();

private:
    int FId;
    TEmuDeviceConfig FConfig;
    mutable std::recursive_mutex FLock;
    TEmuStateStore<TEmuFamilyState> FStates;
    bool FOffline = false;
    int FRebootCalls = 0;
};

// Holds a device's lock for a scope (tests reading or seeding state while workers run).
using TEmuDeviceLock = std::lock_guard<std::recursive_mutex>;
