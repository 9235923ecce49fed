#pragma once
// Texts of dates, times and numbers as the user's locale shows them (reports, slips, fields).
#include <QDateTime>
#include <QString>

// A date in the user's short date format.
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

