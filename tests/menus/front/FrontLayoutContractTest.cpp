// The main menu's layout documents of the sample data against what the menu finds in them by tag.
#include "tests/support/LayoutContract.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using K = LayoutNodeKind;

// A mode or editor button: a sized node holding its menu item (101/101) and its label (102).
std::vector<LayoutContractRow> modeButton(std::vector<int32_t> path, engine::Size size) {
    // Builds the longer tag paths from copies, since the path itself is still needed for the
    // label. For {200, 200, 101} the menu is {200, 200, 101, 101}, the item {200, 200, 101, 101,
    // 101} and the label {200, 200, 101, 102}.
    std::vector<int32_t> menu = path;
    menu.push_back(101);
    std::vector<int32_t> item = menu;
    item.push_back(101);
    std::vector<int32_t> label = path;
    label.push_back(102);
    // Only the button's own node is listed with a size.
    return {{path, K::Node, size}, {menu, K::Menu}, {item, K::MenuItem}, {label, K::BMFontLabel}};
}

// Flattens the groups into one list and keeps their order, so single rows and whole buttons can be
// mixed in one contract.
std::vector<LayoutContractRow> join(std::vector<std::vector<LayoutContractRow>> parts) {
    std::vector<LayoutContractRow> rows;
    for (auto& part : parts)
        rows.insert(rows.end(), part.begin(), part.end());
    return rows;
}

// The layout's name without its extension, and the nodes it has to hold. A row's path lists tags
// from the root downwards; an empty path stands for the root itself.
struct ContractCase {
    const char* name;
    std::vector<LayoutContractRow> rows;
};

// One entry for each layout document. A tag path that changes in a layout has to change here and
// in the menu code that looks it up.
std::vector<ContractCase> contracts() {
    // The three mode buttons take the big size, the options and exit buttons (104 and 105) the
    // small one. The editor panel's button gives its own width of 200.
    const engine::Size big(240, 56);
    const engine::Size small(160, 48);
    return {
        {"main-menu-main", join({{{{200}, K::Node}, {{200, 100}, K::Node}, {{200, 200}, K::Node}},
                                 modeButton({200, 200, 101}, big),
                                 modeButton({200, 200, 102}, big),
                                 modeButton({200, 200, 103}, big),
                                 modeButton({200, 200, 104}, small),
                                 modeButton({200, 200, 105}, small)})},
        {"main-menu-main-compact", join({{{{200, 100}, K::Node}, {{200, 200}, K::Node}},
                                         modeButton({200, 200, 101}, big),
                                         modeButton({200, 200, 102}, big),
                                         modeButton({200, 200, 103}, big)})},
        {"main-menu-editor", join({{{{200, 200}, K::Node},
                                    {{200, 200, 102}, K::Node},
                                    {{10}, K::Node},
                                    {{30}, K::Node},
                                    {{30, 10, 10}, K::BMFontLabel},
                                    {{30, 20, 10, 10}, K::MenuItem},
                                    {{30, 30, 10, 10}, K::MenuItem},
                                    {{30, 20, 20, 10}, K::Sprite},
                                    {{30, 20, 20, 20}, K::Node, {100, 56}},
                                    {{30, 20, 20, 30}, K::TTFLabel},
                                    {{30, 20, 20, 40}, K::TTFLabel},
                                    {{30, 20, 20, 100}, K::Sprite},
                                    {{30, 30, 20, 10}, K::Sprite},
                                    {{30, 30, 20, 20}, K::Node, {100, 56}},
                                    {{30, 30, 20, 30}, K::TTFLabel},
                                    {{30, 30, 20, 40}, K::TTFLabel},
                                    {{30, 30, 20, 100}, K::Sprite}},
                                   modeButton({200, 200, 101}, {200, 56})})},
        {"promo-icon", {{{}, K::Node, {64, 64}}, {{0}, K::Menu}, {{0, 0}, K::MenuItem}}},
        {"options-icon", {{{}, K::Node, {52, 52}}, {{0}, K::Menu}, {{0, 0}, K::MenuItem}, {{1}, K::Sprite}}},
        {"social-icon",
         {{{}, K::Node, {52, 52}},
          {{0}, K::Menu},
          {{0, 0}, K::MenuItem},
          {{1}, K::Sprite},
          {{2}, K::Sprite}}},
        {"menu-main-stats",
         {{{1}, K::BMFontLabel},
          {{2}, K::BMFontLabel},
          {{3}, K::BMFontLabel},
          {{4}, K::BMFontLabel},
          {{10, 0}, K::MenuItem},
          {{11, 0}, K::MenuItem},
          {{12, 0}, K::MenuItem},
          {{700}, K::BMFontLabel},
          {{701}, K::BMFontLabel},
          {{702}, K::BMFontLabel},
          {{703}, K::BMFontLabel}}},
        {"continue-or-main-menu-popup",
         {{{0}, K::Node},
          {{0, 0}, K::BMFontLabel},
          {{0, 1, 0}, K::MenuItem},
          {{1}, K::Node},
          {{1, 0}, K::BMFontLabel},
          {{1, 1, 0}, K::MenuItem},
          {{5}, K::BMFontLabel}}},
    };
}

TEST(FrontLayoutContractTest, EveryMenuLayoutHoldsWhatTheMenuFindsInIt) {
    // Made before the first check and kept until the last one.
    LayoutContractFixture layouts;
    // Uses EXPECT, so a layout that breaks its contract does not hide the results of those after
    // it.
    for (const ContractCase& contract : contracts())
        EXPECT_TRUE(checkLayoutContract(contract.name, contract.rows));
}

// The compact main panel has no options and exit buttons.
TEST(FrontLayoutContractTest, TheCompactPanelHasOnlyTheModeButtons) {
    // Any kind of node would satisfy these rows, so a false result speaks for a tag that is absent
    // and not for a node of another kind. The test above shows that the same layout passes with
    // its three mode buttons.
    LayoutContractFixture layouts;
    EXPECT_FALSE(checkLayoutContract("main-menu-main-compact", {{{200, 200, 104}, K::Any}}));
    EXPECT_FALSE(checkLayoutContract("main-menu-main-compact", {{{200, 200, 105}, K::Any}}));
}

} // namespace
