/*
 * Handles SetSerialNumber (code 0x0D). The requested serial is echoed to the input as Windows-1251
 * bytes. An empty serial or one over 16 characters is refused. The serial is written into the
 * device's config only while the current one is blank, so it can be set once.
 */
#include "emulator/families/emuSerialNumber.h"

#include "common/text/CodePage.h"
#include "emulator/EmuCall.h"
#include "emulator/EmuMethods.h"

using enum TFendrixMember;

namespace {

constexpr int MaxLength = 16;

int DoSetSerialNumber(TEmuCall& call)
{
    const QString serial = call.inString(SerialNumber);
    call.input(StringToWin1251(serial));
    if (serial.isEmpty() || serial.size() > MaxLength)
        return EmuCode::BadValue;
    TEmuDeviceConfig& config = call.device().config();
    if (!EmuSerialNumber::IsBlank(config.serial))
        return EmuCode::WrongState;
    config.serial = serial;
    return EmuCode::Ok;
}

} // namespace

namespace EmuSerialNumber {

bool IsBlank(const QString& serial)
{
    // An empty serial also counts as blank, since all_of holds on an empty range.
    return std::all_of(serial.cbegin(), serial.cend(), [](QChar c) { return c == QLatin1Char('0'); });
}

} // namespace EmuSerialNumber

void RegisterEmuSerialNumber(TEmuMethodTable& table)
{
    table.addRegister("serial number", SetSerialNumber, DoSetSerialNumber, 0x0D);
}
