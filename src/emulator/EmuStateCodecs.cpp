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

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <type_traits>

namespace {

// These traits choose the container branches in TOut::item and TIn::item. Each one matches only
// the exact template, so QList<int> takes the list branch, while a class derived from QList falls
// through to the Fields branch.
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

// A record part with no rule of its own beyond its fields' types.
template <typename T>
bool Valid(const T&)
{
    // TIn runs Valid on every record part after reading its fields. A non-template Valid below
    // that takes the exact type is preferred over this one. Types with no such overload always
    // pass here.
    return true;
}

// Kinds of the plain values a variant may hold in a record.
enum class TVariantKind : quint8 {
    // Each variant is written as one kind byte followed by its value. The enumerators' numbers are
    // what the store holds, so inserting or reordering kinds changes how stored variants are read.
    Invalid, Bool, Int, UInt, LongLong, ULongLong, Double, String, Bytes, DateTime, Date
};

// Date and time kinds.
enum class TTimeKind : quint8 { Invalid, Local, Utc, Offset };

// Encodes values; it only reads them (the world reads configurations while a device is saved).
class TOut {
public:
    // Holds the byte sink by reference, so a TOut must not outlive the sink it was made over.
    explicit TOut(TEmuBytesOut& out) : s(out) {}
    TEmuBytesOut& s;

    // Returning *this lets one Fields list read as `io & a & b & c` for both TOut and TIn. The
    // order of that chain is the order of the bytes.
    template <typename T>
    TOut& operator&(const T& value)
    {
        item(value);
        return *this;
    }

    // The branches are tried in order, and bool must come before the integral branch. Since bool
    // is integral, it would otherwise be written as an i64 instead of one byte.
    template <typename T>
    void item(const T& v)
    {
        if constexpr (std::is_same_v<T, bool>) {
            // TIn accepts only the bytes 0 and 1 back.
            s.u8(v ? 1 : 0);
        } else if constexpr (std::is_same_v<T, QString>) {
            s.bytes(v.toUtf8());
        } else if constexpr (std::is_same_v<T, QByteArray>) {
            s.bytes(v);
        } else if constexpr (std::is_same_v<T, double>) {
            // The double's bit pattern is copied unchanged into a 64-bit integer, so the value
            // reads back exactly. NaN and infinities are written, but TIn rejects them.
            qint64 bits = 0;
            static_assert(sizeof(bits) == sizeof(v));
            memcpy(&bits, &v, sizeof(bits));
            s.i64(bits);
        } else if constexpr (std::is_same_v<T, QDate>) {
            // The minimum qint64 marks an invalid date. TIn turns that value back into QDate()
            // before it checks the day's range.
            s.i64(v.isValid() ? v.toJulianDay() : std::numeric_limits<qint64>::min());
        } else if constexpr (std::is_same_v<T, QDateTime>) {
            // An invalid date-time is only its kind byte, with no milliseconds after it. TIn stops
            // after reading the byte.
            if (!v.isValid()) {
                s.u8(quint8(TTimeKind::Invalid));
                return;
            }
            const Qt::TimeSpec spec = v.timeSpec();
            // Any spec other than local time or UTC, a time zone included, is stored as a fixed
            // offset. A zoned value therefore comes back as its offset at that instant.
            s.u8(quint8(spec == Qt::LocalTime ? TTimeKind::Local : spec == Qt::UTC ? TTimeKind::Utc : TTimeKind::Offset));
            s.i64(v.toMSecsSinceEpoch());
            if (spec != Qt::LocalTime && spec != Qt::UTC)
                s.i64(v.offsetFromUtc());
        } else if constexpr (std::is_same_v<T, QVariant>) {
            variant(v);
        } else if constexpr (std::is_enum_v<T> || std::is_integral_v<T>) {
            // Every enum and integer is widened to an i64. A quint64 above the qint64 maximum is
            // written as its bit pattern, and TIn's plain cast turns it back.
            s.i64(qint64(v));
        } else if constexpr (std::is_same_v<T, Currency>) {
            s.i64(v.raw());
        } else if constexpr (IsQList<T>::value || IsQSet<T>::value) {
            // The element count comes first so that TIn knows how many elements to read. The same
            // layout serves both QList and QSet.
            s.i64(v.size());
            for (const auto& e : v)
                item(e);
        } else if constexpr (IsQMap<T>::value) {
            // QMap iterates in key order, so two equal maps produce the same bytes.
            s.i64(v.size());
            for (auto it = v.cbegin(); it != v.cend(); ++it) {
                item(it.key());
                item(it.value());
            }
        } else if constexpr (IsPair<T>::value) {
            item(v.first);
            item(v.second);
        } else if constexpr (IsArray<T>::value) {
            // No length is written because the array's size is fixed by its type on both sides.
            for (const auto& e : v)
                item(e);
        } else if constexpr (IsOptional<T>::value) {
            // A presence flag is written first, and the value follows only when the optional holds
            // one.
            item(v.has_value());
            if (v)
                item(*v);
        } else {
            // The field lists serve both directions; this one only reads what it is given.
            Fields(*this, const_cast<T&>(v));
        }
    }

private:
    void variant(const QVariant& v)
    {
        switch (v.typeId()) {
        case QMetaType::UnknownType: s.u8(quint8(TVariantKind::Invalid)); return;
        case QMetaType::Bool: s.u8(quint8(TVariantKind::Bool)); item(v.toBool()); return;
        case QMetaType::Int: s.u8(quint8(TVariantKind::Int)); s.i64(v.toInt()); return;
        case QMetaType::UInt: s.u8(quint8(TVariantKind::UInt)); s.i64(v.toUInt()); return;
        case QMetaType::LongLong: s.u8(quint8(TVariantKind::LongLong)); s.i64(v.toLongLong()); return;
        // The unsigned value is stored as its bit pattern. The reader casts the i64 back to
        // quint64.
        case QMetaType::ULongLong: s.u8(quint8(TVariantKind::ULongLong)); s.i64(qint64(v.toULongLong())); return;
        case QMetaType::Double: s.u8(quint8(TVariantKind::Double)); item(v.toDouble()); return;
        case QMetaType::QByteArray: s.u8(quint8(TVariantKind::Bytes)); s.bytes(v.toByteArray()); return;
        case QMetaType::QDateTime: s.u8(quint8(TVariantKind::DateTime)); item(v.toDateTime()); return;
        case QMetaType::QDate: s.u8(quint8(TVariantKind::Date)); item(v.toDate()); return;
        // Asserts are compiled out in release builds. There, any unplain type is stored as its
        // toString text and comes back as a QString variant, not as its own type.
        default:
            // Records hold plain values only; anything else is kept as its text.
            Q_ASSERT_X(v.typeId() == QMetaType::QString, "TOut", "a record holds a value of an unplain type");
            s.u8(quint8(TVariantKind::String));
            s.bytes(v.toString().toUtf8());
            return;
        }
    }
};

// Decodes values into place, checking each against what is left and against its type.
class TIn {
public:
    explicit TIn(TEmuBytesIn& in) : s(in) {}
    TEmuBytesIn& s;

    template <typename T>
    TIn& operator&(T& value)
    {
        item(value);
        return *this;
    }

    template <typename T>
    void item(T& v)
    {
        // Once the stream has failed, each further item returns at once and leaves its target as
        // it was. A partly read record therefore keeps its earlier values in the unread fields.
        if (!s.ok())
            return;
        if constexpr (std::is_same_v<T, bool>) {
            const quint8 b = s.u8();
            s.check(b <= 1);
            v = b == 1;
        } else if constexpr (std::is_same_v<T, QString>) {
            // QString::fromUtf8 does not fail on bad UTF-8. It substitutes replacement characters,
            // so this branch never fails the stream.
            const QByteArray utf8 = s.bytes();
            v = QString::fromUtf8(utf8);
        } else if constexpr (std::is_same_v<T, QByteArray>) {
            v = s.bytes();
        } else if constexpr (std::is_same_v<T, double>) {
            const qint64 bits = s.i64();
            memcpy(&v, &bits, sizeof(v));
            // The value is stored in v before the finiteness check. The caller must go by the
            // stream's state, not by v.
            s.check(std::isfinite(v));
        } else if constexpr (std::is_same_v<T, QDate>) {
            const qint64 day = s.i64();
            if (day == std::numeric_limits<qint64>::min()) {
                v = QDate();
                return;
            }
            // A day outside years 1..9999 fails the stream, and the date is left unchanged.
            if (s.check(day >= QDate(1, 1, 1).toJulianDay() && day <= QDate(9999, 12, 31).toJulianDay()))
                v = QDate::fromJulianDay(day);
        } else if constexpr (std::is_same_v<T, QDateTime>) {
            const quint8 kind = s.u8();
            // Any kind byte above Offset is rejected before any milliseconds are read.
            if (!s.check(kind <= quint8(TTimeKind::Offset)))
                return;
            if (kind == quint8(TTimeKind::Invalid)) {
                v = QDateTime();
                return;
            }
            // Within a range every calendar computation handles (years 1..9999).
            constexpr qint64 Bound = 253402300800000LL;
            const qint64 ms = s.i64();
            // Both bounds are exclusive. On failure the date-time is left as it was.
            if (!s.check(ms > -62135596800000LL && ms < Bound))
                return;
            if (kind == quint8(TTimeKind::Local)) {
                v = QDateTime::fromMSecsSinceEpoch(ms);
            } else if (kind == quint8(TTimeKind::Utc)) {
                v = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
            } else {
                const qint64 offset = s.i64();
                // Offsets are in seconds, limited to ±14 × 3600 = ±50400. An Offset value outside
                // that range fails the stream.
                if (s.check(offset >= -14 * 3600 && offset <= 14 * 3600))
                    v = QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, int(offset));
            }
        } else if constexpr (std::is_same_v<T, QVariant>) {
            variant(v);
        } else if constexpr (std::is_enum_v<T> || std::is_integral_v<T>) {
            const qint64 n = s.i64();
            // The value is assigned, with truncation, before the range check. For example, a
            // quint8 field stored as 300 receives 44 and then fails the check, because 300 exceeds
            // 255. A quint64 field skips the check, since every i64 bit pattern is a quint64 that
            // TOut could have written.
            v = T(n);
            // The number fits the field (an enumeration is checked against its values by the
            // record's own check).
            using U = std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>, std::type_identity<T>>::type;
            if constexpr (std::is_same_v<U, bool>)
                s.check(n == 0 || n == 1);
            else if constexpr (std::is_same_v<U, quint64>)
                ;
            else
                s.check(n >= qint64(std::numeric_limits<U>::min()) && quint64(n) <= quint64(std::numeric_limits<U>::max()));
        } else if constexpr (std::is_same_v<T, Currency>) {
            // Every raw amount is accepted. Any limits on it belong to the record's own Valid.
            v = Currency::fromRaw(s.i64());
        } else if constexpr (IsQList<T>::value || IsQSet<T>::value) {
            // Elements are read into a fresh container, and v receives it even when reading
            // stopped early. Only the stream's state tells the caller whether the container is
            // whole.
            const qsizetype n = s.count();
            T read;
            for (qsizetype i = 0; i < n && s.ok(); ++i) {
                typename T::value_type e{};
                item(e);
                // insert with an end hint works for both QList and QSet, so one loop fills either
                // container.
                read.insert(read.end(), std::move(e));
            }
            if constexpr (IsQSet<T>::value)
                s.check(read.size() == n);
            v = std::move(read);
        } else if constexpr (IsQMap<T>::value) {
            const qsizetype n = s.count();
            T read;
            for (qsizetype i = 0; i < n && s.ok(); ++i) {
                typename T::key_type key{};
                typename T::mapped_type value{};
                item(key);
                item(value);
                read.insert(key, std::move(value));
            }
            // QMap::insert replaces the value of a repeated key. Two entries with the same key
            // therefore leave size n−1 and fail the check.
            s.check(read.size() == n);
            v = std::move(read);
        } else if constexpr (IsPair<T>::value) {
            item(v.first);
            item(v.second);
        } else if constexpr (IsArray<T>::value) {
            for (auto& e : v)
                item(e);
        } else if constexpr (IsOptional<T>::value) {
            bool has = false;
            item(has);
            if (has) {
                v.emplace();
                item(*v);
            } else {
                v.reset();
            }
        } else {
            Fields(*this, v);
            // The record's own rule is checked only when all its fields were read, so Valid never
            // sees a half-read record.
            if (s.ok())
                s.check(Valid(std::as_const(v)));
        }
    }

private:
    void variant(QVariant& v)
    {
        const quint8 kind = s.u8();
        switch (TVariantKind(kind)) {
        case TVariantKind::Invalid: v = QVariant(); return;
        case TVariantKind::Bool: { bool b = false; item(b); v = b; return; }
        case TVariantKind::Int: { int n = 0; item(n); v = n; return; }
        case TVariantKind::UInt: { uint n = 0; item(n); v = n; return; }
        // fromValue<qlonglong> gives the variant the LongLong type id. That id is what TOut
        // matches to write this kind again.
        case TVariantKind::LongLong: { qint64 n = 0; item(n); v = QVariant::fromValue<qlonglong>(n); return; }
        // The bits are read directly and cast back to unsigned, the reverse of TOut's cast.
        case TVariantKind::ULongLong: v = QVariant::fromValue<qulonglong>(quint64(s.i64())); return;
        case TVariantKind::Double: { double d = 0; item(d); v = d; return; }
        case TVariantKind::String: { QString t; item(t); v = t; return; }
        case TVariantKind::Bytes: v = s.bytes(); return;
        case TVariantKind::DateTime: { QDateTime t; item(t); v = t; return; }
        case TVariantKind::Date: { QDate d; item(d); v = d; return; }
        }
        // A kind byte outside the enumeration matches no case and reaches this line, which fails
        // the stream.
        s.fail();
    }
};

// A list that only grows between clears, kept row by row; its length is kept in the record.
// Each row starts with its own index, so that a row moved to another place is seen.
template <typename T, typename Id>
void Growing(TEmuStateWriter& out, const QList<T>& items, Id identity)
{
    // The lambdas capture a pointer to the list, and rows are only built when the store asks for
    // them. The saved state must therefore stay alive and unchanged until the writer's lists have
    // been used.
    const QList<T>* list = &items;
    // The length also goes into the record itself, so the reader can compare it with the number of
    // rows the store hands back.
    out.data.i64(items.size());
    out.lists.push_back({items.size(), [list, identity](qsizetype i) { return quint64(identity((*list)[i])); },
        [list](qsizetype i) {
            return EmuEncode([&](TEmuBytesOut& bytes) {
                // Each row starts with its own index, so a row that arrives in another place can
                // be caught.
                bytes.i64(i);
                TOut(bytes).item((*list)[i]);
            });
        }});
}

// False when the rows are not the list the record names: a row missing, extra or out of place,
// or one that fails decoding.
template <typename T>
bool Growing(TEmuStateReader& in, QList<T>& items)
{
    // The list is cleared first, so any failure below leaves it empty rather than holding a mix of
    // old and new rows.
    items.clear();
    const qint64 count = in.data.i64();
    TEmuStateReader::TRows rows;
    // The reader hands out lists in the order they were written. A loader must therefore call
    // Growing for the same lists in the same order that the saver did.
    if (!in.data.ok() || !in.nextList(rows) || count != rows.size())
        return false;
    items.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        T value{};
        // The index the store gives each row must equal the row's position. For example, rows with
        // indexes 0, 2 fail at i = 1.
        if (rows[i].first != i
            || !EmuDecode(rows[i].second, [&](TEmuBytesIn& bytes) {
                   TIn io(bytes);
                   qint64 index = -1;
                   io.item(index);
                   io.item(value);
                   return index == i;
               }))
            return false;
        // A row is appended only after it has decoded completely.
        items.append(std::move(value));
    }
    return true;
}

// Combines two numbers into one identity using wrapping unsigned arithmetic. Different pairs can
// give the same result, and the result cannot be split back into the two inputs.
quint64 Mix(quint64 a, quint64 b)
{
    return (a ^ (b + 0x9E3779B97F4A7C15ull + (a << 6) + (a >> 2)));
}

} // namespace

// ---- Parts of records ----

template <typename Io> void Fields(Io& io, TEmuEndpoint& x) { io & x.host & x.port; }
// Each Fields overload lists a part's members in the order the store holds them. TOut and TIn both
// walk the same list.
template <typename Io> void Fields(Io& io, TEmuFontMetrics& x) { io & x.printWidth & x.charWidth & x.charHeight; }
template <typename Io> void Fields(Io& io, TEmuField& x)
{
    // A field read back must also pass Valid(TEmuField): its size between 1 and 256, min no
    // greater than max, and a known mirror.
    io & x.name & x.text & x.size & x.min & x.max & x.def & x.service & x.readOnly & x.mirror;
}
// Each table's fields go through Fields(TEmuField) and its Valid. The table itself must pass
// Valid(TEmuTable).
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
    // This list serves EmuEncodeDocument and EmuDecodeDocument. The archive's documents are kept
    // as separate rows, not inside the fiscal storage's record.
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
    // After reading, the config must pass Valid(TEmuDeviceConfig): a known preset, an FN phase
    // within range, and a COM number from 0 to 65535.
    io & x.preset & x.uModel & x.modelId & x.uDescription & x.modelIndex & x.majorProtocolVersion
        & x.minorProtocolVersion & x.majorType & x.minorType & x.softVersion & x.softBuild & x.softDate
        & x.fmSoftVersion & x.fmBuild & x.fmSoftDate & x.loaderVersion & x.fnSoftVersion & x.fnSoftType
        & x.fnImplementation & x.serial & x.fnSerial & x.fnPhase & x.comNumber & x.baudCode & x.endpoints
        & x.passwordChecking & x.servicePassword & x.taxPassword & x.scPassword & x.dhcpReadsBeforeLease
        & x.networkAtReboot & x.registerInterface & x.rebootCalls & x.paperPresent & x.fonts & x.modelParams
        & x.unsupportedRawCodes & x.okpAnswer & x.osuQueryResult & x.osuStatus;
}
// The wrapper adds no members of its own. Its config is read through the TEmuDeviceConfig list, so
// the config's own Valid still applies.
template <typename Io> void Fields(Io& io, TEmuConfigRecord& x) { io & x.config; }
template <typename Io> void Fields(Io& io, TEmuTablesState& x)
{
    // The schema and values are checked against each other by Valid(TEmuTablesState) once both
    // have been read.
    io & x.schema & x.values & x.dhcpStarted & x.dhcpReadsLeft & x.leased & x.networkEndpoints;
}
template <typename Io> void Fields(Io& io, TEmuNotificationsState& x)
{
    // The read position is kept together with the queue. Valid(TEmuNotificationsState) ties the
    // position to the queue's contents.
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
    // The session's receipts and lines do not appear here. SaveReceipts writes them as rows after
    // this record.
    io & x.open & x.checkType & x.correction & x.items & x.discounts & x.charges & x.zBuffer & x.kpkNumber;
}

// ---- What a record read back must hold beyond its fields' types ----

bool Valid(const TEmuField& x)
{
    // For example, a field of size 0 or 257 fails, while a field of size 256 passes.
    return x.size >= 1 && x.size <= 256 && x.min <= x.max
        && (x.mirror == TEmuField::TMirror::None || x.mirror == TEmuField::TMirror::Serial
            || x.mirror == TEmuField::TMirror::FNSerial);
}
// A table may have 0 to 65535 rows and no more than 255 fields.
bool Valid(const TEmuTable& x) { return x.rows >= 0 && x.rows <= 65535 && x.fields.size() <= 255; }
// Every table's values are one row per row and one value per field, of the field's kind.
bool Valid(const TEmuTablesState& x)
{
    // Equal sizes, together with every schema key being found in values, mean both maps have the
    // same key set.
    if (x.values.size() != x.schema.size())
        return false;
    for (auto it = x.schema.cbegin(); it != x.schema.cend(); ++it) {
        // Table numbers must lie between 0 and 255.
        if (it.key() < 0 || it.key() > 255 || !x.values.contains(it.key()))
            return false;
        const QList<QList<QVariant>>& rows = x.values[it.key()];
        if (rows.size() != it->rows)
            return false;
        for (const QList<QVariant>& row : rows) {
            if (row.size() != it->fields.size())
                return false;
        }
    }
    return x.dhcpReadsLeft >= 0;
}
bool Valid(const TEmuNotificationsState& x)
{
    // A read index equal to the queue's size means nothing is left to read, and then the offset
    // must be 0. Otherwise the offset must fall inside that notification's data, with empty data
    // counted as one byte. For example, 10 bytes allow offsets 0 to 9, and empty data allows only
    // 0.
    return x.nextNumber >= 0 && x.blockSize >= 0 && x.readIndex >= 0 && x.readIndex <= x.queue.size()
        && x.readOffset >= 0
        && (x.readIndex == x.queue.size() ? x.readOffset == 0 : x.readOffset < qMax<qsizetype>(1, x.queue[x.readIndex].data.size()));
}
// Counts a register can reach (and arithmetic on them cannot overflow).
bool Valid(const TEmuFiscalMemoryState& x)
{
    // Every count must lie between 0 and 1000000.
    const auto count = [](int n) { return n >= 0 && n <= 1000000; };
    return count(x.registrations) && count(x.maxRegistrations) && count(x.capacity);
}
bool Valid(const TEmuReceiptState& x)
{
    // The check type must lie between 0 and 3.
    return x.checkType >= 0 && x.checkType <= 3;
}
bool Valid(const TEmuDeviceConfig& x)
{
    return (x.preset == TEmuPreset::Base || x.preset == TEmuPreset::T || x.preset == TEmuPreset::Legacy)
        && int(x.fnPhase) >= int(TEmuFNPhase::Fresh) && int(x.fnPhase) <= int(TEmuFNPhase::TransferDone)
        && x.comNumber >= 0 && x.comNumber <= 65535;
}
bool Valid(const TEmuPaperItem& x)
{
    // Only the upper bounds of the kind and the station are tested here.
    return int(x.kind) <= int(TEmuPaperItem::TKind::DocumentEnd) && int(x.station) <= int(TEmuStation::Slip);
}

namespace {

template <typename S>
void SavePlain(const TEmuFamilyState& state, TEmuStateWriter& out)
{
    // Writes the whole record into the writer's data stream through TOut, with no rows.
    TOut(out.data).item(static_cast<const S&>(state));
}

template <typename S>
bool LoadPlain(TEmuFamilyState& state, TEmuStateReader& in)
{
    TIn(in.data).item(static_cast<S&>(state));
    // The stream's state covers both decoding and every Valid check made while reading.
    return in.data.ok();
}

void SaveReceipts(const TEmuFamilyState& state, TEmuStateWriter& out)
{
    const auto& s = static_cast<const TEmuReceiptState&>(state);
    // The order is the record first, then the session's receipts, then the session's lines.
    // LoadReceipts reads them back in the same order.
    SavePlain<TEmuReceiptState>(state, out);
    auto receiptId = [](const TEmuSessionReceipt& r) {
        // The identity joins the receipt's sum with checkType × 100 + operatorNumber. For example,
        // check type 1 and operator 30 give 130.
        return Mix(quint64(r.sum.raw()), quint64(r.checkType * 100 + r.operatorNumber));
    };
    // A line is identified by the hash of its item's name combined with the item's sum.
    auto lineId = [](const TEmuReceiptItem& r) { return Mix(qHash(r.item.name), quint64(r.item.sum.raw())); };
    Growing(out, s.session, receiptId);
    Growing(out, s.sessionItems, lineId);
}

bool LoadReceipts(TEmuFamilyState& state, TEmuStateReader& in)
{
    auto& s = static_cast<TEmuReceiptState&>(state);
    // The && stops at the first failure, so the lists are not read once the record has failed.
    return LoadPlain<TEmuReceiptState>(state, in) && Growing(in, s.session) && Growing(in, s.sessionItems);
}

// The fiscal storage: its phase, session and open document, and of its archive the last
// document's number, the registrations' numbers and the count waiting for a ticket (the
// documents themselves are rows of their own).
template <typename Io> void FNFields(Io& io, TEmuFNState& x)
{
    // The archive's documents are not written here. They are kept as rows, and LoadFN checks the
    // record against them.
    io & x.phase & x.serial & x.replaced & x.registrationsLeft & x.expiry & x.sessionOpen & x.sessionNumber
        & x.receiptNumber & x.sessionOpened & x.resource5Year & x.resource30Day & x.markingFill & x.warningFlags
        & x.openDocument & x.openReportType & x.openTags & x.lastDocument & x.registrations & x.unconfirmed;
}

// The values the fiscal storage's code relies on.
bool FNInRange(const TEmuFNState& x)
{
    // 0 means no document is open. Any other open document must be one of these types.
    static const QList<int> openDocuments = {0, EmuFN::DocRegistration, EmuFN::DocOpenSession, EmuFN::DocReceipt,
        EmuFN::DocCloseSession, EmuFN::DocCloseFiscalMode, EmuFN::DocReregistrationNewFN, EmuFN::DocReregistration,
        EmuFN::DocCalculationReport};
    // Registrations left and registrations recorded are each limited to 30. The marking fill lies
    // between -1 and 100, and the open report type between 0 and 2.
    return x.phase >= TEmuFNPhase::Fresh && x.phase <= TEmuFNPhase::TransferDone && x.registrationsLeft >= 0
        && x.registrationsLeft <= 30 && x.registrations.size() <= 30 && x.sessionNumber >= 0 && x.receiptNumber >= 0
        && x.markingFill >= -1 && x.markingFill <= 100 && openDocuments.contains(x.openDocument)
        && x.openReportType >= 0 && x.openReportType <= 2;
}

void SaveFN(const TEmuFamilyState& state, TEmuStateWriter& out)
{
    TOut io(out.data);
    // FNFields is called directly rather than through item(), so no Valid runs for this record.
    // LoadFN checks it with FNInRange instead. TOut only reads the record, so the const_cast does
    // not modify the state.
    FNFields(io, const_cast<TEmuFNState&>(static_cast<const TEmuFNState&>(state)));
}

// The record, then whether it agrees with the archive's rows.
bool LoadFN(TEmuFamilyState& state, TEmuStateReader& in)
{
    auto& s = static_cast<TEmuFNState&>(state);
    TIn io(in.data);
    FNFields(io, s);
    // The cache is cleared even when loading fails, so nothing cached from the state in use
    // survives.
    s.lastCache.reset();
    // The checks run in order: decoding first, then the values' ranges, then agreement with the
    // archive's rows.
    return in.data.ok() && FNInRange(s) && EmuFN::ArchiveAgrees(s);
}

// A new state of the family, or a copy of the one in use.
template <typename S>
std::unique_ptr<TEmuFamilyState> Make(TEmuDevice& device, const TEmuFamilyState* like)
{
    // A copy is made only when a state to copy is given and the type can be copied. Otherwise a
    // new state is built from the device, or from its config when the type has no constructor
    // taking the device.
    if constexpr (std::is_copy_constructible_v<S>) {
        if (like)
            return std::make_unique<S>(static_cast<const S&>(*like));
    }
    if constexpr (std::is_constructible_v<S, TEmuDevice&>)
        return std::make_unique<S>(device);
    else
        return std::make_unique<S>(device.config());
}

template <typename S>
void Assign(TEmuFamilyState& to, TEmuFamilyState&& from)
{
    // Both states must really be of type S. The static_cast does not check this.
    static_cast<S&>(to) = std::move(static_cast<S&>(from));
}

struct TRegistry {
    std::vector<TEmuStateCodec> codecs;
    // Maps each record type to its position in codecs.
    std::map<std::type_index, size_t> byType;

    template <typename S>
    void add(const char* family, void (*save)(const TEmuFamilyState&, TEmuStateWriter&) = &SavePlain<S>,
        bool (*load)(TEmuFamilyState&, TEmuStateReader&) = &LoadPlain<S>)
    {
        // The index is taken before push_back, so it equals the position of the element about to
        // be added.
        byType[std::type_index(typeid(S))] = codecs.size();
        codecs.push_back({family, &typeid(S), save, load, &Make<S>, &Assign<S>});
    }

    TRegistry()
    {
        // The order of these calls is the order EmuStateCodecs returns. Families added without
        // functions are saved and loaded whole through SavePlain and LoadPlain.
        add<TEmuConfigRecord>("config");
        add<TEmuTablesState>("tables");
        add<TEmuModelParamsState>("model parameters");
        // Only the fiscal storage and the receipts have their own save and load functions, because
        // they keep lists as rows.
        add<TEmuFNState>("fiscal storage", &SaveFN, &LoadFN);
        add<TEmuReceiptState>("receipts", &SaveReceipts, &LoadReceipts);
        add<TEmuRegistersState>("registers");
        add<TEmuGoodsState>("goods");
        add<TEmuPaperState>("paper and fonts");
        add<TEmuNotificationsState>("notifications");
        add<TEmuOFDState>("ofd");
        add<TEmuFiscalMemoryState>("fiscal memory");
        add<TEmuTaxOfficerState>("tax officer");
        add<TEmuConnectionState>("connection");
        add<TEmuRawState>("raw commands");
        add<TEmuBarcodesState>("barcode blocks");
        add<TEmuServiceState>("service");
        add<TEmuDateTimeState>("clock");
        add<TEmuFirmwareState>("firmware and sd card");
        add<TEmuStatusState>("status");
        add<TEmuMarkingState>("marking");
        add<TEmuGraphicsState>("graphics");
    }
};

const TRegistry& Registry()
{
    // Built once, on first use. C++ makes this initialisation happen only once even when first
    // reached from several threads.
    static const TRegistry registry;
    return registry;
}

} // namespace

const TEmuStateCodec* EmuStateCodecOf(std::type_index type)
{
    const TRegistry& registry = Registry();
    const auto it = registry.byType.find(type);
    // Returns null for any type that was never registered.
    return it == registry.byType.end() ? nullptr : &registry.codecs[it->second];
}

const std::vector<TEmuStateCodec>& EmuStateCodecs()
{
    return Registry().codecs;
}

const TEmuStateCodec* EmuStateCodecNamed(const QString& family)
{
    // A linear search with an exact, case-sensitive match against each family's name. It returns
    // null when no family matches.
    for (const TEmuStateCodec& codec : Registry().codecs)
        if (family == QLatin1String(codec.family))
            return &codec;
    return nullptr;
}

// ---- One fiscal document ----

namespace {

bool DocumentInRange(const TEmuFNDocument& x)
{
    static const QList<int> types = {EmuFN::FindRegistration, EmuFN::FindOpenSession, EmuFN::FindReceipt,
        EmuFN::FindStrictForm, EmuFN::FindCloseSession, EmuFN::FindCloseFiscalMode, EmuFN::FindOperatorConfirmation,
        EmuFN::FindReregistration, EmuFN::FindCalculationReport, EmuFN::FindCorrectionReceipt,
        EmuFN::FindCorrectionStrictForm};
    // The document number must be 1 or more, and the type must be one of these. The operation type
    // lies between 0 and 4, and the registration report type between 0 and 2.
    return x.number >= 1 && types.contains(x.type) && x.sessionNumber >= 0 && x.receiptNumber >= 0
        && x.operationType >= 0 && x.operationType <= 4 && x.unconfirmedCount >= 0 && x.registration.reportType >= 0
        && x.registration.reportType <= 2;
}

} // namespace

QByteArray EmuEncodeDocument(const TEmuFNDocument& document)
{
    // No range check is made when writing. EmuDecodeDocument applies DocumentInRange when reading.
    return EmuEncode([&](TEmuBytesOut& out) { TOut(out).item(document); });
}

bool EmuDecodeDocument(const QByteArray& bytes, TEmuFNDocument& document)
{
    // Decoding goes into a fresh document, so the caller's document changes only when the bytes
    // decode completely and pass the range check.
    TEmuFNDocument fresh;
    const bool whole = EmuDecode(bytes, [&](TEmuBytesIn& in) {
        TIn(in).item(fresh);
        return in.ok();
    });
    if (!whole || !DocumentInRange(fresh))
        return false;
    document = std::move(fresh);
    return true;
}
