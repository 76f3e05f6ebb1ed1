// A picture of a laser beam bouncing twice between two mirrors, drawn with the sample data set's
// beam sheet and hit glow through a small render layer that adds every node to a plain scene.
#include "tests/support/SceneGlTest.h"

#include "engine/core/files/FileUtils.h"
#include "engine/scene/node/LayerColor.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "game/elements/lasers/Laser.h"
#include "game/elements/lasers/LaserBeamNode.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/SheetFrames.h"

#include <box2d/box2d.h>

#include <memory>

namespace {

class SceneWorldRenderer : public WorldRenderer {
public:
    explicit SceneWorldRenderer(engine::Node* root) : m_root(root) {}
    void addSprite(engine::Sprite* sprite, int32_t, int32_t z, int32_t, bool) override {
        m_root->addChildWithZ(sprite, z);
    }
    void removeSprite(engine::Sprite* sprite) override { sprite->removeFromParent(); }
    void spriteMoved(engine::Sprite*) override {}
    void reorderSprite(engine::Sprite*, int32_t, int32_t, int32_t) override {}
    void addNode(engine::Node* node, int32_t, int32_t z, int32_t) override { m_root->addChildWithZ(node, z); }
    void removeNode(engine::Node* node) override { node->removeFromParent(); }

private:
    engine::Node* m_root;
};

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

class LaserBeamPictureGlTest : public SceneGlTest {
protected:
    LaserBeamPictureGlTest() : SceneGlTest(384, 192) {}

    void SetUp() override {
        SceneGlTest::SetUp();
        engine::FileUtils::instance()->setSearchPaths({QUILLOW_SAMPLE_DATA});
        addSheetFrames("obstacles/obstacles.plist");
        scene = engine::Scene::create();
        director()->runWithScene(scene);
        root = engine::Node::create();
        scene->addChild(root);
        root->addChildWithZ(engine::LayerColor::create(engine::Color4B{16, 20, 40, 255}), -1000);
        renderer = std::make_unique<SceneWorldRenderer>(root);
        world = std::make_unique<World>(nullptr, renderer.get(), new LevelInfo(0));
        world->createPhysicsWorld();
    }
    void TearDown() override {
        world.reset();
        engine::SpriteFrameCache::destroyInstance();
        engine::FileUtils::purgeFileUtils();
        SceneGlTest::TearDown();
    }

    engine::Scene* scene = nullptr;
    engine::Node* root = nullptr;
    std::unique_ptr<SceneWorldRenderer> renderer;
    std::unique_ptr<World> world;
};

TEST_F(LaserBeamPictureGlTest, ABeamBouncingTwiceBetweenTwoMirrors) {
    // From the lower left up to a mirror at the top, down to one at the bottom right, and out at
    // the right edge: three drawn segments with glows at the start and both bounces.
    world->addObject(new Mirror(*world, root, b2Vec2(2.7f, 2.6f), 1.0f, 0.1f), false, false);
    world->addObject(new Mirror(*world, root, b2Vec2(4.7f, 0.4f), 0.8f, 0.1f), false, false);
    auto* laser = new q::Laser(q::Position{0.6f, 0.4f, 0.0f});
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
