// The world empties its gameplay layer or its background layers for the editor's templates: every
// object of those layers goes once, also those that another object's removal takes along.
#include "engine/core/files/FileUtils.h"
#include "game/elements/lasers/Laser.h"
#include "game/elements/lasers/Portal.h"
#include "game/elements/obstacles/Obstacle.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/obstacles/ObstacleDefinition.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/physics/ShapeCache.h"
#include "game/world/sim/GameRegistration.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/GameData.h"

#include "tests/support/SampleDawnDefinitions.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

class WorldClearLayersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(loadSampleDawnDefinitions(std::string(QUILLOW_SAMPLE_DATA)));

        // The editor's basic level (objects on five layers, both borders, player 0's avatar), with a
        // portal pair and an obstacle whose laser was placed before it: removing the obstacle takes
        // the laser along, removing a portal may take its partner.
        std::ifstream in(std::string(QUILLOW_FIXTURES) + "/editor/basic.dat", std::ios::binary);
        const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        ASSERT_FALSE(file.empty());
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        world->setupSinglePlayer(0);
        ByteBuffer bytes(file.data(), file.size());
        ASSERT_EQ(world->m_level->load(bytes, false), 0);
        world->spawnPlayerAvatars();
        auto* laser = new q::Laser(World::instance(), q::Position{14.0f, 1.0f, 0.0f});
        world->addObject(laser, true, false);
        auto* carrier = new q::Obstacle(World::instance(), 1, q::Position{14.0f, 0.5f, 0.0f});
        world->addObject(carrier, true, false);
        laser->attachedObject = carrier;
        for (float x : {16.0f, 18.0f}) {
            world->addObject(new q::Portal(World::instance(), q::Position{x, 2.0f, 0.0f}), true, false);
        }
    }
    void TearDown() override {
        world.reset();
        unloadSampleDawnDefinitions();
    }
    size_t onLayers(bool gameplay) const {
        size_t count = 0;
        for (const q::GameObject* object : world->m_levelObjects) {
            count += (object->layer() == 0) == gameplay ? 1 : 0;
        }
        return count;
    }

    NullWorldRenderer renderer;
    std::unique_ptr<World> world;
};

TEST_F(WorldClearLayersTest, TheGameplayLayerGoesWithTheAvatarsAndBordersAndTheSceneryStays) {
    const size_t scenery = onLayers(false);
    ASSERT_GT(scenery, 0u);
    ASSERT_GT(onLayers(true), 0u);
    ASSERT_EQ(world->m_portals.all.size(), 2u);
    ASSERT_FALSE(world->m_activePlayers.empty());
    ASSERT_FALSE(world->m_activePlayers[0]->avatars.empty());
    world->clearGameplayLayer();
    EXPECT_EQ(onLayers(true), 0u);
    EXPECT_EQ(onLayers(false), scenery);
    EXPECT_TRUE(world->m_portals.all.empty());
    EXPECT_TRUE(world->m_lasers.all.empty());
    EXPECT_TRUE(world->m_obstacles.empty());
    EXPECT_EQ(world->checkpoints().borderLeft(), nullptr);
    EXPECT_EQ(world->checkpoints().borderRight(), nullptr);
    EXPECT_TRUE(world->m_activePlayers[0]->avatars.empty());
    EXPECT_FALSE(world->clearingGameplay());
}

TEST_F(WorldClearLayersTest, TheBackgroundLayersGoAndTheGameplayLayerStays) {
    const size_t gameplay = onLayers(true);
    world->clearBackgroundLayers();
    EXPECT_EQ(onLayers(false), 0u);
    EXPECT_EQ(onLayers(true), gameplay);
    EXPECT_EQ(world->m_portals.all.size(), 2u);
}

} // namespace
