/*
 * Probes one serial port for a register on a worker thread. Search waits for any previous worker,
 * clears the cancel flag and starts Probe, which tries the rates of FBaudrates in order through
 * TryBaudrate until one answers. The worker writes the state, name, serial and found rate under
 * FLock, and the getters return copies under the same lock, so the step can poll them while the
 * probe runs. Stop only sets FCancel, which is checked before each rate. The destructor sets it,
 * waits for the worker and then disconnects the driver object.
 */
#include "SearchDevice.h"

#include "common/errors/Errors.h"
#include "common/platform/NotifyThread.h"
#include "common/platform/SystemUtils.h"
#include "common/text/Texts.h"
#include "driver/ConnectionKinds.h"

namespace {
constexpr int BaudrateCodeCount = 10;

// Runs a clean-up call whose failure has nobody to be shown to.
template <typename Fn> void Quietly(Fn&& fn) noexcept
{
    try {
        fn();
    } catch (...) { }
}

// Unlocks the probe's port however the exchange ends.
class TPortLock {
public:
    explicit TPortLock(TFendrix& device) : FDevice(device) { }
    ~TPortLock()
    {
        Quietly([this] { FDevice.UnlockPort(); });
    }
    TPortLock(const TPortLock&) = delete;
    TPortLock& operator=(const TPortLock&) = delete;

private:
    TFendrix& FDevice;
};
} // namespace

int TFendrixBaudrate::BaudrateToCode(int baudrate)
{
    // The codes 0..9 are scanned through IntToBaudRate, and the first whose rate matches is
    // returned.
    for (int code = 0; code < BaudrateCodeCount; ++code)
        if (IntToBaudRate(code) == baudrate)
            return code;
    return 6;
}

int TFendrixBaudrate::CodeToBaudrate(int code)
{
    return code >= 0 && code < BaudrateCodeCount ? IntToBaudRate(code) : 115200;
}

TFendrixSearchDevice::TFendrixSearchDevice()
    : FBaudrates {115200, 4800, 230400, 460800, 921600, 57600, 19200, 9600, 38400, 2400},
      FDevice(std::make_unique<TFendrixDevice>())
{
    FDevice->setOFDExchangeSuspended(true);
    FParams.Timeout = 600;
}

TFendrixSearchDevice::~TFendrixSearchDevice()
{
    // Set first so that a probe in progress fails its next rate at once instead of trying the
    // rest.
    FCancel = true;
    FThread.reset(); // waits for the worker before the driver object goes
    Quietly([this] { FDevice->Disconnect(); });
}

void TFendrixSearchDevice::SetParams(const TSearchParamsRec& params)
{
    {
        std::lock_guard guard(FLock);
        FParams = params;
    }
    FDevice->Disconnect();
    FDevice->setPortNumber(params.PortNumber);
    FDevice->setTimeout(params.Timeout);
    FDevice->setConnectionType(ConnectionKind::Serial);
    FDevice->setProtocolType(0);
}

TSearchParamsRec TFendrixSearchDevice::GetParams() const
{
    std::lock_guard guard(FLock);
    return FParams;
}

void TFendrixSearchDevice::Search()
{
    FThread.reset();
    // Cleared here rather than by the worker, so that a stop right after the start holds.
    FCancel = false;
    FThread = std::make_unique<TNotifyThread>([this] { Probe(); });
    FThread->start();
}

void TFendrixSearchDevice::Stop() { FCancel = true; }

void TFendrixSearchDevice::Added()
{
    std::lock_guard guard(FLock);
    FState.Added = true;
}

QString TFendrixSearchDevice::GetName() const
{
    std::lock_guard guard(FLock);
    return Name;
}

QString TFendrixSearchDevice::GetSerial() const
{
    std::lock_guard guard(FLock);
    return Serial;
}

TSearchState TFendrixSearchDevice::GetState() const
{
    std::lock_guard guard(FLock);
    return FState;
}

void TFendrixSearchDevice::CheckProbeResult(int code)
{
    if (code != 0)
        RaiseError(QStringLiteral("%1, %2").arg(QString::number(code), FDevice->ResultCodeDescription()));
}

void TFendrixSearchDevice::Probe()
{
    {
        std::lock_guard guard(FLock);
        FState.Finished = false;
        FState.Succeded = false;
        FState.Added = false;
        FState.Text.clear();
    }
    // Each failed rate disconnects the driver before the next. Only a failure at the last rate is
    // written to the state, so Finished turns true only when every rate failed or one answered.
    // Once FCancel is set, every remaining rate throws EAbort, so a cancelled search ends with the
    // cancel message.
    for (qsizetype i = 0; i < FBaudrates.size(); ++i) {
        QString failure;
        try {
            // TryBaudrate either returns true or throws, so each rate either ends the probe or
            // goes through the failure path below.
            if (TryBaudrate(FBaudrates[i]))
                return;
            continue;
        } catch (const EAbort& e) {
            failure = e.message();
        } catch (...) {
            failure = GetRes(QStringLiteral("Не найдено"));
        }
        Quietly([this] { FDevice->Disconnect(); });
        if (i == FBaudrates.size() - 1) {
            std::lock_guard guard(FLock);
            FState.Finished = true;
            FState.Succeded = false;
            FState.Text = failure;
        }
    }
}

// One baud rate: true when the register answered (the state then holds its line).
bool TFendrixSearchDevice::TryBaudrate(int baudrate)
{
    if (FCancel)
        throw EAbort(GetRes(QStringLiteral("Поиск отменен")));
    const int port = GetParams().PortNumber;
    {
        std::lock_guard guard(FLock);
        FState.Text = GetRes(QStringLiteral("Поиск: ")) + QString::number(baudrate);
    }
    TFendrixDevice& device = *FDevice;
    device.Disconnect();
    device.setConnectionType(ConnectionKind::Serial);
    device.setProtocolType(0);
    device.setComNumber(port);
    device.setTimeout(1000);
    device.setSearchTimeout(600);
    device.setMaxCommandSendCount(1);
    device.setMaxAnswerReadCount(1);
    device.setBaudRate(TFendrixBaudrate::BaudrateToCode(baudrate));
    // A non-zero lock result raises with the code and its description. After a successful lock,
    // TPortLock unlocks the port however the exchange ends.
    CheckProbeResult(device.LockPort());

    int metricsResult = 0;
    QString metricsDescription, serialText;
    {
        TPortLock unlock(device);
        metricsResult = device.GetDeviceMetrics();
        // A negative metrics result fails this rate. A positive one is kept, and its code and
        // description are appended to the result line after the serial.
        if (metricsResult < 0)
            CheckProbeResult(metricsResult);
        metricsDescription = device.ResultCodeDescription();
        {
            const int model = device.UModel();
            std::lock_guard guard(FLock);
            FState.DeviceID = model;
        }
        // When reading the serial fails, the driver's result description is shown instead of the
        // serial number.
        serialText = device.ReadSerialNumber() != 0 ? device.ResultCodeDescription() : device.SerialNumber();
    }
    const QString description = device.UDescription().trimmed();
    QString line = QStringLiteral("%1, COM%2, %3, ЗН: %4")
                       .arg(description, QString::number(device.PortNumber()), QString::number(baudrate), serialText);
    if (metricsResult > 0)
        line += QStringLiteral(": %1, %2").arg(QString::number(metricsResult), metricsDescription);
    {
        std::lock_guard guard(FLock);
        FState.Finished = true;
        FState.Succeded = true;
        FState.Text = line;
        Name = description;
        Serial = serialText.trimmed();
        // The rate that answered is stored into FParams, so GetParams reports it afterwards.
        FParams.Baudrate = baudrate;
    }
    device.Disconnect();
    return true;
}
