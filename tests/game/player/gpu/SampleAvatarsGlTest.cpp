// The sample set's avatars as four players see them in a co-op level on a machine whose render layer
// draws without bloom: one character for all four, each told apart by its player's colour.
#include "tests/support/SceneGlTest.h"
#include "tests/support/SheetFrames.h"

#include "engine/core/files/FileUtils.h"
#include "engine/scene/node/LayerColor.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "game/player/Avatar.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "services/gamedata/GameDocuments.h"
#include "tests/support/FileText.h"

#include <memory>
#include <string>

namespace {

const std::string kSampleFolder = std::string(QUILLOW_SAMPLE_DATA) + "/";

class AvatarSceneRenderer : public WorldRenderer {
public:
    explicit AvatarSceneRenderer(engine::Node* root) : m_root(root) {}
    void addSprite(engine::Sprite* sprite, int32_t, int32_t z, int32_t, bool) override {
        m_root->addChildWithZ(reinterpret_cast<engine::Node*>(sprite), z);
    }
    void removeSprite(engine::Sprite* sprite) override {
        reinterpret_cast<engine::Node*>(sprite)->removeFromParent();
    }
    void spriteMoved(engine::Sprite*) override {}
    void reorderSprite(engine::Sprite*, int32_t, int32_t, int32_t) override {}

private:
    engine::Node* m_root;
};

class SampleAvatarsGlTest : public SceneGlTest {
protected:
    SampleAvatarsGlTest() : SceneGlTest(1280, 720) {}

    void SetUp() override {
        SceneGlTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        engine::FileUtils::instance()->setSearchPaths({kSampleFolder});
        avatarsText = readFileText(kSampleFolder + "avatars.xml");
        avatarsDocument.clear();
        avatarsDocument.parse<0>(avatarsText.data());
        addSheetFrames("avatars/pip.plist");
        addSheetFrames("eyes/eyes.plist");
        ASSERT_NE(engine::SpriteFrameCache::instance()->findFrame("avatars/pip-body.png"), nullptr);
        scene = engine::Scene::create();
        director()->runWithScene(scene);
        root = engine::Node::create();
        root->setScale(3.0f);
        scene->addChild(root);
        scene->addChildWithZ(engine::LayerColor::create(engine::Color4B{150, 190, 230, 255}), -1);
        renderer = std::make_unique<AvatarSceneRenderer>(root);
        world = std::make_unique<World>(nullptr, renderer.get(), new LevelInfo(1));
    }

    void TearDown() override {
        q::AvatarServices::hdrRendering = nullptr;
        world.reset();
        avatarsDocument.clear();
        SceneGlTest::TearDown();
    }

    std::string avatarsText;
    engine::Scene* scene = nullptr;
    engine::Node* root = nullptr;
    std::unique_ptr<AvatarSceneRenderer> renderer;
    std::unique_ptr<World> world;
};

TEST_F(SampleAvatarsGlTest, FourPlayersInACoopLevelWithoutBloomWearTheirColours) {
    q::AvatarServices::hdrRendering = [] { return false; };
    world->levelInfo()->mode = 2;
    // Players 1 to 4 from the left, three times their size, wings spread.
    for (size_t player = 0; player < 4; ++player) {
        auto* avatar = new q::Avatar(world.get(), &world->m_players[player]);
        world->addObject(avatar, false, false);
        const float x = (1280.0f / 8.0f * static_cast<float>(2 * player + 1)) / 3.0f / 64.0f;
        avatar->createBody(q::Position{x, 360.0f / 3.0f / 64.0f, 0.0f}, 0.0f);
        avatar->storePreviousTransform();
        avatar->buildDisplay();
        avatar->wingValue = avatar->previousWingValue = 1.0f;
        avatar->wingAngle = avatar->previousWingAngle = 0.3f;
        avatar->syncDisplayFromBody(1.0f, 0.0f);
    }
    frame();
    frame();
    EXPECT_TRUE(golden::matchesGolden("avatar_four_players_without_bloom", picture()));
}

} // namespace
