// A world of the sample data's definitions drawing through the render layer: the player's avatar
// flies forty metres along a ground of slabs while a crate thrown ahead of it tumbles along. The
// layer culls a sprite by the bounds it last refreshed, so every move of a sprite by the world must
// reach it: in every frame, after the world's update and the layer's visibility update, each of the
// two sprites is held by the layer at bounds around where it now stands, and is drawn while it is in
// view.
#include "tests/support/SceneGlTest.h"
#include "tests/support/SheetFrames.h"

#include "engine/core/files/FileUtils.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "game/elements/markers/Checkpoint.h"
#include "game/elements/markers/EndPoint.h"
#include "game/elements/obstacles/Obstacle.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/player/Avatar.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/physics/ShapeCache.h"
#include "game/world/sim/GameRegistration.h"
#include "game/world/sim/InputRecorder.h"
#include "platform/Clock.h"
#include "play/render/WorldRenderLayer.h"
#include "play/render/WorldRenderState.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/GameData.h"
#include "services/start/StartState.h"
#include "tests/support/GoldenImage.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

using namespace engine;

namespace {

constexpr float kPointsPerMetre = 64.0f;
constexpr int32_t kPineCrate = 2; // a dynamic obstacle of the sample set
constexpr int32_t kStoneSlab = 1;

// Input table slots of player 0: the fly button and the right button.
constexpr int32_t kFlySlot = 2;
constexpr int32_t kRightSlot = 6;

// A level of our own written through the game's writer: a ground of slabs from the left border to
// the right one, a start checkpoint at 10 m and the end at 70 m, and a crate at 14 m.
ByteBuffer flightLevel() {
    NullWorldRenderer renderer;
    World writer(nullptr, &renderer, new LevelInfo());
    auto add = [&](q::GameObject* object, float x, float y) {
        object->setPlacementAll(q::Position{x, y, 0.0f}, 0.0f, 1.0f, 1.0f);
        writer.addObject(object, true, true);
        return object;
    };
    add(new q::LevelBorderMarker(World::instance()), 0.0f, 5.0f);
    for (float x = 1.5f; x < 80.0f; x += 3.0f)
        add(new q::Obstacle(World::instance(), kStoneSlab, q::Position{x, -0.25f, 0.0f}), x, -0.25f);
    auto* start = static_cast<q::Checkpoint*>(add(new q::Checkpoint(World::instance()), 10.0f, 2.0f));
    start->role = q::Checkpoint::Start;
    start->spawnX = 10.0f;
    start->spawnY = 1.25f;
    static_cast<q::Checkpoint*>(add(new q::Checkpoint(World::instance()), 70.0f, 2.0f))->role =
        q::Checkpoint::End;
    add(new q::EndPoint(World::instance()), 70.0f, 5.0f);
    add(new q::Obstacle(World::instance(), kPineCrate, q::Position{14.0f, 2.0f, 0.0f}), 14.0f, 2.0f);
    add(new q::LevelBorderMarker(World::instance()), 80.0f, 5.0f);
    ByteBuffer bytes;
    EXPECT_EQ(LevelFile::save(writer, writer.m_levelObjects, bytes, false), 0);
    return bytes;
}

class WorldRenderAttachmentGlTest : public SceneGlTest {
protected:
    WorldRenderAttachmentGlTest() : SceneGlTest(480, 320) {}

    void SetUp() override {
        SceneGlTest::SetUp();
        if (HasFatalFailure())
            return;
        director()->getView()->setDesignSize(Size(960.0f, 640.0f));
        director()->setProjection(Director::kProjection2D);
        extraDesignHeight = 0.0f;
        resolutionKind = 3;
        resetGameData();
        const std::string resources = QUILLOW_SAMPLE_DATA;
        FileUtils::instance()->setSearchPaths({resources + "/"});
        ASSERT_TRUE(GameData::instance()->load()) << GameData::instance()->loadError();
        ShapeCache::instance().clear();
        for (const char* list : {"collisionmodels.plist", "common.plist", "tools.plist"})
            ASSERT_TRUE(ShapeCache::instance().loadBodies(resources + "/" + list, ""));
        q::registerGameLibraries();
        platform::setClock(&clock);
        clock.now = 1000000000000ull;

        // The start-up sheets make the render state that the layer then draws with.
        loadWithKeptPictures(loadGlobalSpritesheets);
        loadAvatarSpritesheets(0);
        layer = WorldRenderLayer::create();
        ASSERT_NE(layer, nullptr);
        Scene* scene = Scene::create();
        scene->addChild(layer);
        director()->runWithScene(scene);
        // Written before the world that plays it: the world being made is the current one.
        level = flightLevel();
        world = std::make_unique<World>(nullptr, layer, new LevelInfo());
        world->setStepClock(&still);
    }
    void TearDown() override {
        world.reset();
        q::clearObjectCreators();
        World::setAvatarMaker(nullptr);
        platform::setClock(nullptr);
        ShapeCache::instance().clear();
        SceneGlTest::TearDown();
        destroyWorldRenderState();
        g_avatarSheetsLoaded = false;
        SpriteFrameCache::destroyInstance();
        resetGameData();
        FileUtils::purgeFileUtils();
    }

    // One frame as the game scene runs it: the engine's clock, the world, then the camera.
    void frameOfWorld() {
        clock.advanceNanoseconds(16666667);
        world->update(1.0f / 60.0f);
        camera.x = world->m_cameraPointX;
        camera.y = world->m_cameraPointY;
        layer->syncWithCamera(camera);
    }

    // Whether the layer holds the sprite at bounds around the point it now stands at (in its batch,
    // which stands at the world layer's origin).
    bool heldWhereItIs(Sprite* sprite) const {
        float minX = 0.0f;
        float minY = 0.0f;
        float maxX = 0.0f;
        float maxY = 0.0f;
        layer->childBounds(sprite, minX, minY, maxX, maxY);
        const Point at = sprite->getPosition();
        return at.x >= minX && at.x <= maxX && at.y >= minY && at.y <= maxY;
    }
    // Whether the sprite's batch is attached to its world layer: it is drawn.
    static bool drawn(Sprite* sprite) { return sprite->getParent() && sprite->getParent()->getParent(); }
    // Whether the point is well inside the camera's view.
    bool inView(const Point& at) const {
        const Size design = director()->getView()->getDesignSize();
        constexpr float margin = 48.0f;
        return at.x > camera.x + margin && at.x < camera.x + design.width - margin &&
               at.y > camera.y + margin && at.y < camera.y + design.height - margin;
    }

    platform::FakeClock clock;
    platform::FakeClock still;
    WorldRenderLayer* layer = nullptr;
    ByteBuffer level;
    std::unique_ptr<World> world;
    WorldCamera camera;
};

TEST_F(WorldRenderAttachmentGlTest, AFlyingAvatarAndAThrownCrateStayAttachedInEveryFrame) {
    ASSERT_TRUE(world->startLevelFromData(level, 77, 0, "FLIGHT"));
    // The start screen closes at once without a HUD: the camera pans in, and the level is ready.
    world->setState(PlayState::Intro);
    for (int i = 0; i < 600 && world->playState().state() != PlayState::Ready; ++i)
        frameOfWorld();
    ASSERT_EQ(world->playState().state(), PlayState::Ready) << "the level is ready";
    ASSERT_FALSE(world->m_activePlayers.empty());
    ASSERT_FALSE(world->m_activePlayers.front()->avatars.empty());
    q::GameObject* avatar = world->m_activePlayers.front()->avatars.front();
    q::Obstacle* crate = nullptr;
    for (q::GameObject* object : world->m_levelObjects)
        if (auto* obstacle = dynamic_cast<q::Obstacle*>(object);
            obstacle && obstacle->definitionId() == kPineCrate)
            crate = obstacle;
    ASSERT_NE(crate, nullptr);
    ASSERT_NE(avatar->sprite(), nullptr);
    ASSERT_NE(crate->sprite(), nullptr);
    ASSERT_NE(crate->body(), nullptr);
    ASSERT_TRUE(layer->isRegistered(avatar->sprite()));
    ASSERT_TRUE(layer->isRegistered(crate->sprite()));
    const float startX = avatar->position().x;
    // The first press puts the level into play, as the game's input layer does.
    world->setState(PlayState::Playing);
    // Thrown up and forward: it flies over the avatar's start, lands and tumbles on.
    crate->body()->SetAwake(true);
    crate->body()->SetLinearVelocity(b2Vec2(6.0f, 7.0f));
    crate->body()->SetAngularVelocity(-4.0f);

    // What became of each sprite: the first frame the layer held it elsewhere than where it stood,
    // the first frame it was in view but not drawn, and the frames it was in view.
    struct Watch {
        const char* name;
        q::GameObject* object;
        std::string misplaced;
        std::string undrawn;
        int framesInView = 0;
    };
    // The creature's front wing, a sprite of its own that the creature places beside its body.
    auto* creature = dynamic_cast<q::Avatar*>(avatar);
    ASSERT_NE(creature, nullptr);
    ASSERT_TRUE(creature->wings && creature->wings->front && creature->wings->front->sprite());
    q::GameObject* wing = creature->wings->front;
    Watch watches[] = {
        {"the avatar", avatar, "", "", 0}, {"the crate", crate, "", "", 0}, {"the wing", wing, "", "", 0}};
    float farthestWing = 0.0f;
    int frames = 0;
    float crateTravel = 0.0f;
    const float crateStart = crate->position().x;
    for (; frames < 1200 && avatar->position().x < startX + 40.0f; ++frames) {
        // The fly button beaten three times a second, right held.
        world->inputRecorder().input(kFlySlot, 0) = (frames / 10) % 2 == 0 ? 1.0f : 0.0f;
        world->inputRecorder().input(kRightSlot, 0) = 1.0f;
        frameOfWorld();
        ASSERT_EQ(world->playState().state(), PlayState::Playing) << "frame " << frames;
        for (Watch& watch : watches) {
            Sprite* sprite = watch.object->sprite();
            ASSERT_TRUE(layer->isRegistered(sprite)) << watch.name << ", frame " << frames;
            const std::string where = "frame " + std::to_string(frames) + ", at " +
                                      std::to_string(sprite->getPositionX() / kPointsPerMetre) + " m";
            if (watch.misplaced.empty() && !heldWhereItIs(sprite))
                watch.misplaced = where;
            if (inView(sprite->getPosition())) {
                ++watch.framesInView;
                if (watch.undrawn.empty() && !drawn(sprite))
                    watch.undrawn = where;
            }
        }
        const Point body = avatar->sprite()->getPosition();
        const Point side = wing->sprite()->getPosition();
        farthestWing = std::max(farthestWing, std::hypot(side.x - body.x, side.y - body.y));
        crateTravel = std::max(crateTravel, crate->position().x - crateStart);
        if (frames == 20) {
            // For a person to look at: the avatar and the crate in flight, a third of a second in.
            frame();
            golden::writePng("world-render-attachment.png", picture());
        }
    }
    for (const Watch& watch : watches) {
        SCOPED_TRACE(watch.name);
        EXPECT_EQ(watch.misplaced, "") << "held by the layer where it no longer was";
        EXPECT_EQ(watch.undrawn, "") << "in view but not drawn";
    }
    EXPECT_GE(avatar->position().x, startX + 40.0f)
        << "the avatar flew " << avatar->position().x - startX << " m in " << frames << " frames";
    EXPECT_LT(farthestWing, kPointsPerMetre) << "the wing flies with the creature's body";
    EXPECT_GT(crateTravel, 3.0f) << "the crate was thrown";
    EXPECT_GT(watches[1].framesInView, 60) << "the crate is in view for a second at least while it moves";
}

} // namespace
