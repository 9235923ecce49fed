// The service family: SetPointPosition, SetSCPassword, ResetSettings, InitEEPROM,
// ResetSummary and the authorisation key (WriteAuthKey, RewriteAuthKey, ResetAuthKey).
#include "emulator/families/emuService.h"

#include "common/numbers/Hex.h"
#include "emulator/EmuCall.h"
#include "emulator/EmuMethods.h"
#include "emulator/EmuRecordFields.h"
#include "emulator/families/emuFN.h"
#include "emulator/families/emuPaper.h"
#include "emulator/families/emuRegisters.h"
#include "emulator/families/emuStatus.h"
#include "emulator/families/emuTables.h"

using enum TFendrixMember;

namespace {

constexpr qint64 MaxSCPassword = 99999999; // eight digits

int DoSetPointPosition(TEmuCall& call)
{
    const bool twoDecimals = call.inBool(PointPosition);
    // The flag is echoed as one byte, 1 for two decimals and 0 otherwise.
    call.input(EmuBytes({twoDecimals ? 1 : 0}));
    call.device().state<TEmuStatusState>().pointPosition = twoDecimals;
    return EmuCode::Ok;
}

int DoSetSCPassword(TEmuCall& call)
{
    const int current = call.inInt(SCPassword);
    const int next = call.inInt(NewSCPassword);
    // Both passwords are echoed as four-byte values before any check, so a refused call still
    // records its input.
    call.inputInt(quint32(current), 4);
    call.inputInt(quint32(next), 4);
    TEmuDeviceConfig& config = call.device().config();
    // The current password is checked first, so a wrong one answers WrongPassword even when the
    // new one is out of range.
    if (current != config.scPassword)
        return EmuCode::WrongPassword;
    // Negative values are refused as well as anything over eight digits, e.g. 100000000.
    if (next < 0 || next > MaxSCPassword)
        return EmuCode::OutOfRange;
    config.scPassword = next;
    return EmuCode::Ok;
}

// Tables and fonts back to the preset.
int DoResetSettings(TEmuCall& call)
{
    TEmuDevice& device = call.device();
    EmuTables::Reset(device);
    EmuPaper::ResetFonts(device);
    // Counts how many times settings were reset; InitEEPROM reaches this handler too.
    ++device.state<TEmuServiceState>().resets;
    return EmuCode::Ok;
}

int DoResetSummary(TEmuCall& call)
{
    TEmuDevice& device = call.device();
    // Refused while the fiscal storage's session is open. Otherwise all 256 cash and 256 operation
    // registers are zeroed, each under its own lock, while the extended cash registers and
    // non-clearable sums are left as they are.
    if (EmuFN::SessionOpen(device))
        return EmuCode::SessionMustBeClosed;
    for (int n = 0; n < EmuRegisters::Count; ++n) {
        EmuRegisters::SetCash(device, n, Currency());
        EmuRegisters::SetOperation(device, n, 0);
    }
    return EmuCode::Ok;
}

// The key as 16 bytes of hex text; -3 (a driver-side argument error) for any other text.
std::optional<QByteArray> ParseKey(const QString& text)
{
    QString digits = text;
    // Spaces are dropped first, so grouped hex such as "0A 1B …" is accepted; what remains must be
    // exactly twice AuthKeySize hex digits.
    digits.remove(QLatin1Char(' '));
    if (digits.size() != 2 * EmuService::AuthKeySize)
        return std::nullopt;
    for (QChar c : digits)
        if (!isxdigit(c.toLatin1()))
            return std::nullopt;
    return HexToBytes(digits);
}

int StoreKey(TEmuCall& call, bool rewrite)
{
    const std::optional<QByteArray> key = ParseKey(call.inString(AuthKey));
    // Malformed text answers before anything is echoed, so the input stays empty.
    if (!key)
        return EmuCode::BadArgument;
    call.input(*key);
    auto& state = call.device().state<TEmuServiceState>();
    // WriteAuthKey refuses while a key is stored; RewriteAuthKey replaces it either way.
    if (!rewrite && state.authKey)
        return EmuCode::WrongState;
    state.authKey = *key;
    return EmuCode::Ok;
}

int DoWriteAuthKey(TEmuCall& call) { return StoreKey(call, false); }

int DoRewriteAuthKey(TEmuCall& call) { return StoreKey(call, true); }

int DoResetAuthKey(TEmuCall& call)
{
    // After a reset no key is held, so WriteAuthKey succeeds again and AuthKey returns an empty
    // array.
    call.device().state<TEmuServiceState>().authKey.reset();
    return EmuCode::Ok;
}

} // namespace

namespace EmuService {

QByteArray AuthKey(TEmuDevice& device)
{
    TEmuDeviceLock lock(device.mutex());
    // Read under the device lock; with no key stored the result is an empty array.
    return device.state<TEmuServiceState>().authKey.value_or(QByteArray());
}

} // namespace EmuService

// ---- Saved fields (EmuRecordFields.h) ----

template <typename Io> void Fields(Io& io, TEmuServiceState& x) { io(x.authKey, x.resets); }

void RegisterEmuService(TEmuMethodTable& table)
{
    EmuAddStateCodec<TEmuServiceState>(table, "service");
    constexpr const char* family = "service";
    table.addRegister(family, SetPointPosition, DoSetPointPosition, 0x2B);
    table.addRegister(family, SetSCPassword, DoSetSCPassword, 0xFE15);
    table.addRegister(family, ResetSettings, DoResetSettings, 0x16);
    // InitEEPROM shares the ResetSettings handler, so it resets tables and fonts and counts a
    // reset as well.
    table.addRegister(family, InitEEPROM, DoResetSettings, 0x14);
    table.addRegister(family, ResetSummary, DoResetSummary, 0x27);
    table.addRegister(family, WriteAuthKey, DoWriteAuthKey, 0xFE20);
    table.addRegister(family, RewriteAuthKey, DoRewriteAuthKey, 0xFE21);
    table.addRegister(family, ResetAuthKey, DoResetAuthKey, 0xFE22);
}
