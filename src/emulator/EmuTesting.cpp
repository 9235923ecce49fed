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
    world.reset(std::move(config));
    return {world, *clock, InstallScriptedEmuUi()};
}
