#include "common/text/gs1_parser.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <gtest/gtest.h>
#include <vector>

namespace {

const QByteArray GS(1, GS1_GROUP_SEPARATOR);
const QByteArray GTIN = "04600000000017";

int Parse(const QByteArray& code, TMarkingDesc& desc)
{
    // An exact-size copy, so that a read past the end shows under the sanitizer.
    std::vector<quint8> bytes(code.begin(), code.end());
    return parse_gs1(bytes.data(), quint16(bytes.size()), desc);
}

} // namespace

TEST(Gs1Parser, KindOfCodeByLength)
{
    const struct {
        QByteArray code;
        int result;
        quint16 type;
    } cases[] = {
        {"46000001", GS1_OK, GS1_TYPE_EAN8},
        {"4600000000007", GS1_OK, GS1_TYPE_EAN13},
        {"14600000000005", GS1_OK, GS1_TYPE_ITF14},
        {"RU-401301-AAA0000001", GS1_OK, GS1_TYPE_FUR},
        {"RU0401301-AAA0000001", GS1_BAD_FUR_CODE, 0},
        {"RU-4013010AAA0000001", GS1_BAD_FUR_CODE, 0},
        {"0104600000000017"
         "21abc",
            GS1_OK, GS1_TYPE_DATAMATRIX},
    };
    for (const auto& c : cases) {
        TMarkingDesc desc;
        EXPECT_EQ(Parse(c.code, desc), c.result) << c.code.constData();
        EXPECT_EQ(+desc.data_type, c.type) << c.code.constData();
    }
    TMarkingDesc tobacco;
    ASSERT_EQ(Parse("04600000000017-ABCDEF1234567X", tobacco), GS1_OK);
    EXPECT_TRUE(tobacco.is_crypto_tobacco);
    EXPECT_EQ(+tobacco.data_type, GS1_TYPE_DATAMATRIX);
    EXPECT_FALSE(tobacco.is_gtin_present); // no AI walk
}

TEST(Gs1Parser, AiSizes)
{
    const struct {
        unsigned value;
        int size;
    } cases[] = {
        {0, 2},
        {1, 2},
        {21, 2},
        {99, 2},
        {24, 3},
        {25, 3},
        {40, 3},
        {41, 3},
        {70, 4},
        {80, 4},
        {240, 3},
        {413, 3},
        {700, 4},
        {800, 4},
        {7003, 4},
        {8005, 4},
        {9100, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gs1_check_ai_size(c.value), c.size) << c.value;
}

TEST(Gs1Parser, FullCodeEndsAtSignature)
{
    const QByteArray code = "01" + GTIN + "21" + "5ABCd" + GS + "91" + "EE06" + GS + "92" + "c2lnbmF0dXJl";
    TMarkingDesc desc;
    ASSERT_EQ(Parse(code, desc), GS1_OK);
    EXPECT_TRUE(desc.is_gtin_present);
    EXPECT_TRUE(desc.is_serial_present);
    EXPECT_TRUE(desc.is_crypto_asymmetric);
    EXPECT_FALSE(desc.is_crypto_symmetric);
    EXPECT_FALSE(desc.is_sscc_present);
    EXPECT_EQ(+desc.kiz_id_offset, 0);
    EXPECT_EQ(+desc.serial_offset, 16);
    EXPECT_EQ(+desc.serial_size, 5);
    EXPECT_EQ(+desc.kpkiz_id_offset, 24);
    EXPECT_EQ(+desc.kpkiz_sign_offset, 31);
    EXPECT_EQ(+desc.data_type, GS1_TYPE_DATAMATRIX);
    EXPECT_EQ(GetGTIN(QString::fromLatin1(code)), QString::fromLatin1(GTIN));
}

TEST(Gs1Parser, ElementsAndOffsets)
{
    // A full-length serial is followed directly by the next AI.
    const QByteArray serial20 = "ABCDEFGHIJ0123456789";
    TMarkingDesc desc;
    ASSERT_EQ(Parse("01" + GTIN + "21" + serial20 + "91" + "EE06" + GS + "92" + "sig", desc), GS1_OK);
    EXPECT_EQ(+desc.serial_size, 20);
    EXPECT_TRUE(desc.is_crypto_asymmetric);
    EXPECT_EQ(+desc.kpkiz_id_offset, 38);

    // Three- and four-digit AIs, an expiry date, SSCC and the symmetric check code.
    ASSERT_EQ(Parse("00" + QByteArray(18, '1') + "240" + "abc" + GS + "8005" + "123456" + "17" + "261231" + GS + "93"
                      + "dGVz",
                  desc),
        GS1_OK);
    EXPECT_TRUE(desc.is_sscc_present);
    EXPECT_FALSE(desc.is_gtin_present);
    EXPECT_EQ(+desc.kiz_id_offset, 0);
    EXPECT_EQ(+desc.up_offset, 29); // first data character 31
    EXPECT_EQ(+desc.up_size, 6);
    EXPECT_TRUE(desc.is_expdate_present);
    EXPECT_EQ(+desc.expdate_offset, 37);
    EXPECT_TRUE(desc.is_crypto_symmetric);
    EXPECT_EQ(+desc.kpkiz_id_offset, 46);

    // An element cut by the end of the code ends there.
    ASSERT_EQ(Parse("01" + GTIN + "21" + "ABC", desc), GS1_OK);
    EXPECT_EQ(+desc.serial_size, 3);
}

TEST(Gs1Parser, Errors)
{
    const struct {
        QByteArray code;
        int result;
    } cases[] = {
        {"99" + QByteArray("123456789"), GS1_BAD_AI}, // AI not in the table
        {"01" + GTIN + "X1abc", GS1_BAD_AI}, // letter where an AI digit is expected
        {"01" + GTIN + "21" + GS + "91EE06", GS1_BAD_ELEMENT}, // separator right after a variable AI
        {"01" + GTIN + "21", GS1_BAD_ELEMENT}, // variable AI at the very end
        {"01" + GTIN + "21abc" + GS + GS, GS1_BAD_AI}, // separator where an AI is expected
    };
    for (const auto& c : cases) {
        TMarkingDesc desc;
        EXPECT_EQ(Parse(c.code, desc), c.result) << c.code.toHex().constData();
    }
}

TEST(Gs1Parser, GetGTIN)
{
    const struct {
        QString text;
        QString gtin;
    } cases[] = {
        {"4600000000007", ""}, // EAN-13
        {"0460000", ""}, // too short
        {"04600000000017-ABCDEF1234567X", "04600000000017"}, // tobacco: first 14
        {"00" + QString(18, '1') + "21abc", QString(14, QLatin1Char('1'))},
        {"21abcdef" + QString(QChar(0x1D)) + "91EE06", "abcdef" + QString(QChar(0x1D)) + "91EE06"}, // no 01/00
        {"99123456789", ""}, // parse error
        {"01046000000000", ""}, // 14 characters: ITF-14
        {"0104600000000", ""}, // 13 characters: EAN-13
        {"0104600000", "04600000"}, // fewer than 14 left
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetGTIN(c.text), c.gtin) << c.text.toStdString();
    // The group separator character passes as byte 0x1D.
    EXPECT_EQ(GetGTIN("01" + QString::fromLatin1(GTIN) + "21abc" + QChar(0x1D) + "91EE06" + QChar(0x1D) + "92sig"),
        QString::fromLatin1(GTIN));
}

TEST(Gs1Parser, RandomCodesNeverCrash)
{
    QRandomGenerator random(20261212);
    const QByteArray alphabet
        = QByteArray("0123456789012345678901234567890123456789") + GS + GS + "ABCxyz-" + '\0' + '\xFF';
    for (int round = 0; round < 20000; ++round) {
        const int length = int(random.bounded(160));
        QByteArray code(length, '\0');
        for (char& c : code)
            c = random.bounded(4) == 0 ? char(random.bounded(256)) : alphabet.at(int(random.bounded(alphabet.size())));
        // Valid prefixes now and then, so that the walk gets deep into the code.
        if (round % 3 == 0 && length > 16)
            code.replace(0, 16, "01" + GTIN);
        TMarkingDesc desc;
        const int result = Parse(code, desc);
        EXPECT_TRUE(
            result == GS1_OK || result == GS1_BAD_AI || result == GS1_BAD_ELEMENT || result == GS1_BAD_FUR_CODE);
        if (desc.is_serial_present) {
            EXPECT_LE(desc.serial_offset + 2 + desc.serial_size, length);
        }
        const QString gtin = GetGTIN(QString::fromLatin1(code));
        EXPECT_LE(gtin.size(), 14);
    }
}
