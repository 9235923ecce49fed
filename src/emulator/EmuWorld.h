#pragma once
// The process-wide emulated world shared by every driver object: the devices and their
// connections, the stored driver settings, the port locks, the journal, the scripts, the
// clock and the seed. Tests replace its contents with reset(config).
//
// Lock order. A thread takes these locks only in this order, never one after a later one:
//   the programs' driver lock (the UI's wrapper), outside all;
//   a driver object's lock (TEmuBackend);
//   a device's lock (held for a whole register call), or that of the world's record of the
//   logical devices, which is kept like a register's (withLogicalDevices);
//   the store's transaction (TEmuStore::begin() to commit());
//   the world's lock (its registries: devices, settings, port locks, world-wide states);
//   the journal's lock.
// So the world never calls into a device or the store while it holds its own lock: it copies
// what it needs (the device list, the store) and lets go first. Making devices and opening the
// store (reset, addDevice) happen before the world's lock is taken, and what they made is put
// in under it. No lock is held while a dialog is open or a scripted delay runs.
#include "driver/FendrixMembers.h"
#include "emulator/EmuConfig.h"
#include "emulator/EmuDevice.h"
#include "emulator/EmuJournal.h"
#include "emulator/EmuScripts.h"

#include <QHash>
#include <QLockFile>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

class TEmuStore;
// The stored logical devices (families/emuLogicDevices.h).
struct TEmuLogicalDevices;

class TEmuWorld {
public:
    TEmuWorld();
    TEmuWorld(const TEmuWorld&) = delete;
    TEmuWorld& operator=(const TEmuWorld&) = delete;

    // Replaces the devices, clock, seed and knobs; clears the journal, scripts, port locks and
    // stored settings (back to the default device's, or those of the settings file). Existing
    // driver objects lose their link and reconnect on their next call. A store whose file was
    // moved or deleted is let go first (its log written into it), then the configured one is
    // opened; a store another program holds delays it a moment only (its devices are then read
    // at their first call).
    void reset(TEmuWorldConfig config = {});
    quint64 generation() const { return FGeneration; }
    TEmuWorldConfig config() const;

    // Devices (test face): by position; device(0) is the default one.
    int deviceCount() const;
    std::shared_ptr<TEmuDevice> devicePtr(int index) const;
    TEmuDevice& device(int index = 0) const;
    TEmuDevice& addDevice(TEmuDeviceConfig config);

    // Connection resolution: the device on a virtual serial port at its baud code, or at a
    // TCP endpoint ("localhost" is 127.0.0.1). Null when nothing answers there.
    std::shared_ptr<TEmuDevice> findSerial(int comNumber, int baudCode) const;
    std::shared_ptr<TEmuDevice> findTcp(const QString& host, int port) const;
    // The device on a serial port whatever the baud rate (the port search and FindDevice).
    std::shared_ptr<TEmuDevice> deviceOnPort(int comNumber) const;
    // True for names of this computer: "", ".", "localhost", 127.0.0.1 and the host name.
    static bool isLocalName(const QString& name);

    // The stored driver settings: new objects start with them; ShowProperties and SaveParams
    // change them. They start as the default device's connection.
    TEmuConnectionSettings storedSettings() const;
    void setStoredSettings(const TEmuConnectionSettings& settings);
    // Other properties the stored settings keep (families add theirs on SaveParams); new
    // objects start with them.
    QMap<TFendrixMember, QVariant> storedValues() const;
    void setStoredValue(TFendrixMember member, const QVariant& value);

    // World-wide state of a family (the payment service), created on first use and dropped by
    // reset(). The record guards its own data.
    template <typename S> S& state()
    {
        std::lock_guard guard(FLock);
        return FStates.get<S>(*this);
    }
    // Keeps the stored settings in a file from now on, across runs as a driver keeps its
    // settings: reads them from it now (and after every reset) when it holds them, and
    // writes every change to it. The programs call it at start; tests keep them in memory.
    void keepSettingsIn(const QString& fileName);
    // The file the programs keep the settings in, under the user's config folder.
    static QString settingsFilePath();

    // The world's key in the store (beside the registers' "COM<n>").
    static constexpr const char* RecordKey = "world";

    // Runs fn on the stored logical devices, as a register call runs: under the lock of the
    // world's record, in one transaction of the store, another program's change taken in first
    // and fn's change committed after (kept in the store beside the registers, so that both
    // programs see the same ones). False, with nothing changed and nothing written, when the
    // store could not be reached, what it holds failed its checks or the change could not be
    // kept (`error` says why).
    bool withLogicalDevices(const std::function<void(TEmuLogicalDevices&)>& fn, QString* error = nullptr);

    // The registers' memory: the store, and where it is kept (empty: in memory only).
    std::shared_ptr<TEmuStore> store() const;
    QString storeLocation() const;
    // Back to a new register: the device forgets everything it kept (a new fiscal storage with
    // a new serial, not fiscalised) and starts from its configuration as this program made it.
    // Empty when done; else why not (in Russian), and nothing changed.
    QString resetDeviceToFactory(int index);
    // After a call found the store damaged, or its file moved, deleted or replaced: puts a
    // damaged file aside, starts the registers on the file at the usual path (a new register
    // when there is none) and tells the user what became of the old file and what the registers
    // now work on (once, whichever thread comes first).
    void replaceStore(const std::shared_ptr<TEmuStore>& failed);

    // The emulated serial-port lister: each device's port, then the configured decoys.
    QList<TEmuPortRecord> serialPorts() const;

    // Port locks (port -> owner object).
    int lockPort(int comNumber, int owner); // 0, or -2 when another owner holds it
    void unlockPort(int comNumber, int owner);
    void adminUnlockPort(int comNumber);
    void adminUnlockPorts();
    void releasePorts(int owner);
    int portOwner(int comNumber) const; // 0 when free
    void setPortBusy(int comNumber, bool busy); // held by another process
    // The lock file of a port when port locks are kept as files.
    static QString lockFilePath(int comNumber);

    TEmuJournal& journal() { return FJournal; }
    TEmuScripts& scripts() { return FScripts; }
    std::shared_ptr<TEmuClock> clock() const;
    quint32 seed() const;
    int newObjectId() { return ++FObjectIds; }

private:
    // The holder of the world's own records on the current store (made on first use).
    std::shared_ptr<TEmuDevice> worldRecords();

    void releasePort(int comNumber);
    // Opens the configured store and makes the devices on it (no world lock held: the store's
    // transactions come before the world's lock), waiting a moment only for another program;
    // the notice to show the user, if any (a store not available now is told once, here).
    static QString openStore(
        const TEmuWorldConfig& config, std::shared_ptr<TEmuStore>& store, QList<std::shared_ptr<TEmuDevice>>& devices);
    // Puts a damaged store's file aside and opens a new one with the devices; the notice.
    static QString setAside(
        const TEmuWorldConfig& config, std::shared_ptr<TEmuStore>& store, QList<std::shared_ptr<TEmuDevice>>& devices);
    static std::shared_ptr<TEmuDevice> makeDevice(const QList<std::shared_ptr<TEmuDevice>>& devices, int id,
        const TEmuDeviceConfig& config, const std::shared_ptr<TEmuStore>& store);
    // The devices, copied under the world's lock (to be looked at under their own locks; walk
    // the copy as const, so that it is never detached outside the lock).
    QList<std::shared_ptr<TEmuDevice>> devices() const;

    // Serialises what replaces the store or the devices (reset, addDevice, replaceStore); taken
    // before any other lock.
    std::mutex FReplaceLock;
    mutable std::mutex FLock;
    TEmuWorldConfig FConfig;
    QList<std::shared_ptr<TEmuDevice>> FDevices;
    std::shared_ptr<TEmuClock> FClock;
    TEmuConnectionSettings FStored;
    QMap<TFendrixMember, QVariant> FStoredValues;
    TEmuStateStore<TEmuFamilyState> FStates;
    QString FSettingsFile;
    QHash<int, int> FPortOwners;
    QSet<int> FBusyPorts;
    std::map<int, std::unique_ptr<QLockFile>> FLockFiles;
    std::shared_ptr<TEmuStore> FStore;
    // The world's records on FStore, or null until they are first used.
    std::shared_ptr<TEmuDevice> FWorldRecords;
    std::atomic<quint64> FGeneration {1};
    std::atomic<int> FObjectIds {0};
    TEmuJournal FJournal;
    TEmuScripts FScripts;
};

// The world of the process (created on first use; driver objects keep it alive). There is one
// per process, so the families reach it here alone, in handlers as in the functions that are
// given only a device or nothing.
TEmuWorld& EmuWorld();
std::shared_ptr<TEmuWorld> EmuWorldPtr();

// The settings that reach a device (its serial port and first TCP endpoint).
TEmuConnectionSettings EmuConnectionOf(const TEmuDeviceConfig& config, bool tcp = false);
