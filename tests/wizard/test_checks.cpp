#include "wizard/registration/Checks.h"

#include <gtest/gtest.h>

TEST(CheckINN, AcceptsOnlyTenOrTwelveDigitsWithFittingCheckDigitsAndTellsALetterApart)
{
    using enum TINNCheck;
    const struct {
        const char* inn;
        TINNCheck found;
    } cases[] = {
        {"1234567894", Valid}, // digits 1..9 and their check digit
        {"1234567890", Invalid}, {"1234567893", Invalid}, {"1234567895", Invalid},
        {"7707083893", Valid}, // real INNs of organisations
        {"7736207543", Valid}, {"7830002293", Valid}, {"7707083894", Invalid},
        {"500100732259", Valid}, // real INNs of sole traders
        {"784806113663", Valid}, {"500100732250", Invalid}, // twelfth digit wrong
        {"500100732266", Invalid}, // twelfth digit fits, eleventh does not
        {"12345678901", Invalid}, // eleven digits
        {"00000000000", Invalid}, {"", Invalid}, {"123456789", Invalid}, {"1234567894 ", NotDigits},
        {"12345678a4", NotDigits}, // a letter cannot be taken as a digit
        {"12a", NotDigits}, // whatever the length
        {"５００１００７３２２５９", NotDigits}, // full-width digits are not decimal digits here
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExamineINN(QString::fromUtf8(c.inn)), c.found) << c.inn;
        EXPECT_EQ(CheckINN(QString::fromUtf8(c.inn)), c.found == Valid) << c.inn;
    }
}

TEST(RegistrationNumber, MakeRnmPadsAndAppendsTheSixDigitCrc)
{
    // Zero data: the CRC of 42 "0" characters is 27160; number 1: 59332.
    EXPECT_EQ(MakeRNM("", "", ""), QStringLiteral("0000000000027160"));
    EXPECT_EQ(MakeRNM("1", "", ""), QStringLiteral("0000000001059332"));
    EXPECT_EQ(MakeRNM("123", "", ""), QStringLiteral("0000000123041731"));
    EXPECT_EQ(MakeRNM("0000000001", "7707083893", "0012345678"), QStringLiteral("0000000001010091"));
    EXPECT_EQ(MakeRNM("1", "7707083893", "12345678"), MakeRNM("0000000001", "007707083893", "0012345678"));
    // A number longer than 10 characters is kept whole, not cut.
    EXPECT_EQ(MakeRNM("12345678901", "7707083893", "0012345678"), QStringLiteral("12345678901005197"));
}

TEST(RegistrationNumber, CheckRnmComparesTheWholeNumber)
{
    const QString inn = "7707083893";
    const QString serial = "0012345678";
    EXPECT_TRUE(CheckRNM("0000000001010091", inn, serial));
    EXPECT_FALSE(CheckRNM("0000000001010092", inn, serial)); // last 6 wrong
    EXPECT_FALSE(CheckRNM("00000000010100910", inn, serial)); // an extra character
    EXPECT_FALSE(CheckRNM("0000000001010091", "7736207543", serial));
    EXPECT_FALSE(CheckRNM("0000000001010091", inn, "0012345679"));
    EXPECT_FALSE(CheckRNM("", inn, serial));
    EXPECT_FALSE(CheckRNM("1", inn, serial));
    // Every number MakeRNM builds passes its own check.
    for (const QString number : {"1", "42", "9999999999"}) {
        const QString rnm = MakeRNM(number, inn, serial);
        EXPECT_EQ(rnm.size(), 16);
        EXPECT_TRUE(CheckRNM(rnm, inn, serial)) << qPrintable(rnm);
    }
}

TEST(CompareVersions, ComparesPartByPartFromTheFirst)
{
    const TVersion4 minimum {4, 13, 0, 594};
    EXPECT_EQ(CompareVersions({4, 13, 0, 594}, minimum), 0);
    EXPECT_EQ(CompareVersions({4, 13, 0, 593}, minimum), -1);
    EXPECT_EQ(CompareVersions({4, 12, 9, 9999}, minimum), -1);
    EXPECT_EQ(CompareVersions({5, 0, 0, 0}, minimum), 1);
    EXPECT_EQ(CompareVersions({4, 13, 1, 0}, minimum), 1);
    EXPECT_EQ(CompareVersions(minimum, {4, 13, 0, 595}), -1);
}
