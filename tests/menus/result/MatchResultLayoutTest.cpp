#include "tests/support/LayoutContract.h"

#include <gtest/gtest.h>

// The nodes the pages of a multiplayer round find by tag in "menu-mp-result": the header, four rows
// of name, points and bonus labels, the winner line, the round buttons (each a menu whose item
// carries its label) and the level selection and replay buttons.
TEST(MatchResultLayout, HoldsTheNodesThePagesFind) {
    using K = LayoutNodeKind;
    LayoutContractFixture layouts;
    std::vector<LayoutContractRow> rows = {
        {{3}, K::BMFontLabel},
        {{0}, K::BMFontLabel},
        {{1}, K::Sprite},
        {{66}, K::Node},
        {{66, 0}, K::Menu},
        {{66, 0, 0}, K::MenuItem},
        {{66, 0, 0, 10}, K::Label},
        {{66, 1}, K::Menu},
        {{66, 1, 0}, K::MenuItem},
        {{66, 1, 0, 10}, K::Label},
        {{845}, K::Any},
    };
    for (int32_t row = 0; row < 4; ++row) {
        for (int32_t first : {4, 8, 12})
            rows.push_back({{first + row}, K::BMFontLabel});
    }
    for (int32_t button : {400, 432}) {
        rows.push_back({{button}, K::Node});
        rows.push_back({{button, 100, 0}, K::MenuItem});
        rows.push_back({{button, 1}, K::Label});
    }
    EXPECT_TRUE(checkLayoutContract("menu-mp-result.ccbi", rows));
}
