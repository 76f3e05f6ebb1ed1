/*
 * Exercises what logic objects gain inside an editor world: a static body to pick them by, an icon
 * from their tool definition, the rectangle of an area trigger, cloning, and showing or hiding.
 * The fixture sets up the data folder, shape cache, sprite frames and world for each test. The
 * tests then steer it through two switches, the world's m_editor flag and the fixture's mode,
 * which have to be set before createBody because that call decides by them whether a picking body
 * is made. What would reach the screen is read from a recording renderer.
 */
#include "LogicTestSupport.h"

#include "engine/core/base/PoolManager.h"
#include "engine/core/containers/Dictionary.h"
#include "engine/scene/primitives/LayerColorWithBorder.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "game/logic/Filter.h"
#include "game/logic/TriggerArea.h"
#include "game/logic/ValueSourceCurve.h"
#include "game/logic/ValueSourceInputs.h"
#include "game/world/physics/ShapeCache.h"
#include "tests/support/GameDataFolder.h"
#include "tests/support/SpriteTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace logictest;

namespace {

// Every logic kind here picks with the 1 m box "pick" and shows the frame "menu-box.png" of the
// layout fixture's sheet (its anchor comes from the shape: (0.25, 0.75)).
const char kEditorTools[] = R"(<tools>
  <triggers>
    <hit gfx="menu-box.png" collision="pick"/>
    <interval gfx="menu-box.png" collision="pick"/>
    <input gfx="no-such-frame.png" collision="pick"/>
    <area gfx="menu-box.png" collision="pick"/>
  </triggers>
  <events><gameLogic gfx="menu-box.png" collision="pick"/></events>
  <filters><compare gfx="menu-box.png" collision="pick"/><delay gfx="menu-box.png" collision="pick"/></filters>
  <valuesources><curve gfx="menu-box.png" collision="pick"/><toggle gfx="menu-box.png" collision="pick"/></valuesources>
</tools>)";

// Corners at 16 divided by the ptm_ratio of 32 give a box from -0.5 m to 0.5 m. The icons are
// placed at 64 units per metre, so the two scales must not be mixed when a size here is changed.
const char kShapes[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>bodies</key><dict>
    <key>pick</key><dict>
      <key>anchorpoint</key><string>{0.25,0.75}</string>
      <key>fixtures</key><array><dict>
        <key>fixture_type</key><string>POLYGON</string>
        <key>polygons</key><array>
          <array><string>{-16,-16}</string><string>{16,-16}</string><string>{16,16}</string><string>{-16,16}</string></array>
        </array>
      </dict></array>
    </dict>
  </dict>
  <key>metadata</key><dict><key>ptm_ratio</key><real>32</real></dict>
</dict></plist>)";

// The sprites the world hands to its render layer: (layer, z, order).
struct RecordingRenderer : NullWorldRenderer {
    void addSprite(engine::Sprite* sprite, int32_t layer, int32_t z, int32_t order, bool) override {
        added.push_back({sprite, layer, z, order});
    }
    void addNode(engine::Node* node, int32_t layer, int32_t z, int32_t order) override {
        nodes.push_back({node, layer, z, order});
    }
    void removeNode(engine::Node* node) override { removedNodes.push_back(node); }
    struct Added {
        engine::Sprite* sprite;
        int32_t layer, z, order;
    };
    struct AddedNode {
        engine::Node* node;
        int32_t layer, z, order;
    };
    std::vector<Added> added;
    std::vector<AddedNode> nodes;
    std::vector<engine::Node*> removedNodes;
};

struct LogicEditorTest : ::testing::Test {
    // The world comes last: definitions, shapes and sprite frames are in place before an object
    // can be made, and the logic library is registered before the World is constructed, as
    // LogicWorld does it.
    LogicEditorTest() {
        folder.write("tools.xml", kEditorTools);
        EXPECT_TRUE(folder.load());
        const auto shapes = folder.tree.path("shapes.plist");
        // The temporary stream closes at the end of this statement, so the whole plist is written
        // before loadBodies opens it.
        std::ofstream(shapes) << kShapes;
        // The shape cache is a shared instance; clearing it here and in the destructor keeps the
        // shapes of one test out of the next.
        ShapeCache::instance().clear();
        EXPECT_TRUE(ShapeCache::instance().loadBodies(shapes, ""));
        texture = new FakeTexture(256, 256);
        engine::Dictionary* sheet = engine::Dictionary::createWithContentsOfFile(
            std::string(QUILLOW_FIXTURES) + "/layout/pieces.plist");
        EXPECT_NE(sheet, nullptr);
        engine::SpriteFrameCache::instance()->addFramesFromDictionary(sheet, texture, "");
        registerLogicLibrary();
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        world->createPhysicsWorld();
        world->m_editor = true;
        // The hook reads mode at each call, so a test changes the editor mode by plain assignment.
        // It captures this and therefore must be cleared before the fixture is gone.
        WorldServices::editorMode = [this] { return static_cast<EditorMode>(mode); };
    }
    // Taken down in order of dependence: the world first, while the renderer, hooks and caches its
    // objects use still exist, then the hooks that capture this, then the shared caches. The
    // reference from new FakeTexture is given back after the frame cache that was handed the
    // texture, and the pool is purged last.
    ~LogicEditorTest() override {
        world.reset();
        WorldServices::clear();
        ShapeCache::instance().clear();
        engine::SpriteFrameCache::destroyInstance();
        texture->release();
        engine::PoolManager::purge();
    }
    SignalNetwork& network() { return static_cast<SignalNetwork&>(*world->m_logic); }
    // Objects added here are left to the world and the tests do not delete them; an object that is
    // not added, such as a clone, has to be freed by its test.
    template <typename T> T* add(T* object) {
        world->addObject(object, true, false);
        return object;
    }

    GameDataFolder folder;
    FakeTexture* texture = nullptr;
    RecordingRenderer renderer;
    std::unique_ptr<World> world;
    // Cast to EditorMode by the hook. The tests use 0 for editing, 1 for an open editor menu, 2
    // for test play and 4 for publish validation.
    int32_t mode = 0;
};

// A picking body needs both the editor flag and a mode that is not a play mode, so modes 0 and 1
// give one and modes 2 and 4 do not. The placement is stored in every case, which lets position
// and angle be asked of an object that has no body.
TEST_F(LogicEditorTest, PickingBodiesOnlyInAnEditorWorldOutsideItsPlayModes) {
    struct Case {
        const char* name;
        bool editor;
        int32_t mode;
        bool body;
    } cases[] = {
        {"play", false, 0, false},
        {"editing", true, 0, true},
        {"editor menu open", true, 1, true},
        {"test play", true, 2, false},
        {"publish validation play", true, 4, false},
    };
    for (const Case& c : cases) {
        world->m_editor = c.editor;
        mode = c.mode;
        std::vector<q::GameObject*> objects = {
            new TriggerHit(),       new TriggerInterval(),   new TriggerInput(),  new Event(8),
            new ValueSourceCurve(), new ValueSourceToggle(), new FilterCompare(), new FilterDelay()};
        for (q::GameObject* object : objects) {
            // Each is the world's, as the catalogue places it.
            object->setWorld(world.get());
            // Read before createBody, because the new body's tag is the value the counter had up
            // to then.
            const int32_t tag = world->m_bodyCounter;
            object->createBody(q::Position{3.0f, 4.0f, 0.0f}, 0.5f);
            EXPECT_FLOAT_EQ(object->placementPosition().x, 3.0f) << c.name;
            EXPECT_FLOAT_EQ(object->placementAngle(), 0.5f) << c.name;
            ASSERT_EQ(object->body() != nullptr, c.body) << c.name;
            if (c.body) {
                EXPECT_EQ(object->body()->GetType(), b2_staticBody);
                EXPECT_EQ(q::objectOfBody(object->body()), object);
                EXPECT_NE(object->body()->GetFixtureList(), nullptr) << "the picking fixtures";
                EXPECT_EQ(object->tag(object->body()), tag);
                // Half the diagonal of the 1 m box: the square root of 0.5 * 0.5 + 0.5 * 0.5,
                // about 0.707.
                EXPECT_NEAR(object->boundingRadius(), std::sqrt(0.5f), 1e-4f);
            }
            // These objects were given a world but not added to it, so the test deletes them
            // itself. The call is also made in the cases that have no body.
            object->destroyBody();
            delete object;
        }
    }
}

TEST_F(LogicEditorTest, TheIconShowsTheDefinitionsFrameAtTheBody) {
    auto* hit = add(new TriggerHit());
    hit->createBody(q::Position{2.0f, 1.0f, 0.0f}, 0.25f);
    hit->createEditorIcon();
    engine::Sprite* sprite = hit->sprite();
    ASSERT_NE(sprite, nullptr);
    EXPECT_FLOAT_EQ(sprite->getPosition().x, 128.0f);
    EXPECT_FLOAT_EQ(sprite->getPosition().y, 64.0f);
    EXPECT_NEAR(sprite->getRotation(), -0.25f * q::radiansToDegrees, 1e-3f);
    EXPECT_FLOAT_EQ(sprite->getAnchorPoint().x, 0.25f);
    EXPECT_FLOAT_EQ(sprite->getAnchorPoint().y, 0.75f);
    ASSERT_EQ(renderer.added.size(), 1u);
    EXPECT_EQ(renderer.added[0].sprite, sprite);
    EXPECT_EQ(renderer.added[0].layer, hit->layer());
    EXPECT_EQ(renderer.added[0].z, 100);
    EXPECT_EQ(renderer.added[0].order, -999);

    auto* input = add(new TriggerInput());
    // The mode is still 0, so this object is placed as an editor object; what stops its icon is
    // the frame name, which the loaded sheet does not have.
    input->createBody(q::Position{}, 0.0f);
    input->createEditorIcon();
    EXPECT_EQ(input->sprite(), nullptr) << "a frame that is not loaded makes no icon";
    mode = 2;
    auto* played = add(new TriggerInterval());
    played->createBody(q::Position{}, 0.0f);
    played->createEditorIcon();
    EXPECT_EQ(played->sprite(), nullptr) << "no body in test play, so no icon";
}

// Here createBody alone brings up the icon, with no createEditorIcon call, and in play or test
// play it hands nothing to the renderer.
TEST_F(LogicEditorTest, ValueSourcesAndFiltersShowTheirIconWhereTheyArePlacedWhileEditing) {
    const struct Case {
        const char* name;
        bool editor;
        int32_t mode;
        bool icon;
    } cases[] = {
        {"editing", true, 0, true},
        {"play", false, 0, false},
        {"test play", true, 2, false},
    };
    for (const Case& c : cases) {
        world->m_editor = c.editor;
        mode = c.mode;
        renderer.added.clear();
        for (q::GameObject* object : {static_cast<q::GameObject*>(new ValueSourceCurve()),
                                      static_cast<q::GameObject*>(new FilterDelay())}) {
            // Emptied before each object, so the size check below counts the sprites of this
            // object alone and entry 0 is its icon.
            renderer.added.clear();
            add(object);
            object->createBody(q::Position{2.0f, 1.0f, 0.0f}, 0.0f);
            engine::Sprite* sprite = object->sprite();
            ASSERT_EQ(sprite != nullptr, c.icon) << c.name << " " << object->typeId();
            if (!sprite) {
                EXPECT_TRUE(renderer.added.empty()) << c.name;
                continue;
            }
            EXPECT_FLOAT_EQ(sprite->getPosition().x, 128.0f);
            EXPECT_FLOAT_EQ(sprite->getPosition().y, 64.0f);
            EXPECT_FLOAT_EQ(sprite->getAnchorPoint().x, 0.25f);
            ASSERT_EQ(renderer.added.size(), 1u);
            EXPECT_EQ(renderer.added[0].sprite, sprite);
            EXPECT_EQ(renderer.added[0].order, -999);
            object->setPosition(q::Position{3.0f, 1.0f, 0.0f});
            EXPECT_FLOAT_EQ(sprite->getPosition().x, 192.0f) << "the icon follows the editor's move";
        }
    }
}

TEST_F(LogicEditorTest, TheAreasRectangleTakesTheIconsOpacityPlaceAndTurn) {
    world->m_editor = true;
    mode = 0;
    auto* area = add(new TriggerArea());
    area->createBody(q::Position{2.0f, 1.0f, 0.0f}, 0.0f);
    ASSERT_NE(area->sprite(), nullptr);
    ASSERT_NE(area->border, nullptr);
    // One factor is applied to two base values: the icon's 255 becomes 127.5, cut to 127, and the
    // rectangle's 150 becomes 75, so the rectangle stays fainter than the icon.
    area->setOpacity(0.5f);
    EXPECT_EQ(area->sprite()->getOpacity(), 127);
    EXPECT_EQ(area->border->getOpacity(), 75);
    // Between the tick's two transforms the rectangle stands where the icon is drawn.
    area->storePreviousTransform();
    area->body()->SetTransform(b2Vec2(4.0f, 3.0f), 1.0f);
    // The stored transform is (2, 1) at angle 0 and the body now stands at (4, 3) at angle 1. Half
    // way between them x is 3, drawn at 3 * 64 = 192; a rectangle placed by the body alone would
    // be at 256, away from its icon.
    area->interpolateDisplay(0.5f);
    EXPECT_FLOAT_EQ(area->border->getPosition().x, area->sprite()->getPosition().x);
    EXPECT_FLOAT_EQ(area->border->getPosition().y, area->sprite()->getPosition().y);
    EXPECT_FLOAT_EQ(area->border->getPosition().x, 3.0f * 64.0f);
    EXPECT_FLOAT_EQ(area->border->getRotation(), area->sprite()->getRotation());
    world->removeObject(area, true);
}

// Unlike a picking body, the area's sensor box exists in play as well; only the icon and the
// rectangle depend on the editor. The rectangle measures 4 * 64 = 256 by 2 * 64 = 128 and reaches
// the renderer through addNode.
TEST_F(LogicEditorTest, TheAreaShowsItsIconAndAGreenRectangleOfItsBoxWhileEditing) {
    const struct Case {
        const char* name;
        bool editor;
        int32_t mode;
        bool visuals;
    } cases[] = {
        {"editing", true, 0, true},
        {"play", false, 0, false},
        {"test play", true, 2, false},
    };
    for (const Case& c : cases) {
        world->m_editor = c.editor;
        mode = c.mode;
        renderer.added.clear();
        renderer.nodes.clear();
        auto* area = add(new TriggerArea());
        area->width = 4.0f;
        area->height = 2.0f;
        area->createBody(q::Position{2.0f, 1.0f, 0.0f}, 0.5f);
        ASSERT_NE(area->body(), nullptr) << c.name << ": the sensor box is always there";
        EXPECT_EQ(area->sprite() != nullptr, c.visuals) << c.name;
        ASSERT_EQ(area->border != nullptr, c.visuals) << c.name;
        if (!c.visuals) {
            EXPECT_TRUE(renderer.nodes.empty()) << c.name;
            world->removeObject(area, true);
            continue;
        }
        engine::ui::LayerColorWithBorder* border = area->border;
        EXPECT_EQ(border->getContentSize().width, 256.0f);
        EXPECT_EQ(border->getContentSize().height, 128.0f);
        EXPECT_EQ(border->getColor().r, 0);
        EXPECT_EQ(border->getColor().g, 255);
        EXPECT_EQ(border->getColor().b, 0);
        EXPECT_EQ(border->getOpacity(), 150);
        EXPECT_EQ(border->getBorderColor().g, 255);
        EXPECT_EQ(border->getBorderColor().a, 255);
        EXPECT_EQ(border->getBorderColor().r + border->getBorderColor().b, 0);
        EXPECT_FLOAT_EQ(border->getAnchorPoint().x, 0.5f);
        EXPECT_FLOAT_EQ(border->getAnchorPoint().y, 0.5f);
        EXPECT_FALSE(border->isIgnoreAnchorForPosition()) << "placed by its centre";
        EXPECT_FLOAT_EQ(border->getPosition().x, 128.0f);
        EXPECT_FLOAT_EQ(border->getPosition().y, 64.0f);
        EXPECT_NEAR(border->getRotation(), -0.5f * q::radiansToDegrees, 1e-3f);
        EXPECT_EQ(border->getBlendFunc().src, 0x0302u);
        EXPECT_EQ(border->getBlendFunc().dst, 0x0303u);
        ASSERT_EQ(renderer.nodes.size(), 1u);
        EXPECT_EQ(renderer.nodes[0].node, border);
        EXPECT_EQ(renderer.nodes[0].layer, area->layer());
        EXPECT_EQ(renderer.nodes[0].z, area->zOrder());

        area->setPosition(q::Position{5.0f, 6.0f, 0.0f});
        EXPECT_FLOAT_EQ(border->getPosition().x, 320.0f) << "the rectangle follows the editor's move";
        EXPECT_FLOAT_EQ(border->getPosition().y, 384.0f);
        area->setAngle(0.0f);
        EXPECT_NEAR(border->getRotation(), 0.0f, 1e-4f);
        area->setVisible(false);
        EXPECT_FALSE(border->isVisible());
        area->setVisible(true);
        EXPECT_TRUE(border->isVisible());

        // Scaling replaces the rectangle instead of resizing it, and the new width is 4 * 0.5 * 64
        // = 128. From here on the old pointer is good for comparing addresses only, and
        // area->border has to be read again.
        area->setScale(area->scale() / 2.0f);
        ASSERT_NE(area->border, nullptr);
        EXPECT_EQ(renderer.removedNodes.back(), border) << "the old rectangle leaves the render layer";
        EXPECT_EQ(area->border->getContentSize().width, 128.0f) << "a new one of the scaled box";
        engine::Node* last = area->border;
        world->removeObject(area, true);
        EXPECT_EQ(renderer.removedNodes.back(), last);
    }
}

// A clone takes over the settings and also the running state, such as fired, count and
// limitReached, while its serial is its own. It refers to the same connected and listed objects as
// the original, but gets a body and an icon of its own. The clones are not added to the world, so
// a unique_ptr holds each one.
TEST_F(LogicEditorTest, ClonesCarryTheirSettingsConnectionsAndTargets) {
    // Declared before the clones so that its hooks stay valid until they have been destroyed.
    RecordedLines lines;
    auto* hit = add(new TriggerHit());
    auto* a = add(new CountingEvent());
    auto* b = add(new CountingEvent());
    hit->createBody(q::Position{5.0f, 2.0f, 0.0f}, 0.0f);
    hit->connect(0, a);
    hit->sideMasks = {3, 4};
    hit->addSideTarget(0, a);
    hit->addSideTarget(1, b);
    hit->fireOnce = false;
    hit->fired = true;
    hit->savedEnabled = false;
    hit->resetAtCheckpoint = false;
    hit->alwaysActive = true;
    // Drops the lines drawn while the original was wired, so the ones left come from clone()
    // alone.
    lines.calls.clear();
    std::unique_ptr<TriggerHit> hitCopy(static_cast<TriggerHit*>(hit->clone()));
    EXPECT_EQ(hitCopy->outputs[0], a);
    EXPECT_EQ(hitCopy->sideMasks, hit->sideMasks);
    EXPECT_EQ(hitCopy->sideTargets, hit->sideTargets);
    EXPECT_FALSE(hitCopy->fireOnce);
    EXPECT_TRUE(hitCopy->fired);
    EXPECT_FALSE(hitCopy->savedEnabled);
    EXPECT_FALSE(hitCopy->resetAtCheckpoint);
    EXPECT_TRUE(hitCopy->alwaysActive);
    EXPECT_EQ(hitCopy->definition, hit->definition);
    EXPECT_NE(hitCopy->serial(), hit->serial());
    ASSERT_NE(hitCopy->body(), nullptr) << "the copy's picking body";
    EXPECT_FLOAT_EQ(hitCopy->body()->GetPosition().x, 5.0f);
    EXPECT_NE(hitCopy->sprite(), nullptr) << "and its icon";
    using Line = RecordedLines::Line;
    // The order counts: the line of the connection first, then the side targets from A to B. The
    // connected or listed object is the first of each pair and the copy the second. Object a
    // appears twice because it is both output 0 and a target of side A, under different property
    // numbers.
    const std::vector<Line> expectedLines = {
        Line{true, a, hitCopy.get(), 81}, // the output connection
        Line{true, a, hitCopy.get(), 76}, // side A's target
        Line{true, b, hitCopy.get(), 80}, // side B's target
    };
    EXPECT_EQ(lines.calls, expectedLines);

    auto* interval = add(new TriggerInterval());
    interval->interval = 17;
    interval->limitFiring = true;
    interval->limitReached = true;
    interval->maxCount = 5;
    interval->count = 4;
    interval->savedEnabled = false;
    interval->startTick = 33;
    interval->initialDelay = 9;
    std::unique_ptr<TriggerInterval> intervalCopy(static_cast<TriggerInterval*>(interval->clone()));
    EXPECT_EQ(intervalCopy->interval, 17);
    EXPECT_TRUE(intervalCopy->limitFiring);
    EXPECT_TRUE(intervalCopy->limitReached);
    EXPECT_EQ(intervalCopy->maxCount, 5);
    EXPECT_EQ(intervalCopy->count, 4);
    EXPECT_FALSE(intervalCopy->savedEnabled);
    EXPECT_EQ(intervalCopy->startTick, 33);
    EXPECT_EQ(intervalCopy->initialDelay, 9);

    auto* input = add(new TriggerInput());
    input->player = 3;
    std::unique_ptr<TriggerInput> inputCopy(static_cast<TriggerInput*>(input->clone()));
    EXPECT_EQ(inputCopy->player, 3);

    auto* event = add(new Event(8));
    event->connect(2, b);
    event->addTarget(a);
    event->addTarget(hit);
    event->runsOnSignal = false;
    event->resetAtCheckpoint = false;
    event->enabled = false;
    std::unique_ptr<Event> eventCopy(static_cast<Event*>(event->clone()));
    EXPECT_EQ(eventCopy->kind(), 8);
    EXPECT_EQ(eventCopy->outputs[2], b);
    EXPECT_EQ(eventCopy->targets, event->targets);
    EXPECT_FALSE(eventCopy->runsOnSignal);
    EXPECT_FALSE(eventCopy->resetAtCheckpoint);
    EXPECT_FALSE(eventCopy->enabled);
    for (q::GameObject* copy :
         {static_cast<q::GameObject*>(hitCopy.get()), static_cast<q::GameObject*>(eventCopy.get()),
          static_cast<q::GameObject*>(intervalCopy.get()), static_cast<q::GameObject*>(inputCopy.get())}) {
        // Cut while the connected objects are still alive and before the unique_ptrs free the
        // copies, so that no connection to a freed copy stays behind.
        copy->disconnectAll();
    }
}

// Hiding switches the body off, while showing switches it on only in editing and only when the
// edited layer is the object's. The start state is the opposite of the result where a switch is
// expected, and equal to it where the body must be left alone.
TEST_F(LogicEditorTest, ShowingAndHidingSwitchesThePickingBody) {
    int32_t edited = 0;
    WorldServices::editedLayer = [&] { return edited; };
    struct Case {
        const char* name;
        int32_t mode, edited;
        bool visible, startEnabled, enabledAfter;
    } cases[] = {
        {"hidden", 0, 0, false, true, false},
        {"shown on the edited layer", 0, 0, true, false, true},
        {"shown while another layer is edited", 0, 1, true, false, false},
        {"shown in test play keeps the body as it is", 2, 0, true, false, false},
    };
    for (const Case& c : cases) {
        // Back to editing before the objects are made, since a play mode would leave them without
        // a body; the case's own mode applies only once body and icon exist.
        mode = 0;
        auto* hit = add(new TriggerHit());
        auto* event = add(new Event(8));
        for (LogicObject* object : {static_cast<LogicObject*>(hit), static_cast<LogicObject*>(event)}) {
            object->createBody(q::Position{}, 0.0f);
            object->createEditorIcon();
            object->setActive(c.startEnabled);
            mode = c.mode;
            edited = c.edited;
            object->setVisible(c.visible);
            EXPECT_EQ(object->isActive(), c.enabledAfter) << c.name << ", type " << object->typeId();
            EXPECT_EQ(object->isVisible(), c.visible) << c.name;
            mode = 0;
            edited = 0;
        }
    }
}

// The first mask is 0xF7, which clears bit 3 alone; the event then loses both its visibility and
// its active state, and setting the bit again restores both.
TEST_F(LogicEditorTest, TheVisibilityMaskShowsTheLogicObjectsByBit3ButLeavesButtons) {
    // A trigger of kind 1 that records each setVisible call without acting on it, so an empty list
    // at the end proves that neither mask reached it.
    struct Button : Trigger {
        Button() : Trigger(1) {}
        void setVisible(bool visible) override { shown.push_back(visible); }
        std::vector<bool> shown;
    };
    auto* event = add(new Event(8));
    event->createBody(q::Position{}, 0.0f);
    event->createEditorIcon();
    auto* button = add(new Button());
    world->applyVisibilityMask(0xFF & ~0x08);
    EXPECT_FALSE(event->isVisible());
    EXPECT_FALSE(event->isActive());
    world->applyVisibilityMask(0xFF);
    EXPECT_TRUE(event->isVisible());
    EXPECT_TRUE(event->isActive());
    EXPECT_TRUE(button->shown.empty()) << "button triggers stay visible";
}

} // namespace
