#pragma once
// Single bits of bytes and 32-bit integers (bit 0 is the least significant).
#include <QtGlobal>

// Sets bit `bit` of a byte; a bit number outside 0..7 leaves the byte unchanged.
void SetBit(quint8& value, int bit);
// True when bit `bit` (0..31) of value is set; false for any other bit number.
bool TestBit(quint32 value, int bit);
