// The play counters a pause hands to the save: the distance and the presses whole, the play time in
// whole seconds with the fraction kept for the next flush, so that pausing often loses no time.
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

class CounterSave : public WorldSave {
public:
    int32_t levelCheckpoint(int32_t) const override { return 0; }
    void setLevelCheckpoint(int32_t, int32_t) override {}
    int32_t levelTries(int32_t) const override { return 0; }
    void setLevelTries(int32_t, int32_t) override {}
    bool isLevelCompleted(int32_t) const override { return false; }
    void setLevelNew(int32_t, bool) override {}
    bool checkpointSkip() const override { return true; }
    int32_t totalCompletedLevels(GameMode) const override { return 0; }
    void recordLevelCompleted(int32_t, bool) override {}
    void recordClonesSaved(int32_t, int32_t) override {}
    void recordMissions(int32_t, int32_t) override {}
    void recordBestTime(int32_t, int32_t) override {}
    void addPlayTime(int32_t seconds) override { playSeconds += seconds; }
    void addStatistics(float d, int32_t inputs) override {
        distance += d;
        presses += inputs;
    }
    void addMultiplayerRound() override {}
    void markDirty() override { ++dirty; }
    bool save() override { return true; }

    int32_t playSeconds = 0;
    float distance = 0.0f;
    int32_t presses = 0;
    int32_t dirty = 0;
};

class PlayCounterFlushTest : public testing::Test {
protected:
    PlayCounterFlushTest() : world(nullptr, &renderer, new LevelInfo()) { world.m_save = &save; }

    // Plays for a while: the counters the tick adds to.
    void play(float seconds, float metres, int32_t presses) {
        world.m_playTime += seconds;
        world.m_distance += metres;
        world.m_inputCounter += presses;
    }

    NullWorldRenderer renderer;
    CounterSave save;
    World world;
};

TEST_F(PlayCounterFlushTest, EachFlushAddsWholeSecondsAndKeepsTheFraction) {
    // Three pauses after 1.6 s of play each: 4.8 s in all, 4 whole seconds (truncating each pause's
    // time would count 3).
    for (int i = 0; i < 3; ++i) {
        play(1.6f, 10.0f, 2);
        world.flushPlayCounters();
    }
    EXPECT_EQ(save.playSeconds, 4);
    EXPECT_NEAR(world.m_playTime, 0.8f, 1e-4f);
    EXPECT_FLOAT_EQ(save.distance, 30.0f);
    EXPECT_EQ(save.presses, 6);
    EXPECT_EQ(world.m_distance, 0.0f);
    EXPECT_EQ(world.m_inputCounter, 0);
    EXPECT_EQ(save.dirty, 3);
}

TEST_F(PlayCounterFlushTest, TheEndOfATestPlayFlushesTheSameWay) {
    world.setEditorTestPlay(true);
    play(0.7f, 4.0f, 1);
    world.flushPlayCounters();
    play(0.7f, 0.0f, 0);
    world.recordTestPlayEnd();
    EXPECT_EQ(save.playSeconds, 1);
    EXPECT_NEAR(world.m_playTime, 0.4f, 1e-4f);
    EXPECT_FLOAT_EQ(save.distance, 4.0f);
}

} // namespace
