/*
 * Builds the serial port list offered by the wizard. The driver backend's ports come first. The
 * system's ports follow, sorted by system location and numbered after the highest number found in
 * the backend's names. TSerialPorts keeps only entries whose friendly name yields a port number.
 * TSerialPortRec reads USB vendor and product ids out of the hardware id text.
 */
#include "SerialPorts.h"

#include "driver/Fendrix.h"
#include "wizard/driver/WizardDriver.h"

#include <QSerialPortInfo>

#include <algorithm>

namespace {

QString TrimRight(QString text)
{
    // Characters up to and including the space count as blanks, so trailing control characters are
    // removed too.
    while (!text.isEmpty() && text.back().unicode() <= u' ')
        text.chop(1);
    return text;
}

// The four characters after `key` in the lower-cased text, read as hexadecimal; 0 when
// they are not hexadecimal. Absent keys are reported by found = false.
int HexAfter(const QString& lower, QLatin1String key, bool& found)
{
    const qsizetype at = lower.indexOf(key);
    found = at >= 0;
    if (!found)
        return 0;
    const QString digits = lower.mid(at + key.size(), 4);
    int value = 0;
    for (const QChar c : digits) {
        const int digit = c >= u'0' && c <= u'9' ? c.unicode() - u'0'
            : c >= u'a' && c <= u'f'             ? c.unicode() - u'a' + 10
                                                 : -1;
        if (digit < 0)
            return 0;
        // For example, "vid_001f" reads "001f", which gives 31. Fewer than four characters after
        // the key are read as they are, and none at all gives 0.
        value = value * 16 + digit;
    }
    return value;
}

QString RealHardwareId(const QSerialPortInfo& info)
{
    if (info.hasVendorIdentifier() && info.hasProductIdentifier())
        return QStringLiteral("USB\\VID_%1&PID_%2")
            .arg(info.vendorIdentifier(), 4, 16, QLatin1Char('0'))
            .arg(info.productIdentifier(), 4, 16, QLatin1Char('0'))
            .toUpper();
    return info.systemLocation();
}

} // namespace

QList<TSerialDeviceInfo> ListPortDevices()
{
    QList<TSerialDeviceInfo> devices;
    int lastNumber = 0;
    for (const auto& port : wizard::Driver().backend().serialPorts()) {
        devices.append({port.friendlyName, port.hardwareId});
        // With backend names ending in "(COM3)" and "(COM7)", lastNumber becomes 7, so the system
        // ports become COM8, COM9 and so on. A name without a number gives -1 and changes nothing.
        lastNumber = std::max(lastNumber, ComNumberFromFriendlyName(port.friendlyName));
    }
    auto real = QSerialPortInfo::availablePorts();
    std::sort(
        real.begin(), real.end(), [](const auto& a, const auto& b) { return a.systemLocation() < b.systemLocation(); });
    for (const auto& info : real) {
        const QString description
            = info.description().isEmpty() ? QStringLiteral("Последовательный порт") : info.description();
        devices.append(
            {QStringLiteral("%1 [%2] (COM%3)").arg(description, info.portName(), QString::number(++lastNumber)),
                RealHardwareId(info)});
    }
    return devices;
}

int TSerialPortRec::vid() const
{
    bool found = false;
    return HexAfter(HWStr.toLower(), QLatin1String("vid_"), found);
}

int TSerialPortRec::pid() const
{
    // The product id is read only where a vendor id was found.
    const QString lower = HWStr.toLower();
    bool found = false;
    HexAfter(lower, QLatin1String("vid_"), found);
    return found ? HexAfter(lower, QLatin1String("pid_"), found) : 0;
}

int ComNumberFromFriendlyName(const QString& friendlyName)
{
    // "(LPT" anywhere rules the name out, even when it also contains "(COM". "Port (COM12)" gives
    // 12, and "(COMx)" gives -1.
    if (friendlyName.contains(QLatin1String("(LPT")))
        return -1;
    const qsizetype at = friendlyName.indexOf(QLatin1String("(COM"));
    if (at < 0)
        return -1;
    const qsizetype from = at + 4;
    const qsizetype end = friendlyName.indexOf(u')', from);
    if (end < 0)
        return -1;
    bool ok = false;
    const int number = friendlyName.mid(from, end - from).toInt(&ok);
    return ok ? number : -1;
}

void TSerialPorts::EnumPorts()
{
    clear();
    for (const auto& device : ListPortDevices()) {
        TSerialPortRec rec;
        rec.FriendlyName = TrimRight(device.FriendlyName);
        rec.HWStr = TrimRight(device.HardwareId);
        rec.ComNumber = ComNumberFromFriendlyName(rec.FriendlyName);
        rec.Name = QStringLiteral("COM%1").arg(rec.ComNumber);
        // Name is built even for -1, but only ports with a number are kept.
        if (rec.ComNumber >= 0)
            append(rec);
    }
}
