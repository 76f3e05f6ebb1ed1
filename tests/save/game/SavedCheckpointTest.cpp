// A level run headless with the real save manager as the world's save: what the world records at a
// checkpoint reaches the save file.
#include "game/world/core/LevelContainer.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "platform/Clock.h"
#include "save/format/SaveFile.h"
#include "save/progress/SaveManager.h"
#include "services/data/DataFileCheck.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"
#include "tools/common/StandInWorld.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Stands in for the player's avatar by its object type alone. The test places it with setTransform
// instead of playing input.
class TestAvatar : public tools::StandInBody {
public:
    TestAvatar() : StandInBody(q::ObjectType::Avatar, 0.5f) {}
};

constexpr int32_t levelNumber = 40;

TEST(SavedCheckpointTest, ALevelPlayedToCheckpoint2HoldsItAndItsTriesInTheFile) {
    TempTree tree;
    ScopedEnv dataHome{"XDG_DATA_HOME", tree.path("xdg").c_str()};
    resetDataFileCheck();
    platform::FakeClock clock;
    // Two clocks: the platform clock moves on with each frame, while the one that times the
    // world's steps stands still.
    platform::FakeClock stillClock;
    clock.now = 1000000000000ull;
    platform::setClock(&clock);
    // The maker is shared by all worlds in the process, so it is set before this world needs an
    // avatar and taken away at the end.
    World::setAvatarMaker([](World&, Player&) { return new TestAvatar(); });
    // These counters are static and outlive a world, so counts from an earlier test could
    // otherwise reach the tries checked here.
    World::resetRunCounters();

    SaveManager progress(true);
    {
        NullWorldRenderer renderer;
        auto world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        world->setStepClock(&stillClock);
        world->m_save = &progress;
        world->m_level->levelNumber = levelNumber;
        for (float x : {10.0f, 60.0f, 120.0f, 180.0f, 240.0f})
            tools::addCheckpoint(*world, x);
        world->arrangeCheckpoints();
        world->reset(ResetNewAttempt);
        world->setState(PlayState::Playing);

        // Moves the platform clock and the world by the same sixtieth of a second, 16666667
        // nanoseconds, so the two stay in step.
        auto frame = [&] {
            clock.advanceNanoseconds(16666667);
            world->update(1.0f / 60.0f);
        };
        auto avatar = [&] { return world->m_activePlayers.at(0)->avatars.front(); };
        // Puts the avatar one unit past the checkpoints at 60 and 120 and runs a frame at each for
        // the world to notice. Counted from 0 at x 10, the one at 120 has index 2.
        for (float x : {61.0f, 121.0f}) {
            avatar()->setTransform(q::Position{x, 2.0f, 0.0f}, 0.0f);
            frame();
        }
        ASSERT_EQ(world->checkpoints().index(), 2);
        // Two deaths at the checkpoint: two tries since it was reached.
        for (int death = 0; death < 2; ++death) {
            ASSERT_TRUE(world->killPlayer(0));
            // The way back from a death takes many frames. The loop waits for both the Ready state
            // and a new avatar, and gives up after 2000 frames, about 33 seconds of game time,
            // instead of hanging.
            for (int i = 0; i < 2000 && !(world->playState().state() == PlayState::Ready &&
                                          !world->m_activePlayers.at(0)->avatars.empty());
                 ++i)
                frame();
            ASSERT_EQ(world->playState().state(), PlayState::Ready);
            world->setState(PlayState::Playing);
        }
        world.reset();
    }
    // The loading scene saves on its way to the next screen.
    progress.save();
    EXPECT_FALSE(progress.isDirty());

    const std::string bytes = TempTree::read(tree.path("xdg/Quillow/data/save_1.bin"));
    SaveData data;
    SaveReadResult result =
        readSaveFile(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()), data);
    EXPECT_FALSE(result.checksumFailed);
    ASSERT_EQ(data.levels.count(levelNumber), 1u);
    EXPECT_EQ(data.levels[levelNumber].checkpoint, 2);
    EXPECT_EQ(data.levels[levelNumber].restarts, 2);

    // Both settings are global, and the clock is a local of this test, so they are cleared before
    // it returns.
    World::setAvatarMaker(nullptr);
    platform::setClock(nullptr);
}

} // namespace
