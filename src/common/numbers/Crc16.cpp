/*
 * A bitwise CRC-16 without a table: each byte enters the high half of the register, then eight
 * shift-and-xor steps follow.
 */
#include "Crc16.h"

quint16 CRCCITT16(const QByteArray& data, quint16 polynomial, quint16 initial)
{
    quint16 crc = initial;
    for (const char c : data) {
        crc ^= static_cast<quint16>(static_cast<quint8>(c) << 8);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? static_cast<quint16>((crc << 1) ^ polynomial) : static_cast<quint16>(crc << 1);
    }
    return crc;
}
