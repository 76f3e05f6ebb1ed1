/*
 * Checks the layouts of the publish flow against tables of the nodes that code looks up in them.
 * One fixture serves the seven checks: each call names a layout and lists rows of a child path
 * from the layout's root and the kind of node expected there, and some container rows add a pair
 * of numbers. The checks use EXPECT, so a broken layout is reported and the ones after it are
 * still examined. A layout edited without its table, or a lookup path changed in only one of the
 * two, shows up here.
 */
#include "tests/support/LayoutContract.h"

#include <gtest/gtest.h>

// The nodes the publish flow finds in its layouts.
namespace {

using K = LayoutNodeKind;

// A path is read from the outside in: {1000, 100, 0} is child 0 of child 100 of child 1000. A node
// moved under another parent therefore breaks its row even when its own tag stays the same.
TEST(PublishLayouts, EveryScreenHoldsTheNodesTheFlowFinds) {
    // The fixture is built before the first check and stays alive through the last one, so the
    // layouts are examined in the same surroundings.
    LayoutContractFixture layouts;
    // A button: its plate is the menu's item (child 100, 0) and its label child 1337.
    EXPECT_TRUE(checkLayoutContract("editor-publish-start", {
                                                                {{2}, K::Node},
                                                                {{2, 101}, K::BMFontLabel},
                                                                {{1000, 100, 0}, K::MenuItem},
                                                                {{1000, 1337}, K::BMFontLabel},
                                                            }));
    // The text of this screen is reached at {2, 101}, the path the start screen uses too. The flow
    // test reads that label to find the measured frame rate in it.
    EXPECT_TRUE(checkLayoutContract("editor-publish-low-perf", {
                                                                   {{2, 101}, K::BMFontLabel},
                                                                   {{42, 42}, K::BMFontLabel},
                                                                   {{1000, 100, 0}, K::MenuItem},
                                                                   {{1000, 1337}, K::BMFontLabel},
                                                               }));
    // Three picture frames with their selection markers, the capture button with its label.
    EXPECT_TRUE(checkLayoutContract("editor-publish-screens", {
                                                                  {{0}, K::Node, {256, 192}},
                                                                  {{0, 0}, K::Sprite},
                                                                  {{1}, K::Node, {256, 192}},
                                                                  {{1, 0}, K::Sprite},
                                                                  {{2}, K::Node, {256, 192}},
                                                                  {{2, 0}, K::Sprite},
                                                                  {{4}, K::Node, {320, 50}},
                                                                  {{4, 10}, K::BMFontLabel},
                                                                  {{42, 42}, K::BMFontLabel},
                                                                  {{1000, 100, 0}, K::MenuItem},
                                                                  {{1000, 1337}, K::BMFontLabel},
                                                              }));
    // Two menu items are needed here, under 2 and under 3, because the preview of a screenshot is
    // answered by one of two handlers, yes or no. The items sit one level deeper than a plain
    // button's row suggests: child 0 of child 0.
    EXPECT_TRUE(checkLayoutContract("editor-publish-capture", {
                                                                  {{1}, K::Node, {400, 300}},
                                                                  {{42, 42}, K::BMFontLabel},
                                                                  {{2, 0, 0}, K::MenuItem},
                                                                  {{3, 0, 0}, K::MenuItem},
                                                              }));
    // The field group: the field's container, the tick, the spinner, the warning and the problem
    // marker; the continue button.
    EXPECT_TRUE(checkLayoutContract("editor-publish-nick", {
                                                               {{30, 10}, K::BMFontLabel},
                                                               {{20, 10}, K::Node, {300, 44}},
                                                               {{20, 20}, K::Sprite},
                                                               {{20, 30}, K::Sprite},
                                                               {{20, 50}, K::Sprite},
                                                               {{20, 40, 10}, K::BMFontLabel},
                                                               {{10, 100, 0}, K::MenuItem},
                                                               {{10, 1337}, K::BMFontLabel},
                                                           }));
    // Most paths run through child 1, the panel that holds the level's name and the texts around
    // it. The row for 999 accepts a node of whatever kind, so only its presence is checked. The
    // publish button at 1000 has the same two rows as the buttons of the start and picture
    // screens.
    EXPECT_TRUE(checkLayoutContract("editor-publish-confirm", {
                                                                  {{0}, K::Node},
                                                                  {{100, 101}, K::BMFontLabel},
                                                                  {{1, 1000, 10}, K::BMFontLabel},
                                                                  {{1, 1001, 10}, K::BMFontLabel},
                                                                  {{1, 1002, 10}, K::BMFontLabel},
                                                                  {{1, 1003}, K::Node, {300, 40}},
                                                                  {{1, 30}, K::Sprite},
                                                                  {{1, 40}, K::Sprite},
                                                                  {{1, 50, 10}, K::BMFontLabel},
                                                                  {{999}, K::Any},
                                                                  {{1000, 100, 0}, K::MenuItem},
                                                                  {{1000, 1337}, K::BMFontLabel},
                                                              }));
    // The edit icon is a layout of its own: its root holds the menu itself as child 0, with the
    // item directly inside it, so the path is one step shorter than a button's.
    EXPECT_TRUE(checkLayoutContract("edit-icon", {
                                                     {{0}, K::Menu},
                                                     {{0, 0}, K::MenuItem},
                                                 }));
}

} // namespace
