#pragma once
// Writing the register's serial number: allowed only while the register has none (empty or
// all zeros), at most 16 characters.
#include "emulator/EmuDevice.h"

#include <QString>

namespace EmuSerialNumber {
// Whether a serial counts as not set: empty or only "0" characters.
bool IsBlank(const QString& serial);
} // namespace EmuSerialNumber
