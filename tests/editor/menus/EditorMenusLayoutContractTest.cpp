#include "tests/support/LayoutContract.h"

#include <gtest/gtest.h>

// The nodes the new-level wizard and the help panel find in their layouts.
namespace {

using K = LayoutNodeKind;

TEST(EditorMenusLayouts, TheWizardAndTheHelpPanelHoldTheNodesTheCodeFinds) {
    LayoutContractFixture layouts;
    // The previous and next buttons (hit-tested by their boxes), the next button's done marker, the
    // page area that sizes the pages, and the back button's item.
    EXPECT_TRUE(checkLayoutContract("editor-wizard", {
                                                         {{}, K::Node, {0, 0}},
                                                         {{0}, K::Sprite},
                                                         {{1}, K::Sprite},
                                                         {{1, 1}, K::Any},
                                                         {{2}, K::Node, {560, 200}},
                                                         {{3}, K::Menu},
                                                         {{3, 0}, K::MenuItem},
                                                     }));
    // Four buttons, each with its label and the item in its menu; the hint panel with its title and
    // the text area whose label shows the hint.
    EXPECT_TRUE(checkLayoutContract("editor-menu-help", {
                                                            {{}, K::Node, {0, 0}},
                                                            {{200}, K::Node, {340, 44}},
                                                            {{200, 102}, K::BMFontLabel},
                                                            {{200, 101, 0}, K::MenuItem},
                                                            {{201}, K::Node, {340, 44}},
                                                            {{201, 102}, K::BMFontLabel},
                                                            {{201, 101, 0}, K::MenuItem},
                                                            {{202}, K::Node, {340, 44}},
                                                            {{202, 102}, K::BMFontLabel},
                                                            {{202, 101, 0}, K::MenuItem},
                                                            {{203}, K::Node, {340, 44}},
                                                            {{203, 102}, K::BMFontLabel},
                                                            {{203, 101, 0}, K::MenuItem},
                                                            {{1000}, K::Node, {500, 100}},
                                                            {{1000, 100}, K::BMFontLabel},
                                                            {{1000, 200}, K::Node, {480, 64}},
                                                            {{1000, 200, 0}, K::BMFontLabel},
                                                        }));
}

} // namespace
