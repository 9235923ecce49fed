#pragma once
// Cash and operation registers of an emulated device: 256 named cash registers (amounts)
// and 256 named operation registers (counts). Other families add to them; tests seed them.
#include "common/Currency.h"
#include "emulator/EmuDevice.h"

#include <QString>
#include <array>

namespace EmuRegisters {
constexpr int Count = 256;
}

struct TEmuRegistersState : TEmuFamilyState {
    explicit TEmuRegistersState(TEmuDevice& device);
    std::array<Currency, EmuRegisters::Count> cash{};
    std::array<int, EmuRegisters::Count> operation{};
    // Operation registers the device has; GetOperationReg beyond them answers 51.
    int operationCount = EmuRegisters::Count;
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
} // namespace EmuRegisters
