// The emulated registers as a program sets them up at its start: the world is made as the
// program asked where it is first needed (never the default world first and then replaced),
// its store opened then, and what the opening found told once the event loop runs.
#include "emulator/EmuProgram.h"
#include "emulator/EmuUi.h"
#include "emulator/EmuWorld.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// One test: the world is made once per process (each test runs in a process of its own).
TEST(ProgramWorld, IsMadeAsSetUpWhereFirstNeededAndTellsWhatItsStoreHeldOnceEventsRun)
{
    TEmuScriptedUi& ui = InstallScriptedEmuUi();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("registers.db"));
    // A file that is not a store of the registers: the opening cannot use it.
    {
        QFile foreign(file);
        ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
        ASSERT_EQ(foreign.write(QByteArray(4096, 'x')), 4096);
    }
    const QStringList before = QDir(folder.path()).entryList(QDir::Files);

    TEmuProgramSetup setup;
    setup.newFNPhase = TEmuFNPhase::Fresh;
    setup.storeFile = file;
    EmuInstallForProgram(setup);
    // Nothing has needed the world: the store's folder is as it was.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), before);

    EmuOpenProgramWorld();
    EXPECT_EQ(EmuWorld().config().storeFile, file);
    EXPECT_FALSE(EmuWorld().config().portLockFiles);
    ASSERT_GE(EmuWorld().deviceCount(), 1);
    EXPECT_EQ(EmuWorld().config().devices.first().fnPhase, TEmuFNPhase::Fresh);
    // The notice waits for the event loop, and is told once.
    EXPECT_TRUE(ui.storeNotices.isEmpty());
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(ui.storeNotices.size(), 1);
    EXPECT_TRUE(ui.storeNotices.first().contains(file)) << ui.storeNotices.first().toStdString();
    // The file was put aside as it was found, and the registers keep their memory in a new one
    // at its path.
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("registers.db.damaged-*")}, QDir::Files).size(), 1);
    EXPECT_EQ(QFileInfo(EmuWorld().storeLocation()), QFileInfo(file));

    // Once made, the world is not planned again: a later set-up resets it as before.
    EXPECT_FALSE(PlanEmuWorld(TEmuWorldConfig {}, QString()));
    setup.storeFile.clear();
    EmuInstallForProgram(setup);
    EXPECT_TRUE(EmuWorld().config().storeFile.isEmpty());
    EXPECT_TRUE(EmuWorld().storeLocation().isEmpty());
}
