#pragma once
// Raw commands of an emulated device (ExchangeBytes): the state the built-in commands keep.
#include "emulator/EmuDevice.h"

#include <QByteArray>

struct TEmuRawState : TEmuFamilyState {
    explicit TEmuRawState(TEmuDevice&) { }
    QByteArray lastDocumentDate; // the four parameter bytes of FE E2
    bool ethernet100 = false; // FE 0E 01 xx
    int dfuRequests = 0; // FE ED
};

namespace EmuRaw {
// The key of a command in the raw command table (0x13, or 0xFE00 | second byte).
int CommandKey(const QByteArray& command);
// The firmware version text of the upgrade board (FE EB).
QString BoardVersion();
} // namespace EmuRaw
