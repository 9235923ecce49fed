#include "EmuWorld.h"

#include "emulator/EmuMethods.h"

#include <QDir>
#include <QFileInfo>
#include <QHostInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

QString NormalHost(const QString& host)
{
    const QString h = host.trimmed().toLower();
    return h == QLatin1String("localhost") ? QStringLiteral("127.0.0.1") : h;
}

// The stored settings of a settings file over the defaults; false when it holds none.
bool ReadSettings(const QString& fileName, TEmuConnectionSettings& settings)
{
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return false;
    const QSettings file(fileName, QSettings::IniFormat);
    if (!file.contains(QStringLiteral("ConnectionType")))
        return false;
    auto number = [&file](const char* key, int& value) {
        bool ok = false;
        const int read = file.value(QLatin1String(key)).toInt(&ok);
        if (ok)
            value = read;
    };
    number("ConnectionType", settings.connectionType);
    number("ComNumber", settings.comNumber);
    number("BaudRate", settings.baudRate);
    settings.computerName = file.value(QStringLiteral("ComputerName"), settings.computerName).toString();
    number("TCPPort", settings.tcpPort);
    number("Timeout", settings.timeout);
    return true;
}

void WriteSettings(const QString& fileName, const TEmuConnectionSettings& settings)
{
    if (fileName.isEmpty() || !QDir().mkpath(QFileInfo(fileName).absolutePath()))
        return;
    QSettings file(fileName, QSettings::IniFormat);
    file.setValue(QStringLiteral("ConnectionType"), settings.connectionType);
    file.setValue(QStringLiteral("ComNumber"), settings.comNumber);
    file.setValue(QStringLiteral("BaudRate"), settings.baudRate);
    file.setValue(QStringLiteral("ComputerName"), settings.computerName);
    file.setValue(QStringLiteral("TCPPort"), settings.tcpPort);
    file.setValue(QStringLiteral("Timeout"), settings.timeout);
}

} // namespace

TEmuConnectionSettings EmuConnectionOf(const TEmuDeviceConfig& config, bool tcp)
{
    TEmuConnectionSettings settings;
    settings.connectionType = tcp ? 6 : 0;
    settings.comNumber = config.comNumber;
    settings.baudRate = config.baudCode;
    if (!config.endpoints.isEmpty()) {
        settings.computerName = config.endpoints.first().host;
        settings.tcpPort = config.endpoints.first().port;
    }
    return settings;
}

TEmuWorld::TEmuWorld()
{
    reset();
}

void TEmuWorld::reset(TEmuWorldConfig config)
{
    {
        std::lock_guard guard(FLock);
        FConfig = std::move(config);
        FDevices.clear();
        int id = 0;
        for (const auto& device : FConfig.devices)
            FDevices.append(std::make_shared<TEmuDevice>(id++, device));
        FClock = FConfig.clock ? FConfig.clock : std::make_shared<TEmuSystemClock>();
        FStored = FDevices.isEmpty() ? TEmuConnectionSettings{} : EmuConnectionOf(FDevices.first()->config());
        FLogicalDevices = {};
        FStoredValues.clear();
        FStates = {};
        ReadSettings(FSettingsFile, FStored);
        FPortOwners.clear();
        FBusyPorts.clear();
        if (FConfig.busyPort > 0)
            FBusyPorts.insert(FConfig.busyPort);
        FLockFiles.clear();
        ++FGeneration;
    }
    FJournal.clear();
    FJournal.setLimit(FConfig.journalLimit);
    FJournal.setRecordReads(FConfig.journalReads);
    FScripts.clear();
}

TEmuWorldConfig TEmuWorld::config() const
{
    std::lock_guard guard(FLock);
    return FConfig;
}

int TEmuWorld::deviceCount() const
{
    std::lock_guard guard(FLock);
    return int(FDevices.size());
}

std::shared_ptr<TEmuDevice> TEmuWorld::devicePtr(int index) const
{
    std::lock_guard guard(FLock);
    return index >= 0 && index < FDevices.size() ? FDevices[index] : nullptr;
}

TEmuDevice& TEmuWorld::device(int index) const
{
    auto device = devicePtr(index);
    if (!device)
        throw std::out_of_range("no emulated device at this index");
    return *device;
}

TEmuDevice& TEmuWorld::addDevice(TEmuDeviceConfig config)
{
    std::lock_guard guard(FLock);
    FDevices.append(std::make_shared<TEmuDevice>(int(FDevices.size()), std::move(config)));
    FConfig.devices.append(FDevices.last()->config());
    return *FDevices.last();
}

std::shared_ptr<TEmuDevice> TEmuWorld::deviceOnPort(int comNumber) const
{
    std::lock_guard guard(FLock);
    for (const auto& device : FDevices)
        if (device->config().comNumber == comNumber)
            return device;
    return nullptr;
}

std::shared_ptr<TEmuDevice> TEmuWorld::findSerial(int comNumber, int baudCode) const
{
    auto device = deviceOnPort(comNumber);
    if (!device || device->config().baudCode != baudCode)
        return nullptr;
    return device;
}

std::shared_ptr<TEmuDevice> TEmuWorld::findTcp(const QString& host, int port) const
{
    const QString wanted = NormalHost(host);
    QList<std::shared_ptr<TEmuDevice>> devices;
    {
        std::lock_guard guard(FLock);
        devices = FDevices;
    }
    for (const auto& device : devices)
        for (const auto& endpoint : EmuMethods().endpointsOf(*device))
            if (endpoint.port == port && NormalHost(endpoint.host) == wanted)
                return device;
    return nullptr;
}

bool TEmuWorld::isLocalName(const QString& name)
{
    const QString n = NormalHost(name);
    return n.isEmpty() || n == QLatin1String(".") || n == QLatin1String("127.0.0.1")
        || n == QHostInfo::localHostName().toLower();
}

TEmuConnectionSettings TEmuWorld::storedSettings() const
{
    std::lock_guard guard(FLock);
    return FStored;
}

void TEmuWorld::setStoredSettings(const TEmuConnectionSettings& settings)
{
    std::lock_guard guard(FLock);
    FStored = settings;
    WriteSettings(FSettingsFile, settings);
}

void TEmuWorld::keepSettingsIn(const QString& fileName)
{
    std::lock_guard guard(FLock);
    FSettingsFile = fileName;
    ReadSettings(FSettingsFile, FStored);
}

QString TEmuWorld::settingsFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Lumidor/Emulator/Driver.ini");
}

QMap<TFendrixMember, QVariant> TEmuWorld::storedValues() const
{
    std::lock_guard guard(FLock);
    return FStoredValues;
}

void TEmuWorld::setStoredValue(TFendrixMember member, const QVariant& value)
{
    std::lock_guard guard(FLock);
    FStoredValues.insert(member, value);
}

QList<TEmuPortRecord> TEmuWorld::serialPorts() const
{
    std::lock_guard guard(FLock);
    QList<TEmuPortRecord> ports;
    for (const auto& device : FDevices) {
        const int com = device->config().comNumber;
        ports.append({QStringLiteral("COM%1").arg(com),
            QStringLiteral("%1 (COM%2)").arg(device->config().uDescription).arg(com),
            QStringLiteral("USB\\VID_1FC9&PID_0083\\%1").arg(device->config().serial)});
    }
    return ports + FConfig.portDecoys;
}

QString TEmuWorld::lockFilePath(int comNumber)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(QStringLiteral("lumidor-emulator-COM%1.lock").arg(comNumber));
}

int TEmuWorld::lockPort(int comNumber, int owner)
{
    std::lock_guard guard(FLock);
    if (FBusyPorts.contains(comNumber))
        return -2;
    const int holder = FPortOwners.value(comNumber, 0);
    if (holder != 0 && holder != owner)
        return -2;
    if (holder == 0 && FConfig.portLockFiles) {
        auto file = std::make_unique<QLockFile>(lockFilePath(comNumber));
        file->setStaleLockTime(0);
        if (!file->tryLock(0))
            return -2;
        FLockFiles[comNumber] = std::move(file);
    }
    FPortOwners.insert(comNumber, owner);
    return 0;
}

void TEmuWorld::releasePort(int comNumber)
{
    FPortOwners.remove(comNumber);
    FLockFiles.erase(comNumber);
}

void TEmuWorld::unlockPort(int comNumber, int owner)
{
    std::lock_guard guard(FLock);
    if (FPortOwners.value(comNumber, 0) == owner)
        releasePort(comNumber);
}

void TEmuWorld::adminUnlockPort(int comNumber)
{
    std::lock_guard guard(FLock);
    releasePort(comNumber);
}

void TEmuWorld::adminUnlockPorts()
{
    std::lock_guard guard(FLock);
    FPortOwners.clear();
    FLockFiles.clear();
}

void TEmuWorld::releasePorts(int owner)
{
    std::lock_guard guard(FLock);
    for (int port : FPortOwners.keys(owner))
        releasePort(port);
}

int TEmuWorld::portOwner(int comNumber) const
{
    std::lock_guard guard(FLock);
    return FPortOwners.value(comNumber, 0);
}

void TEmuWorld::setPortBusy(int comNumber, bool busy)
{
    std::lock_guard guard(FLock);
    if (busy)
        FBusyPorts.insert(comNumber);
    else
        FBusyPorts.remove(comNumber);
}

std::shared_ptr<TEmuClock> TEmuWorld::clock() const
{
    std::lock_guard guard(FLock);
    return FClock;
}

quint32 TEmuWorld::seed() const
{
    std::lock_guard guard(FLock);
    return FConfig.seed;
}

std::shared_ptr<TEmuWorld> EmuWorldPtr()
{
    static const std::shared_ptr<TEmuWorld> world = std::make_shared<TEmuWorld>();
    return world;
}

TEmuWorld& EmuWorld()
{
    return *EmuWorldPtr();
}
