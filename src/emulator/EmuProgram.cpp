#include "EmuProgram.h"

#include "emulator/EmuAnnouncer.h"
#include "emulator/EmuBackend.h"
#include "emulator/EmuWorld.h"

void EmuInstallForProgram(const TEmuProgramSetup& setup)
{
    SetFendrixBackendFactory(CreateEmulatorBackend);
    TEmuWorldConfig world = EmuWorld().config();
    for (TEmuDeviceConfig& device : world.devices)
        device.fnPhase = setup.newFNPhase;
    world.portLockFiles = setup.portLockFiles;
    world.storeFile = setup.storeFile;
    EmuWorld().reset(world);
    EmuWorld().keepSettingsIn(TEmuWorld::settingsFilePath());
    if (setup.announce)
        EmuAnnouncer().start();
}
