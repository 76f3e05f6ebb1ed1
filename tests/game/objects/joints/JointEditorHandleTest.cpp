// The joints' editor handle: the picking body and the icon a joint has while a level is edited, made
// where a joint is placed, read, copied or reset, and never there in play or in the editor's plays.
#include "engine/core/base/PoolManager.h"
#include "engine/core/containers/Dictionary.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "game/objects/joints/JointKinds.h"
#include "game/world/core/JointRegistry.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/core/WorldServices.h"
#include "game/world/physics/ShapeCache.h"
#include "game/world/sim/WorldSimulationSetup.h"
#include "services/bytes/ByteBuffer.h"
#include "tests/support/GameDataFolder.h"
#include "tests/support/SpriteTestSupport.h"
#include "tools/common/StandInWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace {

// Every kind picks with the 1 m box "pick" and shows the frame "menu-box.png" of the layout
// fixture's sheet (its anchor comes from the shape: (0.25, 0.75)).
const char kJointTools[] = R"(<tools><joints>
  <revolute gfx="menu-box.png" collision="pick"/>
  <weld gfx="menu-box.png" collision="pick"/>
  <prismatic gfx="menu-box.png" collision="pick"/>
  <distance gfx="menu-box.png" collision="pick"/>
</joints></tools>)";

// The polygon spans 32 units at a ptm_ratio of 32, so it is 1 m wide with corners sqrt(0.5) m from
// its centre. The radius check relies on that. The anchor differs from the usual centre so that an
// icon which never received it would be noticed.
const char kShapes[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>bodies</key><dict>
    <key>pick</key><dict>
      <key>anchorpoint</key><string>{0.25,0.75}</string>
      <key>fixtures</key><array><dict>
        <key>fixture_type</key><string>POLYGON</string>
        <key>isSensor</key><true/>
        <key>polygons</key><array>
          <array><string>{-16,-16}</string><string>{16,-16}</string><string>{16,16}</string><string>{-16,16}</string></array>
        </array>
      </dict></array>
    </dict>
  </dict>
  <key>metadata</key><dict><key>ptm_ratio</key><real>32</real></dict>
</dict></plist>)";

// The four kinds, each made fresh.
const std::function<q::Joint*()> kKinds[] = {
    [] { return new q::JointRevolute(World::instance()); },
    [] { return new q::JointWeld(World::instance()); },
    [] { return new q::JointPrismatic(World::instance()); },
    [] { return new q::JointDistance(World::instance()); },
};

// Walks the world's own list, so bodies that belong to no object are counted as well.
int bodyCount(b2World* physics) {
    int n = 0;
    for (const b2Body* body = physics->GetBodyList(); body; body = body->GetNext()) {
        ++n;
    }
    return n;
}

// Holds a world with tools, shapes and sprite frames loaded. Tests choose between play and editing
// through two values: the world's m_editor and the mode member, which the editor service reports.
class JointEditorHandleTest : public testing::Test {
protected:
    JointEditorHandleTest() {
        folder.write("tools.xml", kJointTools);
        // A constructor cannot use the ASSERT macros, which return from the function, so setup
        // failures are reported with EXPECT and the test goes on.
        EXPECT_TRUE(folder.load());
        const auto shapes = folder.tree.path("shapes.plist");
        std::ofstream(shapes) << kShapes;
        // The shape cache is shared by the whole process; clearing it first keeps shapes loaded
        // elsewhere out of these tests.
        ShapeCache::instance().clear();
        EXPECT_TRUE(ShapeCache::instance().loadBodies(shapes, ""));
        texture = new FakeTexture(256, 256);
        engine::Dictionary* sheet = engine::Dictionary::createWithContentsOfFile(
            std::string(QUILLOW_FIXTURES) + "/layout/pieces.plist");
        EXPECT_NE(sheet, nullptr);
        engine::SpriteFrameCache::instance()->addFramesFromDictionary(sheet, texture, "");
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        world->createPhysicsWorld();
        // The shape lists reach the joints through the world's services.
        registerShapeServices();
        // Reads the member on every call, so a test can change the mode at any time without
        // installing the service again.
        WorldServices::editorMode = [this] { return static_cast<EditorMode>(mode); };
    }
    ~JointEditorHandleTest() override {
        // The world goes first, while the services, shapes and frames its objects were made with
        // still exist. The texture's reference is given up only after the frame cache that uses it
        // is destroyed.
        world.reset();
        WorldServices::clear();
        ShapeCache::instance().clear();
        engine::SpriteFrameCache::destroyInstance();
        texture->release();
        engine::PoolManager::purge();
    }

    // The joint's body is its handle: static, the joint's, with the shape's fixtures, at the point.
    static void expectHandleAt(const q::Joint& joint, float x, float y, float angle) {
        b2Body* body = joint.body();
        // In a helper, ASSERT leaves only the helper: the calling test carries on with its next
        // case.
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->GetType(), b2_staticBody);
        EXPECT_EQ(q::objectOfBody(body), &joint);
        ASSERT_NE(body->GetFixtureList(), nullptr);
        EXPECT_TRUE(body->GetFixtureList()->IsSensor());
        EXPECT_FLOAT_EQ(body->GetPosition().x, x);
        EXPECT_FLOAT_EQ(body->GetPosition().y, y);
        EXPECT_FLOAT_EQ(body->GetAngle(), angle);
        engine::Sprite* icon = joint.sprite();
        ASSERT_NE(icon, nullptr);
        // The icon is placed at 64 points per metre, so x = 3 m becomes 192.
        EXPECT_FLOAT_EQ(icon->getPosition().x, x * 64.0f);
        EXPECT_FLOAT_EQ(icon->getPosition().y, y * 64.0f);
        // The body's angle is in radians and the icon's in degrees with the opposite sign: 0.5
        // becomes about -28.65.
        EXPECT_NEAR(icon->getRotation(), -angle * q::radiansToDegrees, 1e-3f);
        EXPECT_FLOAT_EQ(icon->getAnchorPoint().x, 0.25f);
        EXPECT_FLOAT_EQ(icon->getAnchorPoint().y, 0.75f);
    }

    GameDataFolder folder;
    FakeTexture* texture = nullptr;
    NullWorldRenderer renderer;
    std::unique_ptr<World> world;
    int32_t mode = 0;
};

// The first two values are the inputs, the world's editor flag and the reported mode; the last
// says whether a joint should then have its handle.
struct ModeCase {
    const char* name;
    bool editor;
    int32_t mode;
    bool handle;
};
// Neither input decides alone. Mode 0 gives no handle when the editor flag is off, and with the
// flag on only modes 0 and 1 give one.
const ModeCase kModes[] = {
    {"play", false, 0, false},
    {"editing", true, 0, true},
    {"editor menu open", true, 1, true},
    {"test play", true, 2, false},
    {"publish validation play", true, 4, false},
};

TEST_F(JointEditorHandleTest, PlacedJointsHaveTheHandleOnlyWhileALevelIsEdited) {
    for (const ModeCase& c : kModes) {
        world->m_editor = c.editor;
        mode = c.mode;
        for (const auto& make : kKinds) {
            std::unique_ptr<q::Joint> joint(make());
            SCOPED_TRACE(std::string(c.name) + ", kind " + std::to_string(joint->kind()));
            joint->setPlacementAll(q::Position{3.0f, 4.0f, 0.0f}, 0.5f, 1.0f, 1.0f);
            // Read before the body is made: a handle takes the counter's present value as its tag,
            // and without a handle the counter must not move.
            const int32_t tag = world->m_bodyCounter;
            const int bodies = bodyCount(world->m_physicsWorld);
            // Body and icon come from two separate calls, and outside editing both must leave the
            // joint with nothing.
            joint->createBody(q::Position{3.0f, 4.0f, 0.0f}, 0.5f);
            joint->createEditorSprite();
            if (c.handle) {
                expectHandleAt(*joint, 3.0f, 4.0f, 0.5f);
                EXPECT_EQ(joint->tag(joint->body()), tag) << "the world's next tag";
                EXPECT_NEAR(joint->boundingRadius(), std::sqrt(0.5f), 1e-4f);
            } else {
                EXPECT_EQ(joint->body(), nullptr);
                EXPECT_EQ(joint->sprite(), nullptr);
                EXPECT_EQ(world->m_bodyCounter, tag) << "no tag taken";
                EXPECT_EQ(bodyCount(world->m_physicsWorld), bodies);
            }
        }
    }
}

// A joint with one connected object holds it to an anchor body: making the handle again leaves that
// body and its Box2D joint alone.
TEST_F(JointEditorHandleTest, TheHandleLeavesTheAnchorBodyAlone) {
    world->m_editor = true;
    // Declared before the joint that connects to it, so it is destroyed after that joint.
    tools::StandInBody block(q::ObjectType::Obstacle, 0.5f);
    block.createBody(q::Position{1.0f, 0.0f, 0.0f}, 0.0f);
    q::JointWeld weld(world.get());
    weld.setPlacementAll(q::Position{2.0f, 0.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
    weld.createBody(q::Position{2.0f, 0.0f, 0.0f}, 0.0f);
    // With only one object connected, the joint makes an anchor body for the other side and one
    // Box2D joint between the two.
    weld.setConnectedObject(0, &block);
    b2Body* anchor = weld.anchorBody();
    ASSERT_NE(anchor, nullptr);
    ASSERT_EQ(weld.physicsJoints().size(), 1u);
    b2Joint* held = weld.physicsJoints().front();

    // A second call replaces the picking body. Comparing the pointers taken above shows whether
    // the anchor or the Box2D joint was replaced along with it.
    weld.createBody(q::Position{2.0f, 0.0f, 0.0f}, 0.0f);
    EXPECT_NE(weld.body(), nullptr);
    EXPECT_NE(weld.body(), anchor);
    EXPECT_EQ(weld.anchorBody(), anchor);
    ASSERT_EQ(weld.physicsJoints().size(), 1u);
    EXPECT_EQ(weld.physicsJoints().front(), held);
}

TEST_F(JointEditorHandleTest, ReadAndCopiedJointsBringTheirHandleWhileEditing) {
    for (const ModeCase& c : kModes) {
        world->m_editor = c.editor;
        mode = c.mode;
        for (const auto& make : kKinds) {
            // Neither createBody nor createEditorSprite is called on the source, so the handles
            // checked below have to come from readRecord and clone themselves.
            std::unique_ptr<q::Joint> source(make());
            SCOPED_TRACE(std::string(c.name) + ", kind " + std::to_string(source->kind()));
            source->setPlacementAll(q::Position{5.0f, 2.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
            ByteBuffer record;
            ASSERT_EQ(source->writeRecord(record, q::SaveMap{}), 0);

            // The level reader has set the placement before the joint reads its record.
            std::unique_ptr<q::Joint> read(make());
            read->setPlacementAll(q::Position{5.0f, 2.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
            // The joint has no connected objects, so empty tables are enough to read its record.
            ASSERT_EQ(read->readRecord(3, record, q::ObjectTable{}, q::ObjectSet{}), 0);
            std::unique_ptr<q::GameObject> copy(source->clone());
            // Both ways of making a joint must meet the same expectation, icon included.
            for (const q::GameObject* made : {static_cast<const q::GameObject*>(read.get()),
                                              static_cast<const q::GameObject*>(copy.get())}) {
                if (c.handle) {
                    expectHandleAt(*static_cast<const q::Joint*>(made), 5.0f, 2.0f, 0.0f);
                } else {
                    EXPECT_EQ(made->body(), nullptr);
                    EXPECT_EQ(made->sprite(), nullptr);
                }
            }
        }
    }
}

// The world's reset makes a new physics world: the handle comes back while editing, while the
// editor's test play gets the same bodies, tags and Box2D joints as play.
TEST_F(JointEditorHandleTest, AResetRemakesTheHandleOnlyWhileEditing) {
    tools::addCheckpoints(*world, {0.0f, 40.0f});
    auto* slab = new tools::BoxBlock(true, 0.5f);
    slab->setPlacementAll(q::Position{8.0f, 3.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
    world->addObject(slab, true, false);
    auto* crate = new tools::BoxBlock(true, 0.5f);
    crate->setPlacementAll(q::Position{9.0f, 3.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
    world->addObject(crate, true, false);
    auto* pin = new q::JointRevolute(World::instance());
    pin->setPlacementAll(q::Position{8.5f, 3.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
    world->addObject(pin, true, false);
    // With both sides connected, the joint holds the slab to the crate directly, so play needs no
    // body of the joint's own.
    pin->setConnectedObject(0, slab);
    pin->setConnectedObject(1, crate);

    // The counts compared between resets: all bodies in the physics world, the next tag, and the
    // bodies that belong to the joint.
    struct Outcome {
        int bodies;
        int32_t tags;
        int pinBodies;
    };
    // Both mode values are set before the reset, since the handle is decided while the world is
    // being remade. The body list is read afterwards, from the new physics world. Whatever the
    // mode, the joint must again have exactly one Box2D joint.
    auto resetIn = [&](bool editor, int32_t editorMode) {
        world->m_editor = editor;
        mode = editorMode;
        world->reset(ResetNewAttempt);
        EXPECT_EQ(pin->physicsJoints().size(), 1u);
        int pinBodies = 0;
        for (const b2Body* body = world->m_physicsWorld->GetBodyList(); body; body = body->GetNext()) {
            pinBodies += q::objectOfBody(body) == pin ? 1 : 0;
        }
        return Outcome{bodyCount(world->m_physicsWorld), world->m_bodyCounter, pinBodies};
    };
    // Play comes first and serves as the baseline for the test play further down.
    const Outcome play = resetIn(false, 0);
    EXPECT_EQ(pin->body(), nullptr);
    EXPECT_EQ(play.pinBodies, 0);

    const Outcome editing = resetIn(true, 0);
    ASSERT_NE(pin->body(), nullptr);
    EXPECT_EQ(q::objectOfBody(pin->body()), pin);
    EXPECT_FLOAT_EQ(pin->body()->GetPosition().x, 8.5f);
    EXPECT_FLOAT_EQ(pin->body()->GetPosition().y, 3.0f);
    EXPECT_EQ(editing.pinBodies, 1) << "one handle, in the new physics world";

    // The editor flag stays on and only the mode changes. Equal body and tag counts show that the
    // handle from the editing reset left nothing behind that would make test play differ from
    // play.
    const Outcome testPlay = resetIn(true, 2);
    EXPECT_EQ(pin->body(), nullptr);
    EXPECT_EQ(testPlay.bodies, play.bodies);
    EXPECT_EQ(testPlay.tags, play.tags);
    EXPECT_EQ(testPlay.pinBodies, 0);

    // Going from test play to editing must bring the handle back at the joint's placement.
    resetIn(true, 0);
    ASSERT_NE(pin->body(), nullptr) << "back from test play";
    EXPECT_FLOAT_EQ(pin->body()->GetPosition().x, 8.5f);
}

} // namespace
