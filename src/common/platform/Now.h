#pragma once
// The computer's current date and time. Tests put another source in place, so that times
// compared with an emulated register's clock are exact.
#include <QDateTime>

#include <functional>

QDateTime Now();
// An empty source restores the system clock.
void SetNowSource(std::function<QDateTime()> source);

// Milliseconds of the same clock, for measuring and waiting (a tick count).
qint64 TickCount();
