/*
 * Builds, from the same member list as the enum, a constant table of each member's name, kind and
 * type indexed by enum value, and a name-to-member hash made on first lookup. FendrixNormalize
 * coerces a backend's answer to the member's declared type: Int keeps the low 32 bits, Currency
 * reads integers as whole units and saturates, and DateTime takes automation day counts and
 * replaces out-of-range dates with the zero date.
 */
#include "FendrixMembers.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

// Entries expand the list in the enum's order, so entry i describes TFendrixMember(i); methods are
// typed Int for their result code.
constexpr std::array<TFendrixMemberInfo, FendrixMemberCount> Members = {{
#define FENDRIX_PROPERTY(Name, Type) {#Name, false, TFendrixType::Type},
#define FENDRIX_METHOD(Name) {#Name, true, TFendrixType::Int},
#include "driver/FendrixMembers.inc"
#undef FENDRIX_PROPERTY
#undef FENDRIX_METHOD
}};

const QHash<QString, TFendrixMember>& NameIndex()
{
    // Built once, on the first lookup; keys are the exact Latin-1 names, so lookups are
    // case-sensitive with no trimming.
    static const QHash<QString, TFendrixMember> index = [] {
        QHash<QString, TFendrixMember> result;
        result.reserve(FendrixMemberCount);
        for (int i = 0; i < FendrixMemberCount; ++i)
            result.insert(QString::fromLatin1(Members[i].name), TFendrixMember(i));
        return result;
    }();
    return index;
}

bool IsNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::ULong: return true;
    default: return false;
    }
}

// A double outside the 32-bit range saturates at its nearest end (a mask written as an
// unsigned number keeps its bit pattern); not-a-number is 0.
int DoubleToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double lowest = -2147483648.0;
    constexpr double highest = 4294967295.0;
    // Clamped, rounded to nearest, then reduced to the low 32 bits: 3e9 gives 3000000000, stored
    // as -1294967296; 1e10 clamps to 4294967295 and gives -1; -3e9 clamps to -2147483648.
    return int(quint32(qint64(std::llround(std::clamp(value, lowest, highest)))));
}

int ToInt32(const QVariant& value)
{
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return DoubleToInt32(value.toDouble());
    // Unsigned 64-bit values keep their low 32 bits directly: 2^32 + 5 gives 5.
    if (value.typeId() == QMetaType::ULongLong)
        return int(quint32(value.toULongLong()));
    // Currency gives its whole units truncated toward zero (2.5 gives 2, -2.5 gives -2), then the
    // low 32 bits.
    if (value.metaType() == QMetaType::fromType<Currency>())
        return int(quint32(value.value<Currency>().raw() / Currency::Scale));
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    // Everything else goes through toLongLong; a value it cannot convert, such as a non-numeric
    // string, gives 0.
    return ok ? int(quint32(number)) : 0;
}

// Whole units scaled to ten-thousandths, saturating at the ends of the amount range.
Currency UnitsToCurrency(qint64 units)
{
    // The largest unit count that can be scaled without overflowing qint64; counts beyond it in
    // either direction saturate.
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / Currency::Scale;
    if (units > limit)
        return Currency::fromRaw(std::numeric_limits<qint64>::max());
    if (units < -limit)
        return Currency::fromRaw(std::numeric_limits<qint64>::min());
    return Currency::fromRaw(units * Currency::Scale);
}

Currency ToCurrency(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<Currency>())
        return value.value<Currency>();
    if (value.typeId() == QMetaType::ULongLong) {
        const quint64 units = value.toULongLong();
        // Clamped to the qint64 maximum first, so a huge unsigned count saturates at the top
        // instead of turning negative.
        return UnitsToCurrency(
            units > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(units));
    }
    if (IsNumber(value))
        return UnitsToCurrency(value.toLongLong());
    // Doubles, strings and other types are read as a double; one that tryFromDouble does not
    // accept saturates by its sign.
    const double number = value.toDouble();
    if (std::isnan(number))
        return Currency();
    if (const auto amount = Currency::tryFromDouble(number))
        return *amount;
    return Currency::fromRaw(number > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min());
}

// Dates the programs can show and convert: years 1 to 9999. A double is an automation
// date (days since 30.12.1899); anything outside the range is the zero date.
QDateTime ToDateTime(const QVariant& value)
{
    QDateTime result;
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        // Fractional days become milliseconds rounded to the nearest: 1.5 is 31.12.1899 12:00, and
        // -1.25 is 28.12.1899 18:00.
        const double days = value.toDouble();
        // 1.1.1 is -693593 days from the epoch, 31.12.9999 is 2958465.
        if (std::isfinite(days) && days >= -693593.0 && days < 2958466.0)
            result = QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addMSecs(qint64(std::llround(days * 86400000.0)));
    } else {
        result = value.toDateTime();
    }
    // Also catches an invalid or out-of-range result of toDateTime; the fallback equals
    // FendrixZeroDateTime.
    if (!result.isValid() || result.date().year() < 1 || result.date().year() > 9999)
        return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    return result;
}

} // namespace

const TFendrixMemberInfo& FendrixMemberInfo(TFendrixMember member) { return Members[size_t(member)]; }

QString FendrixMemberName(TFendrixMember member) { return QString::fromLatin1(FendrixMemberInfo(member).name); }

std::optional<TFendrixMember> FindFendrixMember(QStringView name)
{
    const auto& index = NameIndex();
    const auto it = index.constFind(name.toString());
    if (it == index.constEnd())
        return std::nullopt;
    return *it;
}

QDateTime FendrixZeroDateTime() { return QDateTime(QDate(1899, 12, 30), QTime(0, 0)); }

QVariant FendrixDefaultValue(TFendrixType type)
{
    switch (type) {
    case TFendrixType::Int: return QVariant(0);
    case TFendrixType::Bool: return QVariant(false);
    case TFendrixType::Currency: return QVariant::fromValue(Currency());
    case TFendrixType::Double: return QVariant(0.0);
    case TFendrixType::String: return QVariant(QString());
    case TFendrixType::DateTime: return QVariant(FendrixZeroDateTime());
    case TFendrixType::Variant: return QVariant();
    case TFendrixType::Bytes: return QVariant(QByteArray());
    }
    return {};
}

QVariant FendrixNormalize(TFendrixType type, const QVariant& value)
{
    switch (type) {
    case TFendrixType::Int: return value.typeId() == QMetaType::Int ? value : QVariant(ToInt32(value));
    case TFendrixType::Bool:
        if (value.typeId() == QMetaType::Bool)
            return value;
        // Numbers count as true when non-zero, so the automation true -1 reads true; other types
        // use QVariant::toBool.
        return QVariant(IsNumber(value) ? value.toLongLong() != 0 : value.toBool());
    case TFendrixType::Currency: return QVariant::fromValue(ToCurrency(value));
    case TFendrixType::Double: return value.typeId() == QMetaType::Double ? value : QVariant(value.toDouble());
    case TFendrixType::String: return value.typeId() == QMetaType::QString ? value : QVariant(value.toString());
    case TFendrixType::DateTime: return QVariant(ToDateTime(value));
    case TFendrixType::Variant: return value;
    case TFendrixType::Bytes: return value.typeId() == QMetaType::QByteArray ? value : QVariant(value.toByteArray());
    }
    return value;
}

// Uses the same conversion as FendrixNormalize, so an integer read as Currency is taken as whole
// units, not ten-thousandths.
template <> Currency FendrixValue<Currency>(const QVariant& value) { return ToCurrency(value); }
