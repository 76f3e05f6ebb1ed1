// The contracts of the social family's layout documents: the nodes its screens find by tag path,
// of the class they expect, and the sizes they rely on.
#include "tests/support/LayoutContract.h"

#include <gtest/gtest.h>

namespace {

using K = LayoutNodeKind;

// The column of a leaderboard panel: header, two top rows and five friend rows (names and scores),
// and the two spinner anchors.
std::vector<LayoutContractRow> panelColumns(int columns) {
    std::vector<LayoutContractRow> rows = {{{}, K::Node, {870, 470}}};
    for (int j = 0; j < columns; ++j) {
        rows.push_back({{j}, K::Node, {155, 450}});
        rows.push_back({{j, 0}, K::BMFontLabel});
        for (int tag = 1; tag <= 14; ++tag)
            rows.push_back({{j, tag}, K::TTFLabel});
        rows.push_back({{j, 70}, K::Node});
        rows.push_back({{j, 71}, K::Node});
    }
    return rows;
}

TEST(SocialLayoutsTest, EveryDocumentKeepsItsContract) {
    LayoutContractFixture layouts;
    struct Case {
        const char* name;
        std::vector<LayoutContractRow> rows;
    };
    const Case cases[] = {
        {"menu-title", {{{22}, K::BMFontLabel}, {{521}, K::Node}, {{521, 22}, K::BMFontLabel}}},
        {"menu-stats", {{{}, K::Node, {540, 600}}, {{845}, K::Any}}},
        {"menu-achievements", {{{}, K::Node, {600, 560}}}},
        {"menu-achievements-small", {{{}, K::Node, {600, 440}}}},
        {"menu-social-icons",
         {{{0}, K::Menu},
          {{0, 0}, K::MenuItem},
          {{1}, K::BMFontLabel},
          {{2}, K::Menu},
          {{2, 0}, K::MenuItem},
          {{3}, K::Menu},
          {{3, 0}, K::MenuItem}}},
        {"menu-social-title",
         {{{22}, K::BMFontLabel}, {{521}, K::Node}, {{521, 22}, K::BMFontLabel}, {{56}, K::Node}}},
        {"menu-social-rate", {{{0}, K::BMFontLabel}}},
        {"menu-social-gc-1", panelColumns(1)},
        {"menu-social-gc", panelColumns(2)},
        {"menu-social-gc-3", panelColumns(3)},
        {"menu-leaderboards", {{{}, K::Node, {420, 560}}, {{155}, K::Label}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(checkLayoutContract(c.name, c.rows));
    }
}

} // namespace
