#pragma once
// Model parameters of an emulated device: every parameter the driver names (ModelParams.h),
// each of the kind given there, from the preset and the configuration's overrides.
#include "driver/ModelParams.h"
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
