#pragma once
// The machinery a family's state record is written and read with: each record's fields are
// listed once, next to the family's state, by an overload
//     template <typename Io> void Fields(Io& io, TEmuXxxState& x) { io(x.a, x.b); }
// that serves both directions, with an optional `bool Valid(const TEmuXxxState&)` for what
// the record must hold beyond its fields' types (both found by argument-dependent lookup, so
// they live in the global namespace of the family's unit, beside the state). The family
// registers its record where it registers its methods:
//     EmuAddStateCodec<TEmuXxxState>(table, "family name");
// (with its own save and load for a record that checks more than its fields).
// The family name is the record's name in the store: never change it. A record whose layout
// changes changes what the store holds: raise TEmuStore::Layout with it.
#include "emulator/EmuMethods.h"
#include "emulator/EmuRecordBytes.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSet>
#include <QVariant>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace EmuFields {

template <typename T> struct IsQList : std::false_type { };
template <typename T> struct IsQList<QList<T>> : std::true_type { };
template <typename T> struct IsQMap : std::false_type { };
template <typename K, typename V> struct IsQMap<QMap<K, V>> : std::true_type { };
template <typename T> struct IsQSet : std::false_type { };
template <typename T> struct IsQSet<QSet<T>> : std::true_type { };
template <typename T> struct IsPair : std::false_type { };
template <typename A, typename B> struct IsPair<std::pair<A, B>> : std::true_type { };
template <typename T> struct IsArray : std::false_type { };
template <typename T, size_t N> struct IsArray<std::array<T, N>> : std::true_type { };
template <typename T> struct IsOptional : std::false_type { };
template <typename T> struct IsOptional<std::optional<T>> : std::true_type { };

// Kinds of the plain values a variant may hold in a record.
enum class TVariantKind : quint8 {
    Invalid,
    Bool,
    Int,
    UInt,
    LongLong,
    ULongLong,
    Double,
    String,
    Bytes,
    DateTime,
    Date
};

// Date and time kinds.
enum class TTimeKind : quint8 { Invalid, Local, Utc, Offset };

} // namespace EmuFields

// A record part with no rule of its own beyond its fields' types.
template <typename T> bool Valid(const T&) { return true; }

// Encodes values; it only reads them (the world reads configurations while a device is saved).
class TEmuFieldsOut {
public:
    explicit TEmuFieldsOut(TEmuBytesOut& out) : s(out) { }
    TEmuBytesOut& s;

    // The fields in their order.
    template <typename... T> void operator()(const T&... values) { (item(values), ...); }

    template <typename T> void item(const T& v)
    {
        if (s.shape()) {
            shape<T>(&v);
            return;
        }
        if constexpr (std::is_same_v<T, bool>) {
            s.u8(v ? 1 : 0);
        } else if constexpr (std::is_same_v<T, QString>) {
            s.text(v);
        } else if constexpr (std::is_same_v<T, QByteArray>) {
            s.bytes(v);
        } else if constexpr (std::is_same_v<T, double>) {
            qint64 bits = 0;
            static_assert(sizeof(bits) == sizeof(v));
            memcpy(&bits, &v, sizeof(bits));
            s.i64(bits);
        } else if constexpr (std::is_same_v<T, QDate>) {
            s.i64(v.isValid() ? v.toJulianDay() : std::numeric_limits<qint64>::min());
        } else if constexpr (std::is_same_v<T, QDateTime>) {
            if (!v.isValid()) {
                s.u8(quint8(EmuFields::TTimeKind::Invalid));
                return;
            }
            const Qt::TimeSpec spec = v.timeSpec();
            s.u8(quint8(spec == Qt::LocalTime ? EmuFields::TTimeKind::Local
                    : spec == Qt::UTC         ? EmuFields::TTimeKind::Utc
                                              : EmuFields::TTimeKind::Offset));
            s.i64(v.toMSecsSinceEpoch());
            if (spec != Qt::LocalTime && spec != Qt::UTC)
                s.i64(v.offsetFromUtc());
        } else if constexpr (std::is_same_v<T, QVariant>) {
            variant(v);
        } else if constexpr (std::is_enum_v<T> || std::is_integral_v<T>) {
            s.i64(qint64(v));
        } else if constexpr (std::is_same_v<T, Currency>) {
            s.i64(v.raw());
        } else if constexpr (IsNumbers<T>(EmuFields::IsQList<T>::value)) {
            s.i64(v.size());
            if constexpr (IsRawNumber<typename T::value_type>)
                s.i64Block(v.constData(), v.size());
            else
                s.i64s(v.size(), [&v](qsizetype n) { return Number(v[n]); });
        } else if constexpr (EmuFields::IsQList<T>::value || EmuFields::IsQSet<T>::value) {
            s.i64(v.size());
            for (const auto& e : v)
                item(e);
        } else if constexpr (EmuFields::IsQMap<T>::value) {
            s.i64(v.size());
            for (auto it = v.cbegin(); it != v.cend(); ++it) {
                item(it.key());
                item(it.value());
            }
        } else if constexpr (EmuFields::IsPair<T>::value) {
            item(v.first);
            item(v.second);
        } else if constexpr (IsNumbers<T>(EmuFields::IsArray<T>::value)) {
            if constexpr (IsRawNumber<typename T::value_type>)
                s.i64Block(v.data(), qsizetype(v.size()));
            else
                s.i64s(qsizetype(v.size()), [&v](qsizetype n) { return Number(v[size_t(n)]); });
        } else if constexpr (EmuFields::IsArray<T>::value) {
            for (const auto& e : v)
                item(e);
        } else if constexpr (EmuFields::IsOptional<T>::value) {
            item(v.has_value());
            if (v)
                item(*v);
        } else {
            // The field lists serve both directions; this one only reads what it is given.
            Fields(*this, const_cast<T&>(v));
        }
    }

    // What kind of value a T is, whatever its value: a letter for a plain value, a container
    // with the shape of one element, a record part with its fields in braces. `v` is the value
    // at hand (a part of a record is walked through it; elements are made).
    template <typename T> void shape(const T* v = nullptr)
    {
        if constexpr (std::is_same_v<T, bool>) {
            s.mark("b");
        } else if constexpr (std::is_same_v<T, QString>) {
            s.mark("S");
        } else if constexpr (std::is_same_v<T, QByteArray>) {
            s.mark("B");
        } else if constexpr (std::is_same_v<T, double>) {
            s.mark("f");
        } else if constexpr (std::is_same_v<T, QDate>) {
            s.mark("D");
        } else if constexpr (std::is_same_v<T, QDateTime>) {
            s.mark("T");
        } else if constexpr (std::is_same_v<T, QVariant>) {
            s.mark("v");
        } else if constexpr (std::is_enum_v<T> || std::is_integral_v<T>) {
            s.mark("i");
        } else if constexpr (std::is_same_v<T, Currency>) {
            s.mark("c");
        } else if constexpr (EmuFields::IsQList<T>::value || EmuFields::IsQSet<T>::value) {
            s.mark(EmuFields::IsQSet<T>::value ? "set(" : "list(");
            shape<typename T::value_type>();
            s.mark(")");
        } else if constexpr (EmuFields::IsQMap<T>::value) {
            s.mark("map(");
            shape<typename T::key_type>();
            shape<typename T::mapped_type>();
            s.mark(")");
        } else if constexpr (EmuFields::IsPair<T>::value) {
            s.mark("pair(");
            shape<typename T::first_type>();
            shape<typename T::second_type>();
            s.mark(")");
        } else if constexpr (EmuFields::IsArray<T>::value) {
            s.mark(QByteArray("array" + QByteArray::number(qsizetype(std::tuple_size_v<T>)) + "(").constData());
            shape<typename T::value_type>();
            s.mark(")");
        } else if constexpr (EmuFields::IsOptional<T>::value) {
            s.mark("optional(");
            shape<typename T::value_type>();
            s.mark(")");
        } else {
            s.mark("{");
            if (v) {
                Fields(*this, const_cast<T&>(*v));
            } else if constexpr (std::is_default_constructible_v<T>) {
                T made {};
                Fields(*this, made);
            }
            s.mark("}");
        }
    }

private:
    // A value written as one number (8 bytes), as item() writes it.
    template <typename E>
    static constexpr bool IsNumber
        = std::is_enum_v<E> || (std::is_integral_v<E> && !std::is_same_v<E, bool>) || std::is_same_v<E, Currency>;
    // A container (when `container`) of such values.
    template <typename T> static constexpr bool IsNumbers(bool container)
    {
        if constexpr (requires { typename T::value_type; })
            return container && IsNumber<typename T::value_type>;
        else
            return false;
    }
    // Such a value whose 8 bytes in memory are its number's (a sum's tenths of kopecks, a 64-bit
    // number): a row of them is copied as it is.
    template <typename E>
    static constexpr bool IsRawNumber = std::is_trivially_copyable_v<E> && sizeof(E) == 8
        && (std::is_same_v<E, Currency> || std::is_same_v<E, qint64> || std::is_same_v<E, quint64>);
    template <typename E> static qint64 Number(const E& e)
    {
        if constexpr (std::is_same_v<E, Currency>)
            return e.raw();
        else
            return qint64(e);
    }

    void variant(const QVariant& v)
    {
        switch (v.typeId()) {
        case QMetaType::UnknownType: s.u8(quint8(EmuFields::TVariantKind::Invalid)); return;
        case QMetaType::Bool:
            s.u8(quint8(EmuFields::TVariantKind::Bool));
            item(v.toBool());
            return;
        case QMetaType::Int:
            s.u8(quint8(EmuFields::TVariantKind::Int));
            s.i64(v.toInt());
            return;
        case QMetaType::UInt:
            s.u8(quint8(EmuFields::TVariantKind::UInt));
            s.i64(v.toUInt());
            return;
        case QMetaType::LongLong:
            s.u8(quint8(EmuFields::TVariantKind::LongLong));
            s.i64(v.toLongLong());
            return;
        case QMetaType::ULongLong:
            s.u8(quint8(EmuFields::TVariantKind::ULongLong));
            s.i64(qint64(v.toULongLong()));
            return;
        case QMetaType::Double:
            s.u8(quint8(EmuFields::TVariantKind::Double));
            item(v.toDouble());
            return;
        case QMetaType::QByteArray:
            s.u8(quint8(EmuFields::TVariantKind::Bytes));
            s.bytes(v.toByteArray());
            return;
        case QMetaType::QDateTime:
            s.u8(quint8(EmuFields::TVariantKind::DateTime));
            item(v.toDateTime());
            return;
        case QMetaType::QDate:
            s.u8(quint8(EmuFields::TVariantKind::Date));
            item(v.toDate());
            return;
        default:
            // Records hold plain values only; anything else is kept as its text.
            Q_ASSERT_X(v.typeId() == QMetaType::QString, "TEmuFieldsOut", "a record holds a value of an unplain type");
            s.u8(quint8(EmuFields::TVariantKind::String));
            s.text(v.toString());
            return;
        }
    }
};

// Decodes values into place, checking each against what is left and against its type.
class TEmuFieldsIn {
public:
    explicit TEmuFieldsIn(TEmuBytesIn& in) : s(in) { }
    TEmuBytesIn& s;

    // The fields in their order.
    template <typename... T> void operator()(T&... values) { (item(values), ...); }

    template <typename T> void item(T& v)
    {
        if (!s.ok())
            return;
        if constexpr (std::is_same_v<T, bool>) {
            const quint8 b = s.u8();
            s.check(b <= 1);
            v = b == 1;
        } else if constexpr (std::is_same_v<T, QString>) {
            if (s.dataStream()) {
                v = streamText();
                return;
            }
            v = s.text();
        } else if constexpr (std::is_same_v<T, QByteArray>) {
            v = s.bytes();
        } else if constexpr (std::is_same_v<T, double>) {
            const qint64 bits = s.i64();
            memcpy(&v, &bits, sizeof(v));
            s.check(std::isfinite(v));
        } else if constexpr (std::is_same_v<T, QDate>) {
            const qint64 day = s.i64();
            if (day == std::numeric_limits<qint64>::min()) {
                v = QDate();
                return;
            }
            if (s.check(day >= QDate(1, 1, 1).toJulianDay() && day <= QDate(9999, 12, 31).toJulianDay()))
                v = QDate::fromJulianDay(day);
        } else if constexpr (std::is_same_v<T, QDateTime>) {
            if (s.dataStream()) {
                v = streamDateTime();
                return;
            }
            const quint8 kind = s.u8();
            if (!s.check(kind <= quint8(EmuFields::TTimeKind::Offset)))
                return;
            if (kind == quint8(EmuFields::TTimeKind::Invalid)) {
                v = QDateTime();
                return;
            }
            // Within a range every calendar computation handles (years 1..9999).
            constexpr qint64 Bound = 253402300800000LL;
            const qint64 ms = s.i64();
            if (!s.check(ms > -62135596800000LL && ms < Bound))
                return;
            if (kind == quint8(EmuFields::TTimeKind::Local)) {
                v = QDateTime::fromMSecsSinceEpoch(ms);
            } else if (kind == quint8(EmuFields::TTimeKind::Utc)) {
                v = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
            } else {
                const qint64 offset = s.i64();
                if (s.check(offset >= -14 * 3600 && offset <= 14 * 3600))
                    v = QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, int(offset));
            }
        } else if constexpr (std::is_same_v<T, QVariant>) {
            if (s.dataStream())
                streamVariant(v);
            else
                variant(v);
        } else if constexpr (std::is_enum_v<T> || std::is_integral_v<T>) {
            const qint64 n = s.i64();
            v = T(n);
            // The number fits the field (an enumeration is checked against its values by the
            // record's own check).
            using U =
                typename std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>, std::type_identity<T>>::type;
            if constexpr (std::is_same_v<U, bool>)
                s.check(n == 0 || n == 1);
            else if constexpr (std::is_same_v<U, quint64>)
                ;
            else if constexpr (std::is_signed_v<U>)
                s.check(n >= qint64(std::numeric_limits<U>::min()) && n <= qint64(std::numeric_limits<U>::max()));
            else
                s.check(n >= 0 && quint64(n) <= quint64(std::numeric_limits<U>::max()));
        } else if constexpr (std::is_same_v<T, Currency>) {
            v = Currency::fromRaw(s.i64());
        } else if constexpr (EmuFields::IsQList<T>::value || EmuFields::IsQSet<T>::value) {
            const qsizetype n = s.count();
            T read;
            for (qsizetype i = 0; i < n && s.ok(); ++i) {
                typename T::value_type e {};
                item(e);
                read.insert(read.end(), std::move(e));
            }
            if constexpr (EmuFields::IsQSet<T>::value)
                s.check(read.size() == n);
            v = std::move(read);
        } else if constexpr (EmuFields::IsQMap<T>::value) {
            const qsizetype n = s.count();
            T read;
            for (qsizetype i = 0; i < n && s.ok(); ++i) {
                typename T::key_type key {};
                typename T::mapped_type value {};
                item(key);
                item(value);
                read.insert(key, std::move(value));
            }
            s.check(read.size() == n);
            v = std::move(read);
        } else if constexpr (EmuFields::IsPair<T>::value) {
            item(v.first);
            item(v.second);
        } else if constexpr (EmuFields::IsArray<T>::value) {
            if constexpr (std::is_trivially_copyable_v<T>) {
                // Layout 1 kept a fixed table of numbers as one block in the computer's order.
                if (s.dataStream()) {
                    streamBlock(v);
                    return;
                }
            }
            for (auto& e : v)
                item(e);
        } else if constexpr (EmuFields::IsOptional<T>::value) {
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
            if (s.ok())
                s.check(Valid(std::as_const(v)));
        }
    }

private:
    // ---- Layout 1's encoding (Qt's data stream, version 6.4) ----

    QString streamText()
    {
        const std::optional<QByteArray> utf16 = s.streamBytes(2);
        if (!utf16)
            return QString();
        QString text(utf16->size() / 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i)
            text[i] = QChar(char16_t(quint8((*utf16)[2 * i]) << 8 | quint8((*utf16)[2 * i + 1])));
        return text;
    }

    QDate streamDate()
    {
        const qint64 day = s.i64();
        if (day == std::numeric_limits<qint64>::min())
            return QDate();
        s.check(day >= QDate(1, 1, 1).toJulianDay() && day <= QDate(9999, 12, 31).toJulianDay());
        return s.ok() ? QDate::fromJulianDay(day) : QDate();
    }

    // A date, the milliseconds since midnight (all ones: no time), the kind and, for a fixed
    // offset, the offset in seconds. A time zone by name was never written: refused.
    QDateTime streamDateTime()
    {
        const QDate date = streamDate();
        const quint32 ms = s.u32();
        const quint8 spec = s.u8();
        if (!s.ok())
            return {};
        if (!date.isValid()) {
            s.check(ms == 0xFFFFFFFFu && spec <= quint8(Qt::OffsetFromUTC));
            return {};
        }
        if (!s.check(ms < 86400000u))
            return {};
        const QTime time = QTime::fromMSecsSinceStartOfDay(int(ms));
        switch (spec) {
        case Qt::LocalTime: return QDateTime(date, time);
        case Qt::UTC: return QDateTime(date, time, Qt::UTC);
        case Qt::OffsetFromUTC: {
            const qint32 offset = s.i32();
            if (!s.check(offset >= -14 * 3600 && offset <= 14 * 3600))
                return {};
            return QDateTime(date, time, Qt::OffsetFromUTC, offset);
        }
        default: s.fail(); return {};
        }
    }

    // The type's number, a null flag and the value, for the plain types a record holds.
    void streamVariant(QVariant& v)
    {
        const quint32 type = s.u32();
        const quint8 null = s.u8();
        if (!s.ok())
            return;
        if (type == QMetaType::UnknownType) {
            s.check(null <= 1);
            v = QVariant();
            return;
        }
        if (!s.check(null == 0))
            return;
        switch (type) {
        case QMetaType::Bool: {
            const quint8 b = s.u8();
            s.check(b <= 1);
            v = b == 1;
            return;
        }
        case QMetaType::Int: v = int(s.i32()); return;
        case QMetaType::UInt: v = uint(s.u32()); return;
        case QMetaType::LongLong: v = QVariant::fromValue<qlonglong>(s.i64()); return;
        case QMetaType::ULongLong: v = QVariant::fromValue<qulonglong>(quint64(s.i64())); return;
        case QMetaType::Double: {
            double d = 0;
            item(d);
            v = d;
            return;
        }
        case QMetaType::QString: v = streamText(); return;
        case QMetaType::QByteArray: v = s.streamBytes(1).value_or(QByteArray()); return;
        case QMetaType::QDate: v = streamDate(); return;
        case QMetaType::QDateTime: v = streamDateTime(); return;
        default: s.fail(); return;
        }
    }

    // A fixed table of integers or sums, each element as many bytes as it takes, least
    // significant first (the computers layout 1 ran on).
    template <typename T> void streamBlock(T& v)
    {
        using E = typename T::value_type;
        if constexpr (EmuFields::IsArray<E>::value) {
            for (auto& row : v)
                streamBlock(row);
        } else {
            static_assert(std::is_integral_v<E> || std::is_same_v<E, Currency>, "a block of numbers only");
            constexpr int size = int(sizeof(E));
            for (auto& e : v) {
                char bytes[size];
                if (!s.raw(bytes, size))
                    return;
                quint64 n = 0;
                for (int i = 0; i < size; ++i)
                    n |= quint64(quint8(bytes[i])) << (8 * i);
                if constexpr (std::is_same_v<E, Currency>) {
                    e = Currency::fromRaw(qint64(n));
                } else if constexpr (std::is_same_v<E, bool>) {
                    s.check(n <= 1);
                    e = n == 1;
                } else {
                    // Sign-extended from its own width.
                    using U = std::make_unsigned_t<E>;
                    e = E(U(n));
                }
            }
        }
    }

    void variant(QVariant& v)
    {
        const quint8 kind = s.u8();
        switch (EmuFields::TVariantKind(kind)) {
        case EmuFields::TVariantKind::Invalid: v = QVariant(); return;
        case EmuFields::TVariantKind::Bool: {
            bool b = false;
            item(b);
            v = b;
            return;
        }
        case EmuFields::TVariantKind::Int: {
            int n = 0;
            item(n);
            v = n;
            return;
        }
        case EmuFields::TVariantKind::UInt: {
            uint n = 0;
            item(n);
            v = n;
            return;
        }
        case EmuFields::TVariantKind::LongLong: {
            qint64 n = 0;
            item(n);
            v = QVariant::fromValue<qlonglong>(n);
            return;
        }
        case EmuFields::TVariantKind::ULongLong: v = QVariant::fromValue<qulonglong>(quint64(s.i64())); return;
        case EmuFields::TVariantKind::Double: {
            double d = 0;
            item(d);
            v = d;
            return;
        }
        case EmuFields::TVariantKind::String: {
            QString t;
            item(t);
            v = t;
            return;
        }
        case EmuFields::TVariantKind::Bytes: v = s.bytes(); return;
        case EmuFields::TVariantKind::DateTime: {
            QDateTime t;
            item(t);
            v = t;
            return;
        }
        case EmuFields::TVariantKind::Date: {
            QDate d;
            item(d);
            v = d;
            return;
        }
        }
        s.fail();
    }
};

// A record that is its fields and nothing more, written and read.
template <typename S> void EmuSavePlain(const TEmuFamilyState& state, TEmuStateWriter& out)
{
    TEmuFieldsOut(out.data).item(static_cast<const S&>(state));
}

template <typename S> bool EmuLoadPlain(TEmuFamilyState& state, TEmuStateReader& in)
{
    TEmuFieldsIn(in.data).item(static_cast<S&>(state));
    return in.data.ok();
}

// ---- Proof that a record holds what the store took ----
//
// The fields of a record as the store took them, each kept as a copy: Qt's texts, bytes and lists
// share their data with the record's, so that keeping them copies no data. A state is the same
// as what was kept only when each field is proved to be: a number, a switch, a text or bytes of
// equal value, or a list whose data is the very data kept (a list shared with the copy kept here
// cannot be changed in place: any change through it makes it a list of its own first). Any
// other kind of field (a real, a time, a map, a record part, ...) counts as changed, and the
// record is then encoded and compared as bytes. So a family keeps no reference or pointer into
// its record's lists from one call to the next: a write through one would change the copy kept
// too and go unseen.
struct TEmuFieldsKept {
    // A copy of a field's value, and the kind of value it holds (the address of its type's tag),
    // so that telling the kind takes one comparison (a field of each record is checked at every
    // call, where a dynamic_cast took a walk through the type's information).
    struct TValue {
        explicit TValue(const void* kind) : kind(kind) { }
        virtual ~TValue() = default;
        const void* const kind;
    };
    template <typename T> struct TValueOf final : TValue {
        static constexpr char Kind = 0;
        explicit TValueOf(const T& v) : TValue(&Kind), value(v) { }
        const T value;
    };
    // The copy of a `T` when `value` holds one; null otherwise.
    template <typename T> static const TValueOf<T>* As(const TValue* value)
    {
        return value && value->kind == &TValueOf<T>::Kind ? static_cast<const TValueOf<T>*>(value) : nullptr;
    }
    std::vector<std::unique_ptr<TValue>> values;
};

namespace EmuFields {

template <typename T> constexpr bool IsProvable()
{
    return std::is_same_v<T,
               bool> || std::is_integral_v<T> || std::is_enum_v<T> || std::is_same_v<T, QString> || std::is_same_v<T, QByteArray> || IsQList<T>::value;
}

class TKeep {
public:
    explicit TKeep(TEmuFieldsKept& kept) : FKept(kept) { }
    template <typename... T> void operator()(const T&... values) { (keep(values), ...); }

private:
    template <typename T> void keep(const T& v)
    {
        if constexpr (IsProvable<T>())
            FKept.values.push_back(std::make_unique<TEmuFieldsKept::TValueOf<T>>(v));
        else
            FKept.values.push_back(nullptr);
    }
    TEmuFieldsKept& FKept;
};

class TSame {
public:
    explicit TSame(const TEmuFieldsKept& kept) : FKept(kept) { }
    template <typename... T> void operator()(const T&... values) { (check(values), ...); }
    // Every field was proved the same, and there were as many as were kept.
    bool same() const { return FSame && FAt == FKept.values.size(); }

private:
    template <typename T> void check(const T& v)
    {
        if (!FSame)
            return;
        if constexpr (!IsProvable<T>()) {
            FSame = false;
        } else {
            const TEmuFieldsKept::TValue* value = FAt < FKept.values.size() ? FKept.values[FAt++].get() : nullptr;
            const auto* kept = TEmuFieldsKept::As<T>(value);
            if (!kept)
                FSame = false;
            else if constexpr (IsQList<T>::value)
                FSame = v.size() == kept->value.size() && v.constData() == kept->value.constData();
            else
                FSame = v == kept->value;
        }
    }
    const TEmuFieldsKept& FKept;
    size_t FAt = 0;
    bool FSame = true;
};

} // namespace EmuFields

template <typename S> std::shared_ptr<const TEmuFieldsKept> EmuKeepPlain(const TEmuFamilyState& state)
{
    auto kept = std::make_shared<TEmuFieldsKept>();
    EmuFields::TKeep keep(*kept);
    // The field lists serve both directions; this one only reads what it is given.
    Fields(keep, const_cast<S&>(static_cast<const S&>(state)));
    return kept;
}

template <typename S> bool EmuSamePlain(const TEmuFamilyState& state, const TEmuFieldsKept& kept)
{
    EmuFields::TSame same(kept);
    Fields(same, const_cast<S&>(static_cast<const S&>(state)));
    return same.same();
}

// A new state of the family, or a copy of the one in use.
template <typename S> std::unique_ptr<TEmuFamilyState> EmuMakeState(TEmuDevice& device, const TEmuFamilyState* like)
{
    if constexpr (std::is_copy_constructible_v<S>) {
        if (like)
            return std::make_unique<S>(static_cast<const S&>(*like));
    }
    if constexpr (std::is_constructible_v<S, TEmuDevice&>)
        return std::make_unique<S>(device);
    else
        return std::make_unique<S>(device.config());
}

template <typename S> void EmuAssignState(TEmuFamilyState& to, TEmuFamilyState&& from)
{
    static_cast<S&>(to) = std::move(static_cast<S&>(from));
}

// Registers the record of the family's state `S` under `family`, its name in the store (a
// name or a type registered twice is a programming error). Call it from the family's
// RegisterEmuXxx, beside its methods; the order of registration does not matter.
// A record of plain fields, written and read as its fields list them.
template <typename S> TEmuStateCodec EmuStateCodecFor(const char* family)
{
    return {family, &typeid(S), &EmuSavePlain<S>, &EmuLoadPlain<S>, &EmuMakeState<S>, &EmuAssignState<S>,
        &EmuKeepPlain<S>, &EmuSamePlain<S>};
}

// A record with its own writing and reading: always encoded to be compared.
template <typename S>
TEmuStateCodec EmuStateCodecFor(const char* family, void (*save)(const TEmuFamilyState&, TEmuStateWriter&),
    bool (*load)(TEmuFamilyState&, TEmuStateReader&))
{
    return {family, &typeid(S), save, load, &EmuMakeState<S>, &EmuAssignState<S>};
}

template <typename S> void EmuAddStateCodec(TEmuMethodTable& table, const char* family)
{
    table.addStateCodec(EmuStateCodecFor<S>(family));
}

template <typename S>
void EmuAddStateCodec(TEmuMethodTable& table, const char* family,
    void (*save)(const TEmuFamilyState&, TEmuStateWriter&), bool (*load)(TEmuFamilyState&, TEmuStateReader&))
{
    table.addStateCodec(EmuStateCodecFor<S>(family, save, load));
}

// ---- Parts of records shared by several families (owned by the configuration) ----

template <typename Io> void Fields(Io& io, TEmuEndpoint& x) { io(x.host, x.port); }
template <typename Io> void Fields(Io& io, TEmuFontMetrics& x) { io(x.printWidth, x.charWidth, x.charHeight); }
