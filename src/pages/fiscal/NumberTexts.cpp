/*
 * Parses decimals in the current locale, raising an error on bad text, and shows an int's bit
 * pattern as unsigned.
 */
#include "NumberTexts.h"

#include "common/Errors.h"

#include <QLocale>

double StrToFloat(const QString& text)
{
    bool ok = false;
    // Surrounding blanks are trimmed first, and the current locale decides the decimal separator.
    const double value = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok)
        RaiseError(QStringLiteral("\"%1\" не является вещественным числом").arg(text));
    return value;
}

QString UInt32Str(int value) { return QString::number(static_cast<quint32>(value)); }
