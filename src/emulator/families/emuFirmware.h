#pragma once
// Firmware update and SD card of an emulated device. UpdateFirmware starts a run that lasts
// a configured time on the world's clock and then holds its final status; the status
// properties are asked of the device on each read. The SD card takes a file in ordered
// blocks of at most 128 bytes; an empty block ends the file; FE 04 formats the card.
#include "emulator/EmuDevice.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace EmuFirmware {
// UpdateFirmwareStatus values.
constexpr int StatusIdle = 0;
constexpr int StatusRunning = 1;
constexpr int StatusDone = 2;
constexpr int StatusFailed = 3;
constexpr int StatusCancelled = 4;
constexpr int SDBlockSize = 128;
} // namespace EmuFirmware

struct TEmuSDFile {
    int type = 0; // 0 loader, 1 firmware
    int blocks = 0; // blocks taken (the final empty block not counted)
    QByteArray data;
    bool complete = false; // ended by an empty block
};

struct TEmuFirmwareState : TEmuFamilyState {
    explicit TEmuFirmwareState(TEmuDevice&) { }
    // The outcome of a run (tests change it): its length, final status and message, and the
    // firmware version installed on success.
    int durationMs = 3000;
    int finalStatus = EmuFirmware::StatusDone;
    QString newVersion = QStringLiteral("C.5");
    // The current or last run.
    int status = EmuFirmware::StatusIdle;
    QDateTime started;
    int method = 0;
    QString fileName;
    // The SD card.
    bool cardPresent = true;
    QList<TEmuSDFile> files; // the last one may still be taking blocks
    int formats = 0;
};

namespace EmuFirmware {
// The status of the run, finishing it when its time has passed.
int Status(TEmuDevice& device);
QString StatusMessage(int status);
// The file of the type last written to the card (tests); empty when there is none.
TEmuSDFile SDFile(TEmuDevice& device, int type);
} // namespace EmuFirmware
