#pragma once
// Result codes of the emulated register and their Russian descriptions.
#include "driver/ResultCodes.h"

#include <QString>

namespace EmuCode {
// Success.
constexpr int Ok = 0;
// Driver side: no valid answer from the register.
constexpr int NoAnswer = -1;
constexpr int PortBusy = -2;
constexpr int BadArgument = -3;
constexpr int EndOfWalk = ResultCodes::EndOfWalk;
// Fiscal storage vocabulary.
constexpr int FNWrongState = 2;
constexpr int FNFailure = 3;
constexpr int FNNoData = ResultCodes::NoMoreData;
constexpr int FNBadParameter = 9;
constexpr int FNSessionOver24h = 22;
constexpr int FNMarkingForbidden = 160;
constexpr int FNMarkingSequence = 161;
// Meanings the programs rely on: the driver layer's names.
constexpr int CloseRepeat = ResultCodes::CloseRepeat;
// Parameters the register cannot take; also past the end of a list.
constexpr int BadParameters = ResultCodes::BadParameters;
constexpr int NotSupported = ResultCodes::NotSupported;
constexpr int BufferFull = ResultCodes::BufferFull;
constexpr int Busy = ResultCodes::Busy;
constexpr int NoTableOrField = ResultCodes::NoTableOrField;
// An amount the register cannot hold: price times quantity beyond five bytes of kopecks.
constexpr int MultiplicationOverflow = 96;
// Register conditions: the block 100-119 reserved by the emulator.
constexpr int WrongPassword = 100;
constexpr int PaperOut = 101;
constexpr int SessionMustBeClosed = 102;
constexpr int SessionMustBeOpen = 103;
constexpr int WrongReceiptState = 104;
constexpr int OutOfRange = 105;
constexpr int NoSuchItem = 106;
constexpr int NoCutter = 107;
constexpr int ReadOnlyField = 108;
constexpr int BadValue = 109;
constexpr int WrongDate = 110;
constexpr int WrongState = 111;
// A method the emulated register does not model: refused, never passed for success.
constexpr int NotModelled = 112;
// The register's memory could not be read or could not keep what the call did (no space, an
// I/O error, the file busy past the wait, read-only, damaged): the call changed nothing, and its
// description says why.
constexpr int MemoryFailed = 113;
} // namespace EmuCode

// The description of a result code (every code has one).
QString EmuErrorDescription(int code);
