// The connection family: the link's life (Connect, Disconnect, Connected, WaitConnection),
// the driver's settings dialog and stored settings, port locks, exchange parameters, Ping,
// RebootKKT and the reset of the last result.
#include "emulator/families/emuConnection.h"

#include "emulator/EmuCall.h"
#include "emulator/EmuMethods.h"
#include "emulator/EmuRecordFields.h"
#include "emulator/EmuUi.h"
#include "emulator/EmuWorld.h"
#include "emulator/families/emuFN.h"
#include "emulator/families/emuPaper.h"
#include "emulator/families/emuTables.h"

#include <optional>

using enum TFendrixMember;

namespace {

int DoConnect(TEmuCall&)
{
    // The link is made by the call itself.
    return EmuCode::Ok;
}

// Only the driver object's link is dropped here; the same disconnect also follows an accepted
// settings dialog and RebootKKT.
int DoDisconnect(TEmuCall& call)
{
    call.object().disconnect();
    return EmuCode::Ok;
}

// Opens the settings dialog on the object's current settings, parented to the ParentWnd window.
// When the user accepts, the settings go to this object, are stored in the world (the same store
// SaveParams writes) and the link is dropped, so a link made under the old settings is not kept. A
// cancelled dialog changes nothing, and both outcomes return Ok.
int DoShowProperties(TEmuCall& call)
{
    const auto chosen = EmuUi().showProperties(call.object().connectionSettings(), call.inInt(ParentWnd));
    if (chosen) {
        call.object().setConnectionSettings(*chosen, false);
        EmuWorld().setStoredSettings(*chosen);
        call.object().disconnect();
    }
    return EmuCode::Ok;
}

// Stores the object's current settings as they are, without showing a dialog.
int DoSaveParams(TEmuCall& call)
{
    EmuWorld().setStoredSettings(call.object().connectionSettings());
    return EmuCode::Ok;
}

// There is no result kept here to reset, so this always succeeds.
int DoClearResult(TEmuCall&) { return EmuCode::Ok; }

// The world's code is returned unchanged; the lock is taken in the name of this object's id, which
// UnlockPort must present again.
int DoLockPort(TEmuCall& call) { return EmuWorld().lockPort(call.inInt(ComNumber), call.object().id()); }

// Unlocks only under this object's id; the world's outcome is not passed on, so this always
// returns Ok.
int DoUnlockPort(TEmuCall& call)
{
    EmuWorld().unlockPort(call.inInt(ComNumber), call.object().id());
    return EmuCode::Ok;
}

// Frees the port whoever holds it, since no owner id is given.
int DoAdminUnlockPort(TEmuCall& call)
{
    EmuWorld().adminUnlockPort(call.inInt(ComNumber));
    return EmuCode::Ok;
}

int DoAdminUnlockPorts(TEmuCall&)
{
    EmuWorld().adminUnlockPorts();
    return EmuCode::Ok;
}

// Polls every 100 ms until `poll` gives a result, or gives `expired` once ConnectionTimeout
// has passed on the clock (the longest time-out included: the deadline is 64-bit).
template <class Poll> int PollUntilTimeout(TEmuCall& call, int expired, Poll poll)
{
    // Timeout trace for ConnectionTimeout 250: polls at 0, 100 and 200 ms fail, the third sleep is
    // cut to 50, a poll at 250 fails, left is 0, and `expired` is returned. poll runs before the
    // deadline is checked, so it runs at least once even with a time-out of 0 or below (clamped to
    // 0).
    constexpr qint64 PollMs = 100;
    auto clock = EmuWorld().clock();
    const qint64 deadline = clock->stamp() + qMax(0, call.inInt(ConnectionTimeout));
    for (;;) {
        if (const std::optional<int> code = poll())
            return *code;
        const qint64 left = deadline - clock->stamp();
        if (left <= 0)
            return expired;
        // Sleeps at most until the deadline, so the last poll is not late; the value is at most
        // 100 and fits an int.
        clock->sleep(int(qMin(PollMs, left)));
    }
}

// 0 once the device answers, else -1 after ConnectionTimeout (counted on the clock).
int DoWaitConnection(TEmuCall& call)
{
    // Each poll tries a fresh connect, and its error code is ignored. A device that exists but
    // reports itself unavailable counts as not answering yet.
    return PollUntilTimeout(call, EmuCode::NoAnswer, [&call]() -> std::optional<int> {
        int code = 0;
        auto device = call.object().connect(code);
        if (device && !device->unavailable())
            return EmuCode::Ok;
        return std::nullopt;
    });
}

// 0 once no receipt or other document is open, else refused (wrong receipt state) after
// ConnectionTimeout (counted on the clock); -1 when the device does not answer.
int DoWaitForCheckClose(TEmuCall& call)
{
    // Unlike WaitConnection, a missing or unavailable device ends the wait at once with NoAnswer.
    // The device mutex is held while both the paper state and the FN's open document are read, so
    // they are seen together.
    return PollUntilTimeout(call, EmuCode::WrongReceiptState, [&call]() -> std::optional<int> {
        int code = 0;
        auto device = call.object().connect(code);
        if (!device || device->unavailable())
            return EmuCode::NoAnswer;
        TEmuDeviceLock lock(device->mutex());
        if (device->state<TEmuPaperState>().nonfiscalOpen || EmuFN::OpenDocument(*device) != 0)
            return std::nullopt;
        return EmuCode::Ok;
    });
}

// Echoes the interface code as one input byte before checking it, so a refused request still
// records its byte. `state` is set even when the code is refused. Only the interfaces created by
// the constructor exist, so Set can never add one.
int ExchangeInterface(TEmuCall& call, TEmuConnectionState*& state)
{
    const int code = call.inInt(PortNumber);
    call.inputInt(quint32(code), 1);
    state = &call.device().state<TEmuConnectionState>();
    return state->exchange.contains(code) ? EmuCode::Ok : EmuCode::OutOfRange;
}

int DoGetExchangeParam(TEmuCall& call)
{
    TEmuConnectionState* state = nullptr;
    if (const int code = ExchangeInterface(call, state))
        return code;
    const TEmuExchangeParams params = state->exchange.value(call.inInt(PortNumber));
    call.out(BaudRate, params.baudRate);
    call.out(Timeout, params.timeout);
    call.out(TCPPort, params.tcpPort);
    return EmuCode::Ok;
}

// Only the baud code is range-checked (0 to 9). Timeout and TCP port are stored as sent, and all
// three fields are replaced together.
int DoSetExchangeParam(TEmuCall& call)
{
    TEmuConnectionState* state = nullptr;
    if (const int code = ExchangeInterface(call, state))
        return code;
    const int baud = call.inInt(BaudRate);
    if (baud < 0 || baud > 9)
        return EmuCode::OutOfRange;
    state->exchange[call.inInt(PortNumber)] = {baud, call.inInt(Timeout), call.inInt(TCPPort)};
    return EmuCode::Ok;
}

// Sends no network traffic. A trimmed host that is a local name, any 127.x address or exactly ::1
// answers with result 0 in 1 ms. Every other host gives PingUnreachable with time 0.
int DoPing(TEmuCall& call)
{
    const QString host = call.inString(URL).trimmed();
    const bool loopback
        = TEmuWorld::isLocalName(host) || host.startsWith(QLatin1String("127.")) || host == QLatin1String("::1");
    call.out(PingResult, loopback ? 0 : EmuConnection::PingUnreachable);
    call.out(PingTime, loopback ? 1 : 0);
    return EmuCode::Ok;
}

// The network table's values are applied before the reboot starts. The configured rebootCalls go
// to startReboot, and the link is dropped afterwards, so the next call must connect again.
int DoRebootKKT(TEmuCall& call)
{
    TEmuDevice& device = call.device();
    EmuTables::ApplyNetwork(device);
    device.startReboot(device.config().rebootCalls);
    call.object().disconnect();
    return EmuCode::Ok;
}

} // namespace

// Interfaces 0, 1, 2, 3 and 128 start with the configured baud code, a timeout of 100 and the
// first endpoint's port. For example, with no endpoints every interface gets port 7779.
TEmuConnectionState::TEmuConnectionState(TEmuDevice& device)
{
    const TEmuDeviceConfig& config = device.config();
    const int tcpPort = config.endpoints.isEmpty() ? 7779 : config.endpoints.first().port;
    for (int code : {0, 1, 2, 3, 128})
        exchange.insert(code, TEmuExchangeParams {config.baudCode, 100, tcpPort});
}

// An unknown interface code gives the struct's defaults (baud 6, timeout 100, port 7779) through
// QMap::value.
TEmuExchangeParams EmuConnection::ExchangeParams(TEmuDevice& device, int interfaceCode)
{
    TEmuDeviceLock lock(device.mutex());
    return device.state<TEmuConnectionState>().exchange.value(interfaceCode);
}

// ---- Saved fields (EmuRecordFields.h) ----

template <typename Io> void Fields(Io& io, TEmuExchangeParams& x) { io(x.baudRate, x.timeout, x.tcpPort); }

template <typename Io> void Fields(Io& io, TEmuConnectionState& x) { io(x.exchange); }

// Register methods carry their command codes. Writing Connected true connects and discards the
// error code; writing false disconnects.
void RegisterEmuConnection(TEmuMethodTable& table)
{
    EmuAddStateCodec<TEmuConnectionState>(table, "connection");
    constexpr const char* family = "connection";
    table.addRegister(family, Connect, DoConnect, 0xFC);
    table.addDriver(family, Disconnect, DoDisconnect);
    table.addDriver(family, SaveParams, DoSaveParams);
    table.addDriver(family, ClearResult, DoClearResult);
    table.addDriver(family, LockPort, DoLockPort);
    table.addDriver(family, UnlockPort, DoUnlockPort);
    table.addDriver(family, AdminUnlockPort, DoAdminUnlockPort);
    table.addDriver(family, AdminUnlockPorts, DoAdminUnlockPorts);
    table.addDriver(family, WaitConnection, DoWaitConnection);
    table.addDriver(family, WaitForCheckClose, DoWaitForCheckClose);
    table.addDriver(family, Ping, DoPing);
    table.addRegister(family, GetExchangeParam, DoGetExchangeParam, 0x15);
    table.addRegister(family, SetExchangeParam, DoSetExchangeParam, 0x14);
    table.addRegister(family, RebootKKT, DoRebootKKT, 0xFEF3);
    table.add(ShowProperties, TEmuMethod {family, DoShowProperties, TEmuSide::Dialog, 0, false});
    table.addLive(Connected, [](TEmuBackend& object) { return QVariant(object.connected()); });
    table.addWriteHook(Connected, [](TEmuBackend& object, const QVariant& value) {
        if (value.toBool()) {
            int code = 0;
            object.connect(code);
        } else {
            object.disconnect();
        }
    });
}
