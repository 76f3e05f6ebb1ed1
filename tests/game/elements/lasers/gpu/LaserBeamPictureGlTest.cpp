// A picture of a laser beam bouncing twice between two mirrors, drawn with the sample data set's
// beam sheet and hit glow through a small render layer that adds every node to a plain scene.
#include "tests/support/WorldPictureGlTest.h"

#include "engine/scene/node/LayerColor.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "game/elements/lasers/Laser.h"
#include "game/elements/lasers/LaserBeamNode.h"
#include "game/world/core/World.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/SheetFrames.h"

#include <box2d/box2d.h>

#include <memory>

namespace {

// A mirror: a static edge piece of the given half-size, shown as a grey bar.
class Mirror : public q::GameObject {
public:
    Mirror(World& world, engine::Node* root, b2Vec2 at, float hx, float hy) {
        b2BodyDef def;
        def.position = at;
        def.userData.pointer = reinterpret_cast<uintptr_t>(static_cast<q::GameObject*>(this));
        m_body = world.m_physicsWorld->CreateBody(&def);
        b2PolygonShape box;
        box.SetAsBox(hx, hy);
        m_body->CreateFixture(&box, 0.0f);
        auto* bar =
            engine::LayerColor::createWithSize(engine::Color4B{150, 150, 160, 255}, 2 * hx * 64, 2 * hy * 64);
        bar->setPosition(engine::Point((at.x - hx) * 64, (at.y - hy) * 64));
        root->addChildWithZ(bar, 10);
    }
    int32_t typeId() const override { return q::ObjectType::Edge; }
};

class LaserBeamPictureGlTest : public WorldPictureGlTest {
protected:
    LaserBeamPictureGlTest() : WorldPictureGlTest(384, 192, engine::Color4B{16, 20, 40, 255}) {}

    void SetUp() override {
        WorldPictureGlTest::SetUp();
        if (HasFatalFailure())
            return;
        addSheetFrames("obstacles/obstacles.plist");
        makeWorld(0);
        world->createPhysicsWorld();
    }
};

TEST_F(LaserBeamPictureGlTest, ABeamBouncingTwiceBetweenTwoMirrors) {
    // From the lower left up to a mirror at the top, down to one at the bottom right, and out at
    // the right edge: three drawn segments with glows at the start and both bounces.
    world->addObject(new Mirror(*world, root, b2Vec2(2.7f, 2.6f), 1.0f, 0.1f), false, false);
    world->addObject(new Mirror(*world, root, b2Vec2(4.7f, 0.4f), 0.8f, 0.1f), false, false);
    auto* laser = new q::Laser(World::instance(), q::Position{0.6f, 0.4f, 0.0f});
    laser->setPlacementAngle(-b2_pi / 4.0f);
    laser->enabled = true;
    laser->maxReflections = 2;
    laser->range = 3.0f;
    world->addObject(laser, false, false);
    ASSERT_NE(laser->beamNode, nullptr);
    ASSERT_NE(laser->beamNode->texture(), nullptr) << "the sample data set's beam sheet";
    laser->traceBeam(false);
    ASSERT_EQ(laser->beamPoints.size(), 4u);
    laser->storePreviousTransform();
    laser->updateBeamGraphics(1.0f, 0.0f);
    EXPECT_EQ(laser->hitSpritePairs.size(), 4u);
    frame();
    frame();
    EXPECT_TRUE(golden::matchesGolden("laser_beam_two_bounces", picture()));
}

} // namespace
