/*
 * Tests the hex text, little-endian integer, code page, TCP port code and display text helpers,
 * mostly as tables of inputs and expected outputs.
 */
#include "common/numbers/Bits.h"
#include "common/numbers/Hex.h"
#include "common/text/CodePage.h"
#include "common/text/Texts.h"

#include <gtest/gtest.h>

TEST(Hex, BytesToTextInTheThreeLayouts)
{
    const QByteArray bytes("\x01\x0A\xFF", 3);
    // With no flag, bytes are joined by single spaces with no trailing space. True adds a space
    // after every byte, and false joins the digits directly.
    EXPECT_EQ(StrToHex(bytes), "01 0A FF");
    EXPECT_EQ(StrToHex(bytes, true), "01 0A FF ");
    EXPECT_EQ(StrToHex(bytes, false), "010AFF");
    EXPECT_EQ(BytesToHex(bytes), "01 0A FF");
    EXPECT_EQ(StrToHex(QByteArray()), "");
    EXPECT_EQ(StrToHex(QByteArray(), true), "");
}

TEST(Hex, TextToBytesAcceptsPairsSingleDigitsAndStopsAtTheFirstBadGroup)
{
    const QByteArray expected("\x01\x0A\xFF", 3);
    // Each group of one or two hex digits, split by any whitespace, becomes one byte. Parsing
    // stops at the first bad group and keeps the bytes before it, so "01 ZZ 02" gives only 0x01.
    const struct {
        const char* text;
        QByteArray bytes;
    } cases[] = {
        {"010AFF", expected},
        {"01 0A FF", expected},
        {"01 0a ff", expected},
        {"1 A FF", expected},
        {"  01\r\n0A\tFF ", expected},
        {"01 0A F", QByteArray("\x01\x0A\x0F", 3)}, // single digit at the end
        {"0G", {}},
        {"01 0G", QByteArray(1, '\x01')},
        {"01 ZZ 02", QByteArray(1, '\x01')},
        {"", {}},
        {"1", QByteArray(1, '\x01')},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HexToStr(QString::fromUtf8(c.text)), c.bytes) << c.text;
        EXPECT_EQ(HexToBytes(QString::fromUtf8(c.text)), c.bytes) << c.text;
    }
    // A round trip through the spaced layout keeps 0x00, 0x7F, 0x80 and 0xFF as they were.
    EXPECT_EQ(HexToStr(StrToHex(QByteArray::fromHex("00ff7f80"))), QByteArray::fromHex("00ff7f80"));
}

TEST(Hex, LittleEndianIntegersInByteStrings)
{
    const QByteArray data = QByteArray::fromHex("0102030405060708FF");
    // Positions are 1-based and the least significant byte comes first: bytes 1 and 2, 0x01 and
    // 0x02, give 0x0201.
    EXPECT_EQ(BinToInt(data, 1, 2), 0x0201);
    EXPECT_EQ(BinToInt(data, 9, 1), 0xFF); // unsigned byte
    EXPECT_EQ(BinToInt(data, 1, 8), 0x0807060504030201);
    EXPECT_EQ(BinToInt(data, 8, 2), 0xFF08);
    // A read that runs past the end, or that starts at 0 or beyond the data, gives 0 rather than a
    // partial value.
    EXPECT_EQ(BinToInt(data, 9, 2), 0); // too few bytes
    EXPECT_EQ(BinToInt(data, 0, 1), 0);
    EXPECT_EQ(BinToInt(data, 10, 1), 0);
    // Eight 0xFF bytes fill the whole qint64, which reads as -1.
    EXPECT_EQ(BinToInt(QByteArray(8, '\xFF'), 1, 8), -1);

    // The low bytes are written first and the rest are dropped: 3 bytes of 0x0807060504030201 are
    // 01 02 03. A length of 0 or more than 8 gives empty output.
    EXPECT_EQ(IntToBin(0x0807060504030201, 3), QByteArray::fromHex("010203"));
    EXPECT_EQ(IntToBin(-1, 8), QByteArray(8, '\xFF'));
    EXPECT_EQ(IntToBin(5, 0), QByteArray());
    EXPECT_EQ(IntToBin(5, 9), QByteArray());
    for (qint64 v : {qint64(0), qint64(-2), qint64(0x123456789A), std::numeric_limits<qint64>::min()})
        EXPECT_EQ(BinToInt(IntToBin(v, 8), 1, 8), v);
}

TEST(CodePage, Table866To1251)
{
    // Code page 866 letters move to their 1251 places. Bytes the table has no 1251 place for, such
    // as 0xB0 and 0xFE, become '?'.
    const struct {
        quint8 from, to;
    } cases[] = {
        {0x41, 0x41},
        {0x80, 0xC0},
        {0x9F, 0xDF},
        {0xA0, 0xE0},
        {0xAF, 0xEF},
        {0xE0, 0xF0},
        {0xEF, 0xFF},
        {0xF0, 0xA8},
        {0xF1, 0xB8},
        {0xFC, 0xB9},
        {0xFF, 0xA0},
        {0xB0, '?'},
        {0xDF, '?'},
        {0xF9, '?'},
        {0xFB, '?'},
        {0xFE, '?'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<quint8>(Char866To1251(static_cast<char>(c.from))), c.to) << int(c.from);
    // "Привет" in 866 becomes "Привет" in 1251.
    EXPECT_EQ(Win1251ToString(Str866To1251(QByteArray::fromHex("8FE0A8A2A5E2"))), QStringLiteral("Привет"));
}

TEST(CodePage, Win1251RoundTripAndUnknownCharacters)
{
    QByteArray all(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<char>(i);
    // All 256 byte values survive a decode and a re-encode, so 1251 decoding loses nothing.
    EXPECT_EQ(StringToWin1251(Win1251ToString(all)), all);
    EXPECT_EQ(Win1251ToString("\xC0\xFF\xA8\xB9\x88"), QStringLiteral("АяЁ№€"));
    // The check mark and the emoji are not in 1251, and each becomes a single '?'. The emoji gives
    // one '?' even though it takes two UTF-16 units.
    EXPECT_EQ(StringToWin1251(QStringLiteral("Чек №1 ✓😀")),
        QByteArray("\xD7\xE5\xEA \xB9"
                   "1 ??"));
}

TEST(TcpPort, DecodeEncodeRoundTripForEveryCode)
{
    EXPECT_EQ(DecodeTCPPort(0x00), 48);
    EXPECT_EQ(DecodeTCPPort(0x1F), 0x103F);
    EXPECT_EQ(EncodeTCPPort(0xF1C5), 0xF5);
    // Each of the 256 codes decodes to a port that encodes back to the same code.
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(EncodeTCPPort(DecodeTCPPort(static_cast<quint8>(c))), c);
}

TEST(Texts, FlagsAndEmptyValues)
{
    EXPECT_EQ(BoolToYesNo(true), QStringLiteral("[да]"));
    EXPECT_EQ(BoolToYesNo(false), QStringLiteral("[нет]"));
    EXPECT_EQ(GetBitStr(0x80000000u, 31), QStringLiteral("[да]"));
    EXPECT_EQ(GetBitStr(0x80000000u, 30), QStringLiteral("[нет]"));
    // Empty identifiers show as placeholder text instead of a blank, and non-empty ones pass
    // through unchanged.
    EXPECT_EQ(GetINN(""), QStringLiteral("не задан"));
    EXPECT_EQ(GetINN("7700000000"), "7700000000");
    EXPECT_EQ(GetRNM(""), QStringLiteral("не задан"));
    EXPECT_EQ(GetSerialNumber(""), QStringLiteral("не введен"));
    EXPECT_EQ(GetSerialNumber("0012"), "0012");
    EXPECT_EQ(GetRes(QStringLiteral("Отчет")), QStringLiteral("Отчет"));
}
