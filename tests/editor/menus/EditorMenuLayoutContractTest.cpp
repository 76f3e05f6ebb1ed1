#include "tests/support/LayoutContract.h"

#include <gtest/gtest.h>

// The nodes the editor menu finds in its layout.
namespace {

using K = LayoutNodeKind;

TEST(EditorMenuLayouts, TheEditorMenuHoldsTheNodesTheCodeFinds) {
    LayoutContractFixture layouts;
    std::vector<LayoutContractRow> rows = {
        {{}, K::Node, {0, 0}},
        // The thumbnail's area sizes the picture.
        {{10}, K::Node, {220, 110}},
        // The name: the field's place, the button's item under its menu, the two markers.
        {{20}, K::Node},
        {{20, 10}, K::Node},
        {{20, 20, 0}, K::Menu},
        {{20, 20, 0, 0}, K::MenuItem},
        {{20, 30}, K::Sprite},
        {{20, 40}, K::Sprite},
        // The settings area's clip rectangle sizes the settings view.
        {{40, 10}, K::Node, {260, 150}},
        {{30, 101}, K::Node},
        {{100}, K::Node},
    };
    // Every card: its menu with its item, and its label.
    for (int32_t card : {10, 11, 12, 13, 20, 30}) {
        rows.push_back({{30, card}, K::Node});
        rows.push_back({{30, card, 101}, K::Menu});
        rows.push_back({{30, card, 101, 101}, K::MenuItem});
        rows.push_back({{30, card, 102}, K::BMFontLabel});
    }
    EXPECT_TRUE(checkLayoutContract("editor-menu", rows));
}

} // namespace
