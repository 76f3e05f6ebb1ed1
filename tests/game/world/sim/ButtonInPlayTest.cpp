// The level logic's button trigger in a running world: pressed by a falling box, re-armed by the
// world's restart, and left running by the world's time stop.
#include "game/logic/Event.h"
#include "game/logic/SignalNetwork.h"
#include "game/logic/TriggerButton.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/core/WorldServices.h"
#include "game/world/physics/ShapeCache.h"
#include "platform/Clock.h"
#include "services/gamedata/GameData.h"
#include "tests/support/GameDataFolder.h"
#include "tools/common/StandInWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// The button's definition and shapes (64 points per metre): a base 2 m by 0.4 m, a cap 0.8 m by
// 0.3 m and a shaft 0.2 m by 1 m.
const char* const buttonInPlayToolsXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<tools><triggers><button gfx="button-base.png" collision="button-base"/></triggers></tools>
)";

// One polygon fixture, a w by h metre rectangle centred on the origin. Half a side at 64 points
// per metre is side * 32 points: w = 2 gives corners at -64 and 64, so 1 m to each side. The minus
// signs are put in as text, so both sizes must be positive.
std::string box(float w, float h) {
    const std::string x = std::to_string(w * 32.0f);
    const std::string y = std::to_string(h * 32.0f);
    return "<dict><key>density</key><real>1</real><key>friction</key><real>0.5</real>"
           "<key>filter_categoryBits</key><integer>2</integer><key>filter_maskBits</key><integer>65535</"
           "integer>"
           "<key>fixture_type</key><string>POLYGON</string><key>polygons</key><array><array><string>{-" +
           x + ",-" + y + "}</string><string>{" + x + ",-" + y + "}</string><string>{" + x + "," + y +
           "}</string><string>{-" + x + "," + y + "}</string></array></array></dict>";
}

// The ptm_ratio of 64 written here belongs with the factor 32 in box(); changing one alone would
// resize the shapes. The name "button-base" must match the collision attribute in the tools XML.
std::string buttonInPlayBodyList() {
    auto body = [](const char* name, float w, float h) {
        return std::string("<key>") + name + "</key><dict><key>anchorpoint</key><string>{0.5,0.5}</string>" +
               "<key>fixtures</key><array>" + box(w, h) + "</array></dict>";
    };
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist "
                       "version=\"1.0\"><dict><key>bodies</key><dict>") +
           body("button-base", 2.0f, 0.4f) + body("button", 0.8f, 0.3f) + body("button-shaft", 0.2f, 1.0f) +
           "</dict><key>metadata</key><dict><key>ptm_ratio</key><real>64</real></dict></dict></plist>\n";
}

// Stands at the far end of the button's connection and counts how often it is executed.
class CountingEvent : public q::SignalSystem::Event {
public:
    CountingEvent() : Event(8) {}
    uint8_t execute() override {
        ++runs;
        return 1;
    }
    // Never set back, not even by a world reset, so it holds the total over the attempts so far.
    int32_t runs = 0;
};

TEST(ButtonInPlayTest, ABoxFallingOnTheButtonFiresItOnceAndEachRestartReArmsIt) {
    // Both are static and outlive the test, so their values are kept before registerLogicLibrary
    // runs and put back at the end for the tests that follow.
    const auto previousMaker = WorldLogic::maker;
    const auto previousHook = WorldServices::runsDuringTimeStop;
    GameDataFolder folder;
    folder.write("tools.xml", buttonInPlayToolsXml);
    ASSERT_TRUE(folder.load());
    folder.write("bodies.plist", buttonInPlayBodyList());
    ShapeCache::instance().clear();
    // The empty prefix keeps the keys as they stand in the list.
    ASSERT_TRUE(ShapeCache::instance().loadBodies(folder.tree.path("bodies.plist"), ""));
    q::SignalSystem::registerLogicLibrary();
    NullWorldRenderer renderer;
    platform::FakeClock clock;
    {
        World world(nullptr, &renderer, new LevelInfo());
        world.setStepClock(&clock);
        tools::addCheckpoints(world, {10.0f, 40.0f, 70.0f});
        auto* button = new q::SignalSystem::TriggerButton();
        button->setPlacementAll(q::Position{12.0f, 0.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
        world.addObject(button, true, false);
        auto* event = new CountingEvent();
        world.addObject(event, true, false);
        button->connect(0, event);
        auto* crate = new tools::BoxBlock(true, 0.3f);
        // Straight above the button at x 12 and 3 m up, so that the fall alone presses it.
        crate->setPlacementAll(q::Position{12.0f, 3.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
        world.addObject(crate, true, false);
        // The second round starts from a pressed button with the crate lying on it, so it shows
        // that the reset releases the button, brings back its lock joint and lifts the crate to
        // fall again.
        for (int32_t attempt = 1; attempt <= 2; ++attempt) {
            world.reset(ResetNewAttempt);
            world.setState(PlayState::Playing);
            EXPECT_FALSE(button->pressed) << attempt;
            EXPECT_NE(button->lockJoint(), nullptr) << attempt;
            for (int32_t t = 0; t < 120; ++t) {
                world.tick();
            }
            EXPECT_TRUE(button->pressed) << attempt;
            // 1 after the first attempt and 2 after the second: the crate coming to rest on the
            // cap must not fire the event again.
            EXPECT_EQ(event->runs, attempt) << "one firing per attempt";
            // Compares the whole list, so the button must be in it exactly once, in the second
            // attempt too.
            EXPECT_EQ(world.m_attemptSets[World::ButtonsPressed],
                      (std::vector<const q::GameObject*>{button}));
        }
    }
    ShapeCache::instance().clear();
    WorldLogic::maker = previousMaker;
    WorldServices::runsDuringTimeStop = previousHook;
}

// Needs no game data or shapes from a file: the bodies are made directly with createBody, and
// neither a reset nor a tick is run.
TEST(ButtonInPlayTest, TheWorldsTimeStopFreezesDynamicObjectsButNotTheButton) {
    const auto previousMaker = WorldLogic::maker;
    const auto previousHook = WorldServices::runsDuringTimeStop;
    q::SignalSystem::registerLogicLibrary();
    NullWorldRenderer renderer;
    {
        World world(nullptr, &renderer, new LevelInfo());
        auto* button = new q::SignalSystem::TriggerButton();
        world.addObject(button, true, false);
        button->createBody(q::Position{0.0f, 0.0f, 0.0f}, 0.0f);
        button->setFrozen(false);
        auto* box = new tools::StandInBody(q::ObjectType::Obstacle, b2_dynamicBody, 0.5f, 0.5f);
        // Makes the box count as dynamic like the button, so the two differ in whether the time
        // stop spares them and not in this flag.
        box->setFlags(box->flags() | q::ObjectFlag::Dynamic);
        world.addObject(box, true, false);
        box->createBody(q::Position{5.0f, 0.0f, 0.0f}, 0.0f);
        box->setFrozen(false);
        ASSERT_TRUE(button->isDynamic());
        // The later check that the cap is still dynamic would prove nothing if it were not dynamic
        // to begin with.
        ASSERT_EQ(button->capBody()->GetType(), b2_dynamicBody);

        world.setTimeStopped(true);
        const ObjectList& frozen = world.timeStoppedObjects();
        // The stop holds an object by turning its body static and noting the object in the list;
        // the button must escape both.
        EXPECT_EQ(box->body()->GetType(), b2_staticBody);
        EXPECT_NE(std::find(frozen.begin(), frozen.end(), box), frozen.end());
        EXPECT_EQ(button->capBody()->GetType(), b2_dynamicBody) << "the cap can still travel";
        EXPECT_EQ(std::find(frozen.begin(), frozen.end(), button), frozen.end());
        EXPECT_TRUE(button->isDynamic());
        // Time runs again before the world is destroyed, so the stop is not left in force when the
        // scope ends.
        world.setTimeStopped(false);
    }
    // GameData is shared and outlives this world, so the flag is cleared by hand to keep a pause
    // from reaching later tests.
    GameData::instance()->timeScapePaused = false;
    WorldLogic::maker = previousMaker;
    WorldServices::runsDuringTimeStop = previousHook;
}

} // namespace
