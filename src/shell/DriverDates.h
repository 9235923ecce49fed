#pragma once
// Dates and times as the driver splits them into a date property and a time property.
#include <QDateTime>

// The sum of a date property and a time property, as automation dates add up.
QDateTime SumDateTime(const QDateTime& date, const QDateTime& time);
