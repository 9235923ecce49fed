#include "EmuDevice.h"

#include "emulator/EmuRecordBytes.h"
#include "emulator/EmuStore.h"
#include "emulator/EmuStoreNotices.h"

#include <QDateTime>

#include <algorithm>
#include <cstring>

namespace {

// Copies of a record's fields as the store takes them, when the record is of plain fields.
std::shared_ptr<const TEmuFieldsKept> Kept(const TEmuStateCodec& codec, const TEmuFamilyState& state)
{
    return codec.keep ? codec.keep(state) : nullptr;
}

// A record's bytes as this program writes them (`expected`: their length, likely that of what
// the store holds).
QByteArray Encode(const TEmuStateCodec& codec, const TEmuFamilyState& state, qsizetype expected = 0)
{
    return EmuEncode(
        [&](TEmuBytesOut& out) {
            TEmuStateWriter writer(out);
            codec.save(state, writer);
        },
        expected);
}

// The same values and, where equal values are written differently (a model parameter's kind, a
// real's sign of zero, a time's zone), the same bytes: a configuration equal to the one whose
// bytes the store holds is written as those bytes.
bool SameVariant(const QVariant& a, const QVariant& b)
{
    if (a.typeId() != b.typeId())
        return false;
    switch (a.typeId()) {
    case QMetaType::Double: {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return memcmp(&x, &y, sizeof x) == 0;
    }
    case QMetaType::QDateTime: {
        const QDateTime x = a.toDateTime();
        const QDateTime y = b.toDateTime();
        return x == y && x.timeSpec() == y.timeSpec() && (!x.isValid() || x.offsetFromUtc() == y.offsetFromUtc());
    }
    default: return a == b;
    }
}

bool SameConfig(const TEmuDeviceConfig& a, const TEmuDeviceConfig& b)
{
    if (!(a == b))
        return false;
    for (auto x = a.modelParams.cbegin(), y = b.modelParams.cbegin(); x != a.modelParams.cend(); ++x, ++y)
        if (!SameVariant(x.value(), y.value()))
            return false;
    return true;
}

} // namespace

TEmuDevice::TEmuDevice(int id, TEmuDeviceConfig config, std::shared_ptr<TEmuStore> store, QString key,
    const std::vector<TEmuStateCodec>* codecs)
    : FId(id), FStore(std::move(store)), FKey(std::move(key)), FCodecs(codecs)
{
    std::lock_guard guard(FLock);
    FConfigSlot
        = &adopt(std::type_index(typeid(TEmuConfigRecord)), std::make_unique<TEmuConfigRecord>(std::move(config)))
               ->second;
    if (!FStore)
        return;
    // The register the store already knows wins over the configuration it is made with; a new
    // one is written. A store that cannot be reached now is read at the first call.
    if (beginCall())
        endCall();
}

TEmuDevice::~TEmuDevice() = default;

const TEmuDeviceConfig& TEmuDevice::config() const
{
    return static_cast<const TEmuConfigRecord&>(*FConfigSlot->state).config;
}

TEmuDeviceConfig& TEmuDevice::config()
{
    // Not marked here: the world reads configurations without the device's lock. Each call and
    // each save() looks whether it changed.
    return static_cast<TEmuConfigRecord&>(*FConfigSlot->state).config;
}

TEmuDevice::TSlots::iterator TEmuDevice::adopt(std::type_index type, std::unique_ptr<TEmuFamilyState> state)
{
    // What the store holds of the family was taken in by sync(): a family not met there starts
    // as the family makes it.
    auto [it, added] = FSlots.try_emplace(type);
    TSlot& slot = it->second;
    slot.state = std::move(state);
    slot.codec = FStore ? EmuStateCodecOf(type, FCodecs) : nullptr;
    return it;
}

const std::vector<TEmuStateCodec>& TEmuDevice::codecs() const { return FCodecs ? *FCodecs : EmuStateCodecs(); }

TEmuDevice::TSlot* TEmuDevice::slotOf(const TEmuStateCodec& codec)
{
    auto it = FSlots.find(std::type_index(*codec.type));
    if (it == FSlots.end())
        it = adopt(std::type_index(*codec.type), codec.make(*this, nullptr));
    return &it->second;
}

bool TEmuDevice::load(TSlot& slot)
{
    const TEmuStateCodec& codec = *slot.codec;
    const QString family = QString::fromLatin1(codec.family);
    QByteArray bytes;
    quint64 version = 0;
    switch (FStore->readRecord(FKey, family, bytes, version)) {
    case TEmuStore::TRead::Failed: return false;
    case TEmuStore::TRead::Missing:
        // No record, or the mark of a register reset: the family starts as it makes itself.
        codec.assign(*slot.state, std::move(*codec.make(*this, nullptr)));
        slot.saved.clear();
        slot.kept.reset();
        if (&slot == FConfigSlot)
            FConfigSaved.reset();
        return true;
    case TEmuStore::TRead::Found: break;
    }
    std::unique_ptr<TEmuFamilyState> fresh = codec.make(*this, slot.state.get());
    TEmuBytesIn in(bytes);
    TEmuStateReader reader(in);
    if (!codec.load(*fresh, reader) || !in.ok() || !in.atEnd()) {
        FStore->markDamaged(QStringLiteral("%1: the record %2 fails decoding or its checks").arg(FKey, family));
        return false;
    }
    codec.assign(*slot.state, std::move(*fresh));
    // What the store now holds, as this program writes it.
    slot.saved = Encode(codec, *slot.state);
    slot.kept = Kept(codec, *slot.state);
    if (&slot == FConfigSlot)
        FConfigSaved = config();
    return true;
}

bool TEmuDevice::sync()
{
    const quint64 version = FStore->version(FKey);
    if (FSynced && version == FVersion)
        return !FStore->failed();
    const QList<QString> changed = FStore->changedSince(FKey, FSynced ? FVersion : 0);
    // A register the store knows has a record of every family it keeps there, or the mark of
    // its reset (its first commit wrote them): one missing is damage, not a family to start anew.
    if (!FSynced && version > 0 && !FStore->failed() && !FStore->damaged())
        for (const TEmuStateCodec& codec : codecs())
            if (!changed.contains(QString::fromLatin1(codec.family))) {
                FStore->markDamaged(
                    QStringLiteral("%1: the record %2 is missing").arg(FKey, QLatin1String(codec.family)));
                break;
            }
    if (FStore->damaged())
        return false;
    for (const QString& family : changed) {
        const TEmuStateCodec* codec = EmuStateCodecNamed(family, FCodecs);
        if (!codec)
            continue;
        // A family not made here yet whose record is the mark of a reset is made when first
        // used, as it makes itself (nothing to read into it now).
        if (!FSlots.contains(std::type_index(*codec->type))) {
            QByteArray head;
            quint64 at = 0;
            const bool kept = FStore->record(FKey, family, head, at);
            if (FStore->failed() || FStore->damaged())
                return false;
            if (!kept || head.isEmpty())
                continue;
        }
        TSlot& slot = *slotOf(*codec);
        if (!load(slot))
            return false;
        // Changed by the other program since: what this program touched before is its own again.
        FTouched.erase(std::remove(FTouched.begin(), FTouched.end(), &slot), FTouched.end());
        slot.touched = false;
    }
    if (FStore->failed() || FStore->damaged())
        return false;
    FVersion = version;
    FSynced = true;
    return true;
}

bool TEmuDevice::write(quint64 next)
{
    bool written = false;
    QList<std::type_index> kept;
    for (TSlot* slot : FTouched) {
        slot->touched = false;
        const bool isConfig = slot == FConfigSlot;
        if (isConfig && FConfigSaved && SameConfig(config(), *FConfigSaved))
            continue;
        // A record proved to hold the fields the store took is neither encoded nor written.
        if (slot->kept && slot->codec->same(*slot->state, *slot->kept))
            continue;
        QByteArray bytes = Encode(*slot->codec, *slot->state, slot->saved.size() + 64);
        if (bytes == slot->saved) {
            if (isConfig)
                FConfigSaved = config();
            slot->kept = Kept(*slot->codec, *slot->state);
            continue;
        }
        if (isConfig)
            FConfigPending = config();
        // Only the pieces whose bytes changed are written.
        FStore->writeRecord(FKey, QString::fromLatin1(slot->codec->family), next, bytes, &slot->saved);
        // Its fields are kept once a call finds it as written (most records a call changes
        // change at every call, and keeping their fields would cost more than it saves).
        FPending.push_back({slot, std::move(bytes)});
        // Only the register's first commit needs to know which families it wrote (below).
        if (FVersion == 0)
            kept.append(std::type_index(*slot->codec->type));
        written = true;
    }
    FTouched.clear();
    // The register's first commit: every family it has not written starts as it makes itself,
    // marked so, so that a record missing later is damage.
    if (written && FVersion == 0)
        for (const TEmuStateCodec& codec : codecs())
            if (!kept.contains(std::type_index(*codec.type)))
                FStore->markReset(FKey, QString::fromLatin1(codec.family), next);
    if (written)
        FStore->setVersion(FKey, next);
    return written;
}

void TEmuDevice::restore()
{
    FPending.clear();
    FConfigPending.reset();
    FTouched.clear();
    for (auto& [type, slot] : FSlots)
        slot.touched = false;
    // Read back as it is now; when even that fails, the next call reads it all first.
    FSynced = false;
    TEmuStoreTransaction reading(*FStore);
    if (!reading.ok())
        return;
    bool ok = true;
    for (auto& [type, slot] : FSlots)
        if (slot.codec)
            ok = ok && load(slot);
    if (ok) {
        FVersion = FStore->version(FKey);
        FSynced = !FStore->failed();
    }
}

bool TEmuDevice::beginCall()
{
    std::lock_guard guard(FLock);
    if (!FStore)
        return true;
    if (FCallDepth++ > 0)
        return FCallOk;
    FError.clear();
    FTransaction.emplace(*FStore);
    FCallOk = FTransaction->ok() && sync();
    if (!FCallOk) {
        FError = FStore->damaged() ? EmuStoreNotices::Damaged() : FStore->error();
        FTransaction.reset();
        --FCallDepth;
        return false;
    }
    touch(*FConfigSlot);
    return true;
}

bool TEmuDevice::endCall()
{
    std::lock_guard guard(FLock);
    if (!FStore || --FCallDepth > 0)
        return true;
    const quint64 next = FVersion + 1;
    const bool written = write(next);
    const bool committed = FTransaction->commit();
    FTransaction.reset();
    if (!committed) {
        FError = FStore->error();
        restore();
        return false;
    }
    for (TPending& pending : FPending) {
        pending.slot->saved = std::move(pending.bytes);
        pending.slot->kept.reset();
    }
    FPending.clear();
    if (FConfigPending)
        FConfigSaved = std::exchange(FConfigPending, std::nullopt);
    if (written)
        FVersion = next;
    return true;
}

QString TEmuDevice::callError() const
{
    std::lock_guard guard(FLock);
    return FError;
}

bool TEmuDevice::save()
{
    std::lock_guard guard(FLock);
    if (!FStore)
        return true;
    if (!beginCall())
        return false;
    return endCall();
}

void TEmuDevice::touchEveryFamily()
{
    std::lock_guard guard(FLock);
    if (!FStore)
        return;
    for (const TEmuStateCodec& codec : codecs())
        touch(*slotOf(codec));
}

bool TEmuDevice::resetTo(const TEmuDeviceConfig& factory)
{
    std::lock_guard guard(FLock);
    const TEmuDeviceConfig& fresh = factory;
    if (FStore) {
        // The store first: when it cannot take the reset, nothing changes here either.
        FError.clear();
        const TEmuStateCodec& codec = *FConfigSlot->codec;
        TEmuStoreTransaction reset(*FStore);
        if (!reset.ok()) {
            FError = FStore->error();
            return false;
        }
        const quint64 version = std::max(FVersion, FStore->version(FKey)) + 1;
        FStore->removeDevice(FKey);
        // Each family is marked as reset, so that the other program drops what it holds of it.
        for (const TEmuStateCodec& each : codecs())
            FStore->markReset(FKey, QString::fromLatin1(each.family), version);
        const TEmuConfigRecord record(fresh);
        const QByteArray bytes = Encode(codec, record);
        // The store holds nothing of the device now: the configuration is written whole.
        const QByteArray nothing;
        FStore->writeRecord(FKey, QString::fromLatin1(codec.family), version, bytes, &nothing);
        FStore->setVersion(FKey, version);
        if (!reset.commit()) {
            FError = FStore->error();
            return false;
        }
        FConfigSlot->saved = bytes;
        FConfigSlot->kept.reset();
        FConfigSaved = fresh;
        FVersion = version;
        FSynced = true;
    }
    FTouched.clear();
    FPending.clear();
    FConfigPending.reset();
    FRecent = {};
    for (auto it = FSlots.begin(); it != FSlots.end();)
        it = &it->second == FConfigSlot ? std::next(it) : FSlots.erase(it);
    static_cast<TEmuConfigRecord&>(*FConfigSlot->state).config = fresh;
    return true;
}

void TEmuDevice::setOffline(bool offline)
{
    std::lock_guard guard(FLock);
    FOffline = offline;
}

bool TEmuDevice::offline() const
{
    std::lock_guard guard(FLock);
    return FOffline;
}

void TEmuDevice::startReboot(int calls)
{
    std::lock_guard guard(FLock);
    FRebootCalls = qMax(0, calls);
}

bool TEmuDevice::unavailable()
{
    std::lock_guard guard(FLock);
    if (FOffline)
        return true;
    if (FRebootCalls > 0) {
        --FRebootCalls;
        return true;
    }
    return false;
}
