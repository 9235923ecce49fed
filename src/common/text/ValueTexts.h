#pragma once
// Texts of dates, times and numbers as the user's locale shows them (reports, slips, fields).
#include <QDateTime>
#include <QLocale>
#include <QString>

// The locale of dates shown: Russian month names and day-month-year order, whatever the
// system's language (numbers keep the system's decimal separator).
QLocale DateLocale();
// A date in the short date format (day, month, year).
QString ShortDateStr(const QDate& date);
// A time in the user's long time format (without a time zone).
QString LongTimeStr(const QTime& time);
// The date alone when the time is midnight, the time alone when the date part is the zero
// date (30.12.1899), otherwise the date, a blank and the time.
QString DateOrTimeStr(const QDateTime& value);
// The general format with up to 15 significant digits and the user's decimal separator.
QString FloatToStr(double value);
// Fixed decimals with the user's decimal separator ("%.2f").
QString FixedToStr(double value, int decimals = 2);
