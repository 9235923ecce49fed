#pragma once
// Input checks of the wizard: INN check digits, the registration number rule and
// the comparison of four-part version numbers.
#include <QString>

#include <array>

// What the INN check finds in a text: a 10-digit (legal entity) or 12-digit (sole trader)
// INN whose check digits fit; a wrong INN (another length, digits that do not fit); or a
// character that is not a digit, which cannot be taken as one whatever the length.
enum class TINNCheck { Valid, Invalid, NotDigits };
TINNCheck ExamineINN(const QString& inn);
// True when ExamineINN finds a valid INN (a character that is not a digit gives false).
bool CheckINN(const QString& inn);

// The registration number of a register: its ordinal number padded to 10 characters,
// followed by the 6-digit CRC-16 of the padded number, INN (12) and serial (20).
// Texts longer than their width are kept whole.
QString MakeRNM(const QString& number, const QString& inn, const QString& serial);

// True when the registration number is the one MakeRNM builds from its first 10
// characters, the INN and the serial.
bool CheckRNM(const QString& rnm, const QString& inn, const QString& serial);

// A version of four parts: major, minor, release, build.
using TVersion4 = std::array<int, 4>;

// 0 when equal; 1 when the first differing part of a is greater, -1 otherwise.
int CompareVersions(const TVersion4& a, const TVersion4& b);
