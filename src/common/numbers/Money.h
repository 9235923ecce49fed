#pragma once
// Money text to amounts, rounding, and integer field helpers.
#include "Currency.h"

#include <QString>
#include <QtGlobal>

// The largest amount a money field accepts, in roubles (either sign).
constexpr double MaxFieldSumm = 10995116277.0;

// Money text to an amount: "," counts as ".", blanks are ignored, the value is rounded
// to hundredths with ExRound. Unreadable text or a value beyond +-MaxFieldSumm raises
// "Некорректное значение в поле" CR LF and the field name in double quotes.
Currency GetSumm(const QString& text, const QString& fieldName);

// Rounds to a multiple of step, halves away from zero with the threshold 0.49999.
double ExRound(double value, double step);

// Refuses a text longer than 1024 characters with "Некорректное значение в поле" and
// the field name in double quotes.
void CheckIntStr(const QString& value, const QString& fieldName);

// Raises "Некорректное значение в поле" CR LF and the field name in double quotes.
[[noreturn]] void RaiseInvalidField(const QString& fieldName);

// An integer field within [minValue, maxValue]; anything else raises "Некорректное значение
// в поле" CR LF and the field name in double quotes.
int GetIntField(const QString& text, int minValue, int maxValue, const QString& fieldName);

int Min(int a, int b);
QString Int64ToStr(qint64 value);
// Pads with "0" on the left to len characters; a longer text is cut to its first len.
QString AddLeadingZeros(const QString& text, int len);
