// Hex and number texts as a user types or pastes them into a field, read as the programs read
// them (the input as UTF-8, and its bytes as hex):
// - hex: the bytes of a hex text written as hex read back as those bytes, with or without
//   blanks; any text read as hex gives bytes that read back the same through their hex;
// - integers: a text is taken exactly when it is blanks, a sign and decimal digits of a value
//   in range, and then the value is the text's; anything else is refused with the text named;
// - money: an amount taken is whole hundredths within the field's range, within a half
//   hundredth of the text's number, and its own text reads back as itself; exact decimal
//   amounts read back as themselves;
// - integer fields: a value taken lies within its bounds;
// - real numbers: a number taken is what the locale reads.
// Every refusal is an error with a Russian message; nothing else is thrown.
#include "FuzzSupport.h"
#include "common/errors/Errors.h"
#include "common/numbers/Hex.h"
#include "common/numbers/IntText.h"
#include "common/numbers/Money.h"
#include "common/numbers/NumberTexts.h"

#include <QLocale>

#include <cmath>
#include <limits>
#include <optional>

namespace {

const QString Field = QStringLiteral("Поле");

template <typename Fn> auto Taken(Fn fn, QString& refusal) -> std::optional<decltype(fn())>
{
    try {
        return fn();
    } catch (const EError& e) {
        refusal = e.message();
        return std::nullopt;
    }
}

// The value of blanks, a sign and decimal digits, exact; nothing for any other text or a
// value beyond 2^100.
std::optional<__int128> Decimal(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    if (i == text.size())
        return std::nullopt;
    __int128 value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return std::nullopt;
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > (__int128(1) << 100))
            return std::nullopt;
    }
    return negative ? -value : value;
}

void CheckHex(const QByteArray& bytes, const QString& text)
{
    for (const bool spaces : {false, true})
        FUZZ_CHECK(HexToStr(StrToHex(bytes, spaces)) == bytes, StrToHex(bytes, spaces));
    FUZZ_CHECK(HexToStr(StrToHex(bytes)) == bytes, StrToHex(bytes));
    const QByteArray read = HexToStr(text);
    FUZZ_CHECK(read.size() <= text.size(), text);
    FUZZ_CHECK(HexToStr(StrToHex(read)) == read, text);
}

template <typename Int> void CheckInteger(const QString& text, Int (*parse)(const QString&))
{
    QString refusal;
    const std::optional<Int> taken = Taken([&] { return parse(text); }, refusal);
    const std::optional<__int128> exact = Decimal(text);
    const bool inRange
        = exact && *exact >= std::numeric_limits<Int>::min() && *exact <= std::numeric_limits<Int>::max();
    FUZZ_CHECK(taken.has_value() == inRange, text + " / " + refusal);
    if (taken)
        FUZZ_CHECK(__int128(*taken) == *exact, text + " read as " + QString::number(*taken));
    else
        FUZZ_CHECK(refusal == QStringLiteral("\"%1\" не является целым числом").arg(text), refusal);
}

void CheckMoney(const QString& text)
{
    QString refusal;
    const std::optional<Currency> amount = Taken([&] { return GetSumm(text, Field); }, refusal);
    if (!amount) {
        FUZZ_CHECK(refusal == QStringLiteral("Некорректное значение в поле\r\n\"Поле\""), refusal);
        return;
    }
    FUZZ_CHECK(amount->raw() % (Currency::Scale / 100) == 0, text + " read as " + amount->toString());
    FUZZ_CHECK(std::fabs(amount->toDouble()) <= MaxFieldSumm + 0.01, text + " read as " + amount->toString());
    QString number = text;
    number.replace(u',', u'.').remove(u' ');
    const double value = QLocale::c().toDouble(number);
    FUZZ_CHECK(std::fabs(amount->toDouble() - value) <= 0.0051, text + " read as " + amount->toString());
    const std::optional<Currency> again = Taken([&] { return GetSumm(amount->toString(), Field); }, refusal);
    FUZZ_CHECK(again && *again == *amount, amount->toString() + " / " + refusal);
}

void CheckCurrency(const QString& text)
{
    const std::optional<Currency> amount = Currency::fromString(text);
    if (!amount)
        return;
    const QString written = amount->toString();
    FUZZ_CHECK(Currency::fromString(written) == amount, text + " written as " + written);
    FUZZ_CHECK(!written.contains(u'e') && !written.contains(u'E'), written);
}

void CheckIntField(const QString& text, int low, int high)
{
    QString refusal;
    const std::optional<int> value = Taken([&] { return GetIntField(text, low, high, Field); }, refusal);
    if (value)
        FUZZ_CHECK(*value >= low && *value <= high, text + " read as " + QString::number(*value));
    else
        FUZZ_CHECK(refusal == QStringLiteral("Некорректное значение в поле\r\n\"Поле\""), refusal);
}

void CheckFloat(const QString& text)
{
    QString refusal;
    const std::optional<double> point = Taken([&] { return StrToFloatPoint(text); }, refusal);
    bool ok = false;
    const double expected = QLocale::c().toDouble(text.trimmed(), &ok);
    FUZZ_CHECK(point.has_value() == ok, text);
    if (point)
        FUZZ_CHECK(std::isnan(expected) ? std::isnan(*point) : *point == expected, text);
    else
        FUZZ_CHECK(refusal == QStringLiteral("\"%1\" не является вещественным числом").arg(text), refusal);
    Taken([&] { return StrToFloat(text); }, refusal);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzEnvironment();
    TFuzzBytes input(data, size);
    const int low = int(input.dword());
    const int high = int(input.dword());
    const QByteArray bytes = input.rest();
    const QString text = QString::fromUtf8(bytes);
    try {
        CheckHex(bytes, text);
        CheckHex(bytes, QString::fromLatin1(bytes));
        CheckInteger<int>(text, StrToInt);
        CheckInteger<qint64>(text, StrToInt64);
        CheckMoney(text);
        CheckCurrency(text);
        CheckIntField(text, qMin(low, high), qMax(low, high));
        CheckFloat(text);
    } catch (const std::exception& e) {
        FUZZ_CHECK(false, QStringLiteral("thrown: ") + QString::fromUtf8(e.what()) + "\ntext: " + text);
    }
    return 0;
}
