/*
 * Parses money and integer fields with the shared invalid-field error; ExRound and GetSumm both
 * count whole steps through ExRoundSteps, and GetSumm turns hundredths into Currency's
 * ten-thousandths.
 */
#include "Money.h"

#include "common/errors/Errors.h"
#include "common/text/Texts.h"

#include <QLocale>

#include <cmath>

namespace {

QString InvalidFieldText(const QString& separator, const QString& fieldName)
{
    return GetRes(QStringLiteral("Некорректное значение в поле")) + separator + u'"' + fieldName + u'"';
}

// The number of whole steps ExRound gives for value.
double ExRoundSteps(double value, double step)
{
    constexpr double Nudge = 0.00001;
    constexpr double Threshold = 0.49999;
    // Example: value 0.125 with step 0.01 truncates 12.501 to 12, and 12.5 - 12 exceeds 0.49999,
    // so the count becomes 13, giving 0.13.
    double q = std::trunc((value >= 0 ? value + Nudge : value - Nudge) / step);
    if (std::fabs(value / step - q) > Threshold)
        q += value >= 0 ? 1 : -1;
    return q;
}

} // namespace

double ExRound(double value, double step) { return ExRoundSteps(value, step) * step; }

Currency GetSumm(const QString& text, const QString& fieldName)
{
    QString s = text;
    // The C locale then reads the text whatever the user's settings: "1 234,5" becomes "1234.5".
    s.replace(u',', u'.');
    s.remove(u' ');
    bool ok = false;
    const double value = QLocale::c().toDouble(s, &ok);
    if (!ok || !std::isfinite(value) || value > MaxFieldSumm || value < -MaxFieldSumm)
        RaiseError(InvalidFieldText(QStringLiteral("\r\n"), fieldName));
    // Whole hundredths, exact: |steps| is below 2^41, far inside a double's integer range.
    const auto hundredths = static_cast<qint64>(ExRoundSteps(value, 0.01));
    // Each hundredth is 100 raw units: 12.34 gives 1234 * 100 = 123400.
    return Currency::fromRaw(hundredths * (Currency::Scale / 100));
}

void CheckIntStr(const QString& value, const QString& fieldName)
{
    if (value.size() > 1024)
        RaiseError(InvalidFieldText(QStringLiteral(" "), fieldName));
}

void RaiseInvalidField(const QString& fieldName) { RaiseError(InvalidFieldText(QStringLiteral("\r\n"), fieldName)); }

int GetIntField(const QString& text, int minValue, int maxValue, const QString& fieldName)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok || value < minValue || value > maxValue)
        RaiseInvalidField(fieldName);
    return int(value);
}

int Min(int a, int b) { return a < b ? a : b; }

QString Int64ToStr(qint64 value) { return QString::number(value); }

QString AddLeadingZeros(const QString& text, int len)
{
    if (len <= 0)
        return {};
    // ("7", 3) gives "007"; ("12345", 3) gives "123".
    return text.size() >= len ? text.left(len) : text.rightJustified(len, u'0');
}
