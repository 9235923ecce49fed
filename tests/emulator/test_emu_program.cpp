#include "emulator/EmuProgram.h"
#include "emulator/EmuTesting.h"
#include "emulator/families/emuFN.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Both programs set the registers up through one helper: Zelvik's new register starts
// fiscalised and its port locks hold for the computer, Morantis's starts fresh; each keeps the
// memory in the file it names.
TEST(EmuProgram, EachProgramsChoicesReachTheWorld)
{
    ResetEmuWorld();
    const auto restore = qScopeGuard([] {
        EmuWorld().keepSettingsIn({});
        ResetEmuWorld();
    });
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());

    TEmuProgramSetup morantis;
    morantis.newFNPhase = TEmuFNPhase::Fresh;
    morantis.storeFile = folder.filePath("morantis.db");
    EmuInstallForProgram(morantis);
    EXPECT_EQ(EmuFN::Phase(EmuWorld().device()), TEmuFNPhase::Fresh);
    EXPECT_FALSE(EmuWorld().config().portLockFiles);
    EXPECT_EQ(EmuWorld().config().storeFile, morantis.storeFile);
    EXPECT_TRUE(QFile::exists(morantis.storeFile));

    TEmuProgramSetup zelvik;
    zelvik.newFNPhase = TEmuFNPhase::Fiscalised;
    zelvik.portLockFiles = true;
    zelvik.storeFile = folder.filePath("zelvik.db");
    EmuInstallForProgram(zelvik);
    EXPECT_EQ(EmuFN::Phase(EmuWorld().device()), TEmuFNPhase::Fiscalised);
    EXPECT_TRUE(EmuWorld().config().portLockFiles);
    EXPECT_EQ(EmuWorld().config().storeFile, zelvik.storeFile);
    EXPECT_TRUE(QFile::exists(zelvik.storeFile));
}
