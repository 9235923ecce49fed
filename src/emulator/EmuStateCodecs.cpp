// The state records the emulated register keeps in its memory, field by field. Each record's
// fields are listed once (Fields) and serve both directions. A record whose layout changes
// here changes what the store holds: raise TEmuStore::Layout with it.
//
// Not kept: the paper printed in this program, its print buffer, its line and beep counters
// and the presenter that takes it (each program shows its own paper), the read cursors of the archive, the TLV reader and
// the dumps, and the test knobs of the dumps.
#include "emulator/EmuStateCodec.h"

#include "emulator/families/emuBarcodes.h"
#include "emulator/families/emuConnection.h"
#include "emulator/families/emuDateTime.h"
#include "emulator/families/emuFN.h"
#include "emulator/families/emuFirmware.h"
#include "emulator/families/emuFiscalMemory.h"
#include "emulator/families/emuGoods.h"
#include "emulator/families/emuGraphics.h"
#include "emulator/families/emuMarking.h"
#include "emulator/families/emuModelParams.h"
#include "emulator/families/emuNotifications.h"
#include "emulator/families/emuOFD.h"
#include "emulator/families/emuPaper.h"
#include "emulator/families/emuRaw.h"
#include "emulator/families/emuReceipts.h"
#include "emulator/families/emuRegisters.h"
#include "emulator/families/emuService.h"
#include "emulator/families/emuStatus.h"
#include "emulator/families/emuTables.h"
#include "emulator/families/emuTaxOfficer.h"

#include <QBitArray>
#include <map>
#include <optional>
#include <type_traits>

namespace {

template <typename T> struct IsQList : std::false_type {};
template <typename T> struct IsQList<QList<T>> : std::true_type {};
template <typename T> struct IsQMap : std::false_type {};
template <typename K, typename V> struct IsQMap<QMap<K, V>> : std::true_type {};
template <typename T> struct IsQSet : std::false_type {};
template <typename T> struct IsQSet<QSet<T>> : std::true_type {};
template <typename T> struct IsPair : std::false_type {};
template <typename A, typename B> struct IsPair<std::pair<A, B>> : std::true_type {};
template <typename T> struct IsArray : std::false_type {};
template <typename T, size_t N> struct IsArray<std::array<T, N>> : std::true_type {};
template <typename T> struct IsOptional : std::false_type {};
template <typename T> struct IsOptional<std::optional<T>> : std::true_type {};

// Streams values one way: Out writes them, otherwise they are read back into place.
template <bool Out>
class TIo {
public:
    explicit TIo(QDataStream& stream) : s(stream) {}
    QDataStream& s;

    template <typename T>
    TIo& operator&(T& value)
    {
        item(value);
        return *this;
    }
    template <typename T>
    TIo& operator&(const T& value)
    {
        static_assert(Out, "a field read back must be writable");
        item(const_cast<T&>(value));
        return *this;
    }

    template <typename T>
    void item(T& v)
    {
        if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, QString> || std::is_same_v<T, QByteArray>
            || std::is_same_v<T, QDate> || std::is_same_v<T, QDateTime> || std::is_same_v<T, QVariant>
            || std::is_same_v<T, QBitArray> || std::is_same_v<T, double>) {
            if constexpr (Out)
                s << v;
            else
                s >> v;
        } else if constexpr (std::is_enum_v<T> || std::is_integral_v<T>) {
            qint64 n = qint64(v);
            item(n, 0);
            v = T(n);
        } else if constexpr (std::is_same_v<T, Currency>) {
            qint64 raw = v.raw();
            item(raw, 0);
            v = Currency::fromRaw(raw);
        } else if constexpr (IsQList<T>::value || IsQSet<T>::value) {
            qint64 n = qint64(v.size());
            item(n, 0);
            if constexpr (Out) {
                for (auto& e : v)
                    item(const_cast<std::remove_const_t<std::remove_reference_t<decltype(e)>>&>(e));
            } else {
                v.clear();
                for (qint64 i = 0; i < n && s.status() == QDataStream::Ok; ++i) {
                    typename T::value_type e{};
                    item(e);
                    v.insert(v.end(), std::move(e));
                }
            }
        } else if constexpr (IsQMap<T>::value) {
            qint64 n = qint64(v.size());
            item(n, 0);
            if constexpr (Out) {
                for (auto it = v.begin(); it != v.end(); ++it) {
                    auto key = it.key();
                    item(key);
                    item(it.value());
                }
            } else {
                v.clear();
                for (qint64 i = 0; i < n && s.status() == QDataStream::Ok; ++i) {
                    typename T::key_type key{};
                    typename T::mapped_type value{};
                    item(key);
                    item(value);
                    v.insert(key, std::move(value));
                }
            }
        } else if constexpr (IsPair<T>::value) {
            item(v.first);
            item(v.second);
        } else if constexpr (IsArray<T>::value && std::is_trivially_copyable_v<T>) {
            // Fixed tables of numbers (the registers) as one block, in this computer's order.
            if constexpr (Out)
                s.writeRawData(reinterpret_cast<const char*>(v.data()), int(sizeof(T)));
            else if (s.readRawData(reinterpret_cast<char*>(v.data()), int(sizeof(T))) != int(sizeof(T)))
                s.setStatus(QDataStream::ReadPastEnd);
        } else if constexpr (IsArray<T>::value) {
            for (auto& e : v)
                item(e);
        } else if constexpr (IsOptional<T>::value) {
            bool has = v.has_value();
            item(has);
            if constexpr (!Out) {
                if (has)
                    v.emplace();
                else
                    v.reset();
            }
            if (has)
                item(*v);
        } else {
            Fields(*this, v);
        }
    }

private:
    void item(qint64& n, int)
    {
        if constexpr (Out)
            s << n;
        else
            s >> n;
    }
};

using TOut = TIo<true>;
using TIn = TIo<false>;

// A list that only grows between clears, kept row by row.
template <typename T, typename Id>
void Growing(TEmuStateWriter& out, const QList<T>& items, Id identity)
{
    const QList<T>* list = &items;
    out.lists.push_back({items.size(), [list, identity](qsizetype i) { return quint64(identity((*list)[i])); },
        [list](qsizetype i) {
            return EmuEncode([&](QDataStream& stream) { TOut(stream).item(const_cast<T&>((*list)[i])); });
        }});
}

template <typename T>
void Growing(TEmuStateReader& in, QList<T>& items)
{
    items.clear();
    const QList<QByteArray> rows = in.nextList();
    items.reserve(rows.size());
    for (const QByteArray& row : rows) {
        T value{};
        if (!EmuDecode(row, [&](QDataStream& stream) { TIn(stream).item(value); }))
            in.data.setStatus(QDataStream::ReadCorruptData);
        items.append(std::move(value));
    }
}

quint64 Mix(quint64 a, quint64 b)
{
    return (a ^ (b + 0x9E3779B97F4A7C15ull + (a << 6) + (a >> 2)));
}

} // namespace

// ---- Parts of records ----

template <typename Io> void Fields(Io& io, TEmuEndpoint& x) { io & x.host & x.port; }
template <typename Io> void Fields(Io& io, TEmuFontMetrics& x) { io & x.printWidth & x.charWidth & x.charHeight; }
template <typename Io> void Fields(Io& io, TEmuField& x)
{
    io & x.name & x.text & x.size & x.min & x.max & x.def & x.service & x.readOnly & x.mirror;
}
template <typename Io> void Fields(Io& io, TEmuTable& x) { io & x.name & x.rows & x.fields; }
template <typename Io> void Fields(Io& io, TEmuNotification& x) { io & x.number & x.data & x.created; }
template <typename Io> void Fields(Io& io, TEmuExchangeParams& x) { io & x.baudRate & x.timeout & x.tcpPort; }
template <typename Io> void Fields(Io& io, TEmuFNTag& x) { io & x.number & x.type & x.value; }
template <typename Io> void Fields(Io& io, TEmuFNItem& x)
{
    io & x.name & x.price & x.quantity & x.sum & x.tax & x.paymentTypeSign & x.paymentItemSign & x.tags;
}
template <typename Io> void Fields(Io& io, TEmuFNRegistration& x)
{
    io & x.reportType & x.inn & x.rnm & x.innOFD & x.taxType & x.workMode & x.workModeEx & x.reasonCode & x.reasonCodeEx;
}
// A document of the archive, one row each (EmuEncodeDocument); the operator's ticket, the only
// part of a document that changes after it is made, is kept beside the row's data.
template <typename Io> void Fields(Io& io, TEmuFNDocument& x)
{
    io & x.number & x.type & x.dateTime & x.fiscalSign & x.tags & x.tlv & x.isRegistration & x.registration
        & x.sessionNumber & x.receiptNumber & x.operationType & x.sum & x.cash & x.electronic & x.taxSystem & x.items
        & x.unconfirmedCount & x.firstUnconfirmed;
}
template <typename Io> void Fields(Io& io, TEmuReceiptItem& x) { io & x.item & x.department & x.storno; }
template <typename Io> void Fields(Io& io, TEmuSessionReceipt& x) { io & x.time & x.operatorNumber & x.checkType & x.sum; }
template <typename Io> void Fields(Io& io, TEmuPaperItem& x)
{
    io & x.kind & x.station & x.text & x.font & x.wide & x.count & x.partial & x.bytesPerRow & x.rows & x.scale
        & x.data & x.barcodeType & x.substitute;
}
template <typename Io> void Fields(Io& io, TEmuWare& x) { io & x.name & x.price & x.department & x.taxes & x.registers; }
template <typename Io> void Fields(Io& io, TEmuSDFile& x) { io & x.type & x.blocks & x.data & x.complete; }
template <typename Io> void Fields(Io& io, TEmuMarkingOutcome& x)
{
    io & x.localResult & x.localError & x.markingType2 & x.serverError & x.serverStatus & x.serverTLVHex;
}
template <typename Io> void Fields(Io& io, TEmuFiscalizationRecord& x)
{
    io & x.number & x.date & x.rnm & x.inn & x.password & x.sessionNumber;
}
template <typename Io> void Fields(Io& io, TEmuSessionRecord& x) { io & x.number & x.date & x.totals; }
template <typename Io> void Fields(Io& io, TEmuEKLZActivation& x) { io & x.number & x.date & x.sessionNumber & x.eklzNumber; }

// ---- Records ----

template <typename Io> void Fields(Io& io, TEmuDeviceConfig& x)
{
    io & x.preset & x.uModel & x.modelId & x.uDescription & x.modelIndex & x.majorProtocolVersion
        & x.minorProtocolVersion & x.majorType & x.minorType & x.softVersion & x.softBuild & x.softDate
        & x.fmSoftVersion & x.fmBuild & x.fmSoftDate & x.loaderVersion & x.fnSoftVersion & x.fnSoftType
        & x.fnImplementation & x.serial & x.fnSerial & x.fnPhase & x.comNumber & x.baudCode & x.endpoints
        & x.passwordChecking & x.servicePassword & x.taxPassword & x.scPassword & x.dhcpReadsBeforeLease
        & x.networkAtReboot & x.registerInterface & x.rebootCalls & x.paperPresent & x.fonts & x.modelParams
        & x.unsupportedRawCodes & x.okpAnswer & x.osuQueryResult & x.osuStatus;
}
template <typename Io> void Fields(Io& io, TEmuConfigRecord& x) { io & x.config; }
template <typename Io> void Fields(Io& io, TEmuTablesState& x)
{
    io & x.schema & x.values & x.dhcpStarted & x.dhcpReadsLeft & x.leased & x.networkEndpoints;
}
template <typename Io> void Fields(Io& io, TEmuNotificationsState& x)
{
    io & x.queue & x.nextNumber & x.blockSize & x.reading & x.readIndex & x.readOffset;
}
template <typename Io> void Fields(Io& io, TEmuModelParamsState& x) { io & x.values; }
template <typename Io> void Fields(Io& io, TEmuConnectionState& x) { io & x.exchange; }
template <typename Io> void Fields(Io& io, TEmuRawState& x) { io & x.lastDocumentDate & x.ethernet100 & x.dfuRequests; }
template <typename Io> void Fields(Io& io, TEmuBarcodesState& x) { io & x.blocks; }
template <typename Io> void Fields(Io& io, TEmuOFDState& x)
{
    io & x.deliveryPerExchange & x.statusBits & x.messageState & x.kmMessageState & x.kmMessageCount
        & x.kmMessageNumber & x.kmDateTime;
}
template <typename Io> void Fields(Io& io, TEmuFiscalMemoryState& x)
{
    io & x.present & x.registrations & x.maxRegistrations & x.capacity & x.inn & x.fm2Present & x.batteryLow
        & x.overflow & x.lastRecordCorrupted & x.corruptedRecords & x.corruptedFiscalization & x.aspdMode
        & x.taxPasswordBlocked & x.resultCode & x.eklzResultCode;
}
template <typename Io> void Fields(Io& io, TEmuTaxOfficerState& x)
{
    io & x.fiscalizations & x.sessions & x.activations & x.wrongPasswords & x.wrongPasswordLimit & x.fullReportRunning;
}
template <typename Io> void Fields(Io& io, TEmuServiceState& x) { io & x.authKey & x.resets; }
template <typename Io> void Fields(Io& io, TEmuRegistersState& x)
{
    io & x.cash & x.operation & x.operationCount & x.cashEx & x.nonClearable;
}
template <typename Io> void Fields(Io& io, TEmuPaperState& x)
{
    io & x.fonts & x.loadedFont & x.paperOut & x.documentNumber & x.nonfiscalOpen & x.lastDocument & x.cliche
        & x.trailer;
}
template <typename Io> void Fields(Io& io, TEmuDateTimeState& x) { io & x.offsetMs & x.pendingDate; }
template <typename Io> void Fields(Io& io, TEmuGoodsState& x) { io & x.wares; }
template <typename Io> void Fields(Io& io, TEmuFirmwareState& x)
{
    io & x.durationMs & x.finalStatus & x.newVersion & x.status & x.started & x.method & x.fileName & x.cardPresent
        & x.files & x.formats;
}
template <typename Io> void Fields(Io& io, TEmuStatusState& x) { io & x.pointPosition & x.drawerOpen & x.lidOpen & x.previousMode; }
template <typename Io> void Fields(Io& io, TEmuMarkingState& x)
{
    io & x.outcome & x.pending & x.pendingStatus & x.savedResults & x.realizationCount & x.lastItemCode;
}
template <typename Io> void Fields(Io& io, TEmuGraphicsState& x) { io & x.basic & x.extended & x.buffer512; }

// The receipt state: the open receipt in the record, the session's receipts and lines as rows.
template <typename Io> void Fields(Io& io, TEmuReceiptState& x)
{
    io & x.open & x.checkType & x.correction & x.items & x.discounts & x.charges & x.zBuffer & x.kpkNumber;
}

namespace {

template <typename S>
void SavePlain(const TEmuFamilyState& state, TEmuStateWriter& out)
{
    TOut io(out.data);
    io.item(const_cast<S&>(static_cast<const S&>(state)));
}

template <typename S>
bool LoadPlain(TEmuFamilyState& state, TEmuStateReader& in)
{
    TIn io(in.data);
    io.item(static_cast<S&>(state));
    return in.data.status() == QDataStream::Ok;
}

void SaveReceipts(const TEmuFamilyState& state, TEmuStateWriter& out)
{
    const auto& s = static_cast<const TEmuReceiptState&>(state);
    SavePlain<TEmuReceiptState>(state, out);
    auto receiptId = [](const TEmuSessionReceipt& r) {
        return Mix(quint64(r.sum.raw()), quint64(r.checkType * 100 + r.operatorNumber));
    };
    auto lineId = [](const TEmuReceiptItem& r) { return Mix(qHash(r.item.name), quint64(r.item.sum.raw())); };
    Growing(out, s.session, receiptId);
    Growing(out, s.sessionItems, lineId);
}

bool LoadReceipts(TEmuFamilyState& state, TEmuStateReader& in)
{
    auto& s = static_cast<TEmuReceiptState&>(state);
    LoadPlain<TEmuReceiptState>(state, in);
    Growing(in, s.session);
    Growing(in, s.sessionItems);
    return in.data.status() == QDataStream::Ok;
}

// The fiscal storage: its phase, session and open document, and of its archive the last
// document's number, the registrations' numbers and the count waiting for a ticket (the
// documents themselves are rows of their own).
template <typename Io> void FNFields(Io& io, TEmuFNState& x)
{
    io & x.phase & x.serial & x.replaced & x.registrationsLeft & x.expiry & x.sessionOpen & x.sessionNumber
        & x.receiptNumber & x.sessionOpened & x.resource5Year & x.resource30Day & x.markingFill & x.warningFlags
        & x.openDocument & x.openReportType & x.openTags & x.lastDocument & x.registrations & x.unconfirmed;
}

// The values the fiscal storage's code relies on.
bool FNInRange(const TEmuFNState& x)
{
    static const QList<int> openDocuments = {0, EmuFN::DocRegistration, EmuFN::DocOpenSession, EmuFN::DocReceipt,
        EmuFN::DocCloseSession, EmuFN::DocCloseFiscalMode, EmuFN::DocReregistrationNewFN, EmuFN::DocReregistration,
        EmuFN::DocCalculationReport};
    return x.phase >= TEmuFNPhase::Fresh && x.phase <= TEmuFNPhase::TransferDone && x.registrationsLeft >= 0
        && x.registrationsLeft <= 30 && x.registrations.size() <= 30 && x.sessionNumber >= 0 && x.receiptNumber >= 0
        && x.markingFill >= -1 && x.markingFill <= 100 && openDocuments.contains(x.openDocument)
        && x.openReportType >= 0 && x.openReportType <= 2;
}

void SaveFN(const TEmuFamilyState& state, TEmuStateWriter& out)
{
    TOut io(out.data);
    FNFields(io, const_cast<TEmuFNState&>(static_cast<const TEmuFNState&>(state)));
}

// The record, then whether it agrees with the archive's rows.
bool LoadFN(TEmuFamilyState& state, TEmuStateReader& in)
{
    auto& s = static_cast<TEmuFNState&>(state);
    TIn io(in.data);
    FNFields(io, s);
    s.lastCache.reset();
    return in.data.status() == QDataStream::Ok && FNInRange(s) && EmuFN::ArchiveAgrees(s);
}

template <typename S>
TEmuStateCodec Plain(const char* family)
{
    return {family, &SavePlain<S>, &LoadPlain<S>};
}

struct TRegistry {
    std::vector<TEmuStateCodec> codecs;
    std::map<std::type_index, size_t> byType;

    template <typename S>
    void add(TEmuStateCodec codec)
    {
        byType[std::type_index(typeid(S))] = codecs.size();
        codecs.push_back(codec);
    }

    TRegistry()
    {
        add<TEmuConfigRecord>(Plain<TEmuConfigRecord>("config"));
        add<TEmuTablesState>(Plain<TEmuTablesState>("tables"));
        add<TEmuModelParamsState>(Plain<TEmuModelParamsState>("model parameters"));
        add<TEmuFNState>({"fiscal storage", &SaveFN, &LoadFN});
        add<TEmuReceiptState>({"receipts", &SaveReceipts, &LoadReceipts});
        add<TEmuRegistersState>(Plain<TEmuRegistersState>("registers"));
        add<TEmuGoodsState>(Plain<TEmuGoodsState>("goods"));
        add<TEmuPaperState>(Plain<TEmuPaperState>("paper and fonts"));
        add<TEmuNotificationsState>(Plain<TEmuNotificationsState>("notifications"));
        add<TEmuOFDState>(Plain<TEmuOFDState>("ofd"));
        add<TEmuFiscalMemoryState>(Plain<TEmuFiscalMemoryState>("fiscal memory"));
        add<TEmuTaxOfficerState>(Plain<TEmuTaxOfficerState>("tax officer"));
        add<TEmuConnectionState>(Plain<TEmuConnectionState>("connection"));
        add<TEmuRawState>(Plain<TEmuRawState>("raw commands"));
        add<TEmuBarcodesState>(Plain<TEmuBarcodesState>("barcode blocks"));
        add<TEmuServiceState>(Plain<TEmuServiceState>("service"));
        add<TEmuDateTimeState>(Plain<TEmuDateTimeState>("clock"));
        add<TEmuFirmwareState>(Plain<TEmuFirmwareState>("firmware and sd card"));
        add<TEmuStatusState>(Plain<TEmuStatusState>("status"));
        add<TEmuMarkingState>(Plain<TEmuMarkingState>("marking"));
        add<TEmuGraphicsState>(Plain<TEmuGraphicsState>("graphics"));
    }
};

const TRegistry& Registry()
{
    static const TRegistry registry;
    return registry;
}

} // namespace

const TEmuStateCodec* EmuStateCodecOf(std::type_index type)
{
    const TRegistry& registry = Registry();
    const auto it = registry.byType.find(type);
    return it == registry.byType.end() ? nullptr : &registry.codecs[it->second];
}

const std::vector<TEmuStateCodec>& EmuStateCodecs()
{
    return Registry().codecs;
}

// ---- One fiscal document ----

namespace {

bool DocumentInRange(const TEmuFNDocument& x)
{
    static const QList<int> types = {EmuFN::FindRegistration, EmuFN::FindOpenSession, EmuFN::FindReceipt,
        EmuFN::FindStrictForm, EmuFN::FindCloseSession, EmuFN::FindCloseFiscalMode, EmuFN::FindOperatorConfirmation,
        EmuFN::FindReregistration, EmuFN::FindCalculationReport, EmuFN::FindCorrectionReceipt,
        EmuFN::FindCorrectionStrictForm};
    return x.number >= 1 && types.contains(x.type) && x.sessionNumber >= 0 && x.receiptNumber >= 0
        && x.operationType >= 0 && x.operationType <= 4 && x.unconfirmedCount >= 0 && x.registration.reportType >= 0
        && x.registration.reportType <= 2;
}

} // namespace

QByteArray EmuEncodeDocument(const TEmuFNDocument& document)
{
    return EmuEncode([&](QDataStream& stream) { TOut(stream).item(const_cast<TEmuFNDocument&>(document)); });
}

bool EmuDecodeDocument(const QByteArray& bytes, TEmuFNDocument& document)
{
    TEmuFNDocument fresh;
    bool whole = false;
    const bool read = EmuDecode(bytes, [&](QDataStream& stream) {
        TIn(stream).item(fresh);
        whole = stream.atEnd();
    });
    if (!read || !whole || !DocumentInRange(fresh))
        return false;
    document = std::move(fresh);
    return true;
}
