#pragma once
// The computer's serial ports as the device set-up lists them in its "Ports" class.
//
// Stand-in for the device set-up interface: the real ports come from QSerialPortInfo,
// each given a port number after the emulated ones, a friendly name ending in "(COMn)"
// and its hardware id; the ports the driver's backend offers besides them (an emulated
// register's) come first.
#include <QList>
#include <QString>

// One device of the "Ports" class: its friendly name and hardware id as listed.
struct TSerialDeviceInfo {
    QString FriendlyName;
    QString HardwareId;
};

// The present devices of the "Ports" class.
QList<TSerialDeviceInfo> ListPortDevices();

struct TSerialPortRec {
    QString Name; // "COM" and the port number
    QString FriendlyName; // trailing blanks removed
    QString HWStr; // the first hardware id, trailing blanks removed
    int ComNumber = -1; // parsed from the friendly name

    // USB vendor and product ids read from HWStr ("vid_xxxx", "pid_xxxx"); 0 when absent.
    int vid() const;
    int pid() const;
};

// Port number of a friendly name: the number in "(COMn)"; -1 for "(LPT" or when none.
int ComNumberFromFriendlyName(const QString& friendlyName);

class TSerialPorts : public QList<TSerialPortRec> {
public:
    // Clears the list and fills it with the present ports that have a port number.
    void EnumPorts();
};
