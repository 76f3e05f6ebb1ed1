/*
 * Checks the layout files of the sample data against the nodes that the pack and level screens
 * look up, so that a changed layout fails here by name and not inside a screen. One test runs a
 * table of expected nodes through checkLayoutContract; the other loads the level card's layout and
 * makes sure certain tags are still free.
 */
#include "tests/support/LayoutContract.h"

namespace {

using K = LayoutNodeKind;

// The nodes the pack and level screens find by tag in the sample data's layouts.
TEST(PackLayoutContractTest, EveryLayoutHoldsTheNodesItsScreenFinds) {
    LayoutContractFixture layouts;
    struct Layout {
        const char* name;
        std::vector<LayoutContractRow> rows;
    };
    // Each row starts with the path of tags from the root: {1, 0, 0} goes through tag 1, then 0,
    // then 0, and an empty path is the root itself. A size follows where one is part of the
    // contract.
    const Layout documents[] = {
        {"total-clones-monitor",
         {{{0}, K::BMFontLabel},
          {{1}, K::Node, {64, 64}},
          {{1, 0}, K::Menu},
          {{1, 0, 0}, K::MenuItem},
          {{1, 1}, K::Sprite},
          {{1, 2}, K::Node, {24, 24}}}},
        {"levelpack", {{{22}, K::BMFontLabel}, {{23}, K::Node}, {{30, 0, 0}, K::MenuItem}}},
        {"story-extra-separator", {{{}, K::Node, {120, 320}}, {{2}, K::BMFontLabel}, {{3}, K::BMFontLabel}}},
        {"menu-levelpack-monitor",
         {{{}, K::Node, {300, 360}},
          {{0}, K::Node},
          {{1}, K::BMFontLabel},
          {{2}, K::BMFontLabel},
          {{3}, K::BMFontLabel},
          {{4}, K::Sprite},
          {{5}, K::Sprite},
          {{6}, K::BMFontLabel},
          {{7}, K::BMFontLabel},
          {{8}, K::BMFontLabel}}},
        {"levellist-title", {{{22}, K::BMFontLabel}, {{30, 0, 0}, K::MenuItem}}},
        {"sp-level-monitor",
         {{{}, K::Node, {150, 171}},
          {{1}, K::Node, {40, 24}},
          {{1, 1}, K::Sprite},
          {{1, 2}, K::BMFontLabel},
          {{23}, K::Sprite}}},
    };
    for (const Layout& layout : documents) {
        SCOPED_TRACE(layout.name);
        EXPECT_TRUE(checkLayoutContract(layout.name, layout.rows));
    }
}

// The card adds its picture as child 0 and its title as child 1 of its own: the layout has neither.
TEST(PackLayoutContractTest, TheLevelCardsLayoutLeavesTheTagsTheCardAdds) {
    LayoutContractFixture layouts;
    engine::Node* root = loadLayoutFile("sp-level-monitor.ccbi", nullptr);
    ASSERT_NE(root, nullptr);
    // Tag 1 is already taken by the 40 x 24 node in the table above, so the tags that must stay
    // free are 0 and 1000.
    EXPECT_EQ(root->findChildByTag(0), nullptr);
    EXPECT_EQ(root->findChildByTag(1000), nullptr);
}

} // namespace
