// A recorded attempt, replayed, passes through the same states tick by tick: the qsim state hash
// of every frame of the replay equals the recording's.
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/sim/InputRecorder.h"
#include "game/world/sim/InputRecording.h"
#include "platform/Clock.h"
#include "services/bytes/RandomGenerator.h"
#include "tools/common/StandInAvatar.h"
#include "tools/common/StandInWorld.h"
#include "tools/common/StateHash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {

// An obstacle box 1 m high.
q::GameObject* box(bool dynamic, float halfWidth) {
    return new tools::StandInBody(q::ObjectType::Obstacle, dynamic ? b2_dynamicBody : b2_staticBody,
                                  halfWidth, 0.5f);
}

// What happens to the attempt from outside at a tick (a hazard, the players flying ahead, a menu):
// given the world and the tick the next frame starts at. A hazard or a flight runs alike in the
// recording and the replay, as the level would make it happen; a menu choice only in the recording.
using Script = std::function<void(World&, int32_t tick)>;

// The state hash after each tick, once whatever happens between frames at that tick is done.
using Trace = std::map<int32_t, uint64_t>;

// The first tick at which the two traces differ (in its hash or by being in one only); -1 for none.
int32_t firstDifference(const Trace& a, const Trace& b) {
    auto i = a.begin();
    auto j = b.begin();
    for (; i != a.end() && j != b.end(); ++i, ++j) {
        if (*i != *j) {
            return std::min(i->first, j->first);
        }
    }
    return i != a.end() ? i->first : (j != b.end() ? j->first : -1);
}

class ReplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        World::setAvatarMaker([](World&, Player&) { return new tools::StandInAvatar(); });
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        world->setStepClock(&clock);
        World::resetRunCounters();
        // Four checkpoints, so that play can pass the first middle one.
        tools::addCheckpoints(*world, {10.0f, 20.0f, 60.0f, 120.0f});
        add(box(false, 80.0f), 60.0f, -0.5f); // the ground
        for (float x : {12.0f, 14.0f, 16.0f, 62.0f, 64.0f}) {
            add(box(true, 0.5f), x, 3.0f);
        }
        world->setupPlayersInOrder(2);
    }
    void TearDown() override {
        world.reset();
        World::setAvatarMaker(nullptr);
        InputRecorder::setEventApplier(nullptr);
    }

    void add(q::GameObject* object, float x, float y) {
        object->setPlacementAll(q::Position{x, y, 0.0f}, 0.0f, 1.0f, 1.0f);
        world->addObject(object, true, false);
    }

    // Frames of 1/60 s until the world has run the given ticks, with live input drawn from a seed
    // (0: none).
    Trace run(int32_t ticks, const Script& script, uint32_t inputSeed) {
        const bool liveInput = inputSeed != 0;
        Trace trace;
        RandomGenerator random(inputSeed);
        InputRecorder& recorder = world->inputRecorder();
        for (int frame = 0; world->m_tick < ticks && frame < 4 * ticks; ++frame) {
            // The restart fade runs on the wall clock: it is taken as over. Then the player's first
            // action starts play (the replay goes on by itself).
            if (world->playState().state() == PlayState::RestartFade ||
                world->playState().state() == PlayState::Ready) {
                world->setState(PlayState::Playing);
            }
            for (int32_t i = 0; i < 2; ++i) {
                for (int32_t slot = 0; slot < InputRecorder::slotCount; slot += 3) {
                    float& held = recorder.input(slot, i);
                    if (random.nextInt(20) == 0) {
                        held = liveInput && held == 0.0f ? 1.0f : 0.0f;
                    }
                    if (liveInput && random.nextInt(70) == 0) {
                        recorder.input(slot + 1, i) = 1.0f;
                    }
                }
            }
            script(*world, world->m_tick);
            world->update(1.0f / 60.0f);
            int32_t bodies = 0;
            trace[world->m_tick] = tools::stateHash(world->m_physicsWorld, bodies);
        }
        return trace;
    }

    NullWorldRenderer renderer;
    platform::FakeClock clock;
    std::unique_ptr<World> world;
};

// At tick 90 the players fly past the first middle checkpoint (their avatars are carried there),
// which the tick's checkpoint progress then reaches; at tick 150 a hazard kills every avatar, and
// the world's death wait respawns the players at that checkpoint.
void reachCheckpointThenDie(World& world, int32_t tick) {
    if (world.playState().state() != PlayState::Playing) {
        return;
    }
    if (tick == 90) {
        for (Player* player : world.m_activePlayers) {
            for (q::GameObject* avatar : player->avatars) {
                b2Body* body = avatar->body();
                body->SetTransform(body->GetPosition() + b2Vec2(12.0f, 0.0f), body->GetAngle());
            }
        }
    }
    if (tick == 150) {
        for (Player* player : world.m_activePlayers) {
            world.killPlayer(player->index);
        }
    }
}

TEST_F(ReplayTest, ReplayedAttemptRepeatsEveryTickIncludingRespawnsAtACheckpoint) {
    clock.advanceMilliseconds(5000);
    world->reset(ResetNewAttempt | ResetLevelEntry);
    // As the replay's script, and at tick 360 the player restarts from the checkpoint (from the
    // pause menu): only the recording knows of that.
    bool restarted = false;
    auto andRestart = [&](World& w, int32_t tick) {
        reachCheckpointThenDie(w, tick);
        if (tick == 360 && !restarted) {
            restarted = true;
            w.restartFromCheckpoint();
        }
    };
    const Trace recorded = run(480, andRestart, 11);
    InputRecorder& recorder = world->inputRecorder();
    ASSERT_EQ(world->checkpoints().index(), 1);
    ASSERT_EQ(world->m_checkpointRestarts, 2) << "the death wait respawned the players, then the player";
    ASSERT_EQ(recorder.respawnTicks(), (std::set<int32_t>{360}))
        << "only the respawn the player asked for is kept: the death and its wait replay by themselves";
    EXPECT_GT(world->m_inputCounter, 0);

    clock.advanceMilliseconds(4000);
    const int32_t inputs = world->m_inputCounter;
    world->reset(ResetReplay);
    EXPECT_EQ(world->seed(), 5000u) << "the replay draws the recorded attempt's random numbers";
    EXPECT_EQ(world->checkpoints().index(), 0) << "and starts where it started";
    EXPECT_EQ(recorder.mode(), InputRecorder::Playback);
    // Other live input during the replay reaches nobody.
    const Trace replayed = run(480, reachCheckpointThenDie, 99);
    EXPECT_EQ(replayed.size(), 480u);
    EXPECT_EQ(firstDifference(replayed, recorded), -1);
    EXPECT_EQ(world->m_checkpointRestarts, 2);
    EXPECT_EQ(world->m_inputCounter, inputs) << "the replay's presses are not counted";
    EXPECT_TRUE(world->playState().paused()) << "the recording has run out";
    EXPECT_FALSE(world->replayHasDataLeft());
}

TEST_F(ReplayTest, RecordingChangesWithTheInputAndRoundTripsThroughItsFile) {
    auto none = [](World&, int32_t) {};
    world->reset(ResetNewAttempt);
    const Trace recorded = run(240, none, 11);
    const InputRecording recording = world->inputRecorder().recording();
    EXPECT_EQ(recording.players, 2);
    EXPECT_EQ(recording.stream.size(), 240u * 2 * 5);

    // A new world takes the recording from its file.
    world.reset();
    SetUp();
    InputRecording read;
    ASSERT_TRUE(readInputRecording(writeInputRecording(recording), read));
    world->inputRecorder().load(read);
    world->reset(ResetReplay);
    EXPECT_EQ(firstDifference(run(240, none, 0), recorded), -1);

    // The same attempt without its input ends elsewhere: the input reaches the bodies.
    world->reset(ResetNewAttempt);
    const Trace still = run(240, none, 0);
    EXPECT_NE(still.rbegin()->second, recorded.rbegin()->second);
}

TEST_F(ReplayTest, RecordedCheckpointSkipBeginsAgainAtItsTick) {
    std::vector<int32_t> skips;
    InputRecorder::setEventApplier([&](World& w, int32_t kind) {
        if (kind == 2) {
            skips.push_back(w.m_tick);
        }
    });
    world->reset(ResetNewAttempt);
    auto skipAt60 = [](World& w, int32_t tick) {
        if (tick == 60) {
            w.inputRecorder().recordEvent(2); // the skip completed
        }
    };
    run(120, skipAt60, 11);
    EXPECT_TRUE(skips.empty()) << "recording applies nothing";
    world->reset(ResetReplay);
    run(
        120, [](World&, int32_t) {}, 0);
    EXPECT_EQ(skips, (std::vector<int32_t>{60}));
}

TEST_F(ReplayTest, ReplayFliesTheRecordedCheckpointSkipAndLandsAlike) {
    world->reset(ResetNewAttempt | ResetLevelEntry);
    // At tick 60 the player takes the skip from the pause menu; its flight ends on the next
    // checkpoint, which records the skip.
    bool taken = false;
    auto skipAt60 = [&](World& w, int32_t tick) {
        if (tick == 60 && !taken) {
            taken = true;
            w.beginCheckpointSkip();
            w.setState(PlayState::CheckpointSkip);
        }
    };
    const Trace recorded = run(240, skipAt60, 11);
    ASSERT_TRUE(taken);
    ASSERT_EQ(world->checkpoints().index(), 1);
    ASSERT_TRUE(world->m_checkpointSkipUsed);

    world->reset(ResetReplay);
    EXPECT_EQ(world->checkpoints().index(), 0);
    const Trace replayed = run(
        240, [](World&, int32_t) {}, 0);
    EXPECT_EQ(world->checkpoints().index(), 1) << "the replay flew the skip by itself";
    EXPECT_EQ(firstDifference(replayed, recorded), -1);
}

} // namespace
