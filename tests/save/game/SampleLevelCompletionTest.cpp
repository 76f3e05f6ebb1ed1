// Sample level 1 played headless to its end with the real save manager as the world's save: the
// world records the completion, best time and clones, the progress rules report the level's
// achievements, and the next save writes them.
#include "game/world/core/LevelContainer.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/sim/GameRegistration.h"
#include "game/world/sim/InputRecorder.h"
#include "game/world/sim/InputRecording.h"
#include "platform/Clock.h"
#include "save/format/SaveFile.h"
#include "save/progress/SaveManager.h"
#include "services/bytes/ByteBuffer.h"
#include "services/data/DataFileCheck.h"
#include "services/gamedata/GameDocuments.h"
#include "services/social/AchievementBridge.h"
#include "services/social/AchievementCache.h"
#include "tests/support/RecordedInput.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"
#include "tools/common/ItemData.h"
#include "tools/common/ObstacleData.h"
#include "tools/common/XmlFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Copies the text into unsigned bytes, the form in which the recording, level and save readers
// below take their input.
std::vector<unsigned char> bytesOf(const std::string& path) {
    const std::string text = TempTree::read(path);
    return std::vector<unsigned char>(text.begin(), text.end());
}

TEST(SampleLevelCompletionTest, FinishingLevel1RecordsItsResultAndReportsItsAchievements) {
    TempTree tree;
    // The save is read back from under this directory near the end, so the variable has to point
    // here before progress saves. It also keeps the run away from the data directory of whoever
    // runs the test.
    ScopedEnv dataHome{"XDG_DATA_HOME", tree.path("xdg").c_str()};
    resetDataFileCheck();
    const std::string resources = QUILLOW_SAMPLE_DATA;
    // Both texts stay in scope until the end because the global documents are parsed in place and
    // point into them.
    std::vector<char> gameplayText;
    std::vector<char> levelsText;
    std::string error;
    ASSERT_TRUE(tools::readXmlDocument(resources + "/gameplay.xml", gameplayText, gameplayDocument, error))
        << error;
    ASSERT_TRUE(tools::readXmlDocument(resources + "/levels_consoles.xml", levelsText, levelsDocument, error))
        << error;
    q::registerGameLibraries();
    ASSERT_TRUE(tools::loadObstacleData(resources, error)) << error;
    ASSERT_TRUE(tools::loadItemData(resources, error)) << error;
    LevelContainer::setEdgePieceMaker(nullptr);

    // The input that finished the level, given again as a player's: the world runs it live.
    InputRecording recording;
    ASSERT_TRUE(readInputRecording(bytesOf(std::string(QUILLOW_FIXTURES) + "/recordings/level1-finish.qrec"),
                                   recording));
    ASSERT_EQ(recording.players, 1);

    // The global pointer holds the address of this local, and the percentages checked near the end
    // are read back through it. Nothing may report through the pointer once the test has returned.
    AchievementCache cache;
    theAchievementCache = &cache;
    SaveManager progress(true);
    // The test does not advance this clock, so the time the machine needs for a step does not
    // enter the run.
    platform::FakeClock still;
    {
        NullWorldRenderer renderer;
        auto world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        world->setStepClock(&still);
        // The world only borrows progress, which is declared outside this block so that the
        // results can be checked and saved after the world is gone.
        world->m_save = &progress;
        const std::vector<unsigned char> level = bytesOf(resources + "/levels/level1.dat");
        ByteBuffer buffer(level.data(), level.size());
        ASSERT_EQ(world->m_level->load(buffer, false), 0);
        // The result is looked up under this number below, and the level lists know the level by
        // it, so it must be set before the run finishes.
        world->m_level->levelNumber = 1;
        world->reset(ResetNewAttempt);
        world->setState(PlayState::Playing);

        recorded::playLive(*world, recording, false);
        ASSERT_EQ(world->playState().state(), PlayState::Done) << "the avatar got home";
        // A positive tick also makes the cast to unsigned in the best time check harmless.
        EXPECT_GT(world->finishingTick(), 0);

        SaveLevelRecord record;
        progress.levelRecord(1, record);
        // Only these three bits are compared, so other flags in the record, such as earned
        // missions, do not affect the check.
        EXPECT_EQ(record.flags & (levelCompleted | levelOneTry | levelWithoutSkip),
                  levelCompleted | levelOneTry | levelWithoutSkip);
        EXPECT_EQ(record.bestTime, static_cast<uint32_t>(world->finishingTick()));
        EXPECT_EQ(record.bestClones, world->countLivingClones());
        EXPECT_GE(record.bestClones, 1);
        world.reset();
    }
    // A quarter of the sample's dawn, the first of its one-try levels.
    EXPECT_EQ(cache.progress("day_1_dawn_cleared"), 25);
    // One level of 40 is 2.5 percent, reported as the whole number 2.
    EXPECT_EQ(cache.progress("40_levels_one_try"), 2);
    // Level 1 is the only level played, so its clones are the whole total, and each clone of 100
    // is one percent.
    EXPECT_EQ(cache.progress("100_clones_saved"), progress.levelClones(1));

    ASSERT_TRUE(progress.isDirty());
    ASSERT_TRUE(progress.save());
    SaveData saved;
    const SaveReadResult result = readSaveFile(bytesOf(tree.path("xdg/Quillow/data/save_1.bin")), saved);
    EXPECT_FALSE(result.damaged());
    // Checked first because indexing the map on the next line would insert an empty record for a
    // missing level.
    ASSERT_EQ(saved.levels.count(1), 1u);
    EXPECT_EQ(saved.levels[1], progress.data().levels.at(1));
    EXPECT_GT(saved.stats.counters[SaveStatsRecord::playSeconds], 0u);

    // The cache pointer and the documents are global, so they are reset while the cache and the
    // two texts they refer to still exist.
    resetSocialState();
    levelsDocument.clear();
    gameplayDocument.clear();
}

} // namespace
