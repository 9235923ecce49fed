#pragma once
// Logical devices, device search and the print server of the emulated driver: driver-side
// methods over the world's stored logical devices and its virtual serial ports.
#include "emulator/EmuWorld.h"

namespace EmuLogicDevices {
// Test face: the stored logical devices and the active number (none when the store could not
// be read).
TEmuLogicalDevices Snapshot(TEmuWorld& world);
} // namespace EmuLogicDevices
