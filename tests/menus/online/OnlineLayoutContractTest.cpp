/*
 * Checks the sample layouts against tables of the nodes that the online level list and its cards
 * look up, so a layout edit that moves or retypes one fails here. Each table goes to
 * checkLayoutContract under its layout's name.
 */
#include "tests/support/LayoutContract.h"

namespace {

using K = LayoutNodeKind;

// The nodes the online level list and its cards find by tag in the sample data's layouts.
TEST(OnlineLayoutContractTest, EveryLayoutHoldsTheNodesItsScreenFinds) {
    LayoutContractFixture layouts;
    struct Layout {
        const char* name;
        std::vector<LayoutContractRow> rows;
    };
    // A row is a path of tags from the root, the node's kind and, where given, its size. An empty
    // path is the root; {10, 20, 30} is tag 30 inside 20 inside 10.
    const Layout documents[] = {
        {"help-icon", {{{}, K::Node, {96, 96}}, {{0}, K::Menu}, {{0, 0}, K::MenuItem}}},
        {"eternalday-intro",
         {{{40}, K::Node},
          {{40, 10}, K::BMFontLabel},
          {{40, 20}, K::Sprite},
          {{10}, K::Node},
          {{10, 10}, K::Node, {280, 88}},
          {{10, 10, 0, 0}, K::MenuItem},
          {{10, 10, 30}, K::BMFontLabel},
          {{10, 20}, K::Node, {280, 88}},
          {{10, 20, 0, 0}, K::MenuItem},
          {{10, 20, 30}, K::BMFontLabel}}},
        {"online-sp-level-monitor",
         {{{}, K::Node, {180, 240}},
          {{-100}, K::Sprite},
          {{300}, K::Node, {180, 52}},
          {{300, 100}, K::BMFontLabel},
          {{300, 101}, K::BMFontLabel},
          {{400}, K::Node, {150, 36}},
          {{100}, K::Node, {80, 36}},
          {{100, 100}, K::Sprite},
          {{100, 101}, K::BMFontLabel},
          {{200}, K::Sprite},
          {{500}, K::Sprite}}},
    };
    for (const Layout& layout : documents) {
        SCOPED_TRACE(layout.name);
        EXPECT_TRUE(checkLayoutContract(layout.name, layout.rows));
    }
}

} // namespace
