#pragma once
// Cash and operation registers of an emulated device: 256 named cash registers (amounts)
// and 256 named operation registers (counts). Other families add to them; tests seed them.
#include "common/numbers/Currency.h"
#include "emulator/EmuDevice.h"

#include <QString>

#include <array>

namespace EmuRegisters {
constexpr int Count = 256;
// Extended cash registers 4096..4522.
constexpr int FirstEx = 4096;
constexpr int LastEx = 4522;
constexpr int CountEx = LastEx - FirstEx + 1;
// Receipt types of the fiscal storage's non-clearable sums: 1 income, 2 income return,
// 3 outcome, 4 outcome return, 5 correction; sixteen sums each (by payment kind).
constexpr int NonClearableTypes = 5;
constexpr int NonClearableSumms = 16;
} // namespace EmuRegisters

struct TEmuRegistersState : TEmuFamilyState {
    explicit TEmuRegistersState(TEmuDevice& device);
    std::array<Currency, EmuRegisters::Count> cash {};
    std::array<int, EmuRegisters::Count> operation {};
    // Operation registers the device has; GetOperationReg beyond them answers 51.
    int operationCount = EmuRegisters::Count;
    std::array<Currency, EmuRegisters::CountEx> cashEx {};
    // [type - 1][sum - 1]
    std::array<std::array<Currency, EmuRegisters::NonClearableSumms>, EmuRegisters::NonClearableTypes> nonClearable {};
};

namespace EmuRegisters {
// Names of the registers (also for numbers the device does not have).
QString CashName(int number);
QString OperationName(int number);

Currency Cash(TEmuDevice& device, int number);
void SetCash(TEmuDevice& device, int number, Currency value);
void AddCash(TEmuDevice& device, int number, Currency value);
int Operation(TEmuDevice& device, int number);
void SetOperation(TEmuDevice& device, int number, int value);
void AddOperation(TEmuDevice& device, int number, int value);
void SetOperationCount(TEmuDevice& device, int count);

// Extended cash registers (4096..4522; other numbers are not changed).
QString CashExName(int number);
void SetCashEx(TEmuDevice& device, int number, Currency value);
// The fiscal storage's non-clearable sums by receipt type 1..5 and sum 1..16.
void SetNonClearable(TEmuDevice& device, int type, int summ, Currency value);
// The cash register that mirrors the non-clearable total of a receipt type 1..4 (192..195);
// FNCountersSync copies the totals there.
int NonClearableCashRegister(int type);
} // namespace EmuRegisters
