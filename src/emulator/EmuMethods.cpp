// The method table and the list of emulator families.
//
// How a family is added: write emuXxx.h/.cpp with
//   - its per-device state record (a TEmuFamilyState built from the device on first use,
//     reached through device.state<TEmuXxxState>()), and per-object driver-side state if any
//     (a TEmuObjectState reached through object.state<...>());
//   - its handlers, int Handler(TEmuCall&), reading inputs with call.in<T>(member), writing
//     outputs with call.out(member, value), declaring frame bytes with call.input() and
//     call.answer(), and returning the result code (EmuErrors.h);
//   - `void RegisterEmuXxx(TEmuMethodTable& table)`, which adds its methods (addRegister
//     with the command code, addDriver for driver-side methods), live properties, write
//     hooks, TCP endpoints, contributors to other families' answers (addContributor:
//     its part of GetECRStatus, of ResetECR ...), and what a driver object learns when it
//     connects (addConnectHook);
//   - its saved fields (Fields, Valid, EmuAddStateCodec: EmuRecordFields.h), next to its state,
//     the codec registered in RegisterEmuXxx with its methods;
//   - small functions for tests to read and seed its state;
// then add one line X(Xxx) to EMU_FAMILIES below. Registration is explicit on purpose:
// self-registering static objects would be dropped by the static library link.
#include "EmuMethods.h"

#include "emulator/EmuDevice.h"

#include <stdexcept>

// The list of families, each written X(Name): expanded once to declare RegisterEmuName and once to
// call it, in this order, so contributors, connect hooks, endpoint providers and state codecs are
// kept in the order of these lines.
#define EMU_FAMILIES(X)                                                                                                \
    X(Connection)                                                                                                      \
    X(ModelParams)                                                                                                     \
    X(Tables)                                                                                                          \
    X(DateTime)                                                                                                        \
    X(Paper)                                                                                                           \
    X(Graphics)                                                                                                        \
    X(Barcodes)                                                                                                        \
    X(Status)                                                                                                          \
    X(Raw)                                                                                                             \
    X(Registers)                                                                                                       \
    X(FN)                                                                                                              \
    X(FNStatus)                                                                                                        \
    X(FNArchive)                                                                                                       \
    X(FNTLV)                                                                                                           \
    X(OFD)                                                                                                             \
    X(FiscalMemory)                                                                                                    \
    X(Marking)                                                                                                         \
    X(Notifications)                                                                                                   \
    X(SerialNumber)                                                                                                    \
    X(LogicDevices)                                                                                                    \
    X(Archive)                                                                                                         \
    X(Receipts)                                                                                                        \
    X(SessionReports)                                                                                                  \
    X(Tags)                                                                                                            \
    X(Service)                                                                                                         \
    X(Dump)                                                                                                            \
    X(Firmware)                                                                                                        \
    X(Goods)                                                                                                           \
    X(Presenter)                                                                                                       \
    X(IBM)                                                                                                             \
    X(Vornix)                                                                                                          \
    X(TaxOfficer)                                                                                                      \
    X(ReceiptDB)

// The configuration record is registered outside the list, and before every family.
void RegisterEmuConfigRecord(TEmuMethodTable& table);
#define EMU_DECLARE_FAMILY(Name) void RegisterEmu##Name(TEmuMethodTable& table);
EMU_FAMILIES(EMU_DECLARE_FAMILY)
#undef EMU_DECLARE_FAMILY

TEmuMethodTable::TEmuMethodTable()
    : FMethods(size_t(FendrixMemberCount)), FLive(size_t(FendrixMemberCount)), FHooks(size_t(FendrixMemberCount)),
      FContributors(size_t(FendrixMemberCount))
{ }

// Each check throws before the slot is written, so a refused entry leaves the table as it was.
void TEmuMethodTable::add(TFendrixMember method, TEmuMethod entry)
{
    if (!IsFendrixMethod(method))
        throw std::logic_error("emulator: registering a property as a method");
    auto& slot = FMethods[size_t(method)];
    // A filled slot is recognised by its handler alone; this holds because an entry without a
    // handler never gets stored.
    if (slot.handler)
        throw std::logic_error("emulator: a method registered twice");
    if (!entry.handler)
        throw std::logic_error("emulator: a method without a handler");
    slot = entry;
}

void TEmuMethodTable::addRegister(const char* family, TFendrixMember method, TEmuHandler handler, quint16 command)
{
    // Register-side entries check the operator password; `command` is the frame's code, e.g. 0x13,
    // or 0xFF41 for the FF 41 command.
    add(method, TEmuMethod {family, handler, TEmuSide::Register, command, true});
}

void TEmuMethodTable::addDriver(const char* family, TFendrixMember method, TEmuHandler handler)
{
    // Driver-side entries carry command 0 and skip the password check.
    add(method, TEmuMethod {family, handler, TEmuSide::Driver, 0, false});
}

void TEmuMethodTable::addLive(TFendrixMember property, TEmuLiveRead read)
{
    if (IsFendrixMethod(property))
        throw std::logic_error("emulator: a live property that is a method");
    // Unlike methods, a second read for the same property replaces the first one without throwing.
    FLive[size_t(property)] = std::move(read);
}

void TEmuMethodTable::addWriteHook(TFendrixMember property, TEmuWriteHook hook)
{
    if (IsFendrixMethod(property))
        throw std::logic_error("emulator: a write hook on a method");
    // As with live reads, a later hook for the same property replaces the earlier one.
    FHooks[size_t(property)] = std::move(hook);
}

// Providers are kept in registration order and are not checked for duplicates; endpointsOf merges
// what they give.
void TEmuMethodTable::addEndpoints(TEmuEndpointProvider provider) { FEndpoints.push_back(std::move(provider)); }

void TEmuMethodTable::addContributor(TFendrixMember method, TEmuHandler handler)
{
    if (!IsFendrixMethod(method) || !handler)
        throw std::logic_error("emulator: a contributor must be a handler of a method");
    // A method may have any number of contributors, kept in registration order.
    FContributors[size_t(method)].push_back(handler);
}

void TEmuMethodTable::addConnectHook(TEmuConnectHook hook)
{
    if (!hook)
        throw std::logic_error("emulator: a connect hook without a function");
    FConnectHooks.push_back(hook);
}

const std::vector<TEmuHandler>& TEmuMethodTable::contributors(TFendrixMember method) const
{
    // The member must be below FendrixMemberCount, the size every per-member vector is built with;
    // a method without contributors gives an empty vector.
    return FContributors[size_t(method)];
}

void TEmuMethodTable::addRawCommand(int code, TEmuRawHandler handler)
{
    // emplace returns false when the code is already taken, so a second handler for a code throws
    // and the first stays. For example, FE 05 is registered under 0xFE05.
    if (!handler || !FRawCommands.emplace(code, handler).second)
        throw std::logic_error("emulator: a raw command registered twice or without a handler");
}

TEmuRawHandler TEmuMethodTable::rawCommand(int code) const
{
    const auto it = FRawCommands.find(code);
    // Null for a code no family registered.
    return it == FRawCommands.end() ? nullptr : it->second;
}

const TEmuMethod* TEmuMethodTable::method(TFendrixMember member) const
{
    const auto& slot = FMethods[size_t(member)];
    // A default TEmuMethod has a null handler, so an unregistered member gives null.
    return slot.handler ? &slot : nullptr;
}

const TEmuLiveRead* TEmuMethodTable::live(TFendrixMember member) const
{
    const auto& slot = FLive[size_t(member)];
    // An empty std::function tests false, so a property without a live read gives null.
    return slot ? &slot : nullptr;
}

const TEmuWriteHook* TEmuMethodTable::writeHook(TFendrixMember member) const
{
    const auto& slot = FHooks[size_t(member)];
    return slot ? &slot : nullptr;
}

QList<TEmuEndpoint> TEmuMethodTable::endpointsOf(TEmuDevice& device) const
{
    // The device's lock is held for the whole merge, because the providers read the device's
    // state.
    TEmuDeviceLock lock(device.mutex());
    // Configured endpoints come first; a provider's endpoint is appended only if not already
    // present. For example, config {A} and a provider giving {A, B} yields {A, B}.
    QList<TEmuEndpoint> endpoints = device.config().endpoints;
    for (const auto& provider : FEndpoints)
        for (const auto& endpoint : provider(device))
            if (!endpoints.contains(endpoint))
                endpoints.append(endpoint);
    return endpoints;
}

void TEmuMethodTable::addStateCodec(TEmuStateCodec codec)
{
    // All six parts are required, because every saved family's record is built, loaded, saved and
    // assigned through them.
    if (!codec.family || !codec.type || !codec.save || !codec.load || !codec.make || !codec.assign)
        throw std::logic_error("emulator: a state codec without a part");
    // Families are compared by their text with qstrcmp, so equal names held at different addresses
    // still count as the same family.
    for (const TEmuStateCodec& each : FCodecs)
        if (qstrcmp(each.family, codec.family) == 0)
            throw std::logic_error("emulator: a state codec's family registered twice");
    // The map stores FCodecs.size() before the push_back, which is the index the codec is about to
    // take. If the type is already registered, the throw leaves both containers unchanged.
    if (!FCodecByType.emplace(std::type_index(*codec.type), FCodecs.size()).second)
        throw std::logic_error("emulator: a state record registered twice");
    FCodecs.push_back(codec);
}

const TEmuStateCodec* TEmuMethodTable::stateCodecOf(std::type_index type) const
{
    const auto it = FCodecByType.find(type);
    // The pointer points into FCodecs; the table handed out by EmuMethods is const, so no later
    // push_back can move it.
    return it == FCodecByType.end() ? nullptr : &FCodecs[it->second];
}

const TEmuMethodTable& EmuMethods()
{
    // A function-local static is initialised once, even when several threads call first at the
    // same time. A logic_error from a registration escapes on that first call, and the next call
    // tries the initialisation again.
    static const TEmuMethodTable table = [] {
        TEmuMethodTable t;
        // The configuration record's registration comes before the families' registrations.
        RegisterEmuConfigRecord(t);
#define EMU_REGISTER_FAMILY(Name) RegisterEmu##Name(t);
        // One RegisterEmuName(t) call per line of EMU_FAMILIES; a family left out of the list has
        // no methods in the table, and its members are refused as not modelled.
        EMU_FAMILIES(EMU_REGISTER_FAMILY)
#undef EMU_REGISTER_FAMILY
        return t;
    }();
    return table;
}
