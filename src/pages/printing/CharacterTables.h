#pragma once
// The generated test texts of the code page pages: the 256-character table, its numeric
// character references and the Armenian alphabet.
#include <QStringList>

// 16 lines "0xRR " followed by the 16 characters with code points RR to RR + 15
// (U+0000 to U+00FF over the table; hexadecimal digits upper-case).
QStringList CharacterTable();
// 32 lines "0xRR " followed by "&#N;" for the codes RR to RR + 7.
QStringList ReferenceTable();
// 12 lines "0xNNNN: " followed by 8 characters, for U+0530 to U+058F.
QStringList ArmenianTable();
// A line shown in a memo: the control characters U+0000 to U+001F, which a text control would
// take for line breaks or drop, become their visible pictures U+2400 to U+241F.
QString VisibleControls(QString line);
// The inverse for printing: the pictures U+2400 to U+241F become the control characters they
// show again.
QString ControlsFromVisible(QString line);
