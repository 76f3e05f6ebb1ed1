/*
 * Compares the layout files of the result screen with lists of the nodes that have to be in them.
 * A row is a path of tags from the root down, the kind of node expected there and, for some rows,
 * a pair of numbers. Small builders make the rows of buttons that share a shape, and the test
 * joins them into one list per layout before handing it to checkLayoutContract. A changed tag
 * therefore has to change both here and in the layout file.
 */
#include "tests/support/LayoutContract.h"

#include <gtest/gtest.h>

// The nodes the result screen finds by tag in each of its layouts. The buttons are a node holding a
// menu (tag 100) with its item (tag 0) and a label (tag 1); a community or editor button is a node
// whose child 10 holds its label and its menu.
namespace {

using K = LayoutNodeKind;

// For tag 400 the rows are the holder {400}, its item {400, 100, 0} and its label {400, 1}.
std::vector<LayoutContractRow> fittedButton(int32_t tag) {
    return {{{tag}, K::Node}, {{tag, 100, 0}, K::MenuItem}, {{tag, 1}, K::Label}};
}

// The label's tag is passed in because it differs between buttons: communityButton(101, 0) asks
// for the label at {101, 10, 0}, communityButton(400, 1) for the one at {400, 10, 1}.
std::vector<LayoutContractRow> communityButton(int32_t tag, int32_t label) {
    return {{{tag, 10}, K::Node}, {{tag, 10, 100, 0}, K::MenuItem}, {{tag, 10, label}, K::Label}};
}

// The parts are copied one after another in the order given, and a row that stands in two parts is
// kept twice.
std::vector<LayoutContractRow> joined(std::initializer_list<std::vector<LayoutContractRow>> parts) {
    std::vector<LayoutContractRow> rows;
    for (const auto& part : parts)
        rows.insert(rows.end(), part.begin(), part.end());
    return rows;
}

// These rows are asked of the single player and the multiplayer community layout alike, so a node
// that only one of them has must not be added here.
std::vector<LayoutContractRow> communityCommon() {
    std::vector<LayoutContractRow> rows = {
        {{100}, K::Node, {600, 70}},
        {{100, 100}, K::TTFLabel},
        {{100, 101}, K::TTFLabel},
        {{600, 400, 10, 100, 0}, K::MenuItem},
        {{300, 400, 10, 100, 0}, K::MenuItem},
        {{300, 300, 10, 100, 0}, K::MenuItem},
        {{10000}, K::Node, {400, 200}},
        {{3001}, K::Any},
        {{3002}, K::Any},
        {{452, 0, 0, 0}, K::MenuItem},
    };
    // The labels are looked up below node 10000, so label 201 here is a different node from the
    // button 201 at the root.
    for (int32_t tag : {201, 301, 401, 601, 701})
        rows.push_back({{10000, tag}, K::Label});
    // Both rows need sprites 1 to 3 and the five stars 11 to 15.
    for (int32_t row : {10, 20}) {
        rows.push_back({{20000, row, 1}, K::Sprite});
        rows.push_back({{20000, row, 2}, K::Sprite});
        rows.push_back({{20000, row, 3}, K::Sprite});
        for (int32_t star = 11; star <= 15; ++star)
            rows.push_back({{20000, row, star}, K::Sprite});
    }
    // Sprites 30 and 31 are asked of row 10 alone, hence outside the loop.
    rows.push_back({{20000, 10, 30}, K::Sprite});
    rows.push_back({{20000, 10, 31}, K::Sprite});
    return joined({rows, communityButton(201, 1), communityButton(400, 1), communityButton(101, 0),
                   communityButton(102, 0), communityButton(103, 1), communityButton(106, 1)});
}

} // namespace

TEST(ResultLayouts, EveryLayoutHoldsTheNodesTheScreenFinds) {
    LayoutContractFixture layouts;
    std::vector<LayoutContractRow> story = {
        {{845}, K::Any},
        {{452, 0}, K::Node, {64, 64}},
        {{452, 0, 0, 0}, K::MenuItem},
        {{452, 0, 1}, K::Sprite},
        {{452, 0, 2}, K::Sprite},
        {{7}, K::Label},
        {{8}, K::Label},
        {{9}, K::Label},
        {{354}, K::Label},
        {{10}, K::BMFontLabel},
        {{738, 0}, K::Label},
    };
    // Sprites 0, 1 and 2 go with labels 3, 4 and 5.
    for (int32_t i = 0; i < 3; ++i) {
        story.push_back({{i}, K::Sprite});
        story.push_back({{3 + i}, K::Label});
    }
    EXPECT_TRUE(checkLayoutContract("menu-sp-result.ccbi", joined({story, fittedButton(400), fittedButton(6),
                                                                   fittedButton(432), fittedButton(402)})));

    // The single player layout needs four more labels and one more node than the common rows; the
    // multiplayer one is checked against the common rows as they are.
    std::vector<LayoutContractRow> single = communityCommon();
    for (int32_t tag : {7, 8, 9, 354})
        single.push_back({{tag}, K::Label});
    single.push_back({{600, 400, 10, 10}, K::Any});
    EXPECT_TRUE(checkLayoutContract("community-results-menu.ccbi", single));
    EXPECT_TRUE(checkLayoutContract("community-results-menu-mp.ccbi", communityCommon()));

    // In this layout tag 100 is itself the text label, not a node holding two of them. Buttons 205
    // and 206 keep their menu under child 305 or 306 instead of 10, so communityButton cannot
    // describe them.
    EXPECT_TRUE(checkLayoutContract("editor-results-menu.ccbi", joined({{{{100}, K::TTFLabel},
                                                                         {{205, 305, 100, 0}, K::MenuItem},
                                                                         {{205, 305, 1}, K::Label},
                                                                         {{206, 306, 100, 0}, K::MenuItem},
                                                                         {{206, 306, 1}, K::Label},
                                                                         {{207}, K::Node, {256, 192}}},
                                                                        communityButton(200, 0),
                                                                        communityButton(201, 1),
                                                                        communityButton(202, 0)})));
}
