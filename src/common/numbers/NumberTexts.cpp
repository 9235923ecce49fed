/*
 * Parses floating-point fields in the user's locale or the C locale and raises the error the user
 * sees; also formats unsigned values and builds numbered list items.
 */
#include "NumberTexts.h"

#include "common/errors/Errors.h"

#include <QLocale>

namespace {

double ToFloat(const QString& text, const QLocale& locale)
{
    bool ok = false;
    const double value = locale.toDouble(text.trimmed(), &ok);
    if (!ok)
        RaiseError(QStringLiteral("\"%1\" не является вещественным числом").arg(text));
    return value;
}

} // namespace

double StrToFloat(const QString& text) { return ToFloat(text, QLocale()); }

double StrToFloatPoint(const QString& text) { return ToFloat(text, QLocale::c()); }

// A negative int shows as its unsigned 32-bit value: -1 gives "4294967295".
QString UInt32Str(int value) { return QString::number(static_cast<quint32>(value)); }

std::vector<TComboItem> NumberedItems(std::initializer_list<const char*> texts)
{
    std::vector<TComboItem> items;
    for (const char* text : texts) {
        const QString item = QString::fromUtf8(text);
        // Text with no number before its first point gives code 0, since toInt then returns 0.
        items.push_back({item, item.section(u'.', 0, 0).toInt()});
    }
    return items;
}
