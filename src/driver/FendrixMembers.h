#pragma once
// The driver members generated from FendrixMembers.inc: the member enum, the member kinds
// and types, the name table and the conversions between member values and QVariant.
#include "common/numbers/Currency.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <optional>

enum class TFendrixType : quint8 { Int, Bool, Currency, Double, String, DateTime, Variant, Bytes };

// Every member, properties and methods alike, in the order of FendrixMembers.inc.
enum class TFendrixMember : quint16 {
#define FENDRIX_PROPERTY(Name, Type) Name,
#define FENDRIX_METHOD(Name) Name,
#include "driver/FendrixMembers.inc"
#undef FENDRIX_PROPERTY
#undef FENDRIX_METHOD
};

inline constexpr int FendrixMemberCount = 0
#define FENDRIX_PROPERTY(Name, Type) +1
#define FENDRIX_METHOD(Name) +1
#include "driver/FendrixMembers.inc"
#undef FENDRIX_PROPERTY
#undef FENDRIX_METHOD
    ;

struct TFendrixMemberInfo {
    const char* name;
    bool isMethod;
    TFendrixType type; // Int for methods (their result code)
};

const TFendrixMemberInfo& FendrixMemberInfo(TFendrixMember member);
inline bool IsFendrixMethod(TFendrixMember member) { return FendrixMemberInfo(member).isMethod; }
QString FendrixMemberName(TFendrixMember member);
// The member of that exact name, if there is one.
std::optional<TFendrixMember> FindFendrixMember(QStringView name);

// C++ types of the member types.
using FendrixInt = int;
using FendrixBool = bool;
using FendrixCurrency = Currency;
using FendrixDouble = double;
using FendrixString = QString;
using FendrixDateTime = QDateTime;
using FendrixVariant = QVariant;
using FendrixBytes = QByteArray;

// The automation zero date-time (30.12.1899 00:00), the default of DateTime members.
QDateTime FendrixZeroDateTime();
// The default value of a member type: zero, false, empty, the zero date-time, an invalid variant.
QVariant FendrixDefaultValue(TFendrixType type);
// A value converted to the member type (numbers keep their 32-bit pattern for Int members;
// Bool accepts the automation true -1 and any non-zero number).
QVariant FendrixNormalize(TFendrixType type, const QVariant& value);

// Typed reads of a member value.
template <typename T> T FendrixValue(const QVariant& value);
template <> inline int FendrixValue<int>(const QVariant& value) { return value.toInt(); }
template <> inline bool FendrixValue<bool>(const QVariant& value) { return value.toBool(); }
template <> inline double FendrixValue<double>(const QVariant& value) { return value.toDouble(); }
template <> inline QString FendrixValue<QString>(const QVariant& value) { return value.toString(); }
template <> inline QDateTime FendrixValue<QDateTime>(const QVariant& value) { return value.toDateTime(); }
template <> inline QVariant FendrixValue<QVariant>(const QVariant& value) { return value; }
template <> inline QByteArray FendrixValue<QByteArray>(const QVariant& value) { return value.toByteArray(); }
template <> Currency FendrixValue<Currency>(const QVariant& value);
