#include "EmuWorld.h"

#include "common/settings/SettingsFile.h"
#include "emulator/EmuMethods.h"
#include "emulator/EmuRecordFields.h"
#include "emulator/EmuStore.h"
#include "emulator/EmuStoreNotices.h"
#include "emulator/EmuUi.h"
#include "emulator/families/emuFN.h"
#include "emulator/families/emuLogicDevices.h"
#include "emulator/families/emuReceipts.h"
#include "emulator/families/emuRegisters.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>

#include <algorithm>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

namespace {

// How long the start waits for a store another program holds before it lets the window come up.
constexpr int StartWaitMs = 1000;

QString NormalHost(const QString& host)
{
    const QString h = host.trimmed().toLower();
    return h == QLatin1String("localhost") ? QStringLiteral("127.0.0.1") : h;
}

// The keys of the stored settings in the settings file, each with its setting: read and written
// through this one list.
template <typename Io> void SettingsKeys(Io&& io, TEmuConnectionSettings& x)
{
    io("ConnectionType", x.connectionType);
    io("ComNumber", x.comNumber);
    io("BaudRate", x.baudRate);
    io("ComputerName", x.computerName);
    io("TCPPort", x.tcpPort);
    io("Timeout", x.timeout);
}

// The stored settings of a settings file over the defaults; false when it holds none. A number
// that is not one leaves the default.
bool ReadSettings(const QString& fileName, TEmuConnectionSettings& settings)
{
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return false;
    const QSettings file(fileName, QSettings::IniFormat);
    if (!file.contains(QStringLiteral("ConnectionType")))
        return false;
    SettingsKeys(
        [&file](const char* key, auto& value) {
            const QVariant read = file.value(QLatin1String(key));
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, QString>) {
                if (read.isValid())
                    value = read.toString();
            } else {
                bool ok = false;
                const int number = read.toInt(&ok);
                if (ok)
                    value = number;
            }
        },
        settings);
    return true;
}

// Writes the settings into the file whole, as every settings file is written (a failed write
// keeps the old file); false with the reason when that failed. Writes are taken one at a time,
// each with the settings in force when it writes, so the file ends with the latest ones.
bool WriteSettings(const QString& fileName, const std::function<TEmuConnectionSettings()>& current, QString& reason)
{
    // Recursive: opening a damaged file tells the user, and the message box runs events.
    static std::recursive_mutex fileLock;
    const std::lock_guard guard(fileLock);
    const QString folder = QFileInfo(fileName).absolutePath();
    if (!QDir().mkpath(folder)) {
        reason = QStringLiteral("не удалось создать папку \"%1\"").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    TSettingsFile file(fileName);
    TEmuConnectionSettings settings = current();
    SettingsKeys([&file](const char* key, const auto& value) { file.setValue(QLatin1String(key), value); }, settings);
    return file.TrySave(&reason);
}

// A register whose session holds receipts has its registers' record (each receipt closed moved
// the counters, in the same commit): without it the counters would read 0 beside the session.
// True when that holds, or when it cannot be read now.
bool SessionCountersKept(TEmuDevice& device, TEmuStore& store)
{
    const TEmuStateCodec* codec = EmuStateCodecOf(std::type_index(typeid(TEmuRegistersState)));
    TEmuDeviceLock lock(device.mutex());
    // Only read: the transaction is let go without a commit.
    TEmuStoreTransaction reading(store);
    if (!codec || !reading.ok())
        return true;
    QByteArray data;
    quint64 version = 0;
    return device.state<TEmuReceiptState>().session.cashiers.isEmpty()
        || (store.record(device.storeKey(), QString::fromLatin1(codec->family), data, version) && !data.isEmpty())
        || store.failed();
}

} // namespace

std::shared_ptr<TEmuDevice> TEmuWorld::worldRecords()
{
    std::shared_ptr<TEmuStore> store;
    {
        std::lock_guard guard(FLock);
        if (FWorldRecords && FWorldRecords->store() == FStore)
            return FWorldRecords;
        store = FStore;
    }
    // Made with no world lock held: making it reads the store (lock order).
    auto made = std::make_shared<TEmuDevice>(
        -1, TEmuDeviceConfig {}, store, QString::fromLatin1(RecordKey), &EmuWorldRecordCodecs());
    std::lock_guard guard(FLock);
    if (FStore == store && (!FWorldRecords || FWorldRecords->store() != store))
        FWorldRecords = made;
    return FStore == store ? FWorldRecords : made;
}

bool TEmuWorld::withLogicalDevices(const std::function<void(TEmuLogicalDevices&)>& fn, QString* error)
{
    const std::shared_ptr<TEmuDevice> records = worldRecords();
    TEmuDeviceLock lock(records->mutex());
    TEmuDeviceCall call(*records);
    if (call.ok()) {
        fn(records->state<TEmuLogicalDevicesState>().devices);
        if (call.finish())
            return true;
    }
    if (error)
        *error = call.error();
    return false;
}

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

TEmuWorld::TEmuWorld() { reset(); }

TEmuWorld::TEmuWorld(TEmuWorldConfig config, const QString& settingsFile)
{
    FSettingsFile = settingsFile;
    const QString notice = resetHeld(std::move(config));
    if (notice.isEmpty())
        return;
    if (QCoreApplication::instance())
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [notice] { EmuUi().showStoreNotice(notice); }, Qt::QueuedConnection);
    else
        EmuUi().showStoreNotice(notice);
}

std::shared_ptr<TEmuDevice> TEmuWorld::makeDevice(const QList<std::shared_ptr<TEmuDevice>>& devices, int id,
    const TEmuDeviceConfig& config, const std::shared_ptr<TEmuStore>& store)
{
    QString key = QStringLiteral("COM%1").arg(config.comNumber);
    for (const auto& device : devices)
        if (device->storeKey() == key)
            key += QStringLiteral("#%1").arg(id);
    return std::make_shared<TEmuDevice>(id, config, store, key);
}

QString TEmuWorld::openStore(
    const TEmuWorldConfig& config, std::shared_ptr<TEmuStore>& store, QList<std::shared_ptr<TEmuDevice>>& devices)
{
    const auto make = [&] {
        devices.clear();
        int id = 0;
        for (const auto& device : config.devices)
            devices.append(makeDevice(devices, id++, device, store));
    };
    if (config.storeFile.isEmpty()) {
        store = TEmuStore::inMemory();
        make();
        return {};
    }
    // At the start another program may hold the store: the window is not kept waiting for it.
    // The opening and the first reading of the devices wait a moment only; what they could not
    // read is read at the first call, which waits as every call does.
    store = TEmuStore::openFile(config.storeFile, StartWaitMs);
    const int wait = store->busyTimeout();
    store->setBusyTimeout(std::min(wait, StartWaitMs));
    // Making the devices reads what the store holds of them: damage may be found there too.
    make();
    // (Not when the devices could not be read: another program holds the store.)
    for (const auto& device : std::as_const(devices))
        if (store->available() && store->error().isEmpty() && !SessionCountersKept(*device, *store))
            store->markDamaged(QStringLiteral("%1: the session holds receipts, the registers' record is missing")
                                   .arg(device->storeKey()));
    store->setBusyTimeout(wait);
    // A log of another file kept aside is told before what came of the file itself.
    const QString kept = store->takeKeptLog();
    const QString log = kept.isEmpty() ? QString() : EmuStoreNotices::LogKept(config.storeFile, kept);
    const auto withLog = [&log](const QString& notice) {
        return log.isEmpty() || notice.isEmpty() ? log + notice : log + QLatin1Char('\n') + notice;
    };
    if (store->damaged())
        return withLog(setAside(config, store, devices));
    // Told once: the calls that fail for the same cause say nothing more.
    const QString failure = store->takeFailure();
    return withLog(failure.isEmpty() ? QString() : EmuStoreNotices::LeftAsItIs(failure, config.storeFile));
}

QString TEmuWorld::setAside(
    const TEmuWorldConfig& config, std::shared_ptr<TEmuStore>& store, QList<std::shared_ptr<TEmuDevice>>& devices)
{
    const TEmuStore::TDamage kind = store->damageKind();
    QString error;
    devices.clear();
    const QString kept = store->putAside(&error);
    if (kept.isEmpty()) {
        TEmuWorldConfig memory = config;
        memory.storeFile.clear();
        openStore(memory, store, devices);
        return EmuStoreNotices::NotPutAside(config.storeFile, error);
    }
    const QString notice = EmuStoreNotices::PutAside(kind, config.storeFile, kept);
    // A new file is never found damaged again; anything else about it is told too.
    store = TEmuStore::openFile(config.storeFile);
    for (int id = 0; id < config.devices.size(); ++id)
        devices.append(makeDevice(devices, id, config.devices[id], store));
    if (!store->available())
        return notice + EmuStoreNotices::NewStoreUnavailable(store->problem());
    return notice;
}

QList<std::shared_ptr<TEmuDevice>> TEmuWorld::devices() const
{
    std::lock_guard guard(FLock);
    return FDevices;
}

void TEmuWorld::reset(TEmuWorldConfig config)
{
    // Told once, with no emulator lock held (a notice shown on the user-interface thread waits
    // for the user, and what it lets run may reset the world again).
    const QString notice = resetHeld(std::move(config));
    if (!notice.isEmpty())
        EmuUi().showStoreNotice(notice);
}

QString TEmuWorld::resetHeld(TEmuWorldConfig config)
{
    std::lock_guard replacing(FReplaceLock);
    // The store and its devices are made before the world's lock is taken (a device takes its
    // own lock and the store's transaction while it is made), then put in under it.
    // A file moved or deleted under the store is let go first (its log written into it), so that
    // the new file at its path never takes that log for its own.
    if (const auto held = this->store())
        held->letGoIfMoved();
    std::shared_ptr<TEmuStore> store;
    QList<std::shared_ptr<TEmuDevice>> devices;
    const QString notice = openStore(config, store, devices);
    TEmuConnectionSettings stored;
    if (!devices.isEmpty()) {
        TEmuDeviceLock lock(devices.first()->mutex());
        stored = EmuConnectionOf(devices.first()->config());
    }
    // What the world held goes at the end, with no world lock held.
    QList<std::shared_ptr<TEmuDevice>> oldDevices;
    std::shared_ptr<TEmuStore> oldStore;
    TEmuStateStore<TEmuFamilyState> oldStates;
    decltype(config.journalLimit) journalLimit {};
    decltype(config.journalReads) journalReads {};
    {
        std::lock_guard guard(FLock);
        FConfig = std::move(config);
        oldDevices = std::exchange(FDevices, std::move(devices));
        oldStore = std::exchange(FStore, std::move(store));
        FWorldRecords.reset();
        FClock = FConfig.clock ? FConfig.clock : std::make_shared<TEmuSystemClock>();
        FStored = stored;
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
    return notice;
}

void TEmuWorld::replaceStore(const std::shared_ptr<TEmuStore>& failed)
{
    // Told with no emulator lock held, as a reset's notice.
    const QString notice = replaceStoreHeld(failed);
    if (!notice.isEmpty())
        EmuUi().showStoreNotice(notice);
}

QString TEmuWorld::replaceStoreHeld(const std::shared_ptr<TEmuStore>& failed)
{
    std::lock_guard replacing(FReplaceLock);
    TEmuWorldConfig config;
    {
        std::lock_guard guard(FLock);
        if (FStore != failed)
            return {}; // another thread did it
        config = FConfig;
    }
    std::shared_ptr<TEmuStore> store = failed;
    QList<std::shared_ptr<TEmuDevice>> devices;
    QString notice;
    if (failed->damaged()) {
        notice = setAside(config, store, devices);
    } else {
        // The file was moved, deleted or replaced: what it held stays where it now is, and the
        // registers go on with the file at the usual path (a new register when there is none).
        notice = EmuStoreNotices::Gone(*failed, config.storeFile, QFileInfo::exists(config.storeFile));
        const QString more = openStore(config, store, devices);
        if (!more.isEmpty())
            notice += QLatin1Char('\n') + more;
    }
    QList<std::shared_ptr<TEmuDevice>> oldDevices;
    {
        std::lock_guard guard(FLock);
        oldDevices = std::exchange(FDevices, devices);
        FStore = store;
        FWorldRecords.reset();
        ++FGeneration;
    }
    return notice;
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

QString TEmuWorld::resetDeviceToFactory(int index)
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
    // The device's lock, then its store's transaction: the order of a register call.
    TEmuDeviceLock lock(device->mutex());
    // A new fiscal storage, never the one it had.
    factory.fnSerial = EmuFN::NextSerial(EmuFN::Serial(*device));
    return device->resetTo(factory) ? QString() : device->callError();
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
    std::lock_guard replacing(FReplaceLock);
    QList<std::shared_ptr<TEmuDevice>> devices;
    std::shared_ptr<TEmuStore> store;
    {
        std::lock_guard guard(FLock);
        devices = FDevices;
        store = FStore;
    }
    // Made outside the world's lock: making it reads the store (lock order).
    auto device = makeDevice(devices, int(devices.size()), config, store);
    std::lock_guard guard(FLock);
    FDevices.append(device);
    FConfig.devices.append(config);
    return *device;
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
        || n == QSysInfo::machineHostName().toLower();
}

TEmuConnectionSettings TEmuWorld::storedSettings() const
{
    std::lock_guard guard(FLock);
    return FStored;
}

void TEmuWorld::setStoredSettings(const TEmuConnectionSettings& settings)
{
    QString fileName;
    {
        std::lock_guard guard(FLock);
        FStored = settings;
        fileName = FSettingsFile;
    }
    // The file is written and a failure told outside the world's lock: the message box runs
    // events that may call the driver.
    QString reason;
    if (!fileName.isEmpty()
        && !WriteSettings(
            fileName, [this] { return storedSettings(); }, reason))
        ReportSettingsNotSaved(fileName, reason);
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

namespace {

// The world a program planned, until the world is made.
struct TWorldPlan {
    std::mutex lock;
    bool made = false;
    std::optional<std::pair<TEmuWorldConfig, QString>> plan;
};

TWorldPlan& WorldPlan()
{
    static TWorldPlan plan;
    return plan;
}

std::shared_ptr<TEmuWorld> MakeWorld()
{
    std::optional<std::pair<TEmuWorldConfig, QString>> plan;
    {
        TWorldPlan& planned = WorldPlan();
        std::lock_guard guard(planned.lock);
        planned.made = true;
        plan.swap(planned.plan);
    }
    if (!plan)
        return std::make_shared<TEmuWorld>();
    return std::make_shared<TEmuWorld>(std::move(plan->first), plan->second);
}

} // namespace

bool PlanEmuWorld(TEmuWorldConfig config, const QString& settingsFile)
{
    TWorldPlan& planned = WorldPlan();
    std::lock_guard guard(planned.lock);
    if (planned.made)
        return false;
    planned.plan.emplace(std::move(config), settingsFile);
    return true;
}

std::shared_ptr<TEmuWorld> EmuWorldPtr()
{
    static const std::shared_ptr<TEmuWorld> world = MakeWorld();
    return world;
}

TEmuWorld& EmuWorld() { return *EmuWorldPtr(); }
