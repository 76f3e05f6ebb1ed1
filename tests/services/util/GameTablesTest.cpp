/*
 * Compares two lookups with values written out by hand: blend mode index to a pair of GL factors,
 * and level number to whether it is a credits level. Each failure prints the index or level that
 * caused it.
 */
#include "services/util/GameTables.h"

#include <gtest/gtest.h>

namespace {

TEST(GameTablesTest, BlendModes) {
    // The GL factors by number, so that the expectations do not come from the table's own constants.
    const uint32_t ZERO = 0, ONE = 1, SRC_COLOR = 0x0300, ONE_MINUS_SRC_COLOR = 0x0301, SRC_ALPHA = 0x0302,
                   ONE_MINUS_SRC_ALPHA = 0x0303, DST_COLOR = 0x0306, ONE_MINUS_DST_COLOR = 0x0307;
    struct Case {
        int index;
        uint32_t source, destination;
    };
    const Case cases[] = {
        {0, SRC_ALPHA, ONE_MINUS_SRC_ALPHA},
        {1, ONE, ONE_MINUS_SRC_ALPHA},
        {2, SRC_ALPHA, ONE},
        {3, ONE, ONE},
        {4, ONE, ONE},
        {5, DST_COLOR, ONE},
        {6, DST_COLOR, SRC_ALPHA},
        {7, SRC_ALPHA, ONE_MINUS_SRC_COLOR},
        {8, ZERO, SRC_COLOR},
        {9, ONE_MINUS_DST_COLOR, ONE},
        {10, ONE, ZERO},
        {11, ONE, ONE_MINUS_SRC_ALPHA},
        {-1, ONE, ONE_MINUS_SRC_ALPHA},
    };
    // Index -1 is no listed mode and is expected to give the same pair as modes 1 and 11.
    for (const Case& c : cases) {
        BlendFunc blend = blendFuncForMode(c.index);
        EXPECT_EQ(blend.source, c.source) << c.index;
        EXPECT_EQ(blend.destination, c.destination) << c.index;
    }
    // A value that already is a GL factor must come back unchanged.
    EXPECT_EQ(glBlendFactorFromValue(0x0302), 0x0302u);
}

TEST(GameTablesTest, CreditsLevels) {
    for (int level : {222, 366, 384, 412, 534, 1699, 1701, 1703, 1746, 1748, 1772, 1785, 1795, 1807})
        EXPECT_TRUE(isCreditsLevel(level)) << level;
    // Most misses touch a hit, such as 1747 between 1746 and 1748, so a range in place of single
    // numbers would fail.
    for (int level : {0, 221, 1698, 1704, 1747, 1808})
        EXPECT_FALSE(isCreditsLevel(level)) << level;
}

} // namespace
