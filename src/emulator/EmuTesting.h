#pragma once
// The test face of the emulated driver in one include: the world, its journal and scripts,
// the devices and the scripted dialog hook.
#include "emulator/EmuBackend.h"
#include "emulator/EmuUi.h"
#include "emulator/EmuWorld.h"

#include <functional>

struct TEmuTestSetup {
    TEmuWorld& world;
    TEmuTestClock& clock;
    TEmuScriptedUi& ui;
};

// Resets the world for a test: the configuration with a test clock (unless it brings its
// own clock, which must then be a TEmuTestClock), and the scripted dialog hook installed.
// The registers keep their memory in a private store in memory unless the configuration names
// a file.
TEmuTestSetup ResetEmuWorld(TEmuWorldConfig config = {});
// The same with one device of the preset, tuned by `tune` when given.
TEmuTestSetup ResetEmuWorld(TEmuPreset preset, const std::function<void(TEmuDeviceConfig&)>& tune = {});

// How many calls of the method the journal holds, of one driver object (its id) or of any (-1).
int EmuCallCount(TFendrixMember method, int object = -1);
