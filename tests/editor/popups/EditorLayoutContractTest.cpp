/*
 * Guards the agreement between the editor's layouts and the code that looks nodes up in them by
 * tag. Each test creates a layout fixture, then hands checkLayoutContract a layout's name with a
 * table of rows and expects the whole table to hold. A row gives the path of tags from the
 * layout's root down to one node, the kind that node must have and, in some rows, its size. The
 * checks are EXPECTs, so a mismatch in one layout still lets the next one be checked, and the two
 * tests share no state.
 */
#include "tests/support/LayoutContract.h"

#include <gtest/gtest.h>

// The nodes the editor's settings panel, recovery popup and restore-point popup find in their layouts.
namespace {

using K = LayoutNodeKind;

// An empty path stands for the root, and {100, 1} for child 1 of child 100. A tag renumbered in a
// layout has to change in the lookup and in its row here together. K::Any on the key hint asks
// only that the node is there, since the code does no more than hide it.
TEST(EditorLayouts, TheSettingsPanelAndTheBackIconHoldTheNodesTheCodeFinds) {
    // Created before the first check and alive to the end of the test, so both layouts are checked
    // under one setup.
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

// In the recovery layout option n, counted from 0, has its container at tag 10 * (n + 1), its
// label at 20 and its item at 1, n. The third option is thus {30}, {30, 20} and {30, 1, 2}. The
// item's own tag tells the options apart, so it must not be the same in all four.
TEST(EditorLayouts, TheRecoveryAndRestorePointPopupsHoldTheNodesTheCodeFinds) {
    // Not every parent has a row of its own: {20, 1, 1} also fails when the menu at {20, 1} is
    // gone, because the path leads through it.
    LayoutContractFixture layouts;
    // The title and message in their containers; four options, each a container with its label and
    // the item of the option's number.
    EXPECT_TRUE(checkLayoutContract("editor-recover-popup", {
                                                                {{}, K::Node, {0, 0}},
                                                                {{0}, K::Node, {520, 44}},
                                                                {{0, 10}, K::BMFontLabel},
                                                                {{1}, K::Node, {520, 90}},
                                                                {{1, 10}, K::BMFontLabel},
                                                                {{10}, K::Node, {380, 50}},
                                                                {{10, 20}, K::BMFontLabel},
                                                                {{10, 1}, K::Menu},
                                                                {{10, 1, 0}, K::MenuItem},
                                                                {{20}, K::Node, {380, 50}},
                                                                {{20, 20}, K::BMFontLabel},
                                                                {{20, 1, 1}, K::MenuItem},
                                                                {{30}, K::Node, {380, 50}},
                                                                {{30, 20}, K::BMFontLabel},
                                                                {{30, 1, 2}, K::MenuItem},
                                                                {{40}, K::Node, {380, 50}},
                                                                {{40, 20}, K::BMFontLabel},
                                                                {{40, 1, 3}, K::MenuItem},
                                                            }));
    // The restore point box with its text, age and revert button; the new restore point's button;
    // the text below.
    EXPECT_TRUE(checkLayoutContract("editor-restore-point", {
                                                                {{}, K::Node, {0, 0}},
                                                                {{10, 10}, K::Node, {520, 150}},
                                                                {{10, 10, 20}, K::Node, {480, 44}},
                                                                {{10, 10, 20, 10}, K::BMFontLabel},
                                                                {{10, 10, 30}, K::BMFontLabel},
                                                                {{10, 10, 40, 1, 0}, K::MenuItem},
                                                                {{20}, K::Node, {380, 50}},
                                                                {{20, 30}, K::BMFontLabel},
                                                                {{20, 1, 0}, K::MenuItem},
                                                                {{40, 10}, K::Node, {520, 110}},
                                                                {{40, 10, 30}, K::BMFontLabel},
                                                            }));
}

} // namespace
