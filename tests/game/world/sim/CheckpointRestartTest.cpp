/*
 * Runs world resets with different flag combinations and checks two results: the checkpointRestart
 * value an object in the world receives, and the checkpoint index the world ends on. Both tests
 * build a fresh world for each table row, reset it once as a new attempt, set the index by hand
 * and then apply the row's flags. That order matters, because the preparing reset would otherwise
 * overwrite the index.
 */
#include "game/logic/SignalNetwork.h"
#include "game/logic/Trigger.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "platform/Clock.h"
#include "tools/common/StandInWorld.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A trigger that notes the flag of every restart reset it gets.
class ResetRecorder : public q::SignalSystem::Trigger {
public:
    ResetRecorder() : Trigger(3) {}
    void resetAtRestart(bool checkpointRestart) override {
        // The base reset still runs, so the recorder goes through a restart like a plain Trigger
        // and just adds its note.
        Trigger::resetAtRestart(checkpointRestart);
        flags.push_back(checkpointRestart);
    }
    std::vector<bool> flags;
};

TEST(CheckpointRestart, FlagOfEachResetKind) {
    struct Case {
        const char* name;
        uint32_t flags;
        int32_t indexBefore;
        bool checkpointRestart;
    } cases[] = {
        {"a new attempt starts at the first checkpoint", ResetNewAttempt, 1, false},
        {"a respawn at a later checkpoint", ResetRespawn, 1, true},
        {"a respawn at the first checkpoint", ResetRespawn, 0, false},
        {"the editor's view is always a fresh start", ResetRespawn | ResetEditorView, 1, false},
        {"the editor's view keeps the index", ResetNewAttempt | ResetEditorView, 1, false},
        {"a skip to the next checkpoint", ResetSkipCheckpoint, 0, true},
        {"back to the first checkpoint", ResetPreviousCheckpoint, 1, false},
        {"the last checkpoint", ResetLastCheckpoint, 0, true},
    };
    q::SignalSystem::registerLogicLibrary();
    for (const Case& c : cases) {
        NullWorldRenderer renderer;
        platform::FakeClock clock;
        World world(nullptr, &renderer, new LevelInfo());
        world.setStepClock(&clock);
        tools::addCheckpoints(world, {10.0f, 60.0f, 120.0f, 180.0f});
        // Read again after the reset, so it has to stay alive in the world until the row ends.
        auto* recorder = new ResetRecorder();
        world.addObject(recorder, true, false);
        world.reset(ResetNewAttempt);
        // The preparing reset has already noted a flag; left in, it would make two entries and
        // fail the comparison below.
        recorder->flags.clear();
        world.checkpoints().setIndex(c.indexBefore);
        world.reset(c.flags);
        // The braces make a vector of one element, so this also checks that the reset reached the
        // object exactly once.
        EXPECT_EQ(recorder->flags, std::vector<bool>{c.checkpointRestart}) << c.name;
    }
}

TEST(CheckpointRestart, ANewAttemptStartsAtTheCheckpointItsFlagsMoveTo) {
    struct Case {
        const char* name;
        uint32_t flags;
        int32_t indexBefore;
        // Of the four checkpoints the one at 180 is the end, so the last start is index 2, not 3.
        int32_t indexAfter;
    } cases[] = {
        {"a plain new attempt", ResetNewAttempt, 2, 0},
        {"one checkpoint on", ResetNewAttempt | ResetSkipCheckpoint, 0, 1},
        {"one checkpoint back", ResetNewAttempt | ResetPreviousCheckpoint, 2, 1},
        {"the last checkpoint before the end", ResetNewAttempt | ResetLastCheckpoint, 0, 2},
    };
    q::SignalSystem::registerLogicLibrary();
    for (const Case& c : cases) {
        NullWorldRenderer renderer;
        platform::FakeClock clock;
        World world(nullptr, &renderer, new LevelInfo());
        world.setStepClock(&clock);
        tools::addCheckpoints(world, {10.0f, 60.0f, 120.0f, 180.0f});
        world.reset(ResetNewAttempt);
        world.checkpoints().setIndex(c.indexBefore);
        world.reset(c.flags);
        EXPECT_EQ(world.checkpoints().index(), c.indexAfter) << c.name;
        EXPECT_EQ(world.m_tick, 0) << c.name;
    }
}

} // namespace
