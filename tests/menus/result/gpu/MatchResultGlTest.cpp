/*
 * Draws the closing standings of a multiplayer match and compares the picture with a golden one.
 * The fixture loads the sample data and the texts and sets the result layer's static hooks, all of
 * which TearDown has to undo for the next test. The test fills a World with the round's results,
 * puts a LevelResultLayer made from it into a scene, skips to the standings and lets them settle.
 * The layer works on that World, so the scene has to go before the World does.
 */
#include "tests/game/world/sim/FlowFakes.h"
#include "tests/support/SceneGlTest.h"
#include "tests/support/TempTree.h"

#include "engine/core/base/EngineHooks.h"
#include "engine/core/files/FileUtils.h"
#include "engine/scene/actions/ActionManager.h"
#include "engine/scene/node/LayerColor.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/textures/TextureCache.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "menus/result/LevelResultLayer.h"
#include "menus/result/MatchResultPages.h"
#include "services/gamedata/GameData.h"
#include "services/localisation/Localisation.h"
#include "ui/reader/LayoutFileCache.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace {

// The last round of a match of three at 1280 × 720: the standings sorted anew, the match's winner
// and the end-of-match button.
class MatchResultGlTest : public SceneGlTest {
protected:
    MatchResultGlTest() : SceneGlTest(1280, 720) {}

    void SetUp() override {
        SceneGlTest::SetUp();
        // A fatal assertion in the base only returns from the base's own SetUp, so the failure has
        // to be asked for here.
        if (HasFatalFailure())
            return;
        // The user's data folder is moved into the temporary tree before the file utilities are
        // first asked for, so the run does not depend on what the real folder holds.
        setenv("XDG_DATA_HOME", userFolder.root.c_str(), 1);
        engine::FileUtils::instance()->setSearchPaths({std::string(QUILLOW_SAMPLE_DATA) + "/"});
        ASSERT_TRUE(GameData::instance()->load());
        std::optional<engine::Data> text = engine::FileUtils::instance()->getFileData("lang.json", "rb");
        ASSERT_TRUE(text);
        ASSERT_TRUE(loadLocalizations(reinterpret_cast<const char*>(text->data()), text->size()));
        engine::engineHooks().localizedText = [](const std::string& key) { return localizedText(key); };
        // Hooks that do nothing: no cue is played and a wish to leave the screen leads nowhere.
        LevelResultLayer::playCue = [](int32_t, float) {};
        LevelResultLayer::leave = [](const ResultDestination&) {};
    }

    void TearDown() override {
        // Actions go first, then the scene with the base, then the hooks and the world, and the
        // shared caches and data last, once nothing on screen uses them.
        if (engine::ActionManager* actions = engine::engineActionManager())
            actions->removeAllActions();
        SceneGlTest::TearDown();
        LevelResultLayer::clearHooks();
        world.reset();
        engine::ui::clearLayoutFileCache();
        engine::SpriteFrameCache::destroyInstance();
        engine::TextureCache::destroyInstance();
        resetGameData();
        resetLocalizations();
        engine::FileUtils::purgeFileUtils();
        unsetenv("XDG_DATA_HOME");
    }

    // The world is given the addresses of the renderer and the save. The save is declared after
    // the world and would be destroyed before it, so TearDown resets the world while both still
    // exist.
    TempTree userFolder;
    NullWorldRenderer renderer;
    std::unique_ptr<World> world;
    FakeSave save;
};

} // namespace

TEST_F(MatchResultGlTest, TheLastRoundNamesTheWinner) {
    auto* info = new LevelInfo();
    info->setMode(GameMode::Multiplayer);
    world = std::make_unique<World>(nullptr, &renderer, info);
    world->m_save = &save;
    world->m_level->levelNumber = 201;
    world->playState().assignState(PlayState::Done);
    world->setMatch({201, 202}, 1);
    world->match().finishRound(); // the second level's round
    // Three avatars and an empty fourth place, matching the three players filled in below.
    const int32_t avatarIds[4] = {0, 1, 2, -1};
    const int32_t none[4] = {-1, -1, -1, -1};
    world->setupPlayers(avatarIds, none, none);
    struct Round {
        const char* name;
        int32_t placing, goal, clones, before, rank;
    };
    // The totals are before + placing + goal + clones: Ada 7 + 10 + 5 + 2 = 24, Bo 16 + 6 + 0 + 1
    // = 23, Cy 4 + 3 + 0 + 0 = 7. Bo led before the round and Ada passes him by one point, so the
    // standings really have to change places.
    const Round rounds[] = {{"Ada", 10, 5, 2, 7, 0}, {"Bo", 6, 0, 1, 16, 1}, {"Cy", 3, 0, 0, 4, 2}};
    for (size_t i = 0; i < 3; ++i) {
        Player& player = *world->m_activePlayers[i];
        player.avatarName = rounds[i].name;
        player.placementPoints = rounds[i].placing;
        player.finishBonus = rounds[i].goal;
        // Finishing and surviving follow from the points, so the flags cannot disagree with them:
        // Ada has both, Bo only survived and Cy has neither.
        player.finished = rounds[i].goal != 0;
        player.clonesSaved = rounds[i].clones;
        player.survived = rounds[i].clones > 0;
        player.totalScore = rounds[i].before + rounds[i].placing + rounds[i].goal + rounds[i].clones;
        player.rank = rounds[i].rank;
        // The ranking holds pointers to the world's own players and is filled from the best rank
        // down, so the table above has to stay in the order of its ranks.
        world->m_roundRanking.push_back(&player);
    }
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(engine::LayerColor::create(engine::Color4B{40, 50, 70, 255}));
    LevelResultLayer* layer = LevelResultLayer::create(world.get(), true);
    ASSERT_NE(layer, nullptr);
    scene->addChildWithZAndTag(layer, 3, 5);
    director()->runWithScene(scene);
    // Past the round's pages and the flow of the points, to the standings sorted anew.
    for (int skip = 0; skip < 4; ++skip)
        layer->matchPages()->skipResultPages();
    // A fatal check, because a picture of another page would only give a confusing mismatch with
    // the golden.
    ASSERT_EQ(layer->matchPages()->page(), MatchResultPages::Resort);
    // 80 frames of a sixtieth are about 1.3 seconds of scene time, a fixed amount, so the picture
    // is taken at the same moment on each run.
    for (int i = 0; i < 80; ++i)
        frame(1.0f / 60.0f);
    EXPECT_TRUE(golden::matchesGolden("result-match", picture()));
}
