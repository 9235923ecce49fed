#pragma once
// How a program sets the emulated registers up at its start. Zelvik and Morantis both call
// EmuInstallForProgram; what they choose differently is stated in the setup each passes.
#include "emulator/EmuConfig.h"

#include <QString>

struct TEmuProgramSetup {
    // The fiscal storage of a register its memory does not hold yet: Zelvik's starts
    // fiscalised, Morantis's fresh (configured, not registered yet). A register the memory
    // holds stays as it is.
    TEmuFNPhase newFNPhase = TEmuFNPhase::Fiscalised;
    // Port locks hold for the whole computer (a lock file per port), so that two running
    // copies of the program take turns on one register's port; otherwise within the program.
    bool portLockFiles = false;
    // The registers announce their TCP endpoints on loopback every 2 s, for the wizard's
    // network search.
    bool announce = false;
    // The file the registers keep their memory in, shared by the programs (empty: in memory
    // only, as the benchmarks keep it).
    QString storeFile;
};

// Makes the driver objects emulated registers, sets the world up as `setup` says, keeps the
// driver's settings between runs (TEmuWorld::settingsFilePath()) and starts the announcer when
// asked. Call once, after the application object. The world is made as set up where it is first
// needed (PlanEmuWorld), its store opened then: a world made already is reset.
void EmuInstallForProgram(const TEmuProgramSetup& setup);

// Makes the world set up by EmuInstallForProgram when nothing has needed it yet: its store is
// opened and what the opening found is told. A program calls it once its first window has been
// painted, so that neither the opening nor a store another program holds keeps the window
// waiting, and the notice comes over the window.
void EmuOpenProgramWorld();
