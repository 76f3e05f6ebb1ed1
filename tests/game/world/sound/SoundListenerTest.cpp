// The listener at the camera and the world's mixing values.
#include "game/world/sound/SoundListener.h"
#include "game/world/sound/WorldSoundState.h"

#include "tests/support/NullSound.h"
#include "tests/support/SoundFixtureFolder.h"

#include <gtest/gtest.h>

namespace {

// The positions go in as points and come out in metres: 64 points more in x move the listener by
// 1.0. The first call gives no velocity, because it has no earlier position to measure from.
TEST(SoundListenerTest, TheListenerFollowsTheCameraWithItsVelocity) {
    SoundFixtureFolder folder;
    NullSound sound{folder.tree.root};
    sound.data().initSound();
    SoundListener listener;

    listener.updateSoundListener(640.0f, 128.0f, 1.0f / 60.0f);
    ASSERT_TRUE(sound.backend->listener);
    auto at = *sound.backend->listener;
    EXPECT_FLOAT_EQ(at.position.x, 17.5f);
    EXPECT_FLOAT_EQ(at.position.y, 7.0f);
    EXPECT_FLOAT_EQ(at.position.z, -8.0f);
    EXPECT_FLOAT_EQ(at.velocity.x, 0.0f);
    EXPECT_FLOAT_EQ(at.forward.z, 1.0f);
    EXPECT_FLOAT_EQ(at.up.y, 1.0f);

    // The second step goes 64 points right and 32 down in half a second, so the velocity is 1.0 /
    // 0.5 = 2 in x and -0.5 / 0.5 = -1 in y.
    listener.updateSoundListener(704.0f, 96.0f, 0.5f);
    at = *sound.backend->listener;
    EXPECT_FLOAT_EQ(at.position.x, 18.5f);
    EXPECT_FLOAT_EQ(at.velocity.x, 2.0f);
    EXPECT_FLOAT_EQ(at.velocity.y, -1.0f);
    EXPECT_FLOAT_EQ(at.velocity.z, 0.0f);

    // A step of no time moves the listener without a velocity.
    listener.updateSoundListener(768.0f, 96.0f, 0.0f);
    at = *sound.backend->listener;
    EXPECT_FLOAT_EQ(at.position.x, 19.5f);
    EXPECT_FLOAT_EQ(at.velocity.x, 0.0f);

    // Without the sound nothing breaks.
    sound.data().shutdownSound();
    listener.updateSoundListener(0.0f, 0.0f, 1.0f);
}

TEST(WorldSoundStateTest, TheWorldsValuesBecomeThePlayCategorysMix) {
    SoundFixtureFolder folder;
    NullSound sound{folder.tree.root};
    struct Case {
        WorldSoundState state;
        float playVolume;
        float pitch;
        bool timeScapePaused;
    } cases[] = {
        {{0.0f, 1.0f, true, false}, 1.0f, 0.0f, false},
        {{-0.5f, 0.25f, true, true}, 0.25f, -0.5f, true},
        {{1.0f, 0.8f, false, false}, 0.0f, 1.0f, false},
    };
    // The cases share one sound data, so each apply must overwrite what the one before left. The
    // third clears the pause set by the second, and its false third field mutes the category to 0
    // although its volume is 0.8.
    for (const Case& c : cases) {
        c.state.apply(sound.data());
        EXPECT_FLOAT_EQ(sound.data().playVolume, c.playVolume);
        EXPECT_FLOAT_EQ(sound.data().pitch, c.pitch);
        EXPECT_EQ(sound.data().timeScapePaused, c.timeScapePaused);
    }
}

} // namespace
