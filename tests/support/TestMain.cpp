// Shared main of every test program: a QApplication on the offscreen platform, with the
// user's settings, data and config folders redirected to a temporary folder.
#include "ScriptedDialogs.h"
#include "TestEnvironment.h"
#include "emulator/EmuBackend.h"
#include "emulator/EmuUi.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    QString error;
    if (!UseTestEnvironment(home.path(), error))
        return 2;

    QApplication app(argc, argv);
    QApplication::setOrganizationName("LumidorTests");
    QApplication::setApplicationName("Tests");
    ::testing::InitGoogleTest(&argc, argv);
    // No test may ever block on a modal window: the scripted service answers every dialog.
    InstallScriptedDialogs();
    InstallScriptedEmuUi();
    SetFendrixBackendFactory(CreateEmulatorBackend);
    return RUN_ALL_TESTS();
}
