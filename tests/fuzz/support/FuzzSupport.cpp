#include "FuzzSupport.h"

#include "ScriptedDialogs.h"
#include "TestEnvironment.h"
#include "emulator/EmuBackend.h"
#include "emulator/EmuUi.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

void FuzzEnvironment()
{
    static bool made = false;
    if (made)
        return;
    made = true;
    // The user's folders in a folder of this run, removed at its end.
    static QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "fuzz: no temporary folder: %s\n", qPrintable(home.errorString()));
        std::abort();
    }
    // The offscreen platform with one 1280x1024 screen, as the tests have it.
    if (QString error; !UseTestEnvironment(home.path(), error)) {
        std::fprintf(stderr, "fuzz: %s\n", qPrintable(error));
        std::abort();
    }
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    // Warnings about what the inputs hold are expected by the thousand: only critical and fatal
    // messages are shown, unless FUZZ_VERBOSE is set (to follow one input).
    static const bool verbose = qEnvironmentVariableIsSet("FUZZ_VERBOSE");
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (verbose || type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    static QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("LumidorFuzz"));
    QApplication::setApplicationName(QStringLiteral("Fuzz"));
    // No run may ever block on a modal window.
    InstallScriptedDialogs();
    InstallScriptedEmuUi();
    SetFendrixBackendFactory(CreateEmulatorBackend);
}

QStringList TakeFuzzMessages()
{
    TScriptedDialogs& dialogs = ScriptedDialogs();
    const QStringList messages = dialogs.messages();
    dialogs.clear();
    return messages;
}

void FuzzFailed(const char* file, int line, const char* condition, const QString& detail)
{
    std::fprintf(stderr, "\n%s:%d: a property does not hold: %s\n%s\n", file, line, condition, qPrintable(detail));
    std::fflush(stderr);
    std::abort();
}
