// The intro: level 190 played at night until tick 720 (or its frame time) or the third skip press,
// the rising volume and the cue at tick 210, what it leaves the world and the
// save at its end, the loading scene it hands over to, and the frame-rate
// counter it starts anew.
#include "GameSceneFixture.h"

#include "engine/core/containers/Set.h"
#include "engine/core/input/Touch.h"
#include "engine/core/input/TouchDispatcher.h"
#include "engine/scene/transitions/TransitionScene.h"
#include "play/router/LoadingScene.h"
#include "play/screens/IntroSkipLayer.h"
#include "play/screens/MenuScene.h"
#include "save/progress/SaveManager.h"
#include "services/framerate/FrameRateCounter.h"
#include "services/gamedata/GameData.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

uint32_t fakeMilliseconds = 0;

class IntroSceneGlTest : public GameSceneFixture {
public:
    void SetUp() override {
        GameSceneFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Our small level stands in for the sample data's intro level: its folder is searched first.
        writeLevel(MenuScene::kIntroLevel);
        engine::FileUtils* files = engine::FileUtils::instance();
        std::vector<std::string> paths = files->getSearchPaths();
        paths.insert(paths.begin(), folder.string() + "/");
        files->setSearchPaths(paths);
        files->purgeCachedEntries();
    }
    void TearDown() override {
        // A fade that the intro's end began is run to its end: the loading scene then takes the world
        // over and lets the intro go, which it holds until it has entered.
        for (int i = 0; i < 100 && (director()->getNextScene() ||
                                    dynamic_cast<engine::TransitionScene*>(director()->getRunningScene()));
             ++i)
            frame(0.1f);
        if (intro) {
            intro->release();
            intro = nullptr;
        }
        frame_rate::setClock(nullptr);
        GameSceneFixture::TearDown();
    }

    // The intro running, one frame in.
    void startIntro() {
        intro = MenuScene::create();
        ASSERT_NE(intro, nullptr);
        intro->retain();
        if (director()->getRunningScene())
            director()->replaceScene(intro);
        else
            director()->runWithScene(intro);
        frame();
    }
    IntroSkipLayer* skipLayer() const {
        return static_cast<IntroSkipLayer*>(intro->findChildByTag(MenuScene::kSkipLayerTag));
    }
    // A touch (or a click, which the window turns into one) through the touch
    // dispatcher.
    void touch() {
        auto* t = new engine::Touch();
        t->setTouchInfo(0, 100.0f, 80.0f);
        engine::Set set;
        set.addObject(t);
        t->release();
        director()->getTouchDispatcher()->dispatchTouches(&set, nullptr, engine::TouchDispatcher::Began);
        director()->getTouchDispatcher()->dispatchTouches(&set, nullptr, engine::TouchDispatcher::Ended);
    }
    int32_t soundsOf(int32_t id) {
        int32_t n = 0;
        for (const platform::VoiceStart& start : sound->backend->starts)
            n += start.projectId == id ? 1 : 0;
        return n;
    }
    // The scene the director goes to next, through its fade.
    LoadingScene* nextLoadingScene() const {
        auto* fade = dynamic_cast<engine::TransitionScene*>(director()->getNextScene());
        return fade ? dynamic_cast<LoadingScene*>(fade->getInScene()) : nullptr;
    }

    MenuScene* intro = nullptr;
};

TEST_F(IntroSceneGlTest, PlaysLevel190AtNightWithItsLayers) {
    startIntro();
    World* world = intro->world();
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->levelId(), 190);
    EXPECT_EQ(world->playState().state(), PlayState::Playing)
        << "the level runs as a backdrop, without players";
    EXPECT_NE(dynamic_cast<WorldRenderLayer*>(intro->findChildByTag(MenuScene::kRenderLayerTag)), nullptr);
    EXPECT_NE(skipLayer(), nullptr);
    EXPECT_EQ(LoadingScene::currentSceneKind(), SceneKind::Intro);
}

TEST_F(IntroSceneGlTest, WithoutInputItEndsAtTick720WithTheCueOnceAtTick210AndTheVolumeRising) {
    startIntro();
    World* world = intro->world();
    GameData* data = GameData::instance();
    // The volume at tick 0, before the world has stepped.
    intro->update(0.0f);
    ASSERT_EQ(world->m_tick, 0);
    EXPECT_FLOAT_EQ(data->playVolume, 120.0f / 2040.0f);
    int32_t cueTick = -1;
    int32_t endTick = -1;
    float volumeAt360 = 0.0f;
    for (int i = 0; i < 2000 && endTick < 0; ++i) {
        const int32_t before = soundsOf(MenuScene::kCue);
        frame();
        if (soundsOf(MenuScene::kCue) > before) {
            EXPECT_EQ(cueTick, -1) << "the cue plays once";
            cueTick = world->m_tick;
        }
        if (world->m_tick == 360)
            volumeAt360 = data->playVolume;
        if (intro->finishing())
            endTick = world->m_tick;
        else
            EXPECT_LT(world->m_tick, 720);
    }
    EXPECT_EQ(cueTick, 210);
    EXPECT_EQ(endTick, 720);
    EXPECT_FLOAT_EQ(volumeAt360, 480.0f / 2040.0f);
    EXPECT_FLOAT_EQ(data->playVolume, 840.0f / 2040.0f);
    EXPECT_EQ(soundsOf(MenuScene::kCue), 1);
}

TEST_F(IntroSceneGlTest, WithoutItsLevelFileItEndsByItselfAfterTwelveSecondsOfFrameTime) {
    // Neither our folder nor the sample data set has level 190 while the intro is made.
    std::filesystem::remove(folder / "levels" / "level190.dat");
    engine::FileUtils* files = engine::FileUtils::instance();
    const std::vector<std::string> paths = files->getSearchPaths();
    files->setSearchPaths({folder.string() + "/"});
    files->purgeCachedEntries();
    startIntro();
    files->setSearchPaths(paths);
    files->purgeCachedEntries();
    World* world = intro->world();
    ASSERT_NE(world->playState().state(), PlayState::Playing) << "no level runs";
    int frames = 0;
    for (; frames < 2000 && !intro->finishing(); ++frames)
        frame();
    EXPECT_TRUE(intro->finishing());
    EXPECT_EQ(world->m_tick, 0) << "the world never ticked";
    EXPECT_LE(intro->frameTime(), 12.0 + 1.0 / 60.0);
    EXPECT_LE(frames, 721);
    // The fade to the first story level has begun within the frame.
    auto* fade = dynamic_cast<engine::TransitionScene*>(director()->getRunningScene());
    ASSERT_NE(fade, nullptr);
    EXPECT_NE(dynamic_cast<LoadingScene*>(fade->getInScene()), nullptr) << "on to the first story level";
}

TEST_F(IntroSceneGlTest, AFrameLongerThanTheIntroDoesNotEndIt) {
    // A stall, or a clock that jumped, counts as a few frames.
    startIntro();
    frame(13.0f);
    EXPECT_FALSE(intro->finishing());
    EXPECT_LT(intro->frameTime(), 1.0);
}

TEST_F(IntroSceneGlTest, ThreeSkipPressesInAnyMixEndItTwoOrOtherButtonsDoNot) {
    enum Input { Touch, Fly, OtherButton };
    struct Case {
        const char* name;
        std::vector<Input> inputs;
        bool ends;
    } cases[] = {
        {"three touches", {Touch, Touch, Touch}, true},
        {"three fly presses", {Fly, Fly, Fly}, true},
        {"a mix", {Fly, Touch, Fly}, true},
        {"two", {Touch, Fly}, false},
        {"other buttons count for nothing", {Fly, OtherButton, OtherButton, Touch, OtherButton}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startIntro();
        for (Input input : c.inputs) {
            if (input == Touch)
                touch();
            else
                press(input == Fly ? engine::padCode(IntroSkipLayer::kFlyButton) : 1);
        }
        EXPECT_EQ(intro->finishing(), c.ends);
        EXPECT_LT(intro->world()->m_tick, 720);
        // A fourth press changes nothing.
        press(engine::padCode(IntroSkipLayer::kFlyButton));
        EXPECT_EQ(intro->finishing(), c.ends || c.inputs.size() >= 2);
        intro->release();
        intro = nullptr;
    }
}

TEST_F(IntroSceneGlTest, ItsEndSetsUpTheFirstStoryLevelAndTellsTheSave) {
    startIntro();
    World* world = intro->world();
    world->levelInfo()->setRerun(true);
    world->levelInfo()->setUserLevel(true);
    for (int i = 0; i < 3; ++i)
        press(engine::padCode(IntroSkipLayer::kFlyButton));
    ASSERT_TRUE(intro->finishing());
    const LevelInfo& info = *world->levelInfo();
    EXPECT_EQ(info.mode(), GameMode::SinglePlayer);
    EXPECT_EQ(info.timeOfDay(), TimeOfDay::Dawn);
    EXPECT_EQ(info.packId(), 0);
    EXPECT_EQ(info.levelIndex(), 0);
    EXPECT_FALSE(info.rerun());
    EXPECT_TRUE(info.rerunOff());
    EXPECT_FALSE(info.userLevel());
    ASSERT_EQ(world->m_activePlayers.size(), 1u);
    EXPECT_EQ(world->m_activePlayers.front()->avatarId, 0);
    const SaveManager& save = SaveManager::instance();
    EXPECT_TRUE(save.introShown());
    EXPECT_EQ(save.lastPack(), 0);
    EXPECT_EQ(save.lastLevelIndex(), 0);
    // A 3 s fade to the loading scene of the first level with the slow reveal.
    LoadingScene* loading = nextLoadingScene();
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->targetKind(), SceneKind::Game);
    EXPECT_TRUE(loading->slowReveal());
    EXPECT_EQ(loading->world(), world);
    EXPECT_FLOAT_EQ(static_cast<engine::TransitionScene*>(director()->getNextScene())->getDuration(), 3.0f);
}

TEST_F(IntroSceneGlTest, EnteringResetsTheFrameRateCounter) {
    frame_rate::setClock([] { return fakeMilliseconds; });
    fakeMilliseconds = 5000;
    for (int i = 0; i < 200; ++i) {
        fakeMilliseconds += 16;
        frameRateTick();
    }
    ASSERT_GT(averageFrameRate(), 0.0f);
    intro = MenuScene::create();
    ASSERT_NE(intro, nullptr);
    intro->retain();
    intro->onEnter();
    intro->onEnterTransitionFinished();
    EXPECT_EQ(averageFrameRate(), -1.0f);
    EXPECT_EQ(frame_rate::totalFrames(), 0u);
    EXPECT_EQ(frame_rate::framesThisSecond(), 0u);
    intro->onExit();
}

} // namespace
