#pragma once
// The registration number of a register (RNM): its ordinal number as a 10-character field
// followed by six check digits, the CRC-16/CCITT-FALSE of the number (10), the user's INN (12)
// and the register's serial number (20) fields, in decimal.
#include <QByteArray>
#include <QString>
#include <QStringView>

// How a text longer than its field is taken.
enum class TRNMFieldFit {
    KeepWhole, // padded on the left with "0" only; a longer text stays whole
    Cut, // padded, and a longer text cut to its first characters
};

// The bytes the checksum is taken over, one per character of a field.
using TRNMCharBytes = QByteArray (*)(QStringView text);

// The number field followed by the CRC of the three fields in decimal, padded to 6 digits.
QString BuildRNM(
    const QString& number, const QString& inn, const QString& serial, TRNMFieldFit fit, TRNMCharBytes toBytes);
