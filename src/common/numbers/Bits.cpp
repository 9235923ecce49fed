/*
 * Bit helpers that ignore bit numbers out of range, and the packing of a TCP port's top and bottom
 * nibbles into one byte.
 */
#include "Bits.h"

void SetBit(quint8& value, int bit)
{
    if (bit >= 0 && bit < 8)
        value = static_cast<quint8>(value | (1u << bit));
}

bool TestBit(quint32 value, int bit) { return bit >= 0 && bit < 32 && ((value >> bit) & 1u) != 0; }

// Example: code 0x12 gives 0x1000 | 0x02 | 0x30 = 0x1032, port 4146.
quint16 DecodeTCPPort(quint8 code) { return static_cast<quint16>(((code & 0xF0) << 8) | (code & 0x0F) | 0x30); }

quint8 EncodeTCPPort(quint16 port) { return static_cast<quint8>(((port >> 12) & 0x0F) << 4 | (port & 0x0F)); }
