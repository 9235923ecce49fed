#include "FendrixMembers.h"

#include <QHash>
#include <array>
#include <cmath>

namespace {

constexpr std::array<TFendrixMemberInfo, FendrixMemberCount> Members = {{
#define FENDRIX_PROPERTY(Name, Type) {#Name, false, TFendrixType::Type},
#define FENDRIX_METHOD(Name) {#Name, true, TFendrixType::Int},
#include "driver/FendrixMembers.inc"
#undef FENDRIX_PROPERTY
#undef FENDRIX_METHOD
}};

const QHash<QString, TFendrixMember>& NameIndex()
{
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
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Char: case QMetaType::SChar:
    case QMetaType::UChar: case QMetaType::Long: case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

int ToInt32(const QVariant& value)
{
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return int(quint32(qint64(std::llround(value.toDouble()))));
    if (value.typeId() == QMetaType::ULongLong)
        return int(quint32(value.toULongLong()));
    if (value.metaType() == QMetaType::fromType<Currency>())
        return int(value.value<Currency>().raw() / Currency::Scale);
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    return ok ? int(quint32(number)) : 0;
}

Currency ToCurrency(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<Currency>())
        return value.value<Currency>();
    if (IsNumber(value))
        return Currency::fromRaw(value.toLongLong() * Currency::Scale);
    return Currency::tryFromDouble(value.toDouble()).value_or(Currency());
}

} // namespace

const TFendrixMemberInfo& FendrixMemberInfo(TFendrixMember member)
{
    return Members[size_t(member)];
}

QString FendrixMemberName(TFendrixMember member)
{
    return QString::fromLatin1(FendrixMemberInfo(member).name);
}

std::optional<TFendrixMember> FindFendrixMember(QStringView name)
{
    const auto& index = NameIndex();
    const auto it = index.constFind(name.toString());
    if (it == index.constEnd())
        return std::nullopt;
    return *it;
}

QDateTime FendrixZeroDateTime()
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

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
    case TFendrixType::Int:
        return value.typeId() == QMetaType::Int ? value : QVariant(ToInt32(value));
    case TFendrixType::Bool:
        if (value.typeId() == QMetaType::Bool)
            return value;
        return QVariant(IsNumber(value) ? value.toLongLong() != 0 : value.toBool());
    case TFendrixType::Currency:
        return QVariant::fromValue(ToCurrency(value));
    case TFendrixType::Double:
        return value.typeId() == QMetaType::Double ? value : QVariant(value.toDouble());
    case TFendrixType::String:
        return value.typeId() == QMetaType::QString ? value : QVariant(value.toString());
    case TFendrixType::DateTime:
        return value.typeId() == QMetaType::QDateTime ? value : QVariant(value.toDateTime());
    case TFendrixType::Variant:
        return value;
    case TFendrixType::Bytes:
        return value.typeId() == QMetaType::QByteArray ? value : QVariant(value.toByteArray());
    }
    return value;
}

template <>
Currency FendrixValue<Currency>(const QVariant& value)
{
    return ToCurrency(value);
}
