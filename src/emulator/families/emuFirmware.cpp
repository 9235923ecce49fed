// The firmware family: UpdateFirmware, CancelFirmwareUpdate, the live status properties,
// LoadBlockOnSDCard and the raw command FE 04 (format the SD card).
#include "emulator/families/emuFirmware.h"

#include "emulator/EmuBackend.h"
#include "emulator/EmuCall.h"
#include "emulator/EmuMethods.h"
#include "emulator/EmuRecordFields.h"
#include "emulator/EmuWorld.h"

#include <QFileInfo>

using enum TFendrixMember;

namespace {

// The accessor takes no lock; EmuFirmware::Status and SDFile take the device lock themselves.
TEmuFirmwareState& State(TEmuDevice& device) { return device.state<TEmuFirmwareState>(); }

int DoUpdateFirmware(TEmuCall& call)
{
    const int method = call.inInt(UpdateFirmwareMethod);
    const QString fileName = call.inString(FileName);
    // The driver reads the file before it talks to the register.
    const QFileInfo file(fileName);
    // The file is checked before the method, so a missing or empty file gives BadArgument even
    // when the method is also wrong, and nothing is recorded as input.
    if (fileName.isEmpty() || !file.isFile() || file.size() == 0)
        return EmuCode::BadArgument;
    if (method != 0 && method != 1)
        return EmuCode::BadValue;
    call.input(EmuBytes({method}));
    TEmuDevice& device = call.device();
    auto& state = State(device);
    // Status is asked rather than state.status read directly, so a run whose time has passed is
    // finished first and a new run may then start.
    if (EmuFirmware::Status(device) == EmuFirmware::StatusRunning)
        return EmuCode::WrongState;
    state.status = EmuFirmware::StatusRunning;
    state.started = EmuWorld().clock()->now();
    state.method = method;
    state.fileName = fileName;
    return EmuCode::Ok;
}

int DoCancelFirmwareUpdate(TEmuCall& call)
{
    TEmuDevice& device = call.device();
    // A run that Status has just finished counts as not running, so cancelling it gives
    // WrongState.
    if (EmuFirmware::Status(device) != EmuFirmware::StatusRunning)
        return EmuCode::WrongState;
    State(device).status = EmuFirmware::StatusCancelled;
    return EmuCode::Ok;
}

int DoLoadBlockOnSDCard(TEmuCall& call)
{
    const int type = call.inInt(FileType);
    const int number = call.inInt(BlockNumber);
    const QByteArray data = call.in<QByteArray>(BlockData);
    // The input is the type byte, the block number as two bytes, low byte first, then the block's
    // data.
    call.input(EmuBytes({type, number & 0xFF, (number >> 8) & 0xFF}) + data);
    auto& state = State(call.device());
    if (!state.cardPresent)
        return EmuCode::WrongState;
    if ((type != 0 && type != 1) || data.size() > EmuFirmware::SDBlockSize)
        return EmuCode::BadValue;
    // A non-empty block 0 always opens a new file, even when the last file was never ended. An
    // empty block 0 opens none; it can end only a last file of the same type that has taken no
    // blocks.
    if (number == 0 && !data.isEmpty())
        state.files.append(TEmuSDFile {type, 0, {}, false});
    if (state.files.isEmpty() || state.files.last().complete || state.files.last().type != type)
        return EmuCode::WrongState;
    TEmuSDFile& file = state.files.last();
    // Blocks must come in order. Example: after blocks 0 and 1 the file has taken 2, so the next
    // block, empty or not, must be numbered 2; an empty block 2 ends the file with blocks still 2.
    if (number != file.blocks)
        return EmuCode::OutOfRange;
    if (data.isEmpty()) {
        file.complete = true;
        return EmuCode::Ok;
    }
    file.data += data;
    ++file.blocks;
    return EmuCode::Ok;
}

int RawFormatSD(TEmuCall& call, const QByteArray& command, QByteArray& answer)
{
    auto& state = State(call.device());
    // The raw answer echoes the first two command bytes and then adds one result byte.
    answer = command.left(2);
    if (!state.cardPresent) {
        answer.append(char(EmuCode::WrongState));
        return EmuCode::WrongState;
    }
    state.files.clear();
    ++state.formats;
    answer.append(char(0));
    return EmuCode::Ok;
}

// The status properties as the device reports them now (the object's last values without
// a device).
QVariant LiveStatus(TEmuBackend& object, bool message)
{
    const std::shared_ptr<TEmuDevice> device = object.target();
    // Without a device the status reads as Idle.
    const int status = device ? EmuFirmware::Status(*device) : EmuFirmware::StatusIdle;
    return message ? QVariant(EmuFirmware::StatusMessage(status)) : QVariant(status);
}

} // namespace

namespace EmuFirmware {

int Status(TEmuDevice& device)
{
    TEmuDeviceLock lock(device.mutex());
    auto& state = State(device);
    // Example: with durationMs 3000, a read 3000 ms or more after the start turns the run into
    // finalStatus; a cancelled run is no longer Running and is left as it is.
    if (state.status == StatusRunning && state.started.msecsTo(EmuWorld().clock()->now()) >= state.durationMs) {
        state.status = state.finalStatus;
        // Only a successful run installs the new version into the device's configuration.
        if (state.status == StatusDone)
            device.config().softVersion = state.newVersion;
    }
    return state.status;
}

QString StatusMessage(int status)
{
    switch (status) {
    case StatusIdle: return QStringLiteral("Обновление не запускалось");
    case StatusRunning: return QStringLiteral("Идет обновление прошивки");
    case StatusDone: return QStringLiteral("Прошивка обновлена");
    case StatusCancelled: return QStringLiteral("Обновление прервано");
    // Any other status, StatusFailed among them, gets the error message.
    default: return QStringLiteral("Ошибка обновления прошивки");
    }
}

TEmuSDFile SDFile(TEmuDevice& device, int type)
{
    TEmuDeviceLock lock(device.mutex());
    const auto& files = State(device).files;
    // The search runs from the end, so the most recent file of that type is returned; a
    // default-built file is returned when there is none.
    for (auto it = files.crbegin(); it != files.crend(); ++it)
        if (it->type == type)
            return *it;
    return {};
}

} // namespace EmuFirmware

// ---- Saved fields (EmuRecordFields.h) ----

template <typename Io> void Fields(Io& io, TEmuSDFile& x) { io(x.type, x.blocks, x.data, x.complete); }

template <typename Io> void Fields(Io& io, TEmuFirmwareState& x)
{
    // Every field of the state is saved, the run's configured outcome included.
    io(x.durationMs, x.finalStatus, x.newVersion, x.status, x.started, x.method, x.fileName, x.cardPresent, x.files,
        x.formats);
}

void RegisterEmuFirmware(TEmuMethodTable& table)
{
    // The live properties are recomputed on each read, so a run finishes when a status property is
    // read, not only when a method is called.
    EmuAddStateCodec<TEmuFirmwareState>(table, "firmware and sd card");
    constexpr const char* family = "firmware";
    table.addRegister(family, UpdateFirmware, DoUpdateFirmware, 0xFEF0);
    table.addRegister(family, CancelFirmwareUpdate, DoCancelFirmwareUpdate, 0xFEF1);
    table.addRegister(family, LoadBlockOnSDCard, DoLoadBlockOnSDCard, 0xFE05);
    table.addLive(UpdateFirmwareStatus, [](TEmuBackend& object) { return LiveStatus(object, false); });
    table.addLive(UpdateFirmwareStatusMessage, [](TEmuBackend& object) { return LiveStatus(object, true); });
    table.addRawCommand(0xFE04, RawFormatSD);
}
