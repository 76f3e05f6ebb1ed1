// The sample levels read with the definitions of the sample data set, played for ten seconds and
// saved again: the editor's test play ends in a save, which gives the level's own bytes back, with
// the whole data set as the game loads it and with the part of it that qsim loads (no scenery
// graphics, no sprite frames).
#include "engine/core/files/FileUtils.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/obstacles/ObstacleDefinition.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/physics/ShapeCache.h"
#include "game/world/sim/GameRegistration.h"
#include "platform/Clock.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/GameData.h"
#include "tools/common/ItemData.h"
#include "tools/common/ObstacleData.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string sampleResources = QUILLOW_SAMPLE_DATA;

// The definitions as the launch loads them: every file through the game data, every shape list.
void loadGameData() {
    engine::FileUtils::instance()->setSearchPaths({sampleResources + "/"});
    ASSERT_TRUE(GameData::instance()->load()) << GameData::instance()->loadError();
    const struct {
        const char* file;
        const char* prefix;
    } lists[] = {{"collisionmodels.plist", ""},
                 {"common.plist", ""},
                 {"tools.plist", ""},
                 {"collisionmodels-dawn.plist", "dawn-"},
                 {"collisionmodels-day.plist", "day-"},
                 {"collisionmodels-dusk.plist", "dusk-"},
                 {"collisionmodels-night.plist", "night-"}};
    for (const auto& list : lists) {
        ASSERT_TRUE(ShapeCache::instance().loadBodies(list.file, list.prefix)) << list.file;
    }
    q::storeObstacleDefinitionsRoot();
    q::setObstacleAnchorLookup([](const std::string& name, bool mirrored) {
        return ShapeCache::instance().anchorPoint(name, mirrored);
    });
}

// What qsim loads: the obstacles with their shapes and the items.
void loadSimulationData() {
    std::string error;
    ASSERT_TRUE(tools::loadObstacleData(sampleResources, error)) << error;
    ASSERT_TRUE(tools::loadItemData(sampleResources, error)) << error;
}

std::vector<uint8_t> levelFile(int32_t number) {
    std::ifstream in(sampleResources + "/levels/level" + std::to_string(number) + ".dat", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string saved(const World& world, bool compress) {
    ByteBuffer bytes;
    EXPECT_EQ(LevelFile::save(world, world.m_levelObjects, bytes, compress), 0);
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

class SavedAfterPlayTest : public ::testing::Test {
protected:
    void SetUp() override { q::registerGameLibraries(); }
    void TearDown() override {
        q::clearObjectCreators();
        ShapeCache::instance().clear();
        resetGameData();
        engine::FileUtils::purgeFileUtils();
    }
};

TEST_F(SavedAfterPlayTest, ALevelSavedAfterPlayIsTheLevelRead) {
    const struct {
        const char* name;
        void (*load)();
    } dataSets[] = {{"the game's data", loadGameData}, {"qsim's data", loadSimulationData}};
    for (const auto& data : dataSets) {
        resetGameData();
        ShapeCache::instance().clear();
        data.load();
        // The whole story pack; level 5's lasers ride on their posts, which a load keeps.
        for (int32_t number : {1, 2, 3, 4, 5, 6, 7, 8}) {
            SCOPED_TRACE(std::string(data.name) + ", level " + std::to_string(number));
            const std::vector<uint8_t> file = levelFile(number);
            ASSERT_FALSE(file.empty()) << "level-make writes the level";
            NullWorldRenderer renderer;
            platform::FakeClock clock;
            World world(nullptr, &renderer, new LevelInfo());
            world.setStepClock(&clock);
            ByteBuffer bytes(file.data(), file.size());
            ASSERT_EQ(world.m_level->load(bytes, false), 0);
            if (number == 5) {
                EXPECT_EQ(world.m_lasers.all.size(), 2u) << "both lasers stay on their posts";
            }
            const std::string read = saved(world, false);
            world.reset(ResetNewAttempt);
            for (int32_t frame = 0; frame < 600; ++frame) {
                // Play goes on after a death as soon as the player would act.
                if (world.playState().state() == PlayState::Ready ||
                    world.playState().state() == PlayState::RestartFade) {
                    world.setState(PlayState::Playing);
                }
                world.update(1.0f / 60.0f);
            }
            EXPECT_GT(world.m_tick, 0);
            // Compared in one piece: a difference shows where it begins.
            const std::string played = saved(world, false);
            const size_t first =
                std::mismatch(read.begin(), read.end(), played.begin(), played.end()).first - read.begin();
            EXPECT_EQ(first, read.size()) << "the first byte that differs, of " << read.size();
            EXPECT_EQ(played.size(), read.size());
            // level-make wrote the file through the same writer, compressed.
            EXPECT_TRUE(saved(world, true) == std::string(file.begin(), file.end()));
        }
    }
}

} // namespace
