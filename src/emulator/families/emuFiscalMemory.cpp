// The fiscal memory family: its part of GetECRStatus and GetShortECRStatus.
#include "emulator/families/emuFiscalMemory.h"

#include "emulator/EmuCall.h"
#include "emulator/EmuMethods.h"
#include "emulator/EmuRecordFields.h"
#include "emulator/families/emuFN.h"

using enum TFendrixMember;

// A legacy register comes fiscalised once, with its fiscal memory and EKLZ in order.
TEmuFiscalMemoryState::TEmuFiscalMemoryState(TEmuDevice& device) : present(device.config().preset == TEmuPreset::Legacy)
{
    // Only the Legacy preset has fiscal memory; it starts with one registration and an INN already
    // in place.
    if (present) {
        registrations = 1;
        inn = QStringLiteral("7701234560");
    }
}

namespace {

// Records used: the fiscalisations and one total per closed session.
int RecordsUsed(TEmuDevice& device, const TEmuFiscalMemoryState& s)
{
    // Example: with session 5 open, 4 sessions are closed, and with one registration that makes 5
    // records; qMax keeps a session number of 0 from giving a negative count.
    const int closed = EmuFN::SessionNumber(device) - (EmuFN::SessionOpen(device) ? 1 : 0);
    return s.registrations + qMax(0, closed);
}

int DoLongStatus(TEmuCall& call)
{
    TEmuDevice& device = call.device();
    const auto& s = device.state<TEmuFiscalMemoryState>();
    // Without fiscal memory the contributor adds nothing to the status and still succeeds.
    if (!s.present)
        return EmuCode::Ok;
    const bool sessionOpen = EmuFN::SessionOpen(device);
    call.out(RegistrationNumber, s.registrations);
    call.out(FreeRegistration, s.maxRegistrations - s.registrations);
    // The free record count never goes below zero, even when more records are used than the
    // capacity allows.
    call.out(FreeRecordInFM, qMax(0, s.capacity - RecordsUsed(device, s)));
    // 0 a fiscalisation is the last record, 1 a session total.
    call.out(LastFMRecordType, RecordsUsed(device, s) > s.registrations ? 1 : 0);
    call.out(INN, s.inn);
    call.out(FMFlags, EmuFiscalMemory::Flags(device));
    call.out(FMFlagsEx, EmuFiscalMemory::FlagsEx(device));
    // The first fiscal memory is always reported present, matching bit 0 of Flags.
    call.out(FM1IsPresent, true);
    call.out(FM2IsPresent, s.fm2Present);
    call.out(FMOverflow, s.overflow);
    call.out(IsBatteryLow, s.batteryLow);
    call.out(IsLastFMRecordCorrupted, s.lastRecordCorrupted);
    call.out(IsFMSessionOpen, sessionOpen);
    call.out(IsFM24HoursOver, EmuFN::SessionOver24h(device));
    call.out(IsCorruptedFMRecords, s.corruptedRecords);
    call.out(IsCorruptedFiscalizationInfo, s.corruptedFiscalization);
    call.out(IsASPDMode, s.aspdMode);
    call.out(IsBlockedByWrongTaxPassword, s.taxPasswordBlocked);
    return EmuCode::Ok;
}

int DoShortStatus(TEmuCall& call)
{
    const auto& s = call.device().state<TEmuFiscalMemoryState>();
    if (!s.present)
        return EmuCode::Ok;
    call.out(FMResultCode, s.resultCode);
    call.out(EKLZResultCode, s.eklzResultCode);
    return EmuCode::Ok;
}

} // namespace

namespace EmuFiscalMemory {

int Flags(TEmuDevice& device)
{
    TEmuDeviceLock lock(device.mutex());
    const auto& s = device.state<TEmuFiscalMemoryState>();
    if (!s.present)
        return 0;
    // Bit 0 is always set; then come the second memory, registered, overflow, low battery, a
    // corrupted last record, an open session and a session over 24 hours. Example: registered with
    // an open session and nothing else gives 1 + 4 + 64 = 69.
    const bool bits[] = {true, s.fm2Present, s.registrations > 0, s.overflow, s.batteryLow, s.lastRecordCorrupted,
        EmuFN::SessionOpen(device), EmuFN::SessionOver24h(device)};
    int flags = 0;
    for (int bit = 0; bit < 8; ++bit)
        flags |= bits[bit] ? 1 << bit : 0;
    return flags;
}

int FlagsEx(TEmuDevice& device)
{
    TEmuDeviceLock lock(device.mutex());
    const auto& s = device.state<TEmuFiscalMemoryState>();
    if (!s.present)
        return 0;
    // Bit 0 is corrupted records, bit 1 corrupted fiscalisation data, bit 2 the tax password
    // block; it is 0 without fiscal memory.
    return (s.corruptedRecords ? 1 : 0) | (s.corruptedFiscalization ? 2 : 0) | (s.taxPasswordBlocked ? 4 : 0);
}

} // namespace EmuFiscalMemory

// ---- Saved fields (EmuRecordFields.h) ----

template <typename Io> void Fields(Io& io, TEmuFiscalMemoryState& x)
{
    io(x.present, x.registrations, x.maxRegistrations, x.capacity, x.inn, x.fm2Present, x.batteryLow, x.overflow,
        x.lastRecordCorrupted, x.corruptedRecords, x.corruptedFiscalization, x.aspdMode, x.taxPasswordBlocked,
        x.resultCode, x.eklzResultCode);
}

// Counts a register can reach (and arithmetic on them cannot overflow).
bool Valid(const TEmuFiscalMemoryState& x)
{
    // Each count must lie between 0 and 1000000 inclusive.
    const auto count = [](int n) { return n >= 0 && n <= 1000000; };
    return count(x.registrations) && count(x.maxRegistrations) && count(x.capacity);
}

void RegisterEmuFiscalMemory(TEmuMethodTable& table)
{
    EmuAddStateCodec<TEmuFiscalMemoryState>(table, "fiscal memory");
    // The family only contributes to the two status methods and registers no methods of its own.
    table.addContributor(GetECRStatus, DoLongStatus);
    table.addContributor(GetShortECRStatus, DoShortStatus);
}
