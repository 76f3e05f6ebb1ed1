// Objects the camera has not reached hold no Box2D body (the physics steps walk every body, so a
// level's sleeping objects would cost every tick): the reset parks their bodies and the first
// activation makes them where the objects stand, with the tags the reset gave them. Joined
// objects keep their bodies, a body once made stays, and every reset parks anew, so that an
// attempt plays the same after any number of resets and the level file does not change.
#include "game/elements/markers/EndPoint.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/joints/JointKinds.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "platform/Clock.h"
#include "services/bytes/ByteBuffer.h"
#include "tools/common/SampleBlock.h"
#include "tools/common/StandInWorld.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

class DormantBodiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        q::registerMarkerClasses();
        q::registerJointClasses();
        tools::registerSampleBlock();
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        world->setStepClock(&clock);
        // The camera starts at -0.5 m: the activation window reaches to about 31 m.
        place(new q::LevelBorderMarker(World::instance()), -5.0f, 5.0f);
        tools::addCheckpoints(*world, {5.0f, 400.0f});
        place(new q::EndPoint(World::instance()), 400.0f, 5.0f);
        place(new q::LevelBorderMarker(World::instance()), 410.0f, 5.0f);
    }

    void TearDown() override {
        world.reset();
        q::clearObjectCreators();
    }

    template <typename T> T* place(T* object, float x, float y) {
        object->setPlacementAll(q::Position{x, y, 0.0f}, 0.0f, 1.0f, 1.0f);
        world->addObject(object, true, true);
        return object;
    }

    tools::SampleBlock* block(float x, float y, bool dynamic = true, float halfWidth = 0.5f) {
        auto* object = new tools::SampleBlock();
        object->halfWidth = halfWidth;
        object->setDynamic(dynamic);
        return place(object, x, y);
    }

    // Puts the camera at x and runs one tick.
    void tickAt(float x) {
        world->m_screenWall->body()->SetTransform(b2Vec2(x, 0.0f), 0.0f);
        world->m_screenWall->body()->SetLinearVelocity(b2Vec2_zero);
        world->tick();
    }

    bool holdsBodyOf(const q::GameObject* object) const {
        for (b2Body* body = world->m_physicsWorld->GetBodyList(); body; body = body->GetNext()) {
            if (q::objectOfBody(body) == object) {
                return true;
            }
        }
        return false;
    }

    std::string saved() {
        ByteBuffer bytes;
        EXPECT_EQ(LevelFile::save(*world, world->m_levelObjects, bytes, false), 0);
        return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }

    NullWorldRenderer renderer;
    platform::FakeClock clock;
    std::unique_ptr<World> world;
};

TEST_F(DormantBodiesTest, ABodyIsMadeWhenTheCameraFirstReachesItsObject) {
    auto* near = block(10.0f, 2.0f);
    auto* far = block(106.0f, 2.0f);
    auto* moved = block(107.0f, 2.0f);
    auto* pinnedA = block(120.0f, 2.0f);
    auto* pinnedB = block(122.0f, 2.0f);
    auto* weld = place(new q::JointWeld(World::instance()), 121.0f, 2.0f);
    weld->setConnectedObject(0, pinnedA);
    weld->setConnectedObject(1, pinnedB);
    std::vector<tools::SampleBlock*> crowd;
    for (int i = 0; i < 50; ++i) {
        crowd.push_back(block(200.0f + static_cast<float>(i), 2.0f));
    }
    world->reset(ResetNewAttempt);

    EXPECT_TRUE(near->isActive());
    for (const q::GameObject* object :
         {static_cast<q::GameObject*>(far), static_cast<q::GameObject*>(moved)}) {
        EXPECT_EQ(object->body(), nullptr);
        EXPECT_TRUE(object->bodyParked());
        EXPECT_FALSE(object->isActive());
        EXPECT_GE(object->dormantProxy(), 0) << "asleep in the dormant tree all the same";
        EXPECT_FALSE(holdsBodyOf(object));
    }
    for (const q::GameObject* object : crowd) {
        ASSERT_FALSE(holdsBodyOf(object));
    }
    EXPECT_EQ(far->position(), (q::Position{106.0f, 2.0f, 0.0f}));
    // The joint is made at the reset, between the bodies of both its ends.
    EXPECT_NE(pinnedA->body(), nullptr);
    EXPECT_NE(pinnedB->body(), nullptr);
    EXPECT_EQ(world->m_physicsWorld->GetJointCount(), 1);

    // The reset gave the parked objects their tags in its order, among the tags of the bodies.
    std::set<int32_t> tags;
    for (b2Body* body = world->m_physicsWorld->GetBodyList(); body; body = body->GetNext()) {
        tags.insert(q::objectOfBody(body)->tag(body));
    }
    const int32_t farTag = far->tag(nullptr);
    EXPECT_EQ(tags.count(farTag), 0u);
    EXPECT_EQ(moved->tag(nullptr), farTag + 1);

    // A parked object follows a move, and its body is made where it was moved to.
    moved->setTransform(q::Position{109.0f, 3.0f, 0.0f}, 0.5f);
    EXPECT_EQ(moved->position(), (q::Position{109.0f, 3.0f, 0.0f}));
    EXPECT_FLOAT_EQ(moved->angle(), 0.5f);

    world->setState(PlayState::Playing);
    tickAt(80.0f);
    for (const q::GameObject* object :
         {static_cast<q::GameObject*>(far), static_cast<q::GameObject*>(moved)}) {
        ASSERT_NE(object->body(), nullptr);
        EXPECT_TRUE(object->isActive());
        EXPECT_TRUE(object->frozen()) << "past the run window it does not run yet";
        EXPECT_FALSE(object->bodyParked());
    }
    EXPECT_EQ(far->body()->GetPosition(), b2Vec2(106.0f, 2.0f));
    EXPECT_EQ(far->tag(far->body()), farTag);
    EXPECT_EQ(moved->body()->GetPosition(), b2Vec2(109.0f, 3.0f));
    EXPECT_FLOAT_EQ(moved->body()->GetAngle(), 0.5f);
    for (const q::GameObject* object : crowd) {
        EXPECT_FALSE(holdsBodyOf(object)) << "still out of reach";
    }

    // Passed by the camera, it falls dormant and keeps its (disabled) body.
    b2Body* made = far->body();
    tickAt(130.0f);
    EXPECT_FALSE(far->isActive());
    EXPECT_EQ(far->body(), made);
    EXPECT_FALSE(made->IsEnabled());
}

// Two attempts after two kinds of reset run the same, tick by tick, as the first: every reset
// puts every block back on its placement and parks the bodies out of reach again. The level saved
// after them is the level saved before any.
TEST_F(DormantBodiesTest, EveryResetParksAnewAndTheAttemptRunsAgain) {
    // The ground, centred at 0: an activated object moves the activation frontier to its x.
    block(0.0f, -0.5f, false, 300.0f);
    std::vector<tools::SampleBlock*> blocks;
    for (int i = 0; i < 40; ++i) {
        blocks.push_back(block(4.0f + 7.0f * static_cast<float>(i), 1.0f + 0.5f * static_cast<float>(i % 3)));
    }
    const std::string level = saved();
    auto attempt = [&](uint32_t flags) {
        world->reset(flags);
        std::vector<float> trace;
        for (tools::SampleBlock* b : blocks) {
            // Out of the first activation window (to 31 m less the box's half width and margins).
            EXPECT_EQ(b->bodyParked(), b->placementPosition().x > 31.0f) << "flags " << flags;
            EXPECT_EQ(b->position(), b->placementPosition()) << "flags " << flags;
        }
        world->setState(PlayState::Playing);
        for (int t = 0; t < 400; ++t) {
            tickAt(-0.5f + 0.6f * static_cast<float>(t));
            for (tools::SampleBlock* b : blocks) {
                trace.push_back(b->body() ? 1.0f : 0.0f);
                trace.push_back(b->position().x);
                trace.push_back(b->position().y);
                trace.push_back(b->angle());
            }
        }
        return trace;
    };
    const std::vector<float> first = attempt(ResetNewAttempt);
    EXPECT_EQ(attempt(ResetRespawn), first);
    EXPECT_EQ(attempt(ResetNewAttempt), first);
    EXPECT_EQ(saved(), level);
}

} // namespace
