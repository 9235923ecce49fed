/*
 * Checks INN check digits and RNM codes, and compares four-part versions. ExamineINN verifies a
 * 10-digit INN by one check digit and a 12-digit one by two, each computed by CheckDigit. An RNM
 * is checked by rebuilding it from its first ten characters with MakeRNM and comparing the whole
 * text.
 */
#include "Checks.h"

#include "common/numbers/RNM.h"

#include <algorithm>

namespace {

// The check digit over the first n digits: the last n weights of the table in order.
int CheckDigit(const QString& digits, int n)
{
    static constexpr int Weights[] = {3, 7, 2, 4, 10, 3, 5, 9, 4, 6, 8};
    // n = 9 uses Weights[2..10], n = 10 uses Weights[1..10], and n = 11 uses all eleven. A
    // remainder of 10 becomes 0: a sum of 54 gives 54 % 11 = 10, then 10 % 10 = 0.
    const int first = 11 - n;
    int sum = 0;
    for (int i = 0; i < n; ++i)
        sum += digits[i].digitValue() * Weights[first + i];
    return sum % 11 % 10;
}

} // namespace

TINNCheck ExamineINN(const QString& inn)
{
    // Empty text passes this test, then falls through to Invalid because its length is neither 10
    // nor 12.
    if (!std::all_of(inn.begin(), inn.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return TINNCheck::NotDigits;
    if (inn.size() == 10)
        return inn[9].digitValue() == CheckDigit(inn, 9) ? TINNCheck::Valid : TINNCheck::Invalid;
    if (inn.size() == 12)
        return inn[10].digitValue() == CheckDigit(inn, 10) && inn[11].digitValue() == CheckDigit(inn, 11)
            ? TINNCheck::Valid
            : TINNCheck::Invalid;
    return TINNCheck::Invalid;
}

bool CheckINN(const QString& inn) { return ExamineINN(inn) == TINNCheck::Valid; }

QString MakeRNM(const QString& number, const QString& inn, const QString& serial)
{
    // One byte per character: the low 8 bits of its UTF-16 code.
    return BuildRNM(number, inn, serial, TRNMFieldFit::KeepWhole, [](QStringView text) {
        QByteArray bytes;
        bytes.reserve(text.size());
        for (const QChar c : text)
            bytes.append(static_cast<char>(c.unicode() & 0xFF));
        return bytes;
    });
}

bool CheckRNM(const QString& rnm, const QString& inn, const QString& serial)
{
    return MakeRNM(rnm.left(10), inn, serial) == rnm;
}

int CompareVersions(const TVersion4& a, const TVersion4& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return a[i] > b[i] ? 1 : -1;
    return 0;
}
