// Every egg of the sample game can be earned: each level that the sample's lists offer with
// missions (the story pack and the co-op level) has three missions of its own, and the committed
// run that finishes it (tests/fixtures/recordings), played live, fulfils all three.
#include "game/world/core/LevelContainer.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/sim/GameRegistration.h"
#include "game/world/sim/InputRecorder.h"
#include "game/world/sim/InputRecording.h"
#include "platform/Clock.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/GameDocuments.h"
#include "services/levels/LevelDatabase.h"
#include "tests/support/RecordedInput.h"
#include "tests/support/TempTree.h"
#include "tools/common/ItemData.h"
#include "tools/common/ObstacleData.h"
#include "tools/common/XmlFile.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> fileBytes(const std::string& path) {
    const std::string text = TempTree::read(path);
    return std::vector<unsigned char>(text.begin(), text.end());
}

// Fills the global documents and the obstacle and item data before a test builds its levels, and
// empties the documents afterwards. The members own the text that the documents point into.
class SampleLevelMissionsTest : public ::testing::Test {
protected:
    // A failed ASSERT here makes the framework skip the test body, so no level is built from
    // half-loaded data. TearDown still runs.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(
            tools::readXmlDocument(resources + "/gameplay.xml", m_gameplayText, gameplayDocument, error))
            << error;
        ASSERT_TRUE(
            tools::readXmlDocument(resources + "/levels_consoles.xml", m_levelsText, levelsDocument, error))
            << error;
        q::registerGameLibraries();
        ASSERT_TRUE(tools::loadObstacleData(resources, error)) << error;
        ASSERT_TRUE(tools::loadItemData(resources, error)) << error;
        LevelContainer::setEdgePieceMaker(nullptr);
    }
    // Runs before the members are destroyed, so the documents let go of the two texts while these
    // still exist.
    void TearDown() override {
        levelsDocument.clear();
        gameplayDocument.clear();
    }

    const std::string resources = QUILLOW_SAMPLE_DATA;

private:
    std::vector<char> m_gameplayText;
    std::vector<char> m_levelsText;
};

TEST_F(SampleLevelMissionsTest, TheRunThatFinishesALevelEarnsAllItsEggs) {
    // The ids come from the parsed levels document, story levels first and co-op levels after
    // them, so a level added to either list is covered without a change here. It then needs a
    // committed recording as well.
    std::vector<int32_t> levels = listedLevelIds("sp_levels");
    const std::vector<int32_t> coop = listedLevelIds("coop_levels");
    levels.insert(levels.end(), coop.begin(), coop.end());
    // With no levels the loop below would check nothing and the test would pass.
    ASSERT_FALSE(levels.empty());
    const std::array<int32_t, 6> defaults = LevelInfo::kDefaultMissions;
    platform::FakeClock still;
    for (int32_t number : levels) {
        SCOPED_TRACE("level " + std::to_string(number));
        InputRecording recording;
        ASSERT_TRUE(readInputRecording(fileBytes(std::string(QUILLOW_FIXTURES) + "/recordings/level" +
                                                 std::to_string(number) + "-finish.qrec"),
                                       recording));
        // This holds for the co-op level too: its committed run has a single player's input.
        ASSERT_EQ(recording.players, 1);
        NullWorldRenderer renderer;
        // Each level gets a world of its own, so no clones, ticks or mission results carry over
        // from the level before.
        auto world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        world->setStepClock(&still);
        const std::vector<unsigned char> level =
            fileBytes(resources + "/levels/level" + std::to_string(number) + ".dat");
        ByteBuffer buffer(level.data(), level.size());
        ASSERT_EQ(world->m_level->load(buffer, false), 0);
        world->m_level->levelNumber = number;
        // Checked before the run, since a level left with the default set would say nothing about
        // missions of its own.
        EXPECT_NE(world->levelInfo()->missions(), defaults) << "the level has missions of its own";
        world->reset(ResetNewAttempt);
        world->setState(PlayState::Playing);

        // The recorded input, given again as the player's: the world runs it live.
        recorded::playLive(*world, recording, true);
        ASSERT_EQ(world->playState().state(), PlayState::Done) << "the avatar got home";
        // One bit stands for each of the three missions, so the value is 7 only when all are
        // fulfilled. It is asked while the finished world still exists.
        EXPECT_EQ(world->evaluateMissions(), 0b111);
        world.reset();
    }
}

} // namespace
