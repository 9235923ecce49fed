// The logical-device family: named connection profiles kept in the driver's stored settings
// (AddLD ... GetActiveLD), FindDevice over the virtual serial ports, and the print server's
// connect and disconnect, which reach only this computer.
#include "emulator/families/emuLogicDevices.h"

#include "emulator/EmuCall.h"
#include "emulator/EmuErrors.h"
#include "emulator/EmuMethods.h"
#include "emulator/EmuRecordFields.h"
#include "emulator/EmuWorld.h"

using enum TFendrixMember;

namespace {

TEmuLogicalDevice InputRecord(const TEmuCall& call, int number)
{
    // The record takes the number passed in, not the LDNumber input, so AddLD and SetParamLD
    // decide the number.
    return {number, call.inString(LDName), call.inInt(LDBaudrate), call.inInt(LDComNumber),
        call.inString(LDComputerName), call.inInt(LDTimeout)};
}

void OutRecord(TEmuCall& call, const TEmuLogicalDevice& record)
{
    call.out(LDNumber, record.number);
    call.out(LDName, record.name);
    call.out(LDBaudrate, record.baudRate);
    call.out(LDComNumber, record.comNumber);
    call.out(LDComputerName, record.computerName);
    call.out(LDTimeout, record.timeout);
}

qsizetype IndexOf(const TEmuLogicalDevices& devices, int number)
{
    // A linear search returns the first record with the number, or -1 when there is none.
    for (qsizetype i = 0; i < devices.records.size(); ++i)
        if (devices.records[i].number == number)
            return i;
    return -1;
}

// Runs fn on the stored logical devices: true when done; otherwise the call answers that the
// register's memory could not be reached or kept, and nothing changed.
template <typename Fn> bool WithDevices(TEmuCall& call, Fn fn)
{
    QString error;
    if (EmuWorld().withLogicalDevices(fn, &error))
        return true;
    // The storage's error text is attached to the call before the refusal is returned.
    call.describe(error);
    return false;
}

// Runs fn on the record with the number: its code, -3 when there is none.
template <typename Fn> int WithRecord(TEmuCall& call, int number, Fn fn)
{
    // This stays BadArgument when the number is not found; a storage failure gives MemoryFailed
    // instead.
    int result = EmuCode::BadArgument;
    if (!WithDevices(call, [&](TEmuLogicalDevices& devices) {
            const qsizetype index = IndexOf(devices, number);
            if (index < 0)
                return;
            fn(devices, devices.records[index]);
            result = EmuCode::Ok;
        }))
        return EmuCode::MemoryFailed;
    return result;
}

int DoAddLD(TEmuCall& call)
{
    int number = 0, count = 0;
    if (!WithDevices(call, [&](TEmuLogicalDevices& devices) {
            // The new number is one above the highest existing: numbers 1, 2, 5 give 6, and an
            // empty list gives 1.
            int last = 0;
            for (const auto& record : devices.records)
                last = qMax(last, record.number);
            number = last + 1;
            devices.records.append(InputRecord(call, number));
            count = int(devices.records.size());
        }))
        return EmuCode::MemoryFailed;
    call.out(LDNumber, number);
    call.out(LDCount, count);
    return EmuCode::Ok;
}

int DoDeleteLD(TEmuCall& call)
{
    int count = 0;
    const int result
        = WithRecord(call, call.inInt(LDNumber), [&](TEmuLogicalDevices& devices, TEmuLogicalDevice& record) {
              // Deleting the active record leaves no active record (0).
              if (devices.active == record.number)
                  devices.active = 0;
              // The index is looked up again by number because only the record reference is
              // passed. The count is read after removal.
              devices.records.removeAt(IndexOf(devices, record.number));
              count = int(devices.records.size());
          });
    if (result == EmuCode::Ok)
        call.out(LDCount, count);
    return result;
}

int DoGetCountLD(TEmuCall& call)
{
    int count = 0;
    if (!WithDevices(call, [&](TEmuLogicalDevices& d) { count = int(d.records.size()); }))
        return EmuCode::MemoryFailed;
    call.out(LDCount, count);
    return EmuCode::Ok;
}

int DoEnumLD(TEmuCall& call)
{
    // LDIndex is a 0-based position in the list, not a record number.
    const int index = call.inInt(LDIndex);
    std::optional<TEmuLogicalDevice> found;
    if (!WithDevices(call, [&](TEmuLogicalDevices& devices) {
            if (index >= 0 && index < devices.records.size())
                found = devices.records[index];
        }))
        return EmuCode::MemoryFailed;
    if (!found)
        return EmuCode::BadArgument;
    OutRecord(call, *found);
    return EmuCode::Ok;
}

int DoSetParamLD(TEmuCall& call)
{
    const int number = call.inInt(LDNumber);
    // The record is replaced wholesale, with its number kept.
    return WithRecord(
        call, number, [&](TEmuLogicalDevices&, TEmuLogicalDevice& record) { record = InputRecord(call, number); });
}

int DoGetParamLD(TEmuCall& call)
{
    TEmuLogicalDevice copy;
    const int result
        = WithRecord(call, call.inInt(LDNumber), [&](TEmuLogicalDevices&, TEmuLogicalDevice& r) { copy = r; });
    if (result == EmuCode::Ok)
        OutRecord(call, copy);
    return result;
}

// Makes the record active and the object's connection that of the record: its port, rate and
// time-out, through the print server when it names another computer.
int DoSetActiveLD(TEmuCall& call)
{
    TEmuLogicalDevice copy;
    const int result = WithRecord(call, call.inInt(LDNumber), [&](TEmuLogicalDevices& devices, TEmuLogicalDevice& r) {
        // The record is made active in storage before the object's connection changes.
        devices.active = r.number;
        copy = r;
    });
    if (result != EmuCode::Ok)
        return result;
    TEmuConnectionSettings settings = call.object().connectionSettings();
    // A local computer name gives connection type 0, and any other name gives type 1.
    settings.connectionType = TEmuWorld::isLocalName(copy.computerName) ? 0 : 1;
    settings.comNumber = copy.comNumber;
    settings.baudRate = copy.baudRate;
    settings.computerName = copy.computerName;
    settings.timeout = copy.timeout;
    // The object is disconnected before the new settings are applied.
    call.object().disconnect();
    call.object().setConnectionSettings(settings, false);
    OutRecord(call, copy);
    return EmuCode::Ok;
}

int DoGetActiveLD(TEmuCall& call)
{
    std::optional<TEmuLogicalDevice> active;
    if (!WithDevices(call, [&](TEmuLogicalDevices& devices) {
            // Active 0 finds nothing unless a record is numbered 0, which AddLD never assigns;
            // such a case returns BadArgument.
            const qsizetype index = IndexOf(devices, devices.active);
            if (index >= 0)
                active = devices.records[index];
        }))
        return EmuCode::MemoryFailed;
    if (!active)
        return EmuCode::BadArgument;
    OutRecord(call, *active);
    return EmuCode::Ok;
}

// The first device that answers on a virtual serial port, trying each port at every baud
// code; its port and rate become the object's connection.
int DoFindDevice(TEmuCall& call)
{
    for (const TEmuPortRecord& port : EmuWorld().serialPorts()) {
        bool numeric = false;
        // Only names of the form COM<n> are tried: "COM7" gives 7, and other names are skipped.
        const int comNumber = port.port.mid(3).toInt(&numeric);
        if (!port.port.startsWith(QLatin1String("COM")) || !numeric)
            continue;
        // Baud codes 0..9 are tried in order on each port. The first online device found stops the
        // search and becomes the connection.
        for (int baud = 0; baud <= 9; ++baud) {
            auto device = EmuWorld().findSerial(comNumber, baud);
            if (!device || device->offline())
                continue;
            TEmuConnectionSettings settings = call.object().connectionSettings();
            settings.connectionType = 0;
            settings.comNumber = comNumber;
            settings.baudRate = baud;
            call.object().disconnect();
            call.object().setConnectionSettings(settings, false);
            return EmuCode::Ok;
        }
    }
    return EmuCode::NoAnswer;
}

int DoServerConnect(TEmuCall& call)
{
    // Only a local name succeeds, and nothing else changes.
    return TEmuWorld::isLocalName(call.inString(ComputerName)) ? EmuCode::Ok : EmuCode::NoAnswer;
}

int DoServerDisconnect(TEmuCall& call)
{
    // The object is disconnected whatever name is given.
    call.object().disconnect();
    return TEmuWorld::isLocalName(call.inString(ComputerName)) ? EmuCode::Ok : EmuCode::NoAnswer;
}

} // namespace

// The record of the logical devices, with the ranges the driver's settings take.
template <typename Io> void Fields(Io& io, TEmuLogicalDevice& x)
{
    io(x.number, x.name, x.baudRate, x.comNumber, x.computerName, x.timeout);
}
template <typename Io> void Fields(Io& io, TEmuLogicalDevices& x) { io(x.active, x.records); }
template <typename Io> void Fields(Io& io, TEmuLogicalDevicesState& x) { io(x.devices); }

bool Valid(const TEmuLogicalDevice& x)
{
    // A record must keep every field in range: for example, a comNumber of 256 or a negative
    // timeout makes it invalid.
    return x.number >= 0 && x.number <= 1000000 && x.baudRate >= 0 && x.baudRate <= 1000000 && x.comNumber >= 0
        && x.comNumber <= 255 && x.timeout >= 0 && x.timeout <= 1000000000;
}

bool Valid(const TEmuLogicalDevices& x) { return x.active >= 0 && x.active <= 1000000; }

const std::vector<TEmuStateCodec>& EmuWorldRecordCodecs()
{
    // The codec list is built once and shared by every caller.
    static const std::vector<TEmuStateCodec> codecs = {
        EmuStateCodecFor<TEmuLogicalDevicesState>("logical devices"),
    };
    return codecs;
}

TEmuLogicalDevices EmuLogicDevices::Snapshot(TEmuWorld& world)
{
    TEmuLogicalDevices copy;
    // If the callback does not run, the default-constructed copy is returned.
    world.withLogicalDevices([&copy](TEmuLogicalDevices& devices) { copy = devices; });
    return copy;
}

void RegisterEmuLogicDevices(TEmuMethodTable& table)
{
    constexpr const char* family = "logic devices";
    table.addDriver(family, AddLD, DoAddLD);
    table.addDriver(family, DeleteLD, DoDeleteLD);
    table.addDriver(family, GetCountLD, DoGetCountLD);
    table.addDriver(family, EnumLD, DoEnumLD);
    table.addDriver(family, SetParamLD, DoSetParamLD);
    table.addDriver(family, GetParamLD, DoGetParamLD);
    table.addDriver(family, SetActiveLD, DoSetActiveLD);
    table.addDriver(family, GetActiveLD, DoGetActiveLD);
    table.addDriver(family, FindDevice, DoFindDevice);
    table.addDriver(family, ServerConnect, DoServerConnect);
    table.addDriver(family, ServerDisconnect, DoServerDisconnect);
}
