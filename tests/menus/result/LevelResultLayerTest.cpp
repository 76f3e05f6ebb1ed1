#include "tests/game/world/sim/FlowFakes.h"
#include "tests/support/SceneTestSupport.h"
#include "tests/support/SheetFrames.h"
#include "tests/support/TempTree.h"

#include "engine/core/base/PoolManager.h"
#include "engine/core/containers/Array.h"
#include "engine/core/files/FileUtils.h"
#include "engine/scene/actions/ActionManager.h"
#include "engine/scene/node/RGBAProtocol.h"
#include "engine/scene/particles/ParticleBatchNode.h"
#include "engine/scene/particles/ParticleSystemQuad.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrame.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/text/LabelProtocol.h"
#include "engine/scene/textures/TextureCache.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "menus/common/MenuTexts.h"
#include "menus/community/CommunityPopupServices.h"
#include "menus/community/CommunityReportLevelLayer.h"
#include "menus/community/CommunityShareLevelLayer.h"
#include "menus/result/LevelResultLayer.h"
#include "menus/result/ResultScreens.h"
#include "online/content/OnlineContent.h"
#include "online/http/HttpClient.h"
#include "online/service/WebServiceClient.h"
#include "platform/FakeHttpTransport.h"
#include "play/screens/GameScene.h"
#include "services/controllers/ControllerManager.h"
#include "services/gamedata/GameData.h"
#include "services/layout/ScreenLayout.h"
#include "services/layout/WorldRenderControl.h"
#include "services/levels/EditorLevelIndex.h"
#include "ui/reader/LayoutFileCache.h"
#include "ui/screens/PopupLayer.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr float kResultFrame = 1.0f / 60.0f;
constexpr int32_t kStoryLevel = 3;

// A world renderer whose light tint notes the strengths it is given.
class TintRecorder : public NullWorldRenderer, public WorldRenderControl {
public:
    bool lightTintActive() const override { return true; }
    void setLightTintStrength(float strength) override { strengths.push_back(strength); }
    float renderScaleFactor(int32_t) const override { return 1.0f; }
    void setRenderScaleFactor(int32_t, float) override {}
    void childBounds(engine::Node*, float&, float&, float&, float&) override {}
    std::vector<float> strengths;
};

std::string textOf(engine::Node* node) {
    auto* label = dynamic_cast<engine::LabelProtocol*>(node);
    return label ? label->getText() : std::string("<no label>");
}

engine::Color3B colourOf(engine::Node* node) {
    auto* rgba = dynamic_cast<engine::RGBAProtocol*>(node);
    return rgba ? rgba->getColor() : engine::Color3B{1, 2, 3};
}

// A result screen over a bare world of level 3 (pack 0) in a running scene of 1136 × 640 points,
// with the sample data's layouts and definitions. The run's outcome, the save record it reads, the
// cues it plays and the roads it takes are the test's.
class ResultLayerTest : public SceneGraphTest {
protected:
    void SetUp() override {
        SceneGraphTest::SetUp();
        // The editor's index and the community progress live in a user folder of the test's own.
        const char* old = std::getenv("XDG_DATA_HOME");
        hadUserFolder = old != nullptr;
        savedUserFolder = old ? old : "";
        setenv("XDG_DATA_HOME", userFolder.root.c_str(), 1);
        engine::FileUtils::instance()->setSearchPaths({std::string(QUILLOW_SAMPLE_DATA) + "/"});
        ASSERT_TRUE(GameData::instance()->load());
        director()->setView(new RecordingView(&log, 1136, 640));
        scene = engine::Scene::create();
        director()->runWithScene(scene);
        frame(0.0f);
        LevelResultLayer::levelRecord = [this](int32_t levelId) {
            recordsRead.push_back(levelId);
            return record;
        };
        LevelResultLayer::runOutcome = [this](World&) {
            ++outcomesTaken;
            return outcome;
        };
        LevelResultLayer::playCue = [this](int32_t event, float parameter) {
            cues.emplace_back(event, parameter);
        };
        LevelResultLayer::leave = [this](const ResultDestination& to) { roads.push_back(to); };
        LevelResultLayer::content = &content;
        makeWorld(0);
    }

    void TearDown() override {
        if (engine::ActionManager* actions = engine::engineActionManager())
            actions->removeAllActions();
        SceneGraphTest::TearDown();
        LevelResultLayer::clearHooks();
        world.reset();
        engine::ui::clearLayoutFileCache();
        engine::SpriteFrameCache::destroyInstance();
        engine::TextureCache::destroyInstance();
        resetGameData();
        engine::FileUtils::purgeFileUtils();
        if (hadUserFolder)
            setenv("XDG_DATA_HOME", savedUserFolder.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }

    void makeWorld(int32_t mode, bool community = false) {
        // The screens of the world before leave with it: they hand its sound and tint back.
        while (scene && scene->findChildByTag(5))
            scene->removeChildByTagWithCleanup(5, true);
        auto* info = new LevelInfo();
        info->setMode(gameModeFrom(mode));
        info->setUserLevel(community);
        world = std::make_unique<World>(nullptr, &renderer, info);
        world->m_save = &save;
        world->m_hud = &hud;
        world->m_level->levelNumber = kStoryLevel;
    }

    LevelResultLayer* open(bool levelEnded = true) {
        LevelResultLayer* layer = LevelResultLayer::create(world.get(), levelEnded);
        EXPECT_NE(layer, nullptr);
        if (layer)
            scene->addChildWithZAndTag(layer, 3, 5);
        return layer;
    }

    // Frames of 1/60 s until the screen's clock has passed `seconds` (the engine's clock moves on
    // with them).
    void runUntil(LevelResultLayer* layer, float seconds) {
        while (layer->openTime() < seconds) {
            clock.advanceMilliseconds(16);
            frame(kResultFrame);
        }
    }
    void frames(int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            clock.advanceMilliseconds(16);
            frame(kResultFrame);
        }
    }

    engine::Node* at(LevelResultLayer* layer, std::initializer_list<int32_t> path) {
        engine::Node* node = layer->root();
        for (int32_t tag : path)
            node = node ? node->findChildByTag(tag) : nullptr;
        return node;
    }

    TempTree userFolder;
    std::string savedUserFolder;
    bool hadUserFolder = false;
    engine::Scene* scene = nullptr;
    TintRecorder renderer;
    std::unique_ptr<World> world;
    FakeSave save;
    FakeHud hud;
    OnlineContent content;
    ResultLevelRecord record;
    RunOutcome outcome;
    std::vector<int32_t> recordsRead;
    int32_t outcomesTaken = 0;
    std::vector<std::pair<int32_t, float>> cues;
    std::vector<ResultDestination> roads;
};

} // namespace

TEST_F(ResultLayerTest, TheLayoutFollowsTheKindOfGame) {
    struct Case {
        bool editor;
        bool community;
        int32_t mode;
        LevelResultLayer::LayoutKind kind;
        const char* file;
    };
    const Case cases[] = {
        {true, true, 1, LevelResultLayer::EditorLayout, "editor-results-menu.ccbi"},
        {false, true, 1, LevelResultLayer::CommunityMultiplayerLayout, "community-results-menu-mp.ccbi"},
        {false, true, 0, LevelResultLayer::CommunityLayout, "community-results-menu.ccbi"},
        {false, true, 2, LevelResultLayer::CommunityLayout, "community-results-menu.ccbi"},
        {false, false, 1, LevelResultLayer::MultiplayerLayout, "menu-mp-result.ccbi"},
        {false, false, 0, LevelResultLayer::StoryLayout, "menu-sp-result.ccbi"},
        {false, false, 2, LevelResultLayer::StoryLayout, "menu-sp-result.ccbi"},
    };
    for (const Case& c : cases) {
        makeWorld(c.mode, c.community);
        world->m_editor = c.editor;
        EXPECT_EQ(LevelResultLayer::layoutKindOf(*world), c.kind) << c.file;
        EXPECT_STREQ(LevelResultLayer::layoutFileOf(c.kind), c.file);
    }
}

// The reveal at a fixed frame time: the counter counts 20 a second from 0.25 s, the eggs of new
// missions fly in 1/6 s from 0.25, 0.5 and 0.75 s, each landing plays the egg cue, the last of a
// full set at 0.75, and a new record pulses the best count and its caption.
TEST_F(ResultLayerTest, TheRevealCountsTheClonesAndFliesTheEggsOfNewMissions) {
    outcome = {10, 0b111};
    record.bestClones = 4;
    LevelResultLayer* layer = open();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->layoutKind(), LevelResultLayer::StoryLayout);
    EXPECT_EQ(outcomesTaken, 1);
    EXPECT_FLOAT_EQ(layer->eggRevealTime(0), 0.25f);
    EXPECT_FLOAT_EQ(layer->eggRevealTime(1), 0.5f);
    EXPECT_FLOAT_EQ(layer->eggRevealTime(2), 0.75f);
    EXPECT_EQ(layer->missionsDone(), 3);
    EXPECT_EQ(world->shownClones(), 10);
    EXPECT_EQ(world->shownMissionBits(), 0b111);

    // Before its time an egg waits unseen at its start, six times its size.
    runUntil(layer, 0.45f);
    engine::Sprite* third = layer->eggSprite(2);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->getOpacity(), 0);
    EXPECT_FLOAT_EQ(third->getScale(), 6.0f);
    EXPECT_EQ(layer->eggSprite(0)->getOpacity(), 255) << "the first egg landed at 0.42 s";
    EXPECT_GT(layer->clonesShown(), 0.0f);
    EXPECT_LT(layer->clonesShown(), 10.0f);

    // 10 clones take half a second after the first quarter.
    runUntil(layer, 0.74f);
    EXPECT_LT(layer->clonesShown(), 10.0f);
    runUntil(layer, 0.77f);
    EXPECT_FLOAT_EQ(layer->clonesShown(), 10.0f);
    EXPECT_EQ(textOf(at(layer, {7})), "10");
    EXPECT_EQ(save.saves, 0) << "the third egg is still in the air";

    runUntil(layer, 1.0f);
    ASSERT_EQ(cues.size(), 3u);
    EXPECT_EQ(cues[0], std::make_pair(130, 0.25f));
    EXPECT_EQ(cues[1], std::make_pair(130, 0.25f));
    EXPECT_EQ(cues[2], std::make_pair(130, 0.75f));
    EXPECT_EQ(third->getOpacity(), 255);
    EXPECT_FLOAT_EQ(third->getScale(), 1.0f);
    EXPECT_EQ(save.saves, 1);
    EXPECT_EQ(textOf(at(layer, {8})), "10") << "the new record";

    // The pulse: the best count and its caption follow (1 − cos 5t) / 2 between dim and bright.
    runUntil(layer, 1.5f);
    const float t = (1.0f - std::cos(5.0f * (layer->openTime() - kResultFrame))) / 2.0f;
    const engine::Color3B pulse = colourOf(at(layer, {8}));
    EXPECT_NEAR(pulse.r, 137 * (1 - t) + 254 * t, 1.5);
    EXPECT_EQ(colourOf(at(layer, {9})), pulse);
    runUntil(layer, 3.0f);
    EXPECT_EQ(save.saves, 1) << "written once";
    EXPECT_EQ(cues.size(), 3u);
}

// The save is written as soon as both the counter and the eggs are done, in either order: with
// three new missions and three clones the counter ends at 0.4 s, long before the last egg lands
// (its last frame is not a frame in which every egg has landed).
TEST_F(ResultLayerTest, TheSaveWaitsForTheLastEggWhenTheCounterEndsFirst) {
    outcome = {3, 0b111};
    LevelResultLayer* layer = open();
    runUntil(layer, 0.5f);
    EXPECT_FLOAT_EQ(layer->clonesShown(), 3.0f);
    EXPECT_EQ(save.saves, 0);
    runUntil(layer, 0.95f);
    EXPECT_EQ(save.saves, 1);
    runUntil(layer, 2.0f);
    EXPECT_EQ(save.saves, 1);
}

TEST_F(ResultLayerTest, MissionsCompletedBeforeGetNoEggAndOneNewMissionCanCompleteTheSet) {
    outcome = {2, 0b110};
    record.missions = {true, true, false};
    record.bestClones = 2;
    LevelResultLayer* layer = open();
    EXPECT_FLOAT_EQ(layer->eggRevealTime(0), -1.0f);
    EXPECT_FLOAT_EQ(layer->eggRevealTime(1), -1.0f) << "done before";
    EXPECT_FLOAT_EQ(layer->eggRevealTime(2), 0.25f);
    EXPECT_EQ(layer->cheerKey().rfind("CHEER_3_", 0), 0u) << layer->cheerKey();
    runUntil(layer, 1.0f);
    ASSERT_EQ(cues.size(), 1u);
    EXPECT_EQ(cues[0], std::make_pair(130, 0.75f));
    // Equal clones and record is no record: the best count keeps its dim colour.
    EXPECT_EQ(colourOf(at(layer, {8})), LevelResultLayer::kDim);
    EXPECT_EQ(save.saves, 1);
}

TEST_F(ResultLayerTest, NoClonesNeverRunTheCounterNorSave) {
    outcome = {0, 0};
    LevelResultLayer* layer = open();
    const std::string before = textOf(at(layer, {7}));
    runUntil(layer, 2.0f);
    EXPECT_EQ(textOf(at(layer, {7})), before);
    EXPECT_EQ(save.saves, 0);
    EXPECT_TRUE(cues.empty());
}

TEST_F(ResultLayerTest, AReplayShowsTheRealEndsResultsAndTheTitleAndRecordsNothing) {
    world->replay().setPlaying(true);
    world->keepShownResult(7, 0b001);
    LevelResultLayer* layer = open(false);
    EXPECT_EQ(outcomesTaken, 0) << "no evaluation while replaying";
    EXPECT_EQ(layer->clonesSaved(), 7);
    EXPECT_FLOAT_EQ(layer->clonesShown(), 7.0f);
    EXPECT_EQ(layer->missionBits(), 0b001);
    EXPECT_TRUE(layer->cheerKey().empty()) << "the heading is the level's title";
    EXPECT_FLOAT_EQ(layer->eggRevealTime(0), -1.0f);
}

TEST_F(ResultLayerTest, ACategoryZeroCheerCanStandForTheTitleAndTheBestTimeShowsItsRecord) {
    outcome = {3, 0};
    record.bestClones = 5;
    record.bestTicks = 6000; // 100 s
    LevelResultLayer* layer = open();
    const std::string& key = layer->cheerKey();
    EXPECT_TRUE(key.empty() || key == "CHEER_0_1") << key;
    EXPECT_EQ(textOf(at(layer, {738, 0})), "1:40.00");

    record.bestTicks = kNeverFinishedTicks;
    LevelResultLayer* never = open();
    EXPECT_EQ(textOf(at(never, {738, 0})), "N/A");
}

TEST_F(ResultLayerTest, AHiddenRootHoldsTheRevealAndItsClocks) {
    outcome = {10, 0};
    LevelResultLayer* layer = open();
    runUntil(layer, 0.3f);
    const float time = layer->openTime();
    const float shown = layer->clonesShown();
    layer->root()->setVisible(false);
    frames(30);
    EXPECT_FLOAT_EQ(layer->openTime(), time);
    EXPECT_FLOAT_EQ(layer->clonesShown(), shown);
    layer->showRoot();
    frames(1);
    EXPECT_GT(layer->clonesShown(), shown);
}

TEST_F(ResultLayerTest, PadInputWaitsForTheSlideAndTheEndStamp) {
    outcome = {1, 0};
    LevelResultLayer* layer = open();
    layer->retain();
    frames(1);
    EXPECT_TRUE(layer->locked);
    layer->onPadItemActivated(0, engine::PadButton::A);
    EXPECT_TRUE(roads.empty()) << "ignored in the first quarter second";
    // Unlocked once the slide is over and 900 ms have passed since the level end.
    frames(70);
    EXPECT_FALSE(layer->locked);
    layer->onPadItemActivated(0, engine::PadButton::A);
    ASSERT_EQ(roads.size(), 1u);
    EXPECT_EQ(roads[0].kind, SceneKind::LevelSelect);
    layer->release();
}

// The roads out of the screen per kind of game.
TEST_F(ResultLayerTest, TheActionsLeaveThroughTheWorldOrALoadingScene) {
    struct Case {
        const char* name;
        int32_t mode;
        bool community;
        PlayState state;
        void (LevelResultLayer::*action)(engine::Object*);
        std::optional<SceneKind> road; // loading target
        int32_t roadIndex;
        PlayState worldState;
        uint32_t nextRoundFlags;
        bool fadeLayer;
    };
    const Case cases[] = {
        {"story level selection", 0, false, PlayState::Done, &LevelResultLayer::levelSelectionPressed,
         SceneKind::LevelSelect, 0, PlayState::Done, 0, false},
        {"story main menu", 0, false, PlayState::Done, &LevelResultLayer::mainMenu, SceneKind::MainMenu, 0,
         PlayState::Done, 0, false},
        {"story next level", 0, false, PlayState::Done, &LevelResultLayer::nextLevel, std::nullopt, 0,
         PlayState::EndFade, 0, false},
        {"story next level, not completed", 0, false, PlayState::Playing, &LevelResultLayer::nextLevel,
         std::nullopt, 0, PlayState::EndFade, ResetNewAttempt, true},
        {"community back", 0, true, PlayState::Done, &LevelResultLayer::levelSelectionPressed,
         SceneKind::Community, 1, PlayState::Done, 0, false},
        {"community main menu", 0, true, PlayState::Done, &LevelResultLayer::mainMenu, SceneKind::Community,
         1, PlayState::Done, 0, false},
        {"community resume", 0, true, PlayState::Done, &LevelResultLayer::resume, SceneKind::Community, 1,
         PlayState::Done, 0, false},
        {"community next level", 0, true, PlayState::Done, &LevelResultLayer::nextLevel, SceneKind::Community,
         1, PlayState::Done, 0, false},
        {"multiplayer restart", 1, false, PlayState::Done, &LevelResultLayer::restart, std::nullopt, 0,
         PlayState::EndFade, ResetNewAttempt, true},
        {"multiplayer next round", 1, false, PlayState::Done, &LevelResultLayer::nextRound, std::nullopt, 0,
         PlayState::EndFade, ResetNewAttempt | ResetNextRound, true},
        {"story resume", 0, false, PlayState::Done, &LevelResultLayer::resume, std::nullopt, 0,
         PlayState::Done, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeWorld(c.mode, c.community);
        world->playState().assignState(c.state);
        world->setMatch({201, 202}, 1);
        content.currentLevel().levelName = "Theirs";
        content.currentLevel().serviceLevelId = "9001";
        roads.clear();
        LevelResultLayer* layer = open();
        (layer->*c.action)(nullptr);
        if (!c.road) {
            EXPECT_TRUE(roads.empty());
        } else {
            ASSERT_EQ(roads.size(), 1u);
            EXPECT_EQ(roads[0].kind, *c.road);
            EXPECT_EQ(roads[0].index, c.roadIndex);
        }
        EXPECT_EQ(world->playState().state(), c.worldState);
        EXPECT_EQ(world->nextRoundFlags(), c.nextRoundFlags);
        EXPECT_EQ(layer->fadeLayer() != nullptr, c.fadeLayer);
        scene->removeChild(layer);
    }
}

TEST_F(ResultLayerTest, LevelSelectionNamesThePackAndTheTimeOfDayOfTheLevel) {
    outcome = {1, 0};
    LevelResultLayer* layer = open();
    layer->levelSelectionPressed(nullptr);
    ASSERT_EQ(roads.size(), 1u);
    EXPECT_EQ(roads[0].kind, SceneKind::LevelSelect);
    EXPECT_EQ(roads[0].setup.packId, 0);
    EXPECT_EQ(roads[0].setup.levelIndex, 2) << "level 3 is the third of its pack";
    EXPECT_EQ(roads[0].timeOfDay, TimeOfDay::Dawn);
}

TEST_F(ResultLayerTest, NextLevelOfACompletedLevelClosesTheScreenAfterItsSlide) {
    outcome = {1, 0};
    world->playState().assignState(PlayState::Done);
    LevelResultLayer* layer = open();
    runUntil(layer, 0.5f);
    layer->nextLevel(nullptr);
    EXPECT_TRUE(layer->closing());
    EXPECT_EQ(world->playState().state(), PlayState::EndFade);
    frames(20);
    EXPECT_EQ(scene->findChildByTag(5), nullptr) << "gone 0.25 s after it began closing";
}

TEST_F(ResultLayerTest, SelectorsBindTheirHandlersAndTheThumbnailNameBindsNothing) {
    outcome = {1, 0};
    LevelResultLayer* layer = open();
    for (const char* name :
         {"replayPressed:", "restartLevelPressed:", "mainMenu:", "levelSelectionPressed:", "restart:",
          "nextRound:", "nextLevel:", "screenshotPressed:", "leaderboardsPressed:", "editLevelPressed:",
          "hudPressed:", "debugPressed:", "resume:", "rateLevelPressed:", "showStatsPressed:",
          "continuePressed:", "openInEditorPressed:", "recommendPressed:", "reportLevelPressed:"})
        EXPECT_NE(layer->resolveMenuItemSelector(layer, name), nullptr) << name;
    EXPECT_EQ(layer->resolveMenuItemSelector(layer, "takeLevelThumbnailPressed:"), nullptr);
    EXPECT_EQ(layer->resolveMenuItemSelector(layer, "nothing:"), nullptr);
    EXPECT_EQ(layer->resolveMenuItemSelector(layer, "continuePressed:"),
              layer->resolveMenuItemSelector(layer, "levelSelectionPressed:"));
}

// The community rating: a rated level starts from its stored values with its bars shown; a drag or a
// key is input that marks the rating chosen; keys move in quarters and stop at the ends.
TEST_F(ResultLayerTest, TheRatingPanelStartsFromTheStoredRatingAndMovesInQuarters) {
    makeWorld(0, true);
    content.currentLevel().levelName = "Theirs";
    content.currentLevel().serviceLevelId = "9001";
    content.communityProgress().setCommunityLevelRating("9001", 0.75f, 0.25f);
    LevelResultLayer* layer = open();
    EXPECT_EQ(layer->layoutKind(), LevelResultLayer::CommunityLayout);
    EXPECT_TRUE(content.communityProgress().isCommunityLevelCompleted("9001"));
    // Rated before: the information panel first.
    EXPECT_TRUE(at(layer, {10000})->isVisible());
    layer->rateLevelPressed(nullptr);
    EXPECT_TRUE(at(layer, {20000})->isVisible());
    EXPECT_FALSE(at(layer, {10000})->isVisible());
    EXPECT_FLOAT_EQ(layer->funRating(), 0.75f);
    EXPECT_FLOAT_EQ(layer->difficultyRating(), 0.25f);
    EXPECT_TRUE(at(layer, {20000, 10, 2})->isVisible()) << "the fill bar of a rated level";
    EXPECT_EQ(content.ratingChosen, 0) << "showing is not input";
    // Difficulty stars 0 and 1 shown, the others hidden.
    EXPECT_TRUE(at(layer, {20000, 20, 12})->isVisible());
    EXPECT_FALSE(at(layer, {20000, 20, 13})->isVisible());

    layer->setFunRating(1.0f, true, true, true, false);
    EXPECT_EQ(content.ratingChosen, 1);
    EXPECT_FLOAT_EQ(content.chosenRatings[0], 1.0f);
    EXPECT_EQ(colourOf(at(layer, {20000, 10, 15})), (engine::Color3B{255, 255, 255})) << "five stars";

    // Keys on the focused row: a quarter down, and never below 0.
    runUntil(layer, 0.3f);
    frames(70);
    layer->focusItem(at(layer, {20000, 20}));
    layer->onButtonDown(0, engine::PadButton::Left);
    EXPECT_FLOAT_EQ(layer->difficultyRating(), 0.0f);
    layer->onButtonDown(0, engine::PadButton::Left);
    EXPECT_FLOAT_EQ(layer->difficultyRating(), 0.0f);
    layer->onButtonDown(0, engine::PadButton::Right);
    EXPECT_FLOAT_EQ(layer->difficultyRating(), 0.25f);
}

TEST_F(ResultLayerTest, ANewCommunityLevelOpensOnTheRatingPanelAndOneWithoutIdNever) {
    makeWorld(0, true);
    content.currentLevel().levelName = "Theirs";
    content.currentLevel().serviceLevelId = "9002";
    outcome = {4, 0};
    LevelResultLayer* rating = open();
    EXPECT_TRUE(at(rating, {20000})->isVisible());
    EXPECT_FALSE(at(rating, {20000, 10, 2})->isVisible()) << "no bars before the player rates";
    EXPECT_EQ(content.communityProgress().communityLevelClones("9002"), 4);

    content.currentLevel().serviceLevelId.clear();
    LevelResultLayer* noId = open();
    EXPECT_FALSE(at(noId, {300})->isVisible());
    EXPECT_TRUE(at(noId, {10000})->isVisible());
    EXPECT_FALSE(at(noId, {20000})->isVisible());
}

// Opening the level in the editor: a copy named for the editor with every online field cleared,
// reached through the loading scene's editor target with the copy waiting for the editor to load it
// (else the editor would start on a new level); with a pad a warning comes first that only
// cancel can answer.
TEST_F(ResultLayerTest, OpeningInTheEditorMakesACleanCopy) {
    makeWorld(0, true);
    OnlineLevel& level = content.currentLevel();
    level.levelName = "Somebody's level";
    level.serviceLevelId = "9003";
    level.shortId = "qwert";
    level.authorName = "Somebody";
    level.funFactor = 0.5f;
    level.playedCount = 12;
    level.gameMode = GameMode::Coop;
    content.setLevelData(ByteBuffer(reinterpret_cast<const uint8_t*>("level"), 5));
    content.pendingShortIds = {"next1"};
    LevelResultLayer* layer = open();
    layer->openInEditorPressed(layer);
    ASSERT_EQ(roads.size(), 1u);
    EXPECT_EQ(roads[0].kind, SceneKind::Editor);
    ASSERT_TRUE(roads[0].editorOpening.has_value()) << "the editor would open a new level, not the copy";
    ASSERT_TRUE(roads[0].editorOpening->bytes.has_value());
    EXPECT_EQ(roads[0].editorOpening->bytes->size(), 5u);
    EXPECT_EQ(roads[0].editorOpening->record.levelName, "Somebody's(COPY)");
    const OnlineLevel& copy = content.currentLevel();
    EXPECT_EQ(copy.levelName, "Somebody's(COPY)");
    EXPECT_TRUE(copy.serviceLevelId.empty());
    EXPECT_TRUE(copy.shortId.empty());
    EXPECT_TRUE(copy.authorName.empty());
    EXPECT_FLOAT_EQ(copy.funFactor, -1.0f);
    EXPECT_EQ(copy.playedCount, 0);
    EXPECT_EQ(copy.gameMode, GameMode::Coop);
    EXPECT_EQ(content.levelData().size(), 5u);
    EXPECT_TRUE(content.pendingShortIds.empty());
}

TEST_F(ResultLayerTest, WithAPadTheEditorWarningCanOnlyBeCancelled) {
    makeWorld(0, true);
    content.currentLevel().levelName = "Theirs";
    LevelResultLayer* layer = open();
    layer->openInEditorPressed(nullptr);
    auto* popup = dynamic_cast<engine::ui::PopupLayer*>(layer->findChildByTag(500));
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(layer->root()->isVisible());
    engine::Node* cancel = popup->focusedItem();
    ASSERT_NE(cancel, nullptr);
    ASSERT_NE(popup->item(cancel), nullptr);
    EXPECT_EQ(popup->item(cancel)->tag, 0) << "the cancel button has the focus";
    for (engine::PadButton key : {engine::PadButton::Up, engine::PadButton::Down, engine::PadButton::Left,
                                  engine::PadButton::Right}) {
        popup->handlePadKey(0, key);
        EXPECT_EQ(popup->focusedItem(), cancel) << "key " << engine::padCode(key);
    }
    layer->onNoPadSupportChoice(nullptr, 256);
    EXPECT_TRUE(layer->root()->isVisible());
    EXPECT_TRUE(roads.empty());
}

// Leaving a multiplayer match asks first; cancel gives the screen back as it was, exit goes to the
// multiplayer level selection with the match's levels.
TEST_F(ResultLayerTest, LeavingAMatchAsksFirst) {
    makeWorld(1);
    world->setMatch({201, 202}, 1);
    LevelResultLayer* layer = open();
    layer->levelSelectionPressed(nullptr);
    ASSERT_NE(layer->findChildByTag(1244), nullptr);
    EXPECT_FALSE(layer->root()->isVisible());
    EXPECT_TRUE(layer->locked);
    EXPECT_TRUE(roads.empty());

    layer->onEndMatchConfirmed(nullptr, 256);
    EXPECT_TRUE(layer->root()->isVisible());
    EXPECT_FALSE(layer->locked);
    EXPECT_TRUE(roads.empty());

    engine::Node* exit = engine::Node::create();
    exit->setTag(2);
    layer->onEndMatchConfirmed(exit, 256);
    ASSERT_EQ(roads.size(), 1u);
    EXPECT_EQ(roads[0].kind, SceneKind::MultiplayerLevelSelect);
    EXPECT_EQ(roads[0].setup.values, (std::vector<int32_t>{201, 202}));
}

TEST_F(ResultLayerTest, RestartAndReplayWriteTheSaveAndLeaveThroughTheWorld) {
    struct Case {
        void (LevelResultLayer::*action)(engine::Object*);
        bool replay;
    };
    for (const Case& c :
         {Case{&LevelResultLayer::restart, false}, Case{&LevelResultLayer::replayPressed, true}}) {
        makeWorld(0);
        save.saves = 0;
        hud.calls.clear();
        outcome = {0, 0};
        LevelResultLayer* layer = open();
        (layer->*c.action)(nullptr);
        EXPECT_EQ(save.saves, 1);
        EXPECT_EQ(scene->findChildByTag(5), nullptr) << "the screen left the scene";
        EXPECT_EQ(world->replay().playing(), c.replay);
        ASSERT_FALSE(hud.calls.empty());
        EXPECT_EQ(hud.calls.back(), "hud on");
        EXPECT_TRUE(roads.empty());
    }
}

// The share and report buttons open the community's share and report screens over the running
// scene; closing one gives the result screen its root back. Without a share layer the root stays.
TEST_F(ResultLayerTest, TheShareLayerHidesTheRootUntilItCloses) {
    makeWorld(0, true);
    content.currentLevel().levelName = "Theirs";
    LevelResultLayer* layer = open();
    layer->recommendPressed(nullptr);
    EXPECT_TRUE(layer->root()->isVisible()) << "no share layer installed";

    installResultScreens();
    using Button = void (LevelResultLayer::*)(engine::Object*);
    const std::pair<Button, const char*> buttons[] = {
        {&LevelResultLayer::recommendPressed, "share"},
        {&LevelResultLayer::reportLevelPressed, "report"},
    };
    for (const auto& [button, name] : buttons) {
        (layer->*button)(nullptr);
        engine::Node* popup = scene->findChildByTag(500);
        ASSERT_NE(popup, nullptr) << name;
        auto* share = dynamic_cast<CommunityShareLevelLayer*>(popup);
        auto* report = dynamic_cast<CommunityReportLevelLayer*>(popup);
        EXPECT_TRUE(std::string(name) == "share" ? share != nullptr : report != nullptr) << name;
        EXPECT_FALSE(layer->root()->isVisible());
        EXPECT_TRUE(layer->locked);
        // Back slides the (empty) screen out; it leaves once the slide has run.
        if (auto* keys = dynamic_cast<engine::Layer*>(popup))
            keys->onSystemKey(1);
        for (int i = 0; i < 60 && scene->findChildByTag(500); ++i)
            popup->update(1.0f / 30.0f);
        EXPECT_EQ(scene->findChildByTag(500), nullptr) << name;
        EXPECT_TRUE(layer->root()->isVisible());
        EXPECT_FALSE(layer->locked);
        engine::PoolManager::purge();
    }
    GameSceneServices::clear();
}

// Runs each request on the test's thread as it is started.
class ResultInlineStarter : public ThreadStarter {
public:
    explicit ResultInlineStarter(HttpClient& client) : m_client(client) {}
    void start(HttpRequest* request) override { m_client.runRequest(request); }
    int32_t activeCount() override { return 0; }

private:
    HttpClient& m_client;
};

// Recommended from the result screen without a connection: the share screen shows the notice, and
// its OK gives the result screen its menu back.
TEST_F(ResultLayerTest, TheShareScreensNoticeOfNoConnectionGivesTheMenuBackOnOk) {
    HttpClient http;
    http.setup(nullptr, std::make_unique<FakeHttpTransport>([](const HttpTransferRequest&) {
                   return HttpTransferResult{}; // cut before any reply
               }));
    http.setThreadStarter(std::make_unique<ResultInlineStarter>(http));
    WebServiceClient client;
    client.setHttpClient(&http);
    CommunityPopupServices::client = &client;
    CommunityPopupServices::http = &http;
    makeWorld(0, true);
    content.currentLevel().levelName = "Theirs";
    LevelResultLayer* layer = open();
    installResultScreens();
    layer->recommendPressed(nullptr);
    auto* share = dynamic_cast<CommunityShareLevelLayer*>(scene->findChildByTag(500));
    ASSERT_NE(share, nullptr);
    for (int i = 0; i < 10 && !share->findChildByTag(CommunityShareLevelLayer::kPopupTag); ++i)
        share->update(1.0f / 60.0f);
    ASSERT_NE(
        dynamic_cast<engine::ui::PopupLayer*>(share->findChildByTag(CommunityShareLevelLayer::kPopupTag)),
        nullptr);
    EXPECT_EQ(share->layoutRoot(), nullptr);
    EXPECT_FALSE(layer->root()->isVisible());
    EXPECT_TRUE(layer->locked);
    share->onErrorClosed(nullptr, engine::ui::PopupLayer::kCallbackEvent);
    EXPECT_EQ(scene->findChildByTag(500), nullptr);
    EXPECT_TRUE(layer->root()->isVisible());
    EXPECT_FALSE(layer->locked);
    engine::PoolManager::purge();
    CommunityPopupServices::client = nullptr;
    CommunityPopupServices::http = nullptr;
    GameSceneServices::clear();
}

// The player's own published level: the question, then "modify" reopens its slot from the editor's
// index (its record and its level file) through the editor target, the slot handed on for the editor
// to load; without the slot's file the screen comes back and nothing opens.
TEST_F(ResultLayerTest, ModifyReopensThePlayersOwnSlot) {
    const std::string fixtures = std::string(QUILLOW_FIXTURES) + "/editor/";
    const std::string index = TempTree::read(fixtures + "editor_levels.xml");
    const std::string level = TempTree::read(fixtures + "slot1.dat");
    ASSERT_FALSE(level.empty());
    for (const bool fileThere : {false, true}) {
        SCOPED_TRACE(fileThere ? "with the slot's file" : "without it");
        userFolder.write("Quillow/data/editor_levels.xml", index);
        EditorLevelIndex::instance().forget(); // the index is read once per process
        if (fileThere)
            userFolder.write("Quillow/data/slot1.dat", level);
        makeWorld(0, true);
        OnlineLevel& played = content.currentLevel();
        played = OnlineLevel();
        played.levelName = "My canyon";
        played.serviceLevelId = "9004";
        played.shortId = "Qw3rt";
        content.communityProgress().markLevelPublished("9004", "Qw3rt");
        LevelResultLayer* layer = open();
        layer->openInEditorPressed(layer);
        ASSERT_NE(layer->findChildByTag(500), nullptr) << "the own-level question";
        EXPECT_FALSE(layer->root()->isVisible());
        layer->onOwnLevelChoice(nullptr, 256);
        if (!fileThere) {
            EXPECT_TRUE(roads.empty());
            EXPECT_TRUE(layer->root()->isVisible());
            EXPECT_EQ(content.currentLevel().levelName, "My canyon") << "no copy";
            continue;
        }
        ASSERT_EQ(roads.size(), 1u);
        EXPECT_EQ(roads[0].kind, SceneKind::Editor);
        ASSERT_TRUE(roads[0].editorOpening.has_value())
            << "the editor would open a new level, not the slot's";
        EXPECT_FALSE(roads[0].editorOpening->bytes.has_value()) << "the editor reads the slot's file";
        EXPECT_EQ(roads[0].editorOpening->record.mappedDeviceLevelId, 1);
        EXPECT_EQ(roads[0].editorOpening->record.localLevelFile, "slot1.dat");
        const OnlineLevel& reopened = content.currentLevel();
        EXPECT_EQ(reopened.levelName, "My canyon");
        EXPECT_EQ(reopened.mappedDeviceLevelId, 1);
        EXPECT_EQ(reopened.levelId, 5123);
        EXPECT_EQ(reopened.timeOfDay, TimeOfDay::Dusk);
        EXPECT_EQ(reopened.testPlayCount, 4);
        EXPECT_TRUE(reopened.published);
        EXPECT_EQ(reopened.localLevelFile, "slot1.dat");
    }
}

// The world dims behind the screen: its light tint grows as (2 − t)·t over the first quarter second
// and stays full; it goes as 1 − t² while the screen closes, and is off, with the world's sound
// back to full, once the screen has left, however it leaves.
TEST_F(ResultLayerTest, TheWorldDimsBehindTheScreenAndComesBackWhenItLeaves) {
    struct Case {
        const char* name;
        bool closeThroughTheWorld; // next level of a completed level: the screen slides out
    };
    for (const Case& c : {Case{"next level", true}, Case{"restart", false}}) {
        SCOPED_TRACE(c.name);
        makeWorld(0);
        world->playState().assignState(PlayState::Done);
        // As the world does when it shows the screen.
        world->m_soundFactorTarget = 0.25f;
        renderer.strengths.clear();
        outcome = {1, 0};
        LevelResultLayer* layer = open();
        runUntil(layer, 0.1f);
        ASSERT_FALSE(renderer.strengths.empty());
        EXPECT_FLOAT_EQ(renderer.strengths.front(), 0.0f);
        const float t = 4.0f * (layer->openTime() - kResultFrame);
        EXPECT_NEAR(renderer.strengths.back(), (2.0f - t) * t, 1e-4f);
        runUntil(layer, 0.5f);
        EXPECT_FLOAT_EQ(renderer.strengths.back(), 1.0f);
        EXPECT_FLOAT_EQ(world->m_soundFactorTarget, 0.25f) << "while the screen shows";
        if (c.closeThroughTheWorld) {
            layer->nextLevel(nullptr);
            frames(8);
            ASSERT_NE(scene->findChildByTag(5), nullptr);
            const float closing = 4.0f * (layer->openTime() - kResultFrame - 0.5f);
            EXPECT_GT(renderer.strengths.back(), 0.0f);
            EXPECT_LT(renderer.strengths.back(), 1.0f);
            EXPECT_NEAR(renderer.strengths.back(), 1.0f - closing * closing, 0.1f);
            frames(20);
        } else {
            layer->restart(nullptr);
        }
        EXPECT_EQ(scene->findChildByTag(5), nullptr);
        EXPECT_FLOAT_EQ(renderer.strengths.back(), 0.0f);
        EXPECT_FLOAT_EQ(world->m_soundFactorTarget, 1.0f);
    }
}

namespace {

// The highlight particles of a result screen, each as the position it sparkles at.
std::vector<engine::Point> sparkles(LevelResultLayer* layer) {
    std::vector<engine::Point> found;
    engine::Array* children = layer->root()->getChildren();
    for (uint32_t i = 0; children && i < children->count(); ++i) {
        auto* batch = dynamic_cast<engine::ParticleBatchNode*>(children->objectAtIndex(i));
        engine::Array* systems = batch ? batch->getChildren() : nullptr;
        for (uint32_t j = 0; systems && j < systems->count(); ++j) {
            if (auto* particles = dynamic_cast<engine::ParticleSystemQuad*>(systems->objectAtIndex(j)))
                found.push_back(particles->getPosition());
        }
    }
    return found;
}

int32_t sparklesAt(const std::vector<engine::Point>& found, engine::Node* node) {
    int32_t count = 0;
    for (const engine::Point& point : found)
        count += node && point.x == node->getPosition().x && point.y == node->getPosition().y ? 1 : 0;
    return count;
}

} // namespace

// Completed missions sparkle on their icons, a mission completed in this run twice; a new clones
// record sparkles on the count from the counter's last frame on. A replay shows the real end's
// missions, with nothing new and no record.
TEST_F(ResultLayerTest, CompletedMissionsAndANewRecordSparkle) {
    addSheetFrames("particles/particle-sheet.plist");
    ASSERT_NE(engine::SpriteFrameCache::instance()->findFrame("particles/spark.png"), nullptr);
    struct Case {
        const char* name;
        std::array<bool, 3> before;
        int32_t bits;
        int32_t clones;
        int32_t best;
        bool replay;
        std::array<int32_t, 3> onIcons;
        bool record;
    };
    const Case cases[] = {
        {"one done before, one new, a record", {true, false, false}, 0b010, 5, 3, false, {1, 2, 0}, true},
        {"nothing done, as many clones as the best", {false, false, false}, 0, 4, 4, false, {0, 0, 0}, false},
        {"a replay", {true, false, false}, 0b101, 9, 2, true, {1, 0, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeWorld(0);
        world->replay().setPlaying(c.replay);
        world->keepShownResult(c.clones, c.bits);
        record.missions = c.before;
        record.bestClones = c.best;
        outcome = {c.clones, c.bits};
        LevelResultLayer* layer = open(!c.replay);
        runUntil(layer, 0.2f);
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(sparklesAt(sparkles(layer), at(layer, {i})), c.onIcons[static_cast<size_t>(i)])
                << "mission " << i;
        EXPECT_EQ(sparklesAt(sparkles(layer), at(layer, {7})), 0) << "the counter has not run";
        runUntil(layer, 1.5f);
        EXPECT_EQ(sparklesAt(sparkles(layer), at(layer, {7})), c.record ? 1 : 0);
        EXPECT_EQ(layer->highlights().containsAnchor(at(layer, {7})), c.record);
    }
}

// The leaderboards button shows how many achievements were completed since the player last looked,
// again when the screen slides back in from the leaderboards, and the pad's button while a pad is
// connected.
TEST_F(ResultLayerTest, TheLeaderboardsButtonShowsTheAchievementCountAndThePadsButton) {
    addSheetFrames("UI Assets/UI-Assets.plist");
    int32_t count = 3;
    setShownAchievementCount([&count] { return count; });
    connectedControllerCount = 0;
    outcome = {1, 0};
    LevelResultLayer* layer = open();
    engine::Node* badge = at(layer, {452, 0, 2});
    ASSERT_NE(badge, nullptr);
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(textOf(badge->findChildByTag(555)), "3");
    engine::Node* icon = at(layer, {452, 0, 1});
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->isVisible()) << "no pad connected";
    ASSERT_NE(layer->item(at(layer, {452, 0})), nullptr);
    EXPECT_EQ(layer->item(at(layer, {452, 0}))->tag, 6);

    // Back from the leaderboards with a pad now connected.
    count = 5;
    connectedControllerCount = 1;
    layer->startMenuAnimation(0.0f, LevelResultLayer::kIn);
    EXPECT_EQ(textOf(badge->findChildByTag(555)), "5");
    auto* sprite = dynamic_cast<engine::Sprite*>(icon);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(
        sprite->displayFrame()->getTexture(),
        engine::SpriteFrameCache::instance()->findFrame("UI Assets/controller-xbox-4.png")->getTexture());
    count = 0;
    layer->startMenuAnimation(0.0f, LevelResultLayer::kIn);
    EXPECT_FALSE(badge->isVisible());
    setShownAchievementCount(nullptr);
    connectedControllerCount = 0;
}

// The pad's way between the community buttons: beside replay the rate or the statistics button
// (whichever shows) with the leaderboards button above it; with the rating rows shown, up from
// restart and replay reaches the lower row; with the information shown, up goes nowhere.
TEST_F(ResultLayerTest, ThePadLinksFollowThePanelShown) {
    makeWorld(1, true);
    content.currentLevel().levelName = "Theirs";
    content.currentLevel().serviceLevelId = "9005";
    LevelResultLayer* layer = open();
    // A short round: the information first.
    ASSERT_TRUE(at(layer, {10000})->isVisible());
    runUntil(layer, 0.3f);
    frames(70);
    ASSERT_FALSE(layer->locked);
    engine::Node* restartButton = at(layer, {101, 10});
    engine::Node* replay = at(layer, {102, 10});
    engine::Node* rate = at(layer, {300, 400});
    engine::Node* stats = at(layer, {300, 300});
    engine::Node* leaderboards = at(layer, {452, 0});
    engine::Node* difficulty = at(layer, {20000, 20});
    struct Move {
        engine::Node* from;
        engine::PadButton key;
        engine::Node* to;
    };
    auto check = [&](const char* when, std::initializer_list<Move> moves) {
        for (const Move& move : moves) {
            layer->focusItem(move.from);
            layer->handlePadKey(-1, move.key);
            EXPECT_EQ(layer->focusedItem(), move.to) << when << ", key " << engine::padCode(move.key);
        }
    };
    using L = LevelResultLayer;
    const std::initializer_list<Move> information = {{replay, L::kKeyRight, rate},
                                                     {rate, L::kKeyLeft, replay},
                                                     {rate, L::kKeyUp, leaderboards},
                                                     {leaderboards, L::kKeyDown, rate},
                                                     {restartButton, L::kKeyUp, restartButton},
                                                     {replay, L::kKeyUp, replay},
                                                     {replay, L::kKeyDown, replay}};
    check("built", information);

    layer->rateLevelPressed(nullptr);
    EXPECT_EQ(layer->focusedItem(), stats);
    check("rating", {{replay, L::kKeyRight, stats},
                     {stats, L::kKeyLeft, replay},
                     {stats, L::kKeyUp, leaderboards},
                     {leaderboards, L::kKeyDown, stats},
                     {restartButton, L::kKeyUp, difficulty},
                     {difficulty, L::kKeyDown, restartButton},
                     {replay, L::kKeyUp, difficulty}});

    layer->showStatsPressed(nullptr);
    EXPECT_EQ(layer->focusedItem(), rate);
    check("information again", information);
}

// The fun row's face: at five stars it pops up from nothing while its copy swells and fades; below
// five it dims and shrinks to 0.8; a quiet drawing moves nothing.
TEST_F(ResultLayerTest, TheFunFaceAnimatesAtFiveStarsAndBelow) {
    makeWorld(0, true);
    content.currentLevel().levelName = "Theirs";
    content.currentLevel().serviceLevelId = "9006";
    LevelResultLayer* layer = open();
    ASSERT_TRUE(at(layer, {20000})->isVisible());
    engine::Node* row = at(layer, {20000, 10});
    engine::Node* face = at(layer, {20000, 10, 30});
    engine::Node* copy = at(layer, {20000, 10, 31});
    ASSERT_NE(face, nullptr);
    ASSERT_NE(copy, nullptr);
    auto opacity = [](engine::Node* node) { return dynamic_cast<engine::RGBAProtocol*>(node)->getOpacity(); };

    layer->setFunRating(1.0f, true, true, true, false);
    EXPECT_EQ(face->getZOrder(), 15);
    EXPECT_EQ(row->findChildByTag(3)->getZOrder(), 10) << "the end cap goes behind the face";
    EXPECT_EQ(opacity(face), 255);
    EXPECT_FLOAT_EQ(face->getScale(), 0.0f);
    EXPECT_EQ(opacity(copy), 255);
    frames(6);
    EXPECT_GT(face->getScale(), 0.0f);
    EXPECT_LT(face->getScale(), 1.0f);
    EXPECT_GT(copy->getScale(), 0.0f);
    EXPECT_LT(opacity(copy), 255);
    frames(20);
    EXPECT_FLOAT_EQ(face->getScale(), 1.0f);
    EXPECT_FLOAT_EQ(copy->getScale(), 3.0f);
    EXPECT_EQ(opacity(copy), 0);

    layer->setFunRating(0.5f, true, true, true, false);
    EXPECT_EQ(face->getZOrder(), 10);
    EXPECT_EQ(row->findChildByTag(3)->getZOrder(), 15);
    EXPECT_EQ(opacity(face), 150);
    EXPECT_FLOAT_EQ(copy->getScale(), 0.0f);
    frames(3);
    EXPECT_LT(face->getScale(), 1.0f);
    EXPECT_GT(face->getScale(), 0.8f);
    frames(20);
    EXPECT_FLOAT_EQ(face->getScale(), 0.8f);

    // Shown anew at five stars, quietly: in place at once.
    layer->setFunRating(1.0f, false, true, true, true);
    EXPECT_EQ(face->getZOrder(), 15);
    EXPECT_FLOAT_EQ(face->getScale(), 0.8f);
    EXPECT_EQ(face->numberOfRunningActions(), 0u);
    EXPECT_EQ(copy->numberOfRunningActions(), 0u);
    EXPECT_EQ(opacity(copy), 0);
}
