#include "tests/support/LayoutContract.h"

namespace {

// The layouts of the option screens hold what the screens look up in them: the panels' sizes (a tap
// outside a panel is back) and the title's label, counter and back button.
TEST(OptionLayoutsTest, EachLayoutKeepsItsContract) {
    LayoutContractFixture layouts;
    EXPECT_TRUE(checkLayoutContract("menu-options", {{{}, LayoutNodeKind::Node, {540, 580}}}));
    EXPECT_TRUE(checkLayoutContract("menu-language", {{{}, LayoutNodeKind::Node, {580, 620}}}));
    EXPECT_TRUE(checkLayoutContract("menu-title", {
                                                      {{22}, LayoutNodeKind::BMFontLabel},
                                                      {{521}, LayoutNodeKind::Node},
                                                      {{521, 22}, LayoutNodeKind::BMFontLabel},
                                                      {{100}, LayoutNodeKind::Menu},
                                                      {{100, 0}, LayoutNodeKind::MenuItem},
                                                  }));
}

} // namespace
