#pragma once
// Hexadecimal text of bytes, and little-endian integers in byte strings.
#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QtGlobal>

// Each byte as two upper-case hex digits, one blank between bytes: "01 0A FF".
QString StrToHex(const QByteArray& bytes);
// Each byte as two upper-case hex digits, followed by a blank when spaces is true
// ("01 0A FF "), nothing between the bytes otherwise ("010AFF").
QString StrToHex(const QByteArray& bytes, bool spaces);
inline QString BytesToHex(const QByteArray& bytes) { return StrToHex(bytes); }

// Hex text to bytes: digit pairs, written together or apart; a single digit followed by
// a blank is a byte too, as is a single digit at the end. Blanks and control characters
// are skipped. The first group that is no hex number ends the conversion.
QByteArray HexToStr(QStringView text);
inline QByteArray HexToBytes(QStringView text) { return HexToStr(text); }

// The little-endian integer of size bytes (at most 8 are read) at the 1-based offset;
// 0 when the offset lies outside the data or too few bytes follow it.
qint64 BinToInt(const QByteArray& data, int offset, int size);
// The count (1..8) low bytes of value, least significant first; empty for other counts.
QByteArray IntToBin(qint64 value, int count);
// The same bytes appended to `to` (nothing for other counts).
void AppendIntBin(QByteArray& to, qint64 value, int count);
