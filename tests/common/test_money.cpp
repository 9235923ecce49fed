/*
 * Tests the money helpers: GetSumm reads a sum into a raw count of ten-thousandths rounded to
 * hundredths, Currency converts exactly between text, raw counts and doubles, and the smaller
 * helpers round, pad and check integer text. SummError turns a GetSumm failure into its message,
 * so that each refusal can be compared with InvalidSumm.
 */
#include "common/errors/Errors.h"
#include "common/numbers/Money.h"

#include <gtest/gtest.h>

namespace {
// The message every refused sum raises, with CR LF before the quoted field name; the CheckIntStr
// message below has a blank in that place instead.
const QString InvalidSumm = QStringLiteral("Некорректное значение в поле\r\n\"Сумма\"");

QString SummError(const QString& text)
{
    try {
        GetSumm(text, QStringLiteral("Сумма"));
    } catch (const EError& e) {
        return e.message();
    }
    // Empty when GetSumm accepted the text, and empty never equals InvalidSumm, so an accepted
    // text fails the comparison.
    return {};
}
} // namespace

// Raw values count ten-thousandths: "1 234,567" drops the blank, reads the comma as a point,
// rounds 1234.567 to 1234.57 and stores 12345700; 0.005 rounds away from zero to 0.01 (100), while
// 0.0049 falls to 0.
TEST(GetSumm, ReadsCommaOrPointIgnoresBlanksAndRoundsToHundredths)
{
    const struct {
        const char* text;
        qint64 raw;
    } cases[] = {
        {"1 234,567", 12345700},
        {"0.005", 100},
        {"-0.005", -100},
        {"0.0049", 0},
        {"12", 120000},
        {" 7.1 ", 71000},
        {"-1234.5", -12345000},
        {"10995116277", 109951162770000},
        {"-10995116277", -109951162770000},
        {"1e2", 1000000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetSumm(QString::fromUtf8(c.text), "Сумма").raw(), c.raw) << c.text;
}

TEST(GetSumm, RefusesUnreadableAndOutOfRangeTextOnBothSides)
{
    // Just beyond 10995116277 on either side is refused, whether by one hundredth or by one whole
    // unit, as are exponents out of range, inf, nan and trailing letters.
    for (const char* text : {"", "abc", "1.2.3", "10995116277.01", "10995116278", "-10995116277.01",
             "-99999999999999999999", "1e300", "inf", "nan", "12р"})
        EXPECT_EQ(SummError(QString::fromUtf8(text)), InvalidSumm) << text;
}

TEST(ExRound, HalvesAwayFromZeroWithTheThreshold)
{
    const struct {
        double value, step, result;
    } cases[] = {
        {2.4999, 1, 2},
        {2.49999, 1, 2},
        {2.499991, 1, 3},
        {2.5, 1, 3},
        {-2.5, 1, -3},
        {-2.4999, 1, -2},
        {0.125, 0.01, 0.13},
        {7, 5, 5},
        {8, 5, 10},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ExRound(c.value, c.step), c.result) << c.value << " step " << c.step;
}

TEST(CheckIntStr, OnlyTheLengthCounts)
{
    EXPECT_NO_THROW(CheckIntStr(QString(1024, u'ж'), "Поле"));
    EXPECT_NO_THROW(CheckIntStr(QString(), "Поле"));
    try {
        CheckIntStr(QString(1025, u'1'), "Количество");
        FAIL() << "1025 characters accepted";
    } catch (const EError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Некорректное значение в поле \"Количество\""));
    }
}

TEST(IntegerTexts, LeadingZerosCutMinAndInt64)
{
    EXPECT_EQ(AddLeadingZeros("123", 6), "000123");
    // A text longer than the width is cut to its first characters.
    EXPECT_EQ(AddLeadingZeros("1234567", 6), "123456");
    EXPECT_EQ(AddLeadingZeros("", 3), "000");
    EXPECT_EQ(AddLeadingZeros("12", 0), "");
    EXPECT_EQ(Min(-3, 2), -3);
    EXPECT_EQ(Min(5, 5), 5);
    // The qint64 minimum converts even though its magnitude has no positive counterpart.
    EXPECT_EQ(Int64ToStr(std::numeric_limits<qint64>::min()), "-9223372036854775808");
    EXPECT_EQ(Int64ToStr(109951162770000), "109951162770000");
}

TEST(Currency, ExactTextBothWays)
{
    const struct {
        const char* text;
        qint64 raw;
        const char* back;
    } cases[] = {
        {"0", 0, "0"},
        {"12", 120000, "12"},
        {"-0.0001", -1, "-0.0001"},
        {"1234.50", 12345000, "1234.5"},
        {"+3.14159", 31416, "3.1416"}, // fifth decimal rounds half away from zero
        {"-3.14155", -31416, "-3.1416"},
        {".5", 5000, "0.5"},
        {"922337203685477.5807", std::numeric_limits<qint64>::max(), "922337203685477.5807"},
        {"-922337203685477.5808", std::numeric_limits<qint64>::min(), "-922337203685477.5808"},
    };
    for (const auto& c : cases) {
        const auto value = Currency::fromString(QString::fromUtf8(c.text));
        ASSERT_TRUE(value.has_value()) << c.text;
        EXPECT_EQ(value->raw(), c.raw) << c.text;
        EXPECT_EQ(value->toString(), QString::fromUtf8(c.back)) << c.text;
    }
    // 922337203685477.5808 exceeds the qint64 maximum by one raw unit, and a fifth decimal that
    // would round past the maximum is refused too.
    for (const char* bad : {"", "-", ".", "1,5", " 1", "1 ", "1e3", "922337203685477.5808", "922337203685477.58075",
             "99999999999999999999"})
        EXPECT_FALSE(Currency::fromString(QString::fromUtf8(bad)).has_value()) << bad;
    EXPECT_EQ(Currency::fromRaw(12345000).toString(u','), "1234,5");
}

TEST(Currency, DoubleConversionsRoundAndRefuseTheUnrepresentable)
{
    // fromDouble rounds to the nearest raw unit away from zero, so -0.00005 gives -1;
    // tryFromDouble returns empty for NaN and for values beyond the qint64 range such as -1e15,
    // while fromDouble throws on infinity.
    EXPECT_EQ(Currency::fromDouble(1234.57).raw(), 12345700);
    EXPECT_EQ(Currency::fromDouble(-0.00005).raw(), -1);
    EXPECT_EQ(Currency::fromDouble(0.015).raw(), 150);
    EXPECT_DOUBLE_EQ(Currency::fromRaw(-12345).toDouble(), -1.2345);
    EXPECT_FALSE(Currency::tryFromDouble(std::nan("")).has_value());
    EXPECT_FALSE(Currency::tryFromDouble(1e300).has_value());
    EXPECT_FALSE(Currency::tryFromDouble(-1e15).has_value());
    EXPECT_THROW(Currency::fromDouble(std::numeric_limits<double>::infinity()), EError);
    EXPECT_LT(Currency::fromRaw(-1), Currency());
    EXPECT_EQ(Currency::fromDouble(0.01), Currency::fromRaw(100));
}
