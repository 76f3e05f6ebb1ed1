/*
 * Checks the values a fresh setup starts with, and that copyFrom gives a copy which shares no
 * storage with its source.
 */
#include "services/start/GameSetup.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(GameSetupTest, DefaultsAndIndependentCopies) {
    GameSetup fresh;
    EXPECT_FALSE(fresh.coop);
    EXPECT_EQ(fresh.playerCount, 1);
    for (int slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(fresh.avatarIds[slot], -1);
        EXPECT_EQ(fresh.inputDevices[slot], -1);
        EXPECT_EQ(fresh.secondDeviceValues[slot], -1);
    }
    EXPECT_EQ(fresh.packId, -1);
    EXPECT_EQ(fresh.extraValue, -1);
    EXPECT_EQ(fresh.levelIndex, -1);
    EXPECT_TRUE(fresh.values.empty());

    auto source = std::make_unique<GameSetup>();
    // Each field set here differs from its default, so one that copyFrom left out would fail
    // below.
    source->coop = true;
    source->avatarIds[2] = 5;
    source->playerCount = 3;
    source->levelIndex = 4;
    source->values = {1, 2, 3};
    GameSetup copy;
    copy.copyFrom(*source);
    EXPECT_NE(copy.values.data(), source->values.data());
    // Changed after the copy was made: shared values would read 9, 2, 3 below.
    source->values[0] = 9;
    source.reset(); // the copy's values outlive their source
    EXPECT_EQ(copy.values, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_TRUE(copy.coop);
    EXPECT_EQ(copy.avatarIds[2], 5);
    EXPECT_EQ(copy.playerCount, 3);
    EXPECT_EQ(copy.levelIndex, 4);
}

} // namespace
