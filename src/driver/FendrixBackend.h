#pragma once
// What stands behind a driver object: property reads and writes and method calls by
// member, as automation dispatch does it. Each program installs its backend factory at start
// (the emulator by default); the driver library itself names no backend.
#include "driver/FendrixMembers.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

// A serial port that a backend offers in addition to the computer's own (an emulated
// register's virtual port): its friendly name, ending in "(COMn)", and its hardware id.
struct TFendrixSerialPort {
    QString friendlyName;
    QString hardwareId;
};

class IFendrixBackend {
public:
    virtual ~IFendrixBackend() = default;
    // A failing access throws EError with the backend's message.
    virtual QVariant getProperty(TFendrixMember member) = 0;
    virtual void setProperty(TFendrixMember member, const QVariant& value) = 0;
    // Calls a method; returns its result code (also left in ResultCode).
    virtual int invoke(TFendrixMember member) = 0;
    // The object's recursive lock: held across "set inputs, call, read outputs" so that
    // two threads sharing one object do not interleave their sequences.
    virtual void lock() { }
    virtual void unlock() { }
    // The serial ports this backend offers besides the computer's, in the order listed.
    virtual QList<TFendrixSerialPort> serialPorts() const { return {}; }

private:
    friend class TFendrixLock;
    // Threads waiting in TFendrixLock for the lock: a thread that lets the lock go lets them in
    // before it takes the lock again, so a worker that locks block after block cannot keep
    // the user-interface thread out.
    std::atomic<int> FLockWaiters {0};
};

using TFendrixBackendFactory = std::function<std::unique_ptr<IFendrixBackend>()>;

// Creates the backend of a new driver object through the factory in force. A creation
// failure, or no factory installed, throws EError with its message.
std::unique_ptr<IFendrixBackend> CreateFendrixBackend();
// Installs a factory and returns the previous one; an empty factory leaves none.
TFendrixBackendFactory SetFendrixBackendFactory(TFendrixBackendFactory factory);
