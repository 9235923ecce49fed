#include "EmuWorld.h"

#include "common/settings/SettingsFile.h"
#include "emulator/EmuMethods.h"
#include "emulator/EmuRecordBytes.h"
#include "emulator/EmuStore.h"
#include "emulator/EmuUi.h"
#include "emulator/families/emuFN.h"
#include "emulator/families/emuReceipts.h"
#include "emulator/families/emuRegisters.h"

#include <QDir>
#include <QFileInfo>
#include <QHostInfo>
#include <QSettings>
#include <QStandardPaths>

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
    const TEmuConnectionSettings settings = current();
    file.setValue(QStringLiteral("ConnectionType"), settings.connectionType);
    file.setValue(QStringLiteral("ComNumber"), settings.comNumber);
    file.setValue(QStringLiteral("BaudRate"), settings.baudRate);
    file.setValue(QStringLiteral("ComputerName"), settings.computerName);
    file.setValue(QStringLiteral("TCPPort"), settings.tcpPort);
    file.setValue(QStringLiteral("Timeout"), settings.timeout);
    return file.TrySave(&reason);
}

// The world's own row in the store and its record of the logical devices.
const QString WorldKey = QStringLiteral("world");
const QString LogicalDevicesFamily = QStringLiteral("logical devices");

QByteArray LogicalDevicesBytes(const TEmuLogicalDevices& devices)
{
    return EmuEncode([&](TEmuBytesOut& out) {
        out.i64(devices.active);
        out.i64(devices.records.size());
        for (const TEmuLogicalDevice& d : devices.records) {
            out.i64(d.number);
            out.bytes(d.name.toUtf8());
            out.i64(d.baudRate);
            out.i64(d.comNumber);
            out.bytes(d.computerName.toUtf8());
            out.i64(d.timeout);
        }
    });
}

// False when the bytes are not a whole, sound record (the caller's devices are then untouched).
bool ReadLogicalDevices(const QByteArray& bytes, TEmuLogicalDevices& devices)
{
    TEmuLogicalDevices read;
    const auto number = [](TEmuBytesIn& in, int& value, qint64 min, qint64 max) {
        const qint64 n = in.i64();
        in.check(n >= min && n <= max);
        value = int(n);
    };
    const bool ok = EmuDecode(bytes, [&](TEmuBytesIn& in) {
        number(in, read.active, 0, 1000000);
        const qsizetype count = in.count(48);
        for (qsizetype i = 0; i < count && in.ok(); ++i) {
            TEmuLogicalDevice d;
            number(in, d.number, 0, 1000000);
            d.name = QString::fromUtf8(in.bytes());
            number(in, d.baudRate, 0, 1000000);
            number(in, d.comNumber, 0, 255);
            d.computerName = QString::fromUtf8(in.bytes());
            number(in, d.timeout, 0, 1000000000);
            read.records.append(d);
        }
        return in.ok();
    });
    if (!ok)
        return false;
    devices = read;
    return true;
}

// A register whose session holds receipts has its registers' record (each receipt closed moved
// the counters, in the same commit): without it the counters would read 0 beside the session.
// True when that holds, or when it cannot be read now.
bool SessionCountersKept(TEmuDevice& device, TEmuStore& store)
{
    const TEmuStateCodec* codec = EmuStateCodecOf(std::type_index(typeid(TEmuRegistersState)));
    TEmuDeviceLock lock(device.mutex());
    if (!codec || !store.begin()) {
        store.rollback();
        return true;
    }
    QByteArray data;
    quint64 version = 0;
    const bool kept = device.state<TEmuReceiptState>().session.isEmpty()
        || (store.record(device.storeKey(), QString::fromLatin1(codec->family), data, version) && !data.isEmpty())
        || store.failed();
    store.rollback();
    return kept;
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

TEmuWorld::TEmuWorld() { reset(); }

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
    if (store->damaged())
        return setAside(config, store, devices);
    // Told once: the calls that fail for the same cause say nothing more.
    const QString failure = store->takeFailure();
    if (failure.isEmpty())
        return {};
    return QStringLiteral("%1.\nФайл «%2» не изменён. Пока причина не устранена, ККТ отвечает на вызовы "
                          "ошибкой; когда она устранена, ККТ работает дальше с этой памятью.")
        .arg(failure, QDir::toNativeSeparators(config.storeFile));
}

QString TEmuWorld::setAside(
    const TEmuWorldConfig& config, std::shared_ptr<TEmuStore>& store, QList<std::shared_ptr<TEmuDevice>>& devices)
{
    const TEmuStore::TDamage kind = store->damageKind();
    QString error;
    devices.clear();
    const QString kept = store->putAside(&error);
    const QString file = QDir::toNativeSeparators(config.storeFile);
    if (kept.isEmpty()) {
        TEmuWorldConfig memory = config;
        memory.storeFile.clear();
        openStore(memory, store, devices);
        return QStringLiteral("Память эмулятора ККТ «%1» повреждена, и её не удалось сохранить отдельно: %2.\n"
                              "Начата работа с новой ККТ; её состояние не будет сохранено после выхода из программы.")
            .arg(file, error);
    }
    const QString keptName = QDir::toNativeSeparators(kept);
    QString notice;
    switch (kind) {
    case TEmuStore::TDamage::Foreign:
        notice = QStringLiteral("Файл «%1» — база данных другой программы, а не память эмулятора ККТ. "
                                "Он сохранён под именем «%2»; начата работа с новой ККТ.")
                     .arg(file, keptName);
        break;
    case TEmuStore::TDamage::Newer:
        notice = QStringLiteral("Память эмулятора ККТ записана более новой версией программы, и эта версия "
                                "не может её прочитать. Она сохранена в файле «%1» для той версии; "
                                "начата работа с новой ККТ.")
                     .arg(keptName);
        break;
    case TEmuStore::TDamage::Older:
        notice = QStringLiteral("Память эмулятора ККТ записана прежней версией программы в виде, который "
                                "эта версия не переводит в свой. Она сохранена в файле «%1»; "
                                "начата работа с новой ККТ.")
                     .arg(keptName);
        break;
    case TEmuStore::TDamage::Unreadable:
        notice = QStringLiteral("Память эмулятора ККТ повреждена и не может быть прочитана. "
                                "Она сохранена в файле «%1»; начата работа с новой ККТ.")
                     .arg(keptName);
        break;
    }
    // A new file is never found damaged again; anything else about it is told too.
    store = TEmuStore::openFile(config.storeFile);
    for (int id = 0; id < config.devices.size(); ++id)
        devices.append(makeDevice(devices, id, config.devices[id], store));
    if (!store->available())
        return notice + QStringLiteral("\nНовая память ККТ сейчас недоступна: %1.").arg(store->problem());
    return notice;
}

QList<std::shared_ptr<TEmuDevice>> TEmuWorld::devices() const
{
    std::lock_guard guard(FLock);
    return FDevices;
}

void TEmuWorld::reset(TEmuWorldConfig config)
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

void TEmuWorld::replaceStore(const std::shared_ptr<TEmuStore>& failed)
{
    std::lock_guard replacing(FReplaceLock);
    TEmuWorldConfig config;
    {
        std::lock_guard guard(FLock);
        if (FStore != failed)
            return; // another thread did it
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
        const QString file = QDir::toNativeSeparators(config.storeFile);
        const QString now = QDir::toNativeSeparators(failed->goneTo());
        const bool existed = QFileInfo::exists(config.storeFile);
        switch (failed->gone()) {
        case TEmuStore::TGone::Moved:
            notice = QStringLiteral("Файл памяти эмулятора ККТ «%1» перемещён, теперь это «%2». Всё, что ККТ "
                                    "сохранила, осталось в нём.")
                         .arg(file, now);
            break;
        case TEmuStore::TGone::Deleted:
            notice = now.isEmpty()
                ? QStringLiteral("Файл памяти эмулятора ККТ «%1» удалён, и его содержимое не удалось сохранить.")
                      .arg(file)
                : QStringLiteral("Файл памяти эмулятора ККТ «%1» удалён. Всё, что ККТ сохранила, записано "
                                 "в файл «%2».")
                      .arg(file, now);
            break;
        case TEmuStore::TGone::No:
        case TEmuStore::TGone::Replaced:
            notice = now.isEmpty()
                ? QStringLiteral("Файл памяти эмулятора ККТ «%1» заменён другим файлом.").arg(file)
                : QStringLiteral("Файл памяти эмулятора ККТ «%1» заменён другим файлом; прежний файл теперь «%2».")
                      .arg(file, now);
            break;
        }
        notice += existed
            ? QStringLiteral("\nРабота продолжена с файлом «%1», который теперь находится на этом месте.").arg(file)
            : QStringLiteral("\nНачата работа с новой ККТ в файле «%1»: прежних документов в ней нет. Чтобы вернуться "
                             "к прежней памяти, закройте программы и верните файл на место.")
                  .arg(file);
        const QString more = openStore(config, store, devices);
        if (!more.isEmpty())
            notice += QLatin1Char('\n') + more;
    }
    QList<std::shared_ptr<TEmuDevice>> oldDevices;
    {
        std::lock_guard guard(FLock);
        oldDevices = std::exchange(FDevices, devices);
        FStore = store;
        FWorldVersion = 0;
        FLogicalSaved.clear();
        ++FGeneration;
    }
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
    const bool found = store.record(WorldKey, LogicalDevicesFamily, bytes, recordVersion);
    const bool ok = found && ReadLogicalDevices(bytes, read);
    if (found && !ok)
        store.markDamaged(QStringLiteral("the record of the logical devices fails its checks"));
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
        || n == QHostInfo::localHostName().toLower();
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

std::shared_ptr<TEmuWorld> EmuWorldPtr()
{
    static const std::shared_ptr<TEmuWorld> world = std::make_shared<TEmuWorld>();
    return world;
}

TEmuWorld& EmuWorld() { return *EmuWorldPtr(); }
