#pragma once
// Memory dumps of an emulated device: DampRequest opens a stream over the image of one of
// its devices, GetData hands it out in blocks of 64 bytes, InterruptDataStream ends it. Each
// image is derived from the world's seed and the device code, so it is the same every run.
#include "emulator/EmuDevice.h"

#include <QByteArray>
#include <QMap>

#include <optional>

struct TEmuDumpState : TEmuFamilyState {
    explicit TEmuDumpState(TEmuDevice&) { }
    QMap<int, int> sizes; // image size per device code (tests); else the default
    struct TStream {
        int code = 0;
        int nextBlock = 0; // 0-based
    };
    std::optional<TStream> stream;
};

namespace EmuDump {
constexpr int BlockSize = 64;
constexpr int DefaultSize = 64 * 40;
// Whether a device code can be dumped (0 to 10 and 134).
bool ValidCode(int code);
// The image of a device code (what a complete download gives).
QByteArray Image(TEmuDevice& device, int code);
// Sets the size of a code's image (tests).
void SetSize(TEmuDevice& device, int code, int size);
// Whether a stream is open (tests).
bool StreamOpen(TEmuDevice& device);
} // namespace EmuDump
