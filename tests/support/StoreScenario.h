#pragma once
// The register the store's tests start from: one register kept in a file, its fiscal storage
// not registered yet, and the registration they all make.
#include "driver/Fendrix.h"
#include "emulator/EmuConfig.h"

#include <QString>

// A world of one register whose fiscal storage is not registered yet, kept in `file`.
TEmuWorldConfig FileWorld(const QString& file);
// Registers the fiscal storage (INN 7707083893, RNM 0000000001010091, taxation 1); a refusal
// fails the test.
void RegisterFN(TFendrix& driver);
