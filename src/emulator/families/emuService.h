#pragma once
// Service and programming of an emulated device: decimal point, service-centre password,
// resets and the authorisation key. The serial number is the family emuSerialNumber, the
// clock emuDateTime.
#include "emulator/EmuDevice.h"

#include <QByteArray>

#include <optional>

struct TEmuServiceState : TEmuFamilyState {
    explicit TEmuServiceState(TEmuDevice&) { }
    std::optional<QByteArray> authKey; // 16 bytes once written
    int resets = 0; // ResetSettings and InitEEPROM calls that succeeded
};

namespace EmuService {
constexpr int AuthKeySize = 16;
// The written authorisation key (tests); empty when none is written.
QByteArray AuthKey(TEmuDevice& device);
} // namespace EmuService
