#pragma once
// Money amounts: a signed 64-bit count of ten-thousandths of a rouble.
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <compare>
#include <optional>

class Currency {
public:
    static constexpr qint64 Scale = 10000;

    constexpr Currency() noexcept = default;
    static constexpr Currency fromRaw(qint64 tenThousandths) noexcept
    {
        Currency c;
        c.FRaw = tenThousandths;
        return c;
    }
    constexpr qint64 raw() const noexcept { return FRaw; }

    // The nearest ten-thousandth, halves away from zero. Not-a-number, infinities and
    // values outside the range give nothing (tryFromDouble) or an error (fromDouble).
    static std::optional<Currency> tryFromDouble(double value) noexcept;
    static Currency fromDouble(double value);
    constexpr double toDouble() const noexcept { return static_cast<double>(FRaw) / Scale; }

    // Exact decimal text: "-1234.5", "0.0001", "12" (no trailing zeros, no exponent).
    QString toString(QChar decimalSeparator = u'.') const;
    // Reads an optional sign, digits and an optional "." with decimals; decimals beyond
    // the fourth round half away from zero. Anything else, or overflow, gives nothing.
    static std::optional<Currency> fromString(QStringView text) noexcept;

    friend constexpr bool operator==(Currency, Currency) noexcept = default;
    friend constexpr std::strong_ordering operator<=>(Currency, Currency) noexcept = default;

private:
    qint64 FRaw = 0;
};
