/*
 * Writes an offscreen screen description into the run's home and points Qt's platform and the
 * user's folders there.
 */
#include "TestEnvironment.h"

#include <QFile>
#include <QStandardPaths>

bool UseTestEnvironment(const QString& home, QString& error)
{
    QFile screens(home + QStringLiteral("/screens.json"));
    if (!screens.open(QIODevice::WriteOnly)
        || screens.write(R"({"screens": [{"name": "Screen", "x": 0, "y": 0, "width": 1280, "height": 1024,
            "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
            < 0) {
        error = QStringLiteral("cannot write %1: %2").arg(screens.fileName(), screens.errorString());
        return false;
    }
    screens.close();
    // The platform reads the screen file named after configfile, so the file must be written and
    // closed first.
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens.fileName()).toLocal8Bit());
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home + "/config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home + "/data").toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home + "/cache").toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (home + "/runtime").toLocal8Bit());
    // Qt's standard paths switch to test locations, which fall under the redirected HOME.
    QStandardPaths::setTestModeEnabled(true);
    return true;
}
