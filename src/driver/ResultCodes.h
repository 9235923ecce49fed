#pragma once
// The result codes whose meaning the programs rely on, named once: the pages, the wizard and
// the driver helpers test a result against these names, and the emulated register answers
// with them. Every other code is only shown (and checked as a failure).

namespace ResultCodes {
// Success.
constexpr int Ok = 0;
// A block read has nothing more to give: the end of a fiscal document or notification
// read, the fiscal storage's "no requested data".
constexpr int NoMoreData = 8;
// A close of a receipt (FNCloseCheckEx) that is to be made again.
constexpr int CloseRepeat = 50;
// Parameters the register cannot take. Callers read it as the end of a list the register
// walks (past the last operation register) and as firmware without the fiscal storage's OSU
// query.
constexpr int BadParameters = 51;
// A command the register's firmware does not support.
constexpr int NotSupported = 55;
// The register is busy printing an earlier command: the call may be made again.
constexpr int Busy = 80;
// The register's receipt buffer is full until it prints: busy as well, the call may be made
// again.
constexpr int BufferFull = 75;
// No such table, row or field in the register's tables.
constexpr int NoTableOrField = 93;
// The end of a receipt-database session walk (a driver-side code).
constexpr int EndOfWalk = -41;
} // namespace ResultCodes

// True for both answers of a busy register (80, 75).
constexpr bool IsBusy(int code) { return code == ResultCodes::Busy || code == ResultCodes::BufferFull; }

// The fiscal storage's OSU query is missing from the register's firmware (55 or 51).
constexpr bool IsOSUQueryMissing(int code)
{
    return code == ResultCodes::NotSupported || code == ResultCodes::BadParameters;
}
