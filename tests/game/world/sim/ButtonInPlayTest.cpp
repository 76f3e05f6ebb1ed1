// The world's time stop and the level logic's button trigger, whose update runs while time stands
// still: the stop must not freeze it.
#include "app/gamedata/GameData.h"
#include "game/logic/SignalNetwork.h"
#include "game/logic/TriggerButton.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/core/WorldServices.h"
#include "tools/common/StandInWorld.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(ButtonTimeStopTest, TheWorldsTimeStopFreezesDynamicObjectsButNotTheButton) {
    const auto previousMaker = WorldLogic::maker;
    const auto previousHook = WorldServices::runsDuringTimeStop;
    q::SignalSystem::registerLogicLibrary();
    NullWorldRenderer renderer;
    {
        World world(nullptr, &renderer, new LevelInfo(0));
        auto* button = new q::SignalSystem::TriggerButton();
        world.addObject(button, true, false);
        button->createBody(q::Position{0.0f, 0.0f, 0.0f}, 0.0f);
        button->setFrozen(false);
        auto* box = new tools::StandInBody(q::ObjectType::Obstacle, b2_dynamicBody, 0.5f, 0.5f);
        box->setFlags(box->flags() | q::ObjectFlag::Dynamic);
        world.addObject(box, true, false);
        box->createBody(q::Position{5.0f, 0.0f, 0.0f}, 0.0f);
        box->setFrozen(false);
        ASSERT_TRUE(button->isDynamic());
        ASSERT_EQ(button->capBody()->GetType(), b2_dynamicBody);

        world.setTimeStopped(true);
        const ObjectList& frozen = world.m_timeStoppedObjects;
        EXPECT_EQ(box->body()->GetType(), b2_staticBody);
        EXPECT_NE(std::find(frozen.begin(), frozen.end(), box), frozen.end());
        EXPECT_EQ(button->capBody()->GetType(), b2_dynamicBody) << "the cap can still travel";
        EXPECT_EQ(std::find(frozen.begin(), frozen.end(), button), frozen.end());
        EXPECT_TRUE(button->isDynamic());
        world.setTimeStopped(false);
    }
    GameData::instance()->timeScapePaused = false;
    WorldLogic::maker = previousMaker;
    WorldServices::runsDuringTimeStop = previousHook;
}

} // namespace
