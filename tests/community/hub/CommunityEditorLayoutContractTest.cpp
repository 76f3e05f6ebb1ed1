/*
 * Checks three named layout documents against tables of expected nodes, each row pairing a path of
 * tags with a node kind and, in one row, a pair of numbers. The hub's table is assembled first,
 * partly by a loop, and the two shorter ones are written out in place. One loop then passes every
 * table to checkLayoutContract.
 */
#include "tests/support/LayoutContract.h"

namespace {

using K = LayoutNodeKind;

// The nodes the creation hub, its submenu and the level cards find by tag in the sample data's layouts.
TEST(CommunityEditorLayoutContractTest, EveryLayoutHoldsTheNodesItsScreenFinds) {
    LayoutContractFixture layouts;
    std::vector<LayoutContractRow> hub = {{{}, K::Node}};
    // The five entries share one inner shape, so each adds three rows: entry 30 gives {30}, {30,
    // 1, 0} and {30, 10, 20, 10}. With the root row and the 11 rows below, the hub has 27.
    for (int32_t entry : {10, 20, 30, 40, 50}) {
        hub.push_back({{entry}, K::Node});
        hub.push_back({{entry, 1, 0}, K::MenuItem});
        hub.push_back({{entry, 10, 20, 10}, K::BMFontLabel});
    }
    const std::vector<LayoutContractRow> panelAndCard = {{{1000}, K::Node},
                                                         {{1000, 10, 1}, K::BMFontLabel},
                                                         {{1000, 20, 1}, K::BMFontLabel},
                                                         {{1000, 30, 20}, K::BMFontLabel},
                                                         {{1000, 30, 10}, K::Sprite},
                                                         {{1000, 40, 20}, K::BMFontLabel},
                                                         {{1000, 40, 10}, K::Sprite},
                                                         {{2000}, K::Node},
                                                         {{2000, 10}, K::Node},
                                                         {{2000, 20}, K::BMFontLabel},
                                                         {{2000, 30}, K::BMFontLabel}};
    hub.insert(hub.end(), panelAndCard.begin(), panelAndCard.end());
    struct Layout {
        const char* name;
        std::vector<LayoutContractRow> rows;
    };
    // The array copies hub, so its rows must be complete by here.
    const Layout documents[] = {
        {"editor-community-menu", hub},
        {"editor-community-submenu",
         {{{}, K::Node},
          {{10, 20}, K::BMFontLabel},
          {{20, 20}, K::BMFontLabel},
          {{10, 1, 0}, K::MenuItem},
          {{20, 1, 0}, K::MenuItem},
          {{30, 0}, K::MenuItem}}},
        {"editor-level-monitor",
         {{{}, K::Node, {180, 200}}, {{1}, K::Node}, {{1, 100}, K::BMFontLabel}, {{1, 1}, K::BMFontLabel}}},
    };
    for (const Layout& layout : documents) {
        // A failed EXPECT_TRUE lets the loop go on, so the trace is what tells the layouts apart
        // in the output.
        SCOPED_TRACE(layout.name);
        EXPECT_TRUE(checkLayoutContract(layout.name, layout.rows));
    }
}

} // namespace
