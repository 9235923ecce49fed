#pragma once
// A probe of one serial port: on its own worker thread and with its own driver object it
// tries the baud rates in a fixed order until a register answers.
#include "driver/Fendrix.h"

#include <QList>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

class TNotifyThread;

struct TSearchParamsRec {
    int PortNumber = 0;
    int Baudrate = 0;
    int Timeout = 0;
};

struct TSearchState {
    bool Finished = false;
    bool Succeded = false;
    QString Text;
    int DeviceID = 0; // the register's model code
    bool Added = false; // the step has listed this result
};

class ISearchDevice {
public:
    virtual ~ISearchDevice() = default;
    // Starts the probe on a new worker (the previous one is waited for).
    virtual void Search() = 0;
    // Asks the probe to stop; does not wait.
    virtual void Stop() = 0;
    virtual void Added() = 0;
    virtual QString GetName() const = 0;
    virtual QString GetSerial() const = 0;
    // A consistent copy of the state the worker writes.
    virtual TSearchState GetState() const = 0;
    virtual TSearchParamsRec GetParams() const = 0;
    virtual void SetParams(const TSearchParamsRec& params) = 0;
    virtual QList<int> GetBaudrates() const = 0;
};

// The driver object of a probe.
class TFendrixDevice : public TFendrix {
public:
    using TFendrix::TFendrix;
};

// The driver's BaudRate codes 0..9 of the rates 2400..921600.
struct TFendrixBaudrate {
    // Any other rate gives code 6.
    static int BaudrateToCode(int baudrate);
    // Any other code gives 115200.
    static int CodeToBaudrate(int code);
};

class TFendrixSearchDevice final : public ISearchDevice {
public:
    // Creates the probe's driver object (a creation failure raises its error).
    TFendrixSearchDevice();
    // Stops the probe, waits for its worker, then disconnects and frees the driver object.
    ~TFendrixSearchDevice() override;

    void Search() override;
    void Stop() override;
    void Added() override;
    QString GetName() const override;
    QString GetSerial() const override;
    TSearchState GetState() const override;
    TSearchParamsRec GetParams() const override;
    void SetParams(const TSearchParamsRec& params) override;
    QList<int> GetBaudrates() const override { return FBaudrates; }

private:
    void Probe();
    bool TryBaudrate(int baudrate);
    void CheckProbeResult(int code);

    QList<int> FBaudrates;
    std::unique_ptr<TFendrixDevice> FDevice;
    mutable std::mutex FLock; // guards FParams, FState, Name and Serial
    TSearchParamsRec FParams;
    TSearchState FState;
    std::unique_ptr<TNotifyThread> FThread;
    std::atomic<bool> FCancel {false};
    QString Name;
    QString Serial;
};
