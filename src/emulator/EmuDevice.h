#pragma once
// One emulated register: its configuration, one state record per family (created on first
// use) and its lock, held for a whole method call. The records the register keeps in its
// memory are loaded from the world's store when first used and written back at the end of
// each call that changed them.
#include "emulator/EmuConfig.h"
#include "emulator/EmuStateHolder.h"
#include "emulator/EmuStore.h"

#include <QByteArray>

#include <array>
#include <map>
#include <mutex>
#include <optional>
#include <typeindex>
#include <typeinfo>
#include <vector>

class TEmuWorld;
struct TEmuStateCodec;
struct TEmuFieldsKept;

// Base of the per-device state record of a family. A family's record is constructed from
// the device (TState(TEmuDevice&)) the first time the family touches it.
struct TEmuFamilyState {
    virtual ~TEmuFamilyState() = default;
};

class TEmuDevice {
public:
    // `store` keeps the device's memory under `key` (null: the device keeps nothing): the records
    // of `codecs` (null: the registers' families; the world keeps its own records this way too).
    TEmuDevice(int id, TEmuDeviceConfig config, std::shared_ptr<TEmuStore> store = nullptr, QString key = {},
        const std::vector<TEmuStateCodec>* codecs = nullptr);
    ~TEmuDevice();
    TEmuDevice(const TEmuDevice&) = delete;
    TEmuDevice& operator=(const TEmuDevice&) = delete;

    // Position in the world (0 is the default device).
    int id() const { return FId; }
    // The configuration; change it only under the device's lock. A configuration kept in the
    // store replaces the one the device was made with.
    const TEmuDeviceConfig& config() const;
    TEmuDeviceConfig& config();
    std::recursive_mutex& mutex() const { return FLock; }

    // The state record of a family, created on first use (under the device's lock).
    template <typename S> S& state()
    {
        std::lock_guard guard(FLock);
        TSlot* slot = recent(typeid(S));
        if (!slot) {
            auto it = FSlots.find(std::type_index(typeid(S)));
            if (it == FSlots.end())
                it = adopt(std::type_index(typeid(S)), std::make_unique<S>(*this));
            slot = &it->second;
            remember(typeid(S), slot);
        }
        touch(*slot);
        return static_cast<S&>(*slot->state);
    }

    // Device switches: offline (every register call gives -1) and a reboot window (the
    // next `calls` register calls give -1).
    void setOffline(bool offline);
    bool offline() const;
    void startReboot(int calls);
    // Consumes one call of the reboot window; true while the device does not answer.
    bool unavailable();

    // Memory. The key the store keeps the device under ("COM<n>"), and the store (may be null).
    const QString& storeKey() const { return FKey; }
    const std::shared_ptr<TEmuStore>& store() const { return FStore; }
    // A call's bracket (under the device's lock): opens the store's transaction and takes in
    // what another program changed since this one last looked; false when the store could not
    // be reached or what it holds failed its checks (callError() says why; the call must not
    // run). endCall() writes the records the call used and changed, and commits; false when
    // that failed: the device's memory is then back to what the store holds and callError()
    // says why.
    bool beginCall();
    bool endCall();
    QString callError() const;
    // Writes what was changed outside a call (tests seeding state, a configuration edited);
    // the next call writes it too. False when it could not be kept (callError() says why).
    bool save();
    // Every family the store keeps is made and marked as used, so that the next call or save()
    // writes each record (tests and tools that look at every record).
    void touchEveryFamily();
    // Back to a new register: every record forgotten, here and in the store, the configuration
    // replaced by `factory`. False, with nothing changed, when
    // the store could not take it (callError() says why).
    bool resetTo(const TEmuDeviceConfig& factory);

private:
    struct TSlot {
        std::unique_ptr<TEmuFamilyState> state;
        const TEmuStateCodec* codec = nullptr;
        bool touched = false;
        QByteArray saved; // the record as the store holds it
        // Its fields as the store took them (null: not known, or not a record of plain fields).
        std::shared_ptr<const TEmuFieldsKept> kept;
    };
    using TSlots = std::map<std::type_index, TSlot>;

    TSlots::iterator adopt(std::type_index type, std::unique_ptr<TEmuFamilyState> state);
    const std::vector<TEmuStateCodec>& codecs() const;
    void touch(TSlot& slot)
    {
        if (slot.codec && !slot.touched) {
            slot.touched = true;
            FTouched.push_back(&slot);
        }
    }
    // Reads the family's record into a new state and, when it is whole, into the slot's; false
    // when it could not be read or failed its checks (then the store is marked damaged).
    bool load(TSlot& slot);
    // Takes in the records another program changed (all of them the first time); the device's
    // version is then current. False as load().
    bool sync();
    // Writes the touched records that changed, each only in the pieces whose bytes changed (kept
    // as pending until the commit holds).
    bool write(quint64 next);
    // After a failed commit: every record back to what the store holds.
    void restore();
    TSlot* slotOf(const TEmuStateCodec& codec);
    // The slots of the families last asked for, by the address of their type's description: a
    // call asks for a family many times, and the map compares the types' names. (A type has one
    // description in a program; found by another, a slot is found in the map as ever.) Forgotten
    // when a slot goes.
    struct TRecent {
        const std::type_info* type = nullptr;
        TSlot* slot = nullptr;
    };
    TSlot* recent(const std::type_info& type) const
    {
        for (const TRecent& r : FRecent)
            if (r.type == &type)
                return r.slot;
        return nullptr;
    }
    void remember(const std::type_info& type, TSlot* slot)
    {
        FRecent[FNextRecent] = {&type, slot};
        FNextRecent = (FNextRecent + 1) % FRecent.size();
    }

    struct TPending {
        TSlot* slot;
        QByteArray bytes;
    };

    int FId;
    mutable std::recursive_mutex FLock;
    std::shared_ptr<TEmuStore> FStore;
    QString FKey;
    const std::vector<TEmuStateCodec>* FCodecs;
    // The store's transaction of the call in progress.
    std::optional<TEmuStoreTransaction> FTransaction;
    quint64 FVersion = 0;
    int FCallDepth = 0;
    TSlots FSlots;
    std::array<TRecent, 16> FRecent {};
    size_t FNextRecent = 0;
    std::vector<TSlot*> FTouched;
    TSlot* FConfigSlot = nullptr;
    std::vector<TPending> FPending;
    // The configuration as the store holds it (as slot.saved was encoded from), while known: a
    // call that left the configuration equal to it writes nothing of it, without encoding it.
    std::optional<TEmuDeviceConfig> FConfigSaved;
    std::optional<TEmuDeviceConfig> FConfigPending;
    bool FSynced = false;
    bool FCallOk = false;
    QString FError;
    bool FOffline = false;
    int FRebootCalls = 0;
};

// Holds a device's lock for a scope (tests reading or seeding state while workers run).
using TEmuDeviceLock = std::lock_guard<std::recursive_mutex>;

// The bracket of one register call (under the device's lock): beginCall() now; finish() ends
// it and tells whether what the call did was kept; the end of the scope finishes a call that
// was not finished however it ends.
class TEmuDeviceCall {
public:
    explicit TEmuDeviceCall(TEmuDevice& device) : FDevice(device), FOk(device.beginCall()) { }
    ~TEmuDeviceCall()
    {
        if (FOk && !FFinished)
            FDevice.endCall();
    }
    TEmuDeviceCall(const TEmuDeviceCall&) = delete;
    TEmuDeviceCall& operator=(const TEmuDeviceCall&) = delete;
    // False when the register's memory could not be reached: the call must not run.
    bool ok() const { return FOk; }
    // Keeps what the call changed; false when that failed (error() says why).
    bool finish()
    {
        FFinished = true;
        return !FOk || FDevice.endCall();
    }
    QString error() const { return FDevice.callError(); }

private:
    TEmuDevice& FDevice;
    bool FOk;
    bool FFinished = false;
};
