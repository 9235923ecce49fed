#include "EmuDevice.h"

#include "emulator/EmuRecordBytes.h"
#include "emulator/EmuStore.h"

#include <algorithm>

using namespace EmuRecordFrame;

namespace {

// A record's bytes as this program writes them, with its growing lists.
QByteArray Encode(const TEmuStateCodec& codec, const TEmuFamilyState& state, std::vector<TEmuStateWriter::TList>& lists)
{
    return EmuEncode([&](TEmuBytesOut& out) {
        TEmuStateWriter writer(out);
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
    QByteArray data;
    quint64 version = 0;
    bool readFailed = false;
    const auto damaged = [&](const char* why) {
        FStore->markDamaged(QStringLiteral("%1: the record %2 %3").arg(FKey, family, QLatin1String(why)));
        return false;
    };
    if (!FStore->record(FKey, family, data, version) || data.isEmpty()) {
        // No record, or the mark of a register reset: the family starts as it makes itself.
        if (FStore->failed())
            return false;
        codec.assign(*slot.state, std::move(*codec.make(*this, nullptr)));
        slot.saved.clear();
        slot.lists.clear();
        return true;
    }
    QByteArray bytes;
    if (data.front() == Inline) {
        bytes = data.mid(1);
    } else if (data.front() == InPieces) {
        TEmuBytesIn head(QByteArrayView(data).sliced(1));
        const qint64 pieces = head.i64();
        const qint64 length = head.i64();
        QList<QPair<qint64, QByteArray>> rows;
        if (!FStore->rows(FKey, family, PiecesList, rows))
            return false;
        if (!head.ok() || !head.atEnd() || pieces != rows.size() || length <= Piece || length > pieces * Piece
            || length <= (pieces - 1) * Piece)
            return damaged("names pieces it does not have");
        for (qsizetype n = 0; n < rows.size(); ++n) {
            if (rows[n].first != n || rows[n].second.size() != (n + 1 < rows.size() ? Piece : length - n * Piece))
                return damaged("has a piece missing, moved or cut");
            bytes += rows[n].second;
        }
    } else {
        return damaged("has an unknown form");
    }
    std::unique_ptr<TEmuFamilyState> fresh = codec.make(*this, slot.state.get());
    TEmuBytesIn in(bytes);
    TEmuStateReader reader(in, [&](int list, TEmuStateReader::TRows& rows) {
        readFailed = !FStore->rows(FKey, family, list, rows);
        return !readFailed;
    });
    const bool whole = codec.load(*fresh, reader) && in.ok() && in.atEnd();
    if (readFailed)
        return false;
    if (!whole)
        return damaged("fails decoding or its checks");
    codec.assign(*slot.state, std::move(*fresh));
    // What the store now holds, as this program writes it.
    std::vector<TEmuStateWriter::TList> lists;
    slot.saved = Encode(codec, *slot.state, lists);
    slot.lists.clear();
    for (const auto& list : lists)
        slot.lists.push_back(Kept<TList>(list));
    return true;
}

bool TEmuDevice::sync()
{
    const quint64 version = FStore->version(FKey);
    if (FSynced && version == FVersion)
        return !FStore->failed();
    const QList<QString> changed = FStore->changedSince(FKey, FSynced ? FVersion : 0);
    // A register the store knows has its configuration there (its first call wrote it).
    if (!FSynced && version > 0 && !FStore->failed() && FConfigSlot->codec
        && !changed.contains(QString::fromLatin1(FConfigSlot->codec->family)))
        FStore->markDamaged(
            QStringLiteral("%1: the record %2 is missing").arg(FKey, QLatin1String(FConfigSlot->codec->family)));
    if (FStore->damaged())
        return false;
    for (const QString& family : changed) {
        const TEmuStateCodec* codec = EmuStateCodecNamed(family, FCodecs);
        if (!codec)
            continue;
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

void TEmuDevice::putRecord(const QString& family, quint64 next, const QByteArray& bytes, const QByteArray& saved)
{
    const qsizetype pieces = PieceCount(bytes);
    const qsizetype savedPieces = PieceCount(saved);
    for (qsizetype n = 0; n < pieces; ++n) {
        const QByteArrayView piece = PieceOf(bytes, n);
        if (n >= savedPieces || piece != PieceOf(saved, n))
            FStore->putRow(FKey, family, PiecesList, n, piece.toByteArray());
    }
    if (savedPieces > pieces)
        FStore->removeRows(FKey, family, PiecesList, pieces);
    FStore->putRecord(FKey, family, next, Head(bytes));
}

bool TEmuDevice::write(quint64 next)
{
    bool written = false;
    for (TSlot* slot : FTouched) {
        slot->touched = false;
        const QString family = QString::fromLatin1(slot->codec->family);
        std::vector<TEmuStateWriter::TList> lists;
        QByteArray bytes = Encode(*slot->codec, *slot->state, lists);
        bool changed = bytes != slot->saved;
        std::vector<TList> kept(lists.size());
        for (size_t i = 0; i < lists.size(); ++i) {
            const auto& list = lists[i];
            const TList before = i < slot->lists.size() ? slot->lists[i] : TList {};
            // Rows already kept stay as long as the list only grew since.
            const bool grew = before.count == 0
                || (list.count >= before.count && list.identity(0) == before.first
                    && list.identity(before.count - 1) == before.last);
            qsizetype from = before.count;
            if (!grew) {
                FStore->removeRows(FKey, family, int(i), 0);
                from = 0;
                changed = true;
            } else if (list.count < before.count) {
                FStore->removeRows(FKey, family, int(i), list.count);
            }
            for (qsizetype n = from; n < list.count; ++n)
                FStore->putRow(FKey, family, int(i), n, list.row(n));
            changed = changed || list.count != from;
            kept[i] = Kept<TList>(list);
        }
        if (!changed)
            continue;
        putRecord(family, next, bytes, slot->saved);
        FPending.push_back({slot, std::move(bytes), std::move(kept)});
        written = true;
    }
    FTouched.clear();
    if (written)
        FStore->setVersion(FKey, next);
    return written;
}

void TEmuDevice::restore()
{
    FPending.clear();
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
        FError = FStore->damaged()
            ? QStringLiteral("Память ККТ повреждена и будет сохранена отдельно; начата работа с новой ККТ")
            : FStore->error();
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
        pending.slot->lists = std::move(pending.lists);
    }
    FPending.clear();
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
            FStore->putRecord(FKey, QString::fromLatin1(each.family), version, {});
        const TEmuConfigRecord record(fresh);
        std::vector<TEmuStateWriter::TList> lists;
        const QByteArray bytes = Encode(codec, record, lists);
        putRecord(QString::fromLatin1(codec.family), version, bytes, {});
        FStore->setVersion(FKey, version);
        if (!reset.commit()) {
            FError = FStore->error();
            return false;
        }
        FConfigSlot->saved = bytes;
        FVersion = version;
        FSynced = true;
    }
    FTouched.clear();
    FPending.clear();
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
