// The laser obstacles and their lasers as the game wires them: the laser rides on its obstacle
// wherever the obstacle is put, and the turret's energy switches it.
#include "game/elements/lasers/Laser.h"
#include "game/elements/lasers/LaserHooks.h"
#include "game/objects/obstacles/ObstacleDefinition.h"
#include "game/player/Avatar.h"
#include "game/world/sim/GameRegistration.h"
#include "tests/game/elements/obstacles/ObstacleTestWorld.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// The turret and the post carry their beam origin 64 design points (half a metre) up.
const char* const kLaserObstacles = R"(<obstacles folder="obstacles"><rest>
  <obstacle id="539" gfx="ball.png" emitter="1" emitterObjectSpawnDistance="128" emitterRayCastDistance="256" laserOffsetX="0" laserOffsetY="64"/>
  <obstacle id="540" gfx="ball.png" laserOffsetX="0" laserOffsetY="64"/>
</rest></obstacles>)";

class LaserEmitterWiringTest : public obstacletest::ObstacleTest {
protected:
    void SetUp() override {
        ObstacleTest::SetUp();
        elementtest::parseInto(obstaclesDocument, xml, kLaserObstacles);
        q::storeObstacleDefinitionsRoot();
        GameData::instance()->obstacleDefinitions.clear();
        for (XmlNode* node = firstChildElement(obstacleDefinitionsRoot); node; node = nextSiblingElement(node)) {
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
    ASSERT_GE(laser->beamPoints.size(), 2u) << "traced anew where it now stands";
    EXPECT_NEAR(laser->beamPoints[0].x, 2.5f, 1e-5f);
    EXPECT_LT(laser->beamPoints[1].x, 2.5f);

    post->storePlacementFromBody();
    EXPECT_EQ(laser->previousPosition().x, laser->placementPosition().x);
    EXPECT_EQ(laser->previousPosition().y, laser->placementPosition().y);
}

TEST_F(LaserEmitterWiringTest, TheTurretsEnergySwitchesItsLaser) {
    q::Obstacle* turret = make(539, 0.0f, 0.0f);
    q::Laser* laser = q::placeEmitterLaser(*world, turret, false);
    ASSERT_NE(laser, nullptr);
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
    turret->reset();
    EXPECT_FALSE(laser->enabled) << "a turret starts every attempt with its laser off";
}

} // namespace
