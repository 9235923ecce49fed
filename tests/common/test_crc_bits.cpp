/*
 * Checks the CRC-CCITT routine against known check values and other parameter sets. Also checks
 * the single-bit helpers at the edges of their ranges and beyond them.
 */
#include "common/numbers/Bits.h"
#include "common/numbers/Crc16.h"

#include <gtest/gtest.h>

TEST(Crc16, CcittFalseCheckValuesAndParameters)
{
    // 0x29B1 is the well-known CCITT-FALSE check value of the nine ASCII digits: polynomial
    // 0x1021, initial value 0xFFFF.
    EXPECT_EQ(CRCCITT16("123456789"), 0x29B1);
    EXPECT_EQ(CRCCITT16({}), 0xFFFF); // empty data: the initial value
    EXPECT_EQ(CRCCITT16({}, 0x1021, 0x1234), 0x1234);
    // Registration number data: "0000000001" and 32 zeros, "" and 42 zeros.
    EXPECT_EQ(CRCCITT16("0000000001" + QByteArray(32, '0')), 59332);
    EXPECT_EQ(CRCCITT16(QByteArray(42, '0')), 27160);
    // Bytes above 0x7F count as unsigned; XMODEM (initial 0) as another parameter set.
    EXPECT_EQ(CRCCITT16("123456789", 0x1021, 0x0000), 0x31C3);
    EXPECT_EQ(CRCCITT16(QByteArray(1, '\xFF'), 0x1021, 0x0000), 0x1EF0);
}

TEST(Bits, SetBitChangesOnlyBitsOfTheByte)
{
    // Bits 8 to 31, bit 32 and bit -1 all fall outside a quint8 and must leave the byte as it was.
    // Setting a bit that is already set, as with 0x81 and bit 7, changes nothing.
    const struct {
        quint8 before;
        int bit;
        quint8 after;
    } cases[] = {
        {0x00, 0, 0x01},
        {0x00, 7, 0x80},
        {0x81, 7, 0x81},
        {0x10, 3, 0x18},
        {0x5A, 8, 0x5A},
        {0x5A, 31, 0x5A},
        {0x5A, -1, 0x5A},
        {0x5A, 32, 0x5A},
    };
    for (const auto& c : cases) {
        quint8 v = c.before;
        SetBit(v, c.bit);
        EXPECT_EQ(v, c.after) << "bit " << c.bit;
    }
}

TEST(Bits, TestBitReadsAll32Bits)
{
    EXPECT_TRUE(TestBit(0x00000001u, 0));
    EXPECT_FALSE(TestBit(0x00000001u, 1));
    EXPECT_TRUE(TestBit(0x80000000u, 31));
    EXPECT_TRUE(TestBit(static_cast<quint32>(-1), 16));
    // Bit 32 and bit -1 lie outside a quint32, so they read as clear even when every bit is set.
    EXPECT_FALSE(TestBit(0xFFFFFFFFu, 32));
    EXPECT_FALSE(TestBit(0xFFFFFFFFu, -1));
}
