#include "EmuTesting.h"

#include <stdexcept>

TEmuTestSetup ResetEmuWorld(TEmuWorldConfig config)
{
    if (!config.clock)
        config.clock = std::make_shared<TEmuTestClock>();
    auto* clock = dynamic_cast<TEmuTestClock*>(config.clock.get());
    if (!clock)
        throw std::invalid_argument("ResetEmuWorld needs a TEmuTestClock");
    TEmuWorld& world = EmuWorld();
    // Installed first: a store that has to be started anew is told through it.
    TEmuScriptedUi& ui = InstallScriptedEmuUi();
    world.reset(std::move(config));
    return {world, *clock, ui};
}

TEmuTestSetup ResetEmuWorld(TEmuPreset preset, const std::function<void(TEmuDeviceConfig&)>& tune)
{
    TEmuWorldConfig config;
    config.devices = {TEmuDeviceConfig::make(preset)};
    if (tune)
        tune(config.devices[0]);
    return ResetEmuWorld(std::move(config));
}
