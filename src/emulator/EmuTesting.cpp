/*
 * Prepares the shared emulated world for a test: a test clock is supplied when the configuration
 * has none, the scripted dialog hook is installed, the world is reset, and references to all three
 * come back. EmuCallCount counts the journal's call entries of one method.
 */
#include "EmuTesting.h"

#include <stdexcept>

TEmuTestSetup ResetEmuWorld(TEmuWorldConfig config)
{
    if (!config.clock)
        config.clock = std::make_shared<TEmuTestClock>();
    // Any other clock type is refused, since the setup hands it back as a TEmuTestClock.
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

int EmuCallCount(TFendrixMember method, int object)
{
    TEmuJournalFilter filter;
    filter.object = object;
    int count = 0;
    for (const TEmuJournalEntry& entry : EmuWorld().journal().entries(filter))
        count += entry.kind == TEmuJournalKind::Call && entry.member == method ? 1 : 0;
    return count;
}
