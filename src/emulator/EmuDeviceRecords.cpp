// The records kept for the whole device rather than for one family: the configuration, with
// the parts it shares with the families (EmuRecordFields.h); and the lookup of every family's
// codec, which each family registers beside its methods (EmuAddStateCodec in RegisterEmuXxx).
//
// Not kept: the paper printed in this program, its print buffer, its line and beep counters
// and the presenter that takes it (each program shows its own paper), the read cursors of the archive, the TLV reader
// and the dumps, and the test knobs of the dumps.
#include "emulator/EmuRecordFields.h"

template <typename Io> void Fields(Io& io, TEmuDeviceConfig& x)
{
    io(x.preset, x.uModel, x.modelId, x.uDescription, x.modelIndex, x.majorProtocolVersion, x.minorProtocolVersion,
        x.majorType, x.minorType, x.softVersion, x.softBuild, x.softDate, x.fmSoftVersion, x.fmBuild, x.fmSoftDate,
        x.loaderVersion, x.fnSoftVersion, x.fnSoftType, x.fnImplementation, x.serial, x.fnSerial, x.fnPhase,
        x.comNumber, x.baudCode, x.endpoints, x.passwordChecking, x.servicePassword, x.taxPassword, x.scPassword,
        x.dhcpReadsBeforeLease, x.networkAtReboot, x.registerInterface, x.rebootCalls, x.paperPresent, x.fonts,
        x.modelParams, x.unsupportedRawCodes, x.okpAnswer, x.osuQueryResult, x.osuStatus);
}
template <typename Io> void Fields(Io& io, TEmuConfigRecord& x) { io(x.config); }

bool Valid(const TEmuDeviceConfig& x)
{
    return (x.preset == TEmuPreset::Base || x.preset == TEmuPreset::T || x.preset == TEmuPreset::Legacy)
        && int(x.fnPhase) >= int(TEmuFNPhase::Fresh) && int(x.fnPhase) <= int(TEmuFNPhase::TransferDone)
        && x.comNumber >= 0 && x.comNumber <= 65535;
}

void RegisterEmuConfigRecord(TEmuMethodTable& table) { EmuAddStateCodec<TEmuConfigRecord>(table, "config"); }

const std::vector<TEmuStateCodec>& EmuStateCodecs() { return EmuMethods().stateCodecs(); }

const TEmuStateCodec* EmuStateCodecOf(std::type_index type, const std::vector<TEmuStateCodec>* codecs)
{
    if (!codecs)
        return EmuMethods().stateCodecOf(type);
    for (const TEmuStateCodec& codec : *codecs)
        if (std::type_index(*codec.type) == type)
            return &codec;
    return nullptr;
}

const TEmuStateCodec* EmuStateCodecNamed(const QString& family, const std::vector<TEmuStateCodec>* codecs)
{
    for (const TEmuStateCodec& codec : codecs ? *codecs : EmuStateCodecs())
        if (family == QLatin1String(codec.family))
            return &codec;
    return nullptr;
}
