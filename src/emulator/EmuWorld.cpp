#include "EmuWorld.h"

#include "emulator/EmuMethods.h"
#include "emulator/EmuStateCodec.h"
#include "emulator/EmuStore.h"
#include "emulator/EmuUi.h"

#include <QDir>
#include <QFileInfo>
#include <QHostInfo>
#include <QSettings>
#include <QStandardPaths>
#include <optional>
#include <utility>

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

// The world's own row in the store and its record of the logical devices.
const QString WorldKey = QStringLiteral("world");
const QString LogicalDevicesFamily = QStringLiteral("logical devices");

QByteArray LogicalDevicesBytes(const TEmuLogicalDevices& devices)
{
    return EmuEncode([&](QDataStream& out) {
        out << qint32(devices.active) << qint32(devices.records.size());
        for (const TEmuLogicalDevice& d : devices.records)
            out << qint32(d.number) << d.name << qint32(d.baudRate) << qint32(d.comNumber) << d.computerName
                << qint32(d.timeout);
    });
}

bool ReadLogicalDevices(const QByteArray& bytes, TEmuLogicalDevices& devices)
{
    TEmuLogicalDevices read;
    const bool ok = EmuDecode(bytes, [&](QDataStream& in) {
        qint32 active = 0, count = 0;
        in >> active >> count;
        for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
            TEmuLogicalDevice d;
            qint32 number = 0, baudRate = 0, comNumber = 0, timeout = 0;
            in >> number >> d.name >> baudRate >> comNumber >> d.computerName >> timeout;
            d.number = number;
            d.baudRate = baudRate;
            d.comNumber = comNumber;
            d.timeout = timeout;
            read.records.append(d);
        }
        read.active = active;
    });
    if (!ok)
        return false;
    devices = read;
    return true;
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

std::shared_ptr<TEmuStore> TEmuWorld::openStore(const TEmuWorldConfig& config, QString& notice)
{
    if (config.storeFile.isEmpty())
        return TEmuStore::inMemory();
    QString aside;
    QString error;
    std::shared_ptr<TEmuStore> store = TEmuStore::openFile(config.storeFile, &aside, &error);
    if (!store) {
        notice = QStringLiteral("Не удалось открыть память эмулятора ККТ «%1»: %2.\n"
                                "Состояние ККТ не будет сохранено после выхода из программы.")
                     .arg(QDir::toNativeSeparators(config.storeFile), error);
        return TEmuStore::inMemory();
    }
    if (!aside.isEmpty())
        notice = QStringLiteral("Память эмулятора ККТ повреждена или записана более новой версией программы "
                                "и не может быть прочитана. Она сохранена в файле «%1»; начата работа с новой ККТ.")
                     .arg(QDir::toNativeSeparators(aside));
    return store;
}

std::shared_ptr<TEmuDevice> TEmuWorld::makeDevice(const std::shared_ptr<TEmuStore>& store,
    const QList<std::shared_ptr<TEmuDevice>>& others, int id, const TEmuDeviceConfig& config)
{
    QString key = QStringLiteral("COM%1").arg(config.comNumber);
    for (const auto& device : others)
        if (device->storeKey() == key)
            key += QStringLiteral("#%1").arg(id);
    return std::make_shared<TEmuDevice>(id, config, store, key);
}

QList<std::shared_ptr<TEmuDevice>> TEmuWorld::devices() const
{
    std::lock_guard guard(FLock);
    return FDevices;
}

void TEmuWorld::reset(TEmuWorldConfig config)
{
    // The store and the devices are made before the world's lock is taken (a device takes its
    // own lock and the store's transaction while it is made), then put in under it.
    QString notice;
    std::shared_ptr<TEmuStore> store = openStore(config, notice);
    QList<std::shared_ptr<TEmuDevice>> devices;
    int id = 0;
    for (const auto& device : config.devices)
        devices.append(makeDevice(store, devices, id++, device));
    TEmuConnectionSettings stored;
    if (!devices.isEmpty()) {
        TEmuDeviceLock lock(devices.first()->mutex());
        stored = EmuConnectionOf(devices.first()->config());
    }
    // What the world held goes at the end, with no world lock held.
    QList<std::shared_ptr<TEmuDevice>> oldDevices;
    std::shared_ptr<TEmuStore> oldStore;
    TEmuStateStore<TEmuFamilyState> oldStates;
    decltype(config.journalLimit) journalLimit{};
    decltype(config.journalReads) journalReads{};
    {
        std::lock_guard guard(FLock);
        FConfig = std::move(config);
        oldDevices = std::exchange(FDevices, std::move(devices));
        oldStore = std::exchange(FStore, std::move(store));
        FWorldVersion = 0;
        FLogicalSaved.clear();
        FClock = FConfig.clock ? FConfig.clock : std::make_shared<TEmuSystemClock>();
        FStored = stored;
        FLogicalDevices = {};
        FStoredValues.clear();
        oldStates = std::exchange(FStates, {});
        ReadSettings(FSettingsFile, FStored);
        FPortOwners.clear();
        FBusyPorts.clear();
        if (FConfig.busyPort > 0)
            FBusyPorts.insert(FConfig.busyPort);
        FLockFiles.clear();
        ++FGeneration;
        journalLimit = FConfig.journalLimit;
        journalReads = FConfig.journalReads;
    }
    FJournal.clear();
    FJournal.setLimit(journalLimit);
    FJournal.setRecordReads(journalReads);
    FScripts.clear();
    // Told once, with no emulator lock held.
    if (!notice.isEmpty())
        EmuUi().showStoreNotice(notice);
}

std::shared_ptr<TEmuStore> TEmuWorld::store() const
{
    std::lock_guard guard(FLock);
    return FStore;
}

QString TEmuWorld::storeLocation() const
{
    std::lock_guard guard(FLock);
    return FStore ? FStore->fileName() : QString();
}

void TEmuWorld::resetDeviceToFactory(int index)
{
    std::shared_ptr<TEmuDevice> device;
    std::optional<TEmuDeviceConfig> made;
    {
        std::lock_guard guard(FLock);
        if (index < 0 || index >= FDevices.size())
            throw std::out_of_range("no emulated device at this index");
        device = FDevices[index];
        if (index < FConfig.devices.size())
            made = FConfig.devices[index];
    }
    TEmuDeviceConfig factory;
    if (made) {
        factory = *made;
    } else {
        TEmuDeviceLock lock(device->mutex());
        factory = device->config();
    }
    factory.fnPhase = TEmuFNPhase::Fresh;
    device->resetTo(factory);
}

// The store's transaction is taken first; the world's fields under the world's lock inside it,
// the store read and written with the world's lock let go.
TEmuWorld::TLogicalDevicesScope::TLogicalDevicesScope(TEmuWorld& world) : FWorld(world), FStore(world.store())
{
    TEmuStore& store = *FStore;
    FOk = store.begin();
    if (!FOk)
        return;
    const quint64 version = store.version(WorldKey);
    {
        std::lock_guard guard(FWorld.FLock);
        if (version == FWorld.FWorldVersion)
            return;
    }
    QByteArray bytes;
    quint64 recordVersion = 0;
    TEmuLogicalDevices read;
    const bool ok = store.record(WorldKey, LogicalDevicesFamily, bytes, recordVersion) && ReadLogicalDevices(bytes, read);
    std::lock_guard guard(FWorld.FLock);
    if (ok) {
        FWorld.FLogicalDevices = std::move(read);
        FWorld.FLogicalSaved = bytes;
    }
    FWorld.FWorldVersion = version;
}

TEmuWorld::TLogicalDevicesScope::~TLogicalDevicesScope()
{
    TEmuStore& store = *FStore;
    if (FOk) {
        QByteArray bytes;
        quint64 next = 0;
        {
            std::lock_guard guard(FWorld.FLock);
            bytes = LogicalDevicesBytes(FWorld.FLogicalDevices);
            if (bytes != FWorld.FLogicalSaved)
                next = FWorld.FWorldVersion + 1;
        }
        if (next != 0) {
            store.putRecord(WorldKey, LogicalDevicesFamily, next, bytes);
            store.setVersion(WorldKey, next);
            std::lock_guard guard(FWorld.FLock);
            FWorld.FWorldVersion = next;
            FWorld.FLogicalSaved = bytes;
        }
    }
    store.commit();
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
    for (;;) {
        std::shared_ptr<TEmuStore> store;
        QList<std::shared_ptr<TEmuDevice>> devices;
        quint64 generation = 0;
        {
            std::lock_guard guard(FLock);
            store = FStore;
            devices = FDevices;
            generation = FGeneration;
        }
        const auto device = makeDevice(store, devices, int(devices.size()), config);
        std::lock_guard guard(FLock);
        // Put in when the world is still the one it was made for; after a reset or another new
        // device meanwhile it is made again.
        if (FGeneration == generation && FDevices == devices) {
            FDevices.append(device);
            FConfig.devices.append(config);
            return *device;
        }
    }
}

std::shared_ptr<TEmuDevice> TEmuWorld::deviceOnPort(int comNumber) const
{
    const auto all = devices();
    for (const auto& device : all) {
        TEmuDeviceLock lock(device->mutex());
        if (device->config().comNumber == comNumber)
            return device;
    }
    return nullptr;
}

std::shared_ptr<TEmuDevice> TEmuWorld::findSerial(int comNumber, int baudCode) const
{
    auto device = deviceOnPort(comNumber);
    if (!device)
        return nullptr;
    TEmuDeviceLock lock(device->mutex());
    return device->config().baudCode == baudCode ? device : nullptr;
}

std::shared_ptr<TEmuDevice> TEmuWorld::findTcp(const QString& host, int port) const
{
    const QString wanted = NormalHost(host);
    const auto all = devices();
    for (const auto& device : all)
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
    QList<TEmuPortRecord> ports;
    const auto all = devices();
    for (const auto& device : all) {
        TEmuDeviceLock lock(device->mutex());
        const TEmuDeviceConfig& config = device->config();
        ports.append({QStringLiteral("COM%1").arg(config.comNumber),
            QStringLiteral("%1 (COM%2)").arg(config.uDescription).arg(config.comNumber),
            QStringLiteral("USB\\VID_1FC9&PID_0083\\%1").arg(config.serial)});
    }
    std::lock_guard guard(FLock);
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
