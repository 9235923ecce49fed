#pragma once
// Model parameters of an emulated device: numbers 1-30, 31, 32, 34-42, 44-55, 57, 71, 72, 73
// and 75, each a Boolean or an integer, from the preset and the configuration's overrides.
#include "emulator/EmuDevice.h"

#include <QMap>
#include <QVariant>

struct TEmuModelParamsState : TEmuFamilyState {
    explicit TEmuModelParamsState(TEmuDevice& device);
    QMap<int, QVariant> values;
};

namespace EmuModelParams {
// The value of a served parameter (bool or int); invalid for an unknown number.
QVariant Value(TEmuDevice& device, int number);
int IntValue(TEmuDevice& device, int number);
bool BoolValue(TEmuDevice& device, int number);
// Seeds a parameter (a test or a preset variant); the value keeps the parameter's type.
void Set(TEmuDevice& device, int number, const QVariant& value);
// Number of served parameters (ModelParamCount) and their numbers in order.
int Count(TEmuDevice& device);
QList<int> Numbers(TEmuDevice& device);
QString Description(int number);
} // namespace EmuModelParams
