#include "tests/support/LayoutContract.h"

namespace {

using K = LayoutNodeKind;

// The player frame's key picture: the wide key (child 0) takes a long key name, the small key
// (child 1) a single character, each in its label at child 0.
TEST(LobbyLayoutContractTest, TheKeyPictureHoldsBothKeys) {
    LayoutContractFixture layouts;
    EXPECT_TRUE(checkLayoutContract("mp-controller-selection", {{{0}, K::Layer, {144, 40}},
                                                                {{0, 0}, K::BMFontLabel},
                                                                {{1}, K::Layer, {48, 40}},
                                                                {{1, 0}, K::BMFontLabel}}));
}

} // namespace
