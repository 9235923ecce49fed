#pragma once
// The fiscal memory of a register without a fiscal storage (the legacy preset): its
// fiscalisations, session records, flags and the EKLZ; what the long and short status report
// of it. Registers with a fiscal storage have no fiscal memory: their flags stay clear.
#include "emulator/EmuDevice.h"

#include <QString>

struct TEmuFiscalMemoryState : TEmuFamilyState {
    explicit TEmuFiscalMemoryState(TEmuDevice& device);
    bool present = false; // the device has a fiscal memory
    int registrations = 0; // fiscalisations made
    int maxRegistrations = 16;
    int capacity = 2100; // records (fiscalisations and session totals)
    QString inn; // of the last fiscalisation
    bool fm2Present = false;
    bool batteryLow = false;
    bool overflow = false;
    bool lastRecordCorrupted = false;
    bool corruptedRecords = false; // three or more records corrupted
    bool corruptedFiscalization = false;
    bool aspdMode = false;
    bool taxPasswordBlocked = false;
    int resultCode = 0; // of the fiscal memory, in the short status
    int eklzResultCode = 0;
};

namespace EmuFiscalMemory {
// The fiscal memory's flag byte: bit 0 FM1, 1 FM2, 2 licence, 3 overflow, 4 battery low,
// 5 last record corrupted, 6 session open, 7 24 hours over; and the extended byte: bit 0
// three or more records corrupted, 1 fiscalisation record corrupted, 2 locked by a wrong tax
// password.
int Flags(TEmuDevice& device);
int FlagsEx(TEmuDevice& device);
// Seeds the state (tests, and the tax officer's fiscalisations).
template <typename Fn> void Change(TEmuDevice& device, Fn change)
{
    TEmuDeviceLock lock(device.mutex());
    change(device.state<TEmuFiscalMemoryState>());
}
} // namespace EmuFiscalMemory
