/*
 * Checks the table of reason codes: 23 entries on bits 0 to 21 and 31, each with non-empty text
 * that ReasonCodeText returns for its bit, and empty text for any bit not in the table.
 */
#include "QtPrinters.h"
#include "common/text/ReasonCodes.h"

#include <gtest/gtest.h>

TEST(ReasonCodeTexts, TwentyThreeReasonsOnBitsZeroToTwentyOneAndThirtyOne)
{
    const std::vector<TReasonCode>& codes = ReasonCodes();
    ASSERT_EQ(codes.size(), 23u);
    for (size_t i = 0; i < 22; ++i)
        EXPECT_EQ(codes[i].bit, int(i));
    EXPECT_EQ(codes[22].bit, 31);
    for (const TReasonCode& code : codes) {
        EXPECT_FALSE(code.text.isEmpty()) << code.bit;
        EXPECT_EQ(ReasonCodeText(code.bit), code.text) << code.bit;
    }
    EXPECT_EQ(ReasonCodeText(0), "Замена фискального накопителя");
    EXPECT_EQ(ReasonCodeText(8),
        "Изменение номера автоматического устройства для расчетов, в составе которого применяется ККТ");
    EXPECT_EQ(ReasonCodeText(21), "Изменение версии ФФД");
    EXPECT_EQ(ReasonCodeText(31), "Иные причины");
    // Bits 22 and 30 fall in the gap, while -1 and 32 lie outside the range.
    for (const int bit : {-1, 22, 30, 32})
        EXPECT_TRUE(ReasonCodeText(bit).isEmpty()) << bit;
}
