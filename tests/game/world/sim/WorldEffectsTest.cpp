// What the world keeps for an attempt beside its objects: the power-up effects, the impacts that
// wait for their sounds and the sound listener at the camera.
#include "game/objects/items/ItemDefinitions.h"
#include "game/objects/items/ItemEffects.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "platform/Clock.h"
#include "services/gamedata/GameDocuments.h"
#include "tests/support/NullSound.h"
#include "tests/support/SoundFixtureFolder.h"
#include "tools/common/StandInWorld.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// An obstacle of sound material 0 with a dynamic box body.
class SoundingBox : public tools::StandInBody, public ImpactObject {
public:
    SoundingBox() : StandInBody(q::ObjectType::Obstacle, b2_dynamicBody, 0.5f, 0.5f) {}
    Kind impactKind() const override { return Kind::Obstacle; }
    uint32_t serialNumber() const override { return static_cast<uint32_t>(serial()); }
    float boundingRadius() const override { return 0.7f; }
};

class WorldEffectsTest : public ::testing::Test {
protected:
    // The kill line speed of 2.4 m/s comes from the settings parsed here, before any test resets
    // the world. The text is a member because the document is parsed from its buffer and is used
    // for as long as the test runs.
    void SetUp() override {
        settings = R"(<gameplay><general safePosFactor="0.6" killLineVelX="2.4"/></gameplay>)";
        gameplayDocument.parse<0>(settings.data());
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        world->setStepClock(&stillClock);
        tools::addCheckpoints(*world, {10.0f, 60.0f, 120.0f});
    }
    // The world goes first, while the settings it reads are still there. The document and the item
    // services are global and would otherwise carry over into the next test.
    void TearDown() override {
        world.reset();
        gameplayDocument.clear();
        q::ItemEffectServices::clear();
    }

    SoundingBox* addBox(float x, float y) {
        auto* box = new SoundingBox();
        box->setPlacementAll(q::Position{x, y, 0.0f}, 0.0f, 1.0f, 1.0f);
        world->addObject(box, true, false);
        return box;
    }

    std::string settings;
    NullWorldRenderer renderer;
    platform::FakeClock stillClock;
    std::unique_ptr<World> world;
};

// Both item effects are taken at a stack of one, so each expected value is the item's curve
// evaluated at 1: it multiplies the kill line's 2.4 and replaces the game's speed factor of 1. The
// respawn has to bring back both numbers as well as empty the stacks.
TEST_F(WorldEffectsTest, EveryResetStartsThePowerUpEffectsAfresh) {
    world->reset(ResetNewAttempt);
    ASSERT_TRUE(world->m_itemEffects);
    Player& player = *world->m_activePlayers.at(0);
    // A Speed item speeds the kill line up by its curve, a FastForward the game.
    world->m_itemEffects->onItemCollected(player, 2);
    world->m_itemEffects->onItemCollected(player, 6);
    const float speed = q::evaluateItemCurve(1, q::itemDefinition<q::ItemDefs::Speed>(2).killLineVelX);
    const float time = q::evaluateItemCurve(1, q::itemDefinition<q::ItemDefs::FastForward>(6).time);
    EXPECT_FLOAT_EQ(world->m_killLineTarget, 2.4f * speed);
    EXPECT_FLOAT_EQ(world->m_speedFactor, time);

    world->reset(ResetRespawn);
    ASSERT_TRUE(world->m_itemEffects);
    EXPECT_EQ(world->m_itemEffects->speedStack, 0);
    EXPECT_EQ(world->m_itemEffects->timeStack, 0);
    EXPECT_FLOAT_EQ(world->m_killLineTarget, 2.4f);
    EXPECT_FLOAT_EQ(world->m_speedFactor, 1.0f);
}

// The base SetUp runs first, so the world exists before the sound data is loaded. The folder is
// declared ahead of the sound, which is built from its path, and TearDown destroys the world
// before either of them goes.
class WorldSoundTest : public WorldEffectsTest {
protected:
    void SetUp() override {
        WorldEffectsTest::SetUp();
        sound.data().initSound();
    }

    SoundFixtureFolder folder;
    NullSound sound{folder.tree.root};
};

// An impact is only noted when registered and is played by the next tick. It stays in the list
// after it has sounded, which is why the second one makes two. Removing either object of a pair
// drops the pair, so the last tick starts no further sound.
TEST_F(WorldSoundTest, AnImpactSoundsAtTheStartOfTheNextTick) {
    SoundingBox* a = addBox(8.0f, 5.0f);
    SoundingBox* b = addBox(9.0f, 5.0f);
    world->reset(ResetNewAttempt);
    world->setState(PlayState::Playing);
    world->registerImpact(a, b, b2Vec2(8.5f, 5.0f), 300.0f);
    // A plain object makes no impact sound.
    world->registerImpact(a, world->m_screenWall, b2Vec2(8.5f, 5.0f), 300.0f);
    ASSERT_EQ(world->m_impacts.impacts().size(), 1u);
    EXPECT_TRUE(sound.backend->starts.empty());
    world->tick();
    ASSERT_EQ(sound.backend->starts.size(), 1u);
    EXPECT_EQ(sound.backend->starts.back().event, "i34") << "material 0 against material 0";

    // An object that leaves the world takes its impacts with it.
    world->registerImpact(a, b, b2Vec2(2.0f, 5.0f), 300.0f);
    ASSERT_EQ(world->m_impacts.impacts().size(), 2u);
    world->removeObject(b, true);
    EXPECT_TRUE(world->m_impacts.impacts().empty());
    world->tick();
    EXPECT_EQ(sound.backend->starts.size(), 1u);
}

TEST_F(WorldSoundTest, TheListenerFollowsTheCamera) {
    world->reset(ResetNewAttempt);
    world->setState(PlayState::Playing);
    world->m_killLineTarget = 6.0f;
    // Two seconds of play with a kill line target of 6 m/s get the camera well under way. One more
    // update then places the listener from a camera that is already moving.
    for (int i = 0; i < 120; ++i) {
        world->update(1.0f / 60.0f);
    }
    world->update(1.0f / 60.0f);
    ASSERT_TRUE(sound.backend->listener);
    const auto at = *sound.backend->listener;
    // The listener stands where the camera was shown at the start of the frame.
    EXPECT_GT(at.position.x, 10.0f - 5.5f + 7.5f + 1.0f);
    // The lower bound is the camera's start, 10 - 5.5 = 4.5 m, plus the listener's 7.5 m and at
    // least 1 m of travel, so 13 m. The upper bound uses the camera after the frame, which is
    // already ahead of the position the listener was given.
    EXPECT_LT(at.position.x, world->m_cameraPointX / 64.0f + 7.5f);
    EXPECT_GT(at.velocity.x, 0.0f);
    EXPECT_FLOAT_EQ(at.position.z, -8.0f);
}

} // namespace
