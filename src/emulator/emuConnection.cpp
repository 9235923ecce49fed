// The connection family: the link's life (Connect, Disconnect, Connected), the driver's
// settings dialog and stored settings, and the reset of the last result.
#include "emulator/EmuCall.h"
#include "emulator/EmuMethods.h"
#include "emulator/EmuUi.h"
#include "emulator/EmuWorld.h"

using enum TFendrixMember;

namespace {

// Collects the six connection inputs of the call into one settings value, which ShowProperties
// passes to the dialog as its starting values and SaveParams stores as they are.
TEmuConnectionSettings SettingsOf(const TEmuCall& call)
{
    TEmuConnectionSettings s;
    s.connectionType = call.inInt(ConnectionType);
    s.comNumber = call.inInt(ComNumber);
    s.baudRate = call.inInt(BaudRate);
    s.computerName = call.inString(ComputerName);
    s.tcpPort = call.inInt(TCPPort);
    s.timeout = call.inInt(Timeout);
    return s;
}

int DoConnect(TEmuCall&)
{
    // The link is made by the call itself.
    return EmuCode::Ok;
}

// Drops the link of the call's driver object and answers Ok whatever its state was.
int DoDisconnect(TEmuCall& call)
{
    call.object().disconnect();
    return EmuCode::Ok;
}

int DoShowProperties(TEmuCall& call)
{
    // The dialog starts from the call's own inputs and gets the parent window from ParentWnd; an
    // empty result, a dialog left without a choice, changes nothing and still answers Ok.
    const auto chosen = EmuUi().showProperties(SettingsOf(call), call.inInt(ParentWnd));
    if (chosen) {
        call.out(ConnectionType, chosen->connectionType);
        call.out(ComNumber, chosen->comNumber);
        call.out(BaudRate, chosen->baudRate);
        call.out(ComputerName, chosen->computerName);
        call.out(TCPPort, chosen->tcpPort);
        call.out(Timeout, chosen->timeout);
        // The chosen settings are written back as outputs and stored, and then the current link,
        // made with the earlier settings, is dropped.
        call.world().setStoredSettings(*chosen);
        call.object().disconnect();
    }
    return EmuCode::Ok;
}

int DoSaveParams(TEmuCall& call)
{
    call.world().setStoredSettings(SettingsOf(call));
    return EmuCode::Ok;
}

// Answers Ok without changing any state here.
int DoClearResult(TEmuCall&)
{
    return EmuCode::Ok;
}

} // namespace

void RegisterEmuConnection(TEmuMethodTable& table)
{
    constexpr const char* family = "connection";
    // Only Connect has a register command code, 0xFC; the other three are driver-side, and
    // ShowProperties runs on the dialog side.
    table.addRegister(family, Connect, DoConnect, 0xFC);
    table.addDriver(family, Disconnect, DoDisconnect);
    table.addDriver(family, SaveParams, DoSaveParams);
    table.addDriver(family, ClearResult, DoClearResult);
    table.add(ShowProperties, TEmuMethod{family, DoShowProperties, TEmuSide::Dialog, 0, false});
    // Connected is read live from the object; writing true connects and discards the result code,
    // and writing false disconnects.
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
