#pragma once
// The register clock of an emulated device: the world clock's time plus the device's offset.
#include "emulator/EmuDevice.h"

#include <QDateTime>

#include <optional>

struct TEmuDateTimeState : TEmuFamilyState {
    explicit TEmuDateTimeState(TEmuDevice&) { }
    qint64 offsetMs = 0;
    std::optional<QDate> pendingDate; // SetDate waiting for ConfirmDate
};

namespace EmuDateTime {
// The register's current date and time (documents, sessions and the FN take it).
QDateTime Now(TEmuDevice& device);
// Sets the register's time (tests): the offset becomes the difference to the world clock.
void Set(TEmuDevice& device, const QDateTime& time);
} // namespace EmuDateTime
