#pragma once
// The IBM printer mode of an emulated device: GetShortIBMStatus and GetIBMStatus give the
// eight status bytes made from the paper, the cover, the drawer and the register mode, the
// flags, the document and receipt counters and the start of the open session.
#include "emulator/EmuDevice.h"

#include <array>

namespace EmuIBM {
// The status bytes 1..8 as the device reports them now.
std::array<int, 8> StatusBytes(TEmuDevice& device);
} // namespace EmuIBM
