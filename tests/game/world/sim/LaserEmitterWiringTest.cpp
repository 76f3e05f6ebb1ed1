// What the game wires between the element families: the laser rides on its obstacle wherever the
// obstacle is put and the turret's energy switches it; the level logic's object info reads an
// avatar's size and the layers' transform.
#include "game/elements/lasers/Laser.h"
#include "game/elements/lasers/LaserHooks.h"
#include "game/elements/machinery/ObjectEmitter.h"
#include "game/logic/ValueSourceMeasure.h"
#include "game/objects/obstacles/ObstacleDefinition.h"
#include "game/player/Avatar.h"
#include "game/world/core/ElementLists.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/sim/GameRegistration.h"
#include "tests/game/elements/obstacles/ObstacleTestWorld.h"
#include "tools/common/StandInWorld.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// The turret and the post carry their beam origin half a metre up (the offsets are metres).
const char* const kLaserObstacles = R"(<obstacles folder="obstacles"><rest>
  <obstacle id="539" gfx="ball.png" emitter="1" emitterObjectSpawnDistance="128" emitterRayCastDistance="256" laserOffsetX="0" laserOffsetY="0.5"/>
  <obstacle id="540" gfx="ball.png" laserOffsetX="0" laserOffsetY="0.5"/>
</rest></obstacles>)";

// An obstacle world with two definitions of its own and the game's wiring between the element
// families installed. TearDown takes the hooks out again because they are shared state that would
// otherwise reach later tests.
class LaserEmitterWiringTest : public obstacletest::ObstacleTest {
protected:
    void SetUp() override {
        ObstacleTest::SetUp();
        elementtest::parseInto(obstaclesDocument, xml, kLaserObstacles);
        q::storeObstacleDefinitionsRoot();
        GameData::instance()->obstacleDefinitions.clear();
        // The map holds pointers to nodes of the parsed document and is refilled from it, so that
        // the ids 539 and 540 lead to the definitions above. A node without an id would be filed
        // under 0.
        for (XmlNode* node = firstChildElement(obstacleDefinitionsRoot); node;
             node = nextSiblingElement(node)) {
            GameData::instance()->obstacleDefinitions[xmlIntAttribute(node, "id", 0)] = node;
        }
        q::installElementWiring();
    }
    void TearDown() override {
        ObstacleTest::TearDown();
        q::LaserHooks::clear();
        q::AvatarServices::clear();
    }
};

// The offset (0, 0.5) turns with the obstacle. At (1, 2) the beam starts at (1, 2.5); at (3, 4),
// turned by a quarter, the offset becomes (-0.5, 0) and the start (2.5, 4).
TEST_F(LaserEmitterWiringTest, TheLaserRidesOnItsObstacleWhereverItIsPut) {
    q::Obstacle* post = make(540, 1.0f, 2.0f);
    q::Laser* laser = q::placeEmitterLaser(*world, post, true);
    ASSERT_NE(laser, nullptr);
    EXPECT_NEAR(laser->placementPosition().x, 1.0f, 1e-5f);
    EXPECT_NEAR(laser->placementPosition().y, 2.5f, 1e-5f);

    post->setPosition(q::Position{3.0f, 4.0f, 0.0f});
    EXPECT_NEAR(laser->placementPosition().x, 3.0f, 1e-5f);
    EXPECT_NEAR(laser->placementPosition().y, 4.5f, 1e-5f);
    // A quarter turn to the left puts the beam origin to the obstacle's left and aims it along -x.
    post->setAngle(b2_pi / 2.0f);
    EXPECT_NEAR(laser->placementPosition().x, 2.5f, 1e-5f);
    EXPECT_NEAR(laser->placementPosition().y, 4.0f, 1e-5f);
    EXPECT_NEAR(laser->placementAngle(), b2_pi / 2.0f, 1e-6f);
    // The first point is the beam's origin and the second lies further along it; its smaller x
    // shows that the beam was traced again after the turn, without a tick in between.
    ASSERT_GE(laser->beamPoints.size(), 2u) << "traced anew where it now stands";
    EXPECT_NEAR(laser->beamPoints[0].x, 2.5f, 1e-5f);
    EXPECT_LT(laser->beamPoints[1].x, 2.5f);

    // Storing the placement of the post has to store the laser's as well, which brings its
    // previous position level with the current one.
    post->storePlacementFromBody();
    EXPECT_EQ(laser->previousPosition().x, laser->placementPosition().x);
    EXPECT_EQ(laser->previousPosition().y, laser->placementPosition().y);
}

TEST_F(LaserEmitterWiringTest, TheTurretsEnergySwitchesItsLaser) {
    q::Obstacle* turret = make(539, 0.0f, 0.0f);
    q::Laser* laser = q::placeEmitterLaser(*world, turret, false);
    ASSERT_NE(laser, nullptr);
    // From full, 100 / 10 = 10 ticks of drain end with the laser off at tick 11. The recharge to
    // 50 takes 50 / 5 = 10 ticks, up to 21. The second burst starts from 50, so it drains in 5
    // ticks and is off at 27, and another ten ticks of recharge lead to 37.
    turret->emitterState.energyDrain = 10.0f;
    turret->emitterState.energyRecharge = 5.0f;
    std::vector<std::pair<int32_t, bool>> switches;
    bool was = laser->enabled;
    for (now = 0; now < 40; ++now) {
        turret->tick();
        if (laser->enabled != was) {
            was = laser->enabled;
            switches.emplace_back(now, was);
        }
    }
    // On at once; 100 lasts ten ticks of 10; back on once 5 a tick has brought it to 50.
    EXPECT_EQ(switches, (std::vector<std::pair<int32_t, bool>>{
                            {0, true}, {11, false}, {21, true}, {27, false}, {37, true}}));
    // The loop ends with the laser on since tick 37, so the reset has something to switch off.
    turret->reset();
    EXPECT_FALSE(laser->enabled) << "a turret starts every attempt with its laser off";
}

// A render layer whose layer 3 is shifted by 100 points to the right and halved.
class ShiftedLayers : public NullWorldRenderer {
public:
    std::pair<float, float> layerPointToWorld(int32_t layerId, float x, float y) const override {
        return layerId == 3 ? std::pair<float, float>{x * 0.5f + 100.0f, y * 0.5f}
                            : std::pair<float, float>{x, y};
    }
};

TEST(ObjectInfoWiring, AnAvatarsSizeAndTheLayersTransformReachTheObjectInfo) {
    q::installElementWiring();
    ShiftedLayers renderer;
    {
        // The inner scope ends the world before its renderer and before the hooks are cleared
        // below.
        World world(nullptr, &renderer, new LevelInfo());
        world.createPhysicsWorld();
        auto* avatar = new q::Avatar(&world, &world.m_players[0]);
        avatar->createBody(q::Position{2.0f, 3.0f, 0.0f}, 0.0f);
        avatar->motion.speedFactor = 1.5f;
        world.addObject(avatar, true, false);
        auto* block = new tools::StandInBody(q::ObjectType::Obstacle, b2_staticBody, 0.5f, 0.5f);
        block->setLayer(3, false);
        block->createBody(q::Position{2.0f, 4.0f, 0.0f}, 0.0f);
        world.addObject(block, true, false);

        // Kind 5 asks for the scale, 6 and 7 for the screen x and y. Positions go from metres to
        // points at 64 a metre and then through the layer: x is 2 * 64 = 128, halved and shifted
        // to 164; y is 4 * 64 = 256, halved to 128.
        struct Case {
            const char* what;
            q::GameObject* object;
            int32_t kind;
            float value;
        } cases[] = {
            {"an avatar's scale is its size factor", avatar, 5, 1.5f},
            {"another object's scale", block, 5, 1.0f},
            {"screen x through the layer", block, 6, 2.0f * 64.0f * 0.5f + 100.0f},
            {"screen y through the layer", block, 7, 4.0f * 64.0f * 0.5f},
        };
        for (const Case& c : cases) {
            q::SignalSystem::ValueSourceObjectInfo info;
            info.infoKind = c.kind;
            info.setInfoObject(c.object);
            info.computeValue();
            EXPECT_FLOAT_EQ(info.value, c.value) << c.what;
            info.setInfoObject(nullptr);
        }
    }
    // These pointers are static and this test has no fixture, so it has to undo the wiring itself.
    q::SignalSystem::ValueSourceObjectInfo::avatarSize = nullptr;
    q::SignalSystem::ValueSourceObjectInfo::layerToWorld = nullptr;
    q::AvatarServices::clear();
    q::LaserHooks::clear();
    q::ObstacleHooks::clear();
    q::ObjectEmitter::givePendingMotion = nullptr;
    q::ObjectEmitter::followTemplateSettings = nullptr;
    ElementLists::clear();
}

} // namespace
