/*
 * Checks that the layouts named in a table hold the nodes that the screens look up. A row gives a
 * path of tags from the layout's root, the kind the node must have and, for some nodes, a size; an
 * empty path means the root itself. The rows of the tab bar, the report popup and the search cards
 * repeat a pattern, so loops build them first, and a single loop at the end checks the layouts by
 * name.
 */
#include "tests/support/LayoutContract.h"

namespace {

using K = LayoutNodeKind;

// The nodes the feed list, its cards, its buttons, the search page, the news, report and share popups find by
// tag in the sample data's layouts.
TEST(CommunityLayoutContractTest, EveryLayoutHoldsTheNodesItsScreenFinds) {
    // Nothing below names this object; it has to stay a local of the test so that what it sets up
    // lasts through the checks.
    LayoutContractFixture layouts;
    struct Layout {
        const char* name;
        std::vector<LayoutContractRow> rows;
    };
    // The tab number opens all five paths, so tab 2 gives 2, then 2/0, 2/0/0, 2/1/0 and 2/42.
    const auto tabRows = [](int32_t tab) {
        return std::vector<LayoutContractRow>{{{tab}, K::Node, {240, 72}},
                                              {{tab, 0}, K::Node},
                                              {{tab, 0, 0}, K::Sprite},
                                              {{tab, 1, 0}, K::MenuItem},
                                              {{tab, 42}, K::BMFontLabel}};
    };
    std::vector<LayoutContractRow> tabs = {{{}, K::Node, {760, 88}}};
    for (int32_t tab = 0; tab < 3; ++tab) {
        // Kept in a variable because both iterators of the insert must come from the same vector;
        // two calls would give two.
        const std::vector<LayoutContractRow> rows = tabRows(tab);
        tabs.insert(tabs.end(), rows.begin(), rows.end());
    }
    // Tag 101 occurs both at the root and under 100; the full path tells the two apart.
    std::vector<LayoutContractRow> reportRows = {{{}, K::Node},
                                                 {{100}, K::Node},
                                                 {{100, 101}, K::BMFontLabel},
                                                 {{101}, K::Node},
                                                 {{101, 101}, K::BMFontLabel}};
    // Three entries with tags 200 to 202, and the menu item in each carries the entry's own index:
    // 202/101/2 is the last.
    for (int32_t i = 0; i < 3; ++i) {
        const std::vector<LayoutContractRow> rows = {{{200 + i}, K::Node},
                                                     {{200 + i, 102}, K::BMFontLabel},
                                                     {{200 + i, 101}, K::Menu},
                                                     {{200 + i, 101, i}, K::MenuItem}};
        reportRows.insert(reportRows.end(), rows.begin(), rows.end());
    }
    std::vector<LayoutContractRow> searchCardRows = {{{}, K::Node}};
    // The cards differ only in their first tag. Three cards of six rows and the root make 19 rows.
    for (const int32_t card : {100, 200, 300}) {
        const std::vector<LayoutContractRow> rows = {
            {{card}, K::Node},           {{card, 0, 0, 0}, K::BMFontLabel}, {{card, 1}, K::BMFontLabel},
            {{card, 10, 10}, K::Sprite}, {{card, 20, 10}, K::Sprite},       {{card, 30, 10}, K::Sprite}};
        searchCardRows.insert(searchCardRows.end(), rows.begin(), rows.end());
    }
    const Layout documents[] = {
        {"community-feed-monitor",
         {{{}, K::Node, {280, 200}},
          {{0}, K::BMFontLabel},
          {{10}, K::Node, {96, 56}},
          {{20}, K::Node, {96, 56}},
          {{30}, K::Node, {232, 136}}}},
        {"community-level-monitor",
         {{{}, K::Node, {200, 270}},
          {{102}, K::BMFontLabel},
          {{103}, K::BMFontLabel},
          {{1}, K::Node},
          {{1, 2}, K::BMFontLabel},
          {{2}, K::BMFontLabel},
          {{23}, K::Sprite},
          {{600}, K::Node},
          {{600, 1}, K::Sprite},
          {{600, 5}, K::Sprite},
          {{601}, K::Node},
          {{601, 1}, K::Sprite},
          {{601, 5}, K::Sprite},
          {{1000}, K::Node},
          {{1000, 1001}, K::Node}}},
        {"editor-show-menu", tabs},
        {"community-news",
         {{{}, K::Node, {720, 460}}, {{20}, K::Node, {600, 340}}, {{10}, K::Menu}, {{10, 10}, K::MenuItem}}},
        {"search-icon", {{{}, K::Node}, {{0}, K::Menu}, {{0, 0}, K::MenuItem}}},
        {"news-icon", {{{}, K::Node}, {{0}, K::Menu}, {{0, 0}, K::MenuItem}}},
        {"community-report-level", reportRows},
        {"community-share-level",
         {{{}, K::Node},
          {{10}, K::Node},
          {{10, 10}, K::BMFontLabel},
          {{20}, K::Node, {320, 240}},
          {{30}, K::Node},
          {{40}, K::Node},
          {{40, 10}, K::BMFontLabel},
          {{50, 10, 10, 10}, K::BMFontLabel},
          {{50, 20, 10, 10}, K::BMFontLabel},
          {{50, 30, 10}, K::Node},
          {{50, 30, 10, 10}, K::Menu},
          {{50, 30, 10, 10, 10}, K::MenuItem},
          {{50, 30, 10, 0}, K::BMFontLabel},
          {{50, 30, 20}, K::Node},
          {{50, 30, 20, 20}, K::BMFontLabel},
          {{50, 30, 20, 10}, K::Sprite},
          {{50, 40, 10}, K::Node},
          {{50, 40, 10, 10, 10}, K::MenuItem},
          {{70, 10, 10}, K::MenuItem}}},
        {"community-search",
         {{{}, K::Node},
          {{100}, K::Node},
          {{400}, K::Node},
          {{400, 401, 0}, K::MenuItem},
          {{400, 402, 0}, K::BMFontLabel},
          {{10, 0, 0}, K::MenuItem}}},
        {"community-search-monitors", searchCardRows},
        {"total-clones-monitor",
         {{{}, K::Node},
          {{0}, K::BMFontLabel},
          {{1}, K::Node},
          {{1, 1}, K::Sprite},
          {{1, 0, 0}, K::MenuItem}}},
    };
    for (const Layout& layout : documents) {
        // The name is added to failure messages from the check, and since EXPECT_TRUE goes on
        // after a failure, one run reports the failing layouts together.
        SCOPED_TRACE(layout.name);
        EXPECT_TRUE(checkLayoutContract(layout.name, layout.rows));
    }
}

} // namespace
