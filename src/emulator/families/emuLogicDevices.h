#pragma once
// Logical devices, device search and the print server of the emulated driver: driver-side
// methods over the world's stored logical devices and its virtual serial ports.
#include "emulator/EmuWorld.h"

#include <QList>
#include <QString>

#include <vector>

// A logical device of the driver's stored settings: a named connection profile.
struct TEmuLogicalDevice {
    int number = 0;
    QString name;
    int baudRate = 0;
    int comNumber = 1;
    QString computerName;
    int timeout = 0;
};

// The logical devices and the number of the active one (0: none).
struct TEmuLogicalDevices {
    QList<TEmuLogicalDevice> records;
    int active = 0;
};

// Their record, kept in the store under the world's key like a register's family
// (TEmuWorld::withLogicalDevices).
struct TEmuLogicalDevicesState : TEmuFamilyState {
    explicit TEmuLogicalDevicesState(TEmuDevice&) { }
    TEmuLogicalDevices devices;
};

// The records the world keeps under its own key: the logical devices'.
const std::vector<TEmuStateCodec>& EmuWorldRecordCodecs();

namespace EmuLogicDevices {
// Test face: the stored logical devices and the active number (none when the store could not
// be read).
TEmuLogicalDevices Snapshot(TEmuWorld& world);
} // namespace EmuLogicDevices
