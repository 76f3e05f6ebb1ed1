#include "tests/support/LayoutContract.h"

#include <gtest/gtest.h>

// The nodes the editor's settings panel finds in its layouts.
namespace {

using K = LayoutNodeKind;

TEST(EditorLayouts, TheSettingsPanelAndTheBackIconHoldTheNodesTheCodeFinds) {
    LayoutContractFixture layouts;
    // The frame with its title and its inner area, which sizes the list.
    EXPECT_TRUE(checkLayoutContract("editor-menu-settings", {
                                                                {{}, K::Node, {0, 0}},
                                                                {{100}, K::Node},
                                                                {{100, 1}, K::BMFontLabel},
                                                                {{100, 10000}, K::Node, {480, 340}},
                                                            }));
    // The menu with its item, and the key hint the code hides.
    EXPECT_TRUE(checkLayoutContract("back-icon", {
                                                     {{}, K::Node, {64, 64}},
                                                     {{0}, K::Menu},
                                                     {{0, 0}, K::MenuItem},
                                                     {{1}, K::Any},
                                                 }));
}

} // namespace
