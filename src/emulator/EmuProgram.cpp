/*
 * Installs the emulated backend and applies the program's setup to the world's configuration:
 * either the world is planned, or, if one exists already, it is reset. The announcer starts only
 * when asked.
 */
#include "EmuProgram.h"

#include "emulator/EmuAnnouncer.h"
#include "emulator/EmuBackend.h"
#include "emulator/EmuWorld.h"

void EmuInstallForProgram(const TEmuProgramSetup& setup)
{
    SetFendrixBackendFactory(CreateEmulatorBackend);
    // Takes the configuration by value and returns the adjusted copy, so one rule serves both the
    // planned and the existing world.
    const auto adjusted = [&setup](TEmuWorldConfig world) {
        for (TEmuDeviceConfig& device : world.devices)
            device.fnPhase = setup.newFNPhase;
        world.portLockFiles = setup.portLockFiles;
        world.storeFile = setup.storeFile;
        return world;
    };
    // The default world's configuration, as the program sets it; made so where first needed.
    if (!PlanEmuWorld(adjusted(TEmuWorldConfig {}), TEmuWorld::settingsFilePath())) {
        EmuWorld().reset(adjusted(EmuWorld().config()));
        EmuWorld().keepSettingsIn(TEmuWorld::settingsFilePath());
    }
    if (setup.announce)
        EmuAnnouncer().start();
}

// Asking for the world's pointer makes the planned world if nothing has made it yet.
void EmuOpenProgramWorld() { EmuWorldPtr(); }
