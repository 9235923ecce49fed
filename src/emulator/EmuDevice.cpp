#include "EmuDevice.h"

#include "emulator/EmuStateCodec.h"
#include "emulator/EmuStore.h"

#include <algorithm>

namespace {

// A record's bytes as this program writes them, with its growing lists.
QByteArray Encode(const TEmuStateCodec& codec, const TEmuFamilyState& state, std::vector<TEmuStateWriter::TList>& lists)
{
    return EmuEncode([&](QDataStream& stream) {
        TEmuStateWriter writer(stream);
        codec.save(state, writer);
        lists = std::move(writer.lists);
    });
}

// What the store remembers of a growing list: its length and its first and last elements.
template <typename TKept>
TKept Kept(const TEmuStateWriter::TList& list)
{
    return {list.count, list.count ? list.identity(0) : 0, list.count ? list.identity(list.count - 1) : 0};
}

// The store holds the transaction for a scope: begin() and commit() always paired.
class TTransaction {
public:
    explicit TTransaction(TEmuStore& store) : FStore(store), FOk(store.begin()) {}
    ~TTransaction() { FStore.commit(); }
    bool ok() const { return FOk; }

private:
    TEmuStore& FStore;
    bool FOk;
};

// Records longer than a piece are kept in pieces, each short enough to stay in its page.
constexpr qsizetype Piece = 900;
constexpr int PiecesList = -1;
constexpr char Inline = 'I';
constexpr char InPieces = 'C';

qsizetype PieceCount(const QByteArray& bytes)
{
    return bytes.size() <= Piece ? 0 : (bytes.size() + Piece - 1) / Piece;
}

} // namespace

TEmuDevice::TEmuDevice(int id, TEmuDeviceConfig config, std::shared_ptr<TEmuStore> store, QString key)
    : FId(id), FStore(std::move(store)), FKey(std::move(key))
{
    std::lock_guard guard(FLock);
    if (!FStore) {
        FConfigSlot = &adopt(std::type_index(typeid(TEmuConfigRecord)), std::make_unique<TEmuConfigRecord>(std::move(config)))->second;
        return;
    }
    // The register the store already knows wins over the configuration it is made with.
    TTransaction transaction(*FStore);
    FConfigSlot = &adopt(std::type_index(typeid(TEmuConfigRecord)), std::make_unique<TEmuConfigRecord>(std::move(config)))->second;
    FVersion = FStore->version(FKey);
    if (FVersion == 0) {
        touch(*FConfigSlot);
        write();
    }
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
    auto [it, added] = FSlots.try_emplace(type);
    TSlot& slot = it->second;
    slot.state = std::move(state);
    slot.codec = FStore ? EmuStateCodecOf(type) : nullptr;
    if (slot.codec)
        load(slot);
    return it;
}

void TEmuDevice::load(TSlot& slot)
{
    QByteArray data;
    quint64 version = 0;
    const QString family = QString::fromLatin1(slot.codec->family);
    slot.saved.clear();
    slot.lists.clear();
    // No record, or the mark of a register reset: the record stays as its family made it.
    if (!FStore->record(FKey, family, data, version) || data.isEmpty())
        return;
    if (data.front() == InPieces)
        data = FStore->rows(FKey, family, PiecesList).join();
    else
        data.remove(0, 1);
    bool loaded = false;
    const bool readable = EmuDecode(data, [&](QDataStream& stream) {
        TEmuStateReader reader(stream, [this, &family](int list) { return FStore->rows(FKey, family, list); });
        loaded = slot.codec->load(*slot.state, reader);
    }) && loaded;
    if (!readable)
        qWarning("The emulated register %s: the kept record %s is unreadable", qPrintable(FKey), qPrintable(family));
    // What the store now holds, as this program writes it.
    std::vector<TEmuStateWriter::TList> lists;
    slot.saved = Encode(*slot.codec, *slot.state, lists);
    for (const auto& list : lists)
        slot.lists.push_back(Kept<TList>(list));
}

void TEmuDevice::sync()
{
    const quint64 version = FStore->version(FKey);
    if (version == FVersion)
        return;
    for (const QString& family : FStore->changedSince(FKey, FVersion)) {
        for (auto it = FSlots.begin(); it != FSlots.end(); ++it) {
            TSlot& slot = it->second;
            if (!slot.codec || family != QLatin1String(slot.codec->family))
                continue;
            QByteArray data;
            quint64 recordVersion = 0;
            if (&slot != FConfigSlot && (!FStore->record(FKey, family, data, recordVersion) || data.isEmpty())) {
                // The register was reset by the other program: the family starts anew on its next use.
                FTouched.erase(std::remove(FTouched.begin(), FTouched.end(), &slot), FTouched.end());
                FSlots.erase(it);
            } else {
                load(slot);
            }
            break;
        }
    }
    FVersion = version;
}

bool TEmuDevice::write()
{
    const quint64 next = FVersion + 1;
    bool written = false;
    for (TSlot* slot : FTouched) {
        slot->touched = false;
        const QString family = QString::fromLatin1(slot->codec->family);
        std::vector<TEmuStateWriter::TList> lists;
        const QByteArray bytes = Encode(*slot->codec, *slot->state, lists);
        bool changed = bytes != slot->saved;
        slot->lists.resize(lists.size());
        for (size_t i = 0; i < lists.size(); ++i) {
            const auto& list = lists[i];
            TList& kept = slot->lists[i];
            // Rows already kept stay as long as the list only grew since.
            const bool grew = kept.count == 0
                || (list.count >= kept.count && list.identity(0) == kept.first && list.identity(kept.count - 1) == kept.last);
            qsizetype from = kept.count;
            if (!grew) {
                FStore->removeRows(FKey, family, int(i), 0);
                from = 0;
                changed = true;
            }
            for (qsizetype n = from; n < list.count; ++n)
                FStore->putRow(FKey, family, int(i), n, list.row(n));
            changed = changed || list.count != from;
            kept = Kept<TList>(list);
        }
        if (!changed)
            continue;
        const qsizetype pieces = PieceCount(bytes);
        const qsizetype savedPieces = PieceCount(slot->saved);
        for (qsizetype n = 0; n < pieces; ++n) {
            const QByteArrayView piece = QByteArrayView(bytes).sliced(n * Piece, qMin(Piece, bytes.size() - n * Piece));
            if (n >= savedPieces || piece != QByteArrayView(slot->saved).sliced(n * Piece, qMin(Piece, slot->saved.size() - n * Piece)))
                FStore->putRow(FKey, family, PiecesList, n, piece.toByteArray());
        }
        if (savedPieces > pieces)
            FStore->removeRows(FKey, family, PiecesList, pieces);
        FStore->putRecord(FKey, family, next, pieces ? QByteArray(1, InPieces) : Inline + bytes);
        slot->saved = std::move(bytes);
        written = true;
    }
    FTouched.clear();
    if (written) {
        FStore->setVersion(FKey, next);
        FVersion = next;
    }
    return written;
}

bool TEmuDevice::beginCall()
{
    std::lock_guard guard(FLock);
    if (!FStore)
        return true;
    if (FCallDepth++ > 0)
        return true;
    if (!FStore->begin()) {
        FStore->commit();
        --FCallDepth;
        return false;
    }
    sync();
    touch(*FConfigSlot);
    return true;
}

bool TEmuDevice::endCall()
{
    std::lock_guard guard(FLock);
    if (!FStore || --FCallDepth > 0)
        return true;
    write();
    return FStore->commit();
}

void TEmuDevice::save()
{
    std::lock_guard guard(FLock);
    if (!FStore)
        return;
    touch(*FConfigSlot);
    TTransaction transaction(*FStore);
    if (transaction.ok())
        write();
}

void TEmuDevice::resetTo(const TEmuDeviceConfig& factory)
{
    std::lock_guard guard(FLock);
    FTouched.clear();
    for (auto it = FSlots.begin(); it != FSlots.end();)
        it = &it->second == FConfigSlot ? std::next(it) : FSlots.erase(it);
    static_cast<TEmuConfigRecord&>(*FConfigSlot->state).config = factory;
    if (!FStore)
        return;
    TTransaction transaction(*FStore);
    if (!transaction.ok())
        return;
    const quint64 version = std::max(FVersion, FStore->version(FKey));
    FStore->removeDevice(FKey);
    // Each family is marked as reset, so that the other program drops what it holds of it.
    for (const TEmuStateCodec& codec : EmuStateCodecs())
        FStore->putRecord(FKey, QString::fromLatin1(codec.family), version + 1, {});
    FVersion = version;
    FConfigSlot->saved.clear();
    touch(*FConfigSlot);
    write();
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
