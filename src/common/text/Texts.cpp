#include "Texts.h"
#include "common/numbers/Bits.h"

QString GetRes(const QString& text) { return text; }

QString GetRes(const char* text) { return GetRes(QString::fromUtf8(text)); }

QString BoolToYesNo(bool value)
{
    return value ? GetRes(QStringLiteral("[да]")) : GetRes(QStringLiteral("[нет]"));
}

QString GetBitStr(quint32 value, int bit) { return BoolToYesNo(TestBit(value, bit)); }

namespace {
QString OrIfEmpty(const QString& text, const QString& placeholder)
{
    return text.isEmpty() ? GetRes(placeholder) : text;
}
} // namespace

QString GetINN(const QString& text) { return OrIfEmpty(text, QStringLiteral("не задан")); }

QString GetRNM(const QString& text) { return OrIfEmpty(text, QStringLiteral("не задан")); }

QString GetSerialNumber(const QString& text) { return OrIfEmpty(text, QStringLiteral("не введен")); }
