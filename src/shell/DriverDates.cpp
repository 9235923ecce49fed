#include "DriverDates.h"

#include "driver/FendrixMembers.h"

QDateTime SumDateTime(const QDateTime& date, const QDateTime& time)
{
    // Automation dates count days from the zero date; the sum is taken on the wall clock.
    constexpr qint64 DayMs = 24 * 60 * 60 * 1000;
    const QDate zero = FendrixZeroDateTime().date();
    auto sinceZero = [&](const QDateTime& value) {
        return zero.daysTo(value.date()) * DayMs + value.time().msecsSinceStartOfDay();
    };
    const qint64 total = sinceZero(date) + sinceZero(time);
    const qint64 days = total >= 0 ? total / DayMs : (total - DayMs + 1) / DayMs;
    return QDateTime(zero.addDays(days), QTime::fromMSecsSinceStartOfDay(int(total - days * DayMs)));
}
