#pragma once
// The state of a system service. On Linux the service is the systemd unit of that name,
// read with "systemctl show" (started without a shell); its state is given in the numbers
// a service manager uses: 1 stopped, 2 starting, 3 stopping, 4 running.
#include <QByteArray>
#include <QString>

constexpr int SERVICE_STOPPED = 1;
constexpr int SERVICE_START_PENDING = 2;
constexpr int SERVICE_STOP_PENDING = 3;
constexpr int SERVICE_RUNNING = 4;

struct TServiceState {
    bool Installed = false;
    int Status = SERVICE_STOPPED;
};

// The state in the output of "systemctl show --property=LoadState,ActiveState".
TServiceState ParseServiceState(const QByteArray& showOutput);
// The state of the unit; not installed and stopped when it cannot be queried.
TServiceState QueryServiceState(const QString& name);

// The state number; 1 when the service is unknown or cannot be queried.
int ServiceGetStatus(const QString& name);
bool ServiceInstalled(const QString& name);
bool ServiceRunning(const QString& name);
