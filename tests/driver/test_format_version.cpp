#include "driver/FormatVersion.h"

#include <gtest/gtest.h>

// Each code against every test of the format version: a code past the latest version (the
// wizard's 255, "not chosen") or below the first passes none.
TEST(FormatVersion, EachCodePassesExactlyItsTests)
{
    struct TCase {
        int code;
        bool is105, from105, from11, from12;
    };
    const TCase cases[] = {
        {-1, false, false, false, false},
        {0, false, false, false, false}, // 1.0 beta
        {1, false, false, false, false}, // 1.0 new
        {2, true, true, false, false}, // 1.05
        {3, false, true, true, false}, // 1.1
        {4, false, true, true, true}, // 1.2
        {5, false, false, false, false},
        {255, false, false, false, false},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(IsFFD105(c.code), c.is105) << c.code;
        EXPECT_EQ(IsFFD105OrLater(c.code), c.from105) << c.code;
        EXPECT_EQ(IsFFD11OrLater(c.code), c.from11) << c.code;
        EXPECT_EQ(IsFFD12OrLater(c.code), c.from12) << c.code;
    }
}
