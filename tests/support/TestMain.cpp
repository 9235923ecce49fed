// Shared main of every test program: a QApplication on the offscreen platform, with the
// user's settings, data and config folders redirected to a temporary folder.
#include "ScriptedDialogs.h"
#include "emulator/EmuBackend.h"
#include "emulator/EmuUi.h"

#include <QApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    // The offscreen platform with one 1280x1024 screen, the smallest the programs must fit.
    QFile screens(home.filePath(QStringLiteral("screens.json")));
    if (!screens.open(QIODevice::WriteOnly)
        || screens.write(R"({"screens": [{"name": "Screen", "x": 0, "y": 0, "width": 1280, "height": 1024,
            "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
            < 0)
        return 2;
    screens.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens.fileName()).toLocal8Bit());
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (home.path() + "/runtime").toLocal8Bit());
    QStandardPaths::setTestModeEnabled(true);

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
