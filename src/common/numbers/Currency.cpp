/*
 * Converts Currency amounts to and from doubles and exact decimal text; each conversion checks the
 * signed 64-bit range of ten-thousandths and reports overflow as an empty optional, which
 * fromDouble turns into an error.
 */
#include "Currency.h"

#include "common/errors/Errors.h"

#include <cmath>

std::optional<Currency> Currency::tryFromDouble(double value) noexcept
{
    const double scaled = std::round(value * Scale); // std::round: halves away from zero
    // 2^63 is exactly representable; every double below it converts without overflow.
    constexpr double limit = 9223372036854775808.0;
    // The range is checked on the rounded double before the cast, because casting an out-of-range
    // double to qint64 is undefined.
    if (!std::isfinite(scaled) || scaled >= limit || scaled < -limit)
        return std::nullopt;
    return fromRaw(static_cast<qint64>(scaled));
}

Currency Currency::fromDouble(double value)
{
    if (const auto c = tryFromDouble(value))
        return *c;
    RaiseError(QStringLiteral("Сумма вне допустимого диапазона: %1").arg(value));
}

QString Currency::toString(QChar decimalSeparator) const
{
    // Work on the magnitude as unsigned so that the most negative value has no overflow.
    const quint64 magnitude = FRaw < 0 ? 0 - static_cast<quint64>(FRaw) : static_cast<quint64>(FRaw);
    QString text = QString::number(magnitude / Scale);
    quint64 fraction = magnitude % Scale;
    // Trailing zeros are stripped and digits counts the places kept: raw 12340 gives whole part 1
    // and fraction 234 with 3 digits, "1.234"; raw 1 is padded to "0.0001".
    if (fraction != 0) {
        int digits = 4;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --digits;
        }
        text += decimalSeparator;
        text += QString::number(fraction).rightJustified(digits, u'0');
    }
    if (FRaw < 0)
        text.prepend(u'-');
    return text;
}

std::optional<Currency> Currency::fromString(QStringView text) noexcept
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';

    // Accumulate the magnitude in ten-thousandths as unsigned, with room for -2^63.
    const quint64 limit = negative ? quint64(1) << 63 : (quint64(1) << 63) - 1;
    quint64 magnitude = 0;
    bool anyDigit = false;
    auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    for (; i < text.size() && isDigit(text[i]); ++i) {
        anyDigit = true;
        const quint64 digit = static_cast<quint64>(text[i].unicode() - u'0');
        // Checked before multiplying, so magnitude * 10 + digit never passes limit.
        if (magnitude > (limit - digit) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    if (magnitude > limit / Scale)
        return std::nullopt;
    magnitude *= Scale;

    if (i < text.size() && text[i] == u'.') {
        ++i;
        quint64 fraction = 0;
        int digits = 0;
        bool roundUp = false;
        // Only four decimals are kept; the fifth decides the rounding and later ones are ignored:
        // "0.00005" gives raw 1, "0.000049" gives 0.
        for (; i < text.size() && isDigit(text[i]); ++i, ++digits) {
            anyDigit = true;
            if (digits < 4)
                fraction = fraction * 10 + static_cast<quint64>(text[i].unicode() - u'0');
            else if (digits == 4)
                roundUp = text[i] >= u'5';
        }
        for (int d = digits; d < 4; ++d)
            fraction *= 10;
        fraction += roundUp ? 1 : 0;
        if (magnitude > limit - fraction)
            return std::nullopt;
        magnitude += fraction;
    }
    // A lone sign, a lone "." and any trailing character are refused; "5." and ".5" are accepted.
    if (!anyDigit || i != text.size())
        return std::nullopt;
    // 0 - magnitude wraps in unsigned arithmetic, so 2^63 becomes the most negative qint64.
    return fromRaw(negative ? static_cast<qint64>(0 - magnitude) : static_cast<qint64>(magnitude));
}
