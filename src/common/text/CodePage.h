#pragma once
// Single-byte code pages: code page 866 to Windows-1251, and text to and from Windows-1251.
#include <QByteArray>
#include <QString>
#include <QStringView>

// One byte of code page 866 as Windows-1251; "?" for characters Windows-1251 lacks.
char Char866To1251(char c);
QByteArray Str866To1251(const QByteArray& text);

// Text as Windows-1251 bytes; characters Windows-1251 lacks become "?".
QByteArray StringToWin1251(QStringView text);
// Windows-1251 bytes as text.
QString Win1251ToString(const QByteArray& bytes);

// Text as code page 866 bytes (the OEM code page of a Russian system); characters code page
// 866 lacks, or that have no Windows-1251 counterpart, become "?".
QByteArray StringTo866(QStringView text);
