/*
 * Validates the 10- or 12-digit INN by weighted check digits, builds the RNM from the zero-padded
 * number, INN and serial followed by their CRC-CCITT 16 checksum, and compares four-part versions.
 */
#include "Checks.h"

#include "common/Crc16.h"

#include <algorithm>

namespace {

// The check digit over the first n digits: the last n weights of the table in order.
int CheckDigit(const QString& digits, int n)
{
    static constexpr int Weights[] = {3, 7, 2, 4, 10, 3, 5, 9, 4, 6, 8};
    // The weights used are the table's tail, so n=9 starts at weight 2 and n=11 at weight 3.
    const int first = 11 - n;
    int sum = 0;
    for (int i = 0; i < n; ++i)
        sum += digits[i].digitValue() * Weights[first + i];
    // A remainder of 10 becomes check digit 0.
    return sum % 11 % 10;
}

QString PadLeft(const QString& text, int width)
{
    return text.size() >= width ? text : QString(width - text.size(), QLatin1Char('0')) + text;
}

} // namespace

bool CheckINN(const QString& inn)
{
    if (inn.size() != 10 && inn.size() != 12)
        return false;
    if (!std::all_of(inn.begin(), inn.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return false;
    if (inn.size() == 10)
        return inn[9].digitValue() == CheckDigit(inn, 9);
    // The twelfth digit's check covers the first eleven, including the eleventh check digit.
    return inn[10].digitValue() == CheckDigit(inn, 10) && inn[11].digitValue() == CheckDigit(inn, 11);
}

QString MakeRNM(const QString& number, const QString& inn, const QString& serial)
{
    const QString k = PadLeft(number, 10);
    const QString data = k + PadLeft(inn, 12) + PadLeft(serial, 20);
    QByteArray bytes;
    bytes.reserve(data.size());
    for (const QChar c : data)
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
    return k + PadLeft(QString::number(CRCCITT16(bytes)), 6);
}

bool CheckRNM(const QString& rnm, const QString& inn, const QString& serial)
{
    // The first ten characters are recomputed into a full RNM, so any length or checksum
    // difference fails.
    return MakeRNM(rnm.left(10), inn, serial) == rnm;
}

int CompareVersions(const TVersion4& a, const TVersion4& b)
{
    // The first differing part decides, numerically: 1.2 ranks below 1.10.
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return a[i] > b[i] ? 1 : -1;
    return 0;
}
