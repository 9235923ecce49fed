/*
 * Formats dates, times and numbers. Dates use the system locale only when it is Russian and a
 * Russian locale otherwise, while times and numbers use the default locale. DateOrTimeStr chooses
 * between the date, the time or both from the parts of the value.
 */
#include "common/text/ValueTexts.h"

#include <QLocale>

QLocale DateLocale()
{
    const QLocale system;
    return system.language() == QLocale::Russian ? system : QLocale(QLocale::Russian, QLocale::Russia);
}

QString ShortDateStr(const QDate& date) { return DateLocale().toString(date, QLocale::ShortFormat); }

namespace {
// The locale's long time format without its time-zone part (the "t" outside quotes).
QString LongTimeFormat()
{
    const QString format = QLocale().timeFormat(QLocale::LongFormat);
    QString result;
    bool quoted = false;
    for (const QChar c : format) {
        // A quote toggles the quoted state and is itself copied, so a 't' inside quoted literal
        // text is kept; trimming then removes the blank left where a zone was dropped.
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't')
            continue;
        result += c;
    }
    return result.trimmed();
}

// QString::number always writes '.', so it is swapped for the locale's separator: 3.5 becomes
// "3,5" under a locale whose separator is a comma.
QString WithDecimalPoint(QString number) { return number.replace(u'.', QLocale().decimalPoint()); }

const QDate ZeroDate(1899, 12, 30);
} // namespace

QString LongTimeStr(const QTime& time) { return QLocale().toString(time, LongTimeFormat()); }

QString DateOrTimeStr(const QDateTime& value)
{
    // Midnight is tested first, so the zero date at midnight shows as that date, not as a time.
    if (value.time() == QTime(0, 0))
        return ShortDateStr(value.date());
    if (value.date() == ZeroDate)
        return LongTimeStr(value.time());
    return ShortDateStr(value.date()) + u' ' + LongTimeStr(value.time());
}

QString FloatToStr(double value) { return WithDecimalPoint(QString::number(value, 'g', 15)); }

QString FixedToStr(double value, int decimals) { return WithDecimalPoint(QString::number(value, 'f', decimals)); }
