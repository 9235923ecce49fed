#pragma once
// Export of the fiscal storage's document archive to a file by the emulated driver.
#include "emulator/EmuDevice.h"

#include <QList>

struct TEmuArchiveState : TEmuFamilyState {
    explicit TEmuArchiveState(TEmuDevice&) { }
    bool reading = false; // FNBeginReadArchive called
    QList<int> documents; // numbers read with FNReadArchiveItem
};
