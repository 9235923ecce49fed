/*
 * Sets and tests single bits, ignoring bit numbers outside the value's width.
 */
#include "Bits.h"

void SetBit(quint8& value, int bit)
{
    if (bit >= 0 && bit < 8)
        value = static_cast<quint8>(value | (1u << bit));
}

bool TestBit(quint32 value, int bit)
{
    // The range test comes first, so a shift by a negative number or by 32 or more never runs.
    return bit >= 0 && bit < 32 && ((value >> bit) & 1u) != 0;
}
