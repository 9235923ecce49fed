/*
 * Turns systemctl's key=value lines into a TServiceState; QueryServiceState runs systemctl with
 * time limits and gives the default state, not installed and stopped, on any failure, and each of
 * the three short functions runs a query of its own.
 */
#include "Services.h"

#include <QProcess>

TServiceState ParseServiceState(const QByteArray& showOutput)
{
    QByteArray load, active;
    for (const QByteArray& line : showOutput.split('\n')) {
        const QByteArray l = line.trimmed();
        if (l.startsWith("LoadState="))
            load = l.mid(10);
        else if (l.startsWith("ActiveState="))
            active = l.mid(12);
    }
    TServiceState state;
    // A unit that gives no LoadState line at all counts as not installed too.
    state.Installed = !load.isEmpty() && load != "not-found";
    if (!state.Installed)
        return state;
    // Any other state, such as "inactive" or "failed", leaves the status stopped.
    if (active == "active" || active == "reloading")
        state.Status = SERVICE_RUNNING;
    else if (active == "activating")
        state.Status = SERVICE_START_PENDING;
    else if (active == "deactivating")
        state.Status = SERVICE_STOP_PENDING;
    return state;
}

TServiceState QueryServiceState(const QString& name)
{
    if (name.trimmed().isEmpty())
        return {};
    QProcess process;
    // An argument list, no shell; "--" keeps a name starting with "-" from being an option.
    process.start(QStringLiteral("systemctl"),
        {QStringLiteral("show"), QStringLiteral("--property=LoadState,ActiveState"), QStringLiteral("--"), name},
        QIODevice::ReadOnly);
    if (!process.waitForStarted(3000))
        return {};
    // A systemctl still running after 5 s is killed and waited for briefly before the default
    // state is given.
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return ParseServiceState(process.readAllStandardOutput());
}

int ServiceGetStatus(const QString& name) { return QueryServiceState(name).Status; }

bool ServiceInstalled(const QString& name) { return QueryServiceState(name).Installed; }

bool ServiceRunning(const QString& name) { return ServiceGetStatus(name) == SERVICE_RUNNING; }
