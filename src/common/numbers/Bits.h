#pragma once
// Single bits of bytes and 32-bit integers (bit 0 is the least significant).
#include <QtGlobal>

// Sets bit `bit` of a byte; a bit number outside 0..7 leaves the byte unchanged.
void SetBit(quint8& value, int bit);
// True when bit `bit` (0..31) of value is set; false for any other bit number.
bool TestBit(quint32 value, int bit);

// The TCP port a one-byte code stands for: the code's high nibble becomes bits 12..15,
// its low nibble the low nibble of the port, and bits 4 and 5 are set (0x00 -> 48).
quint16 DecodeTCPPort(quint8 code);
// The one-byte code of a port: bits 12..15 as the high nibble, the port's low nibble.
quint8 EncodeTCPPort(quint16 port);
