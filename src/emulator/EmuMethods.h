#pragma once
// The method table of the emulated driver: for each method its family, handler, side
// (register, driver or dialog) and command code; live properties and write hooks; dynamic
// TCP endpoints. Families fill it through the registration list in EmuMethods.cpp.
#include "driver/FendrixMembers.h"
#include "emulator/EmuConfig.h"
#include "emulator/EmuRecordBytes.h"

#include <functional>
#include <map>
#include <vector>

class TEmuCall;
class TEmuBackend;
class TEmuDevice;

using TEmuHandler = int (*)(TEmuCall& call);
// A raw command of ExchangeBytes: gets the command bytes, fills the answer bytes, returns the
// result code.
using TEmuRawHandler = int (*)(TEmuCall& call, const QByteArray& command, QByteArray& answer);

enum class TEmuSide : quint8 {
    Register, // needs the link to a device; the device's lock is held while it runs
    Driver, // answered by the driver itself, without a device
    Dialog, // opens a settings dialog: no emulator lock is held while it runs
};

struct TEmuMethod {
    const char* family = "";
    TEmuHandler handler = nullptr;
    TEmuSide side = TEmuSide::Register;
    quint16 command = 0; // command code of the synthetic frame: 0x13, or 0xFF41 for FF 41
    bool checkPassword = true; // operator password (when the device checks passwords)
};

// A property whose value is asked for on each read, and a property whose write acts.
using TEmuLiveRead = std::function<QVariant(TEmuBackend& object)>;
using TEmuWriteHook = std::function<void(TEmuBackend& object, const QVariant& value)>;
// What a driver object learns from a device when it connects to it (under the device's lock).
using TEmuConnectHook = void (*)(TEmuBackend& object, TEmuDevice& device);
// TCP endpoints a device answers on besides its configured ones.
using TEmuEndpointProvider = std::function<QList<TEmuEndpoint>(TEmuDevice& device)>;

class TEmuMethodTable {
public:
    TEmuMethodTable();
    // Registers a method; a member registered twice or a property is a programming error.
    void add(TFendrixMember method, TEmuMethod entry);
    void addRegister(const char* family, TFendrixMember method, TEmuHandler handler, quint16 command);
    void addDriver(const char* family, TFendrixMember method, TEmuHandler handler);
    void addLive(TFendrixMember property, TEmuLiveRead read);
    void addWriteHook(TFendrixMember property, TEmuWriteHook hook);
    void addEndpoints(TEmuEndpointProvider provider);
    // A handler that runs after a method's own handler succeeded, so that another family adds
    // its part of the answer or its own change (its state in GetECRStatus, the wares' sums
    // when a receipt closes). A non-zero result of a contributor becomes the call's result.
    void addContributor(TFendrixMember method, TEmuHandler handler);
    void addConnectHook(TEmuConnectHook hook);
    // A raw command: `code` is the command byte, or 0xFE00 | second byte for the FE-prefixed
    // (and 0xFF00 | second byte for the FF-prefixed) commands.
    void addRawCommand(int code, TEmuRawHandler handler);
    // The codec of a family's state record (EmuAddStateCodec, EmuRecordFields.h); a family name
    // or a record type registered twice is a programming error.
    void addStateCodec(TEmuStateCodec codec);
    const std::vector<TEmuStateCodec>& stateCodecs() const { return FCodecs; }
    const TEmuStateCodec* stateCodecOf(std::type_index type) const;

    // Null for a member no family handles: a call of it is refused as not supported by the
    // emulated register (EmuCode::NotModelled), never answered with 0.
    const TEmuMethod* method(TFendrixMember member) const;
    const TEmuLiveRead* live(TFendrixMember member) const;
    const TEmuWriteHook* writeHook(TFendrixMember member) const;
    // The device's configured endpoints and those the families add.
    QList<TEmuEndpoint> endpointsOf(TEmuDevice& device) const;
    const std::vector<TEmuHandler>& contributors(TFendrixMember method) const;
    const std::vector<TEmuConnectHook>& connectHooks() const { return FConnectHooks; }
    TEmuRawHandler rawCommand(int code) const;

private:
    std::vector<TEmuMethod> FMethods;
    std::vector<TEmuLiveRead> FLive;
    std::vector<TEmuWriteHook> FHooks;
    std::vector<TEmuEndpointProvider> FEndpoints;
    std::vector<std::vector<TEmuHandler>> FContributors;
    std::vector<TEmuConnectHook> FConnectHooks;
    std::map<int, TEmuRawHandler> FRawCommands;
    std::vector<TEmuStateCodec> FCodecs;
    std::map<std::type_index, size_t> FCodecByType;
};

// The table of every family, built once on first use.
const TEmuMethodTable& EmuMethods();
