#include "tests/support/SceneTestSupport.h"

#include "engine/core/containers/Set.h"
#include "engine/core/input/Touch.h"
#include "engine/core/input/TouchDelegate.h"
#include "engine/core/input/TouchDispatcher.h"
#include "engine/scene/node/Camera.h"
#include "engine/scene/node/LayerColor.h"
#include "engine/scene/transitions/TransitionFade.h"

#include <algorithm>

using namespace engine;

namespace {

// A fade that notes the notifications the director sends it.
class RecordingFade : public TransitionFade {
public:
    explicit RecordingFade(Log* log) : log(log) {}
    ~RecordingFade() override { log->push_back("fade destroyed"); }

    static RecordingFade* create(float duration, Scene* scene, Log* log) {
        auto* fade = new RecordingFade(log);
        fade->initWithDuration(duration, scene);
        fade->autorelease();
        return fade;
    }

    void onEnter() override {
        log->push_back("fade enter");
        TransitionFade::onEnter();
    }
    void onEnterTransitionFinished() override {
        log->push_back("fade enter finished");
        TransitionFade::onEnterTransitionFinished();
    }
    void onExitTransitionStarted() override {
        log->push_back("fade exit started");
        TransitionFade::onExitTransitionStarted();
    }
    void onExit() override {
        log->push_back("fade exit");
        TransitionFade::onExit();
    }
    void cleanup() override {
        log->push_back("fade cleanup");
        TransitionFade::cleanup();
    }

    LayerColor* layer() const { return static_cast<LayerColor*>(findChildByTag(fadeLayerTag)); }

    Log* log;
};

// A targeted touch receiver that notes the touches it is offered.
class TouchReceiver : public Object, public TouchDelegate {
public:
    explicit TouchReceiver(Log* log) : log(log) {}
    bool onTouchBegan(Touch*, void*) override {
        log->push_back("touch began");
        return true;
    }
    Log* log;
};

class TransitionFadeTest : public SceneGraphTest {
protected:
    // A touch beginning at the window's origin, as the view would hand it over.
    static void beginTouch() {
        Set touches;
        auto* touch = new Touch();
        touch->setTouchInfo(0, 0.0f, 0.0f);
        touches.addObject(touch);
        touch->release();
        director()->getTouchDispatcher()->touchesBegan(&touches, nullptr);
    }

    // The log without the destruction notes, whose moment depends on the autorelease pool.
    Log notifications() const {
        Log kept;
        std::copy_if(log.begin(), log.end(), std::back_inserter(kept),
                     [](const std::string& line) { return line.find("destroyed") == std::string::npos; });
        return kept;
    }
};

TEST_F(TransitionFadeTest, FadeThroughBlackOfOneSecond) {
    const float dt = 1.0f / 60.0f;
    auto* oldScene = RecordingScene::create("old", &log);
    director()->runWithScene(oldScene);
    frame(dt);

    auto* receiver = new TouchReceiver(&log);
    director()->getTouchDispatcher()->addTargetedDelegate(receiver, 0, true);

    auto* newScene = RecordingScene::create("new", &log);
    auto* fade = RecordingFade::create(1.0f, newScene, &log);
    EXPECT_TRUE(fade->isTransition());
    EXPECT_EQ(fade->getOutScene(), oldScene);
    EXPECT_EQ(fade->getInScene(), newScene);
    EXPECT_EQ(fade->getColor()[3], 0);
    log.clear();

    // The frame that switches to the fade: the fade takes over the scenes' notifications.
    director()->replaceScene(fade);
    frame(dt);
    EXPECT_EQ(director()->getRunningScene(), fade);
    EXPECT_EQ(notifications(), (Log{"fade enter", "old exit started", "new enter", "fade enter finished"}));
    log.clear();
    LayerColor* layer = fade->layer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getZOrder(), 2);
    EXPECT_EQ(layer->getOpacity(), 0);
    EXPECT_EQ(layer->getColor(), blackColor3B);
    EXPECT_FALSE(newScene->isVisible());
    EXPECT_FALSE(director()->getTouchDispatcher()->isDispatchEnabled());

    // Each later frame adds dt to the fade's elapsed time; the first one counts nothing.
    float elapsed = -dt;
    auto advanceTo = [&](float seconds) {
        while (elapsed + dt <= seconds + 1e-4f) {
            frame(dt);
            elapsed += dt;
        }
    };

    advanceTo(0.25f);
    EXPECT_NEAR(layer->getOpacity(), 127, 1); // half-transparent black
    EXPECT_TRUE(oldScene->isVisible());
    EXPECT_FALSE(newScene->isVisible());

    beginTouch(); // held off for the whole fade
    EXPECT_TRUE(log.empty());

    // The scenes swap at the middle, when the colour is at its full opacity.
    int swapFrame = -1; // frames after 0.25 s
    for (int i = 0; i < 25 && swapFrame < 0; ++i) {
        frame(dt);
        elapsed += dt;
        if (newScene->isVisible())
            swapFrame = i;
    }
    EXPECT_NEAR(elapsed, 0.5f, dt + 1e-4f);
    EXPECT_FALSE(oldScene->isVisible());
    EXPECT_GE(layer->getOpacity(), 250); // the fade back has just begun

    advanceTo(0.75f);
    EXPECT_NEAR(layer->getOpacity(), 127, 1);

    // At the end the fade is done, but the switch waits for the scheduler's next run.
    while (layer->numberOfRunningActions() > 0) {
        ASSERT_LT(elapsed, 1.1f);
        frame(dt);
        elapsed += dt;
    }
    EXPECT_NEAR(elapsed, 1.0f, dt + 1e-4f);
    EXPECT_EQ(layer->getOpacity(), 0);
    EXPECT_EQ(director()->getRunningScene(), fade);
    EXPECT_TRUE(newScene->isVisible());
    EXPECT_FALSE(oldScene->isVisible());
    EXPECT_TRUE(log.empty());

    oldScene->retain(); // to look at it after the fade lets it go
    frame(dt);
    EXPECT_EQ(director()->getRunningScene(), newScene);
    EXPECT_EQ(notifications(), (Log{"fade exit started", "fade exit", "old exit", "new enter finished",
                                    "fade cleanup", "old cleanup"}));
    EXPECT_TRUE(oldScene->isVisible()); // shown again once it is off the screen
    EXPECT_TRUE(director()->getTouchDispatcher()->isDispatchEnabled());
    oldScene->release();
    log.clear();

    beginTouch();
    EXPECT_EQ(log, Log{"touch began"});
    director()->getTouchDispatcher()->removeDelegate(receiver);
    receiver->release();
}

TEST_F(TransitionFadeTest, FadeCutShortLetsGoOfEverything) {
    director()->runWithScene(RecordingScene::create("old", &log));
    frame();
    director()->replaceScene(RecordingFade::create(1.0f, RecordingScene::create("new", &log), &log));
    for (int i = 0; i < 10; ++i)
        frame();
    EXPECT_FALSE(director()->getTouchDispatcher()->isDispatchEnabled());
    shutDownDirector();
    frame(); // a new director drains what the old one left to the pool
    for (const char* name : {"fade destroyed", "old destroyed", "new destroyed"})
        EXPECT_NE(std::find(log.begin(), log.end(), name), log.end()) << name;
}

// Both scenes come out of a transition seen through the identity view, whatever their cameras did.
TEST_F(TransitionFadeTest, FinishRestoresBothScenesCameras) {
    auto* oldScene = RecordingScene::create("old", &log);
    director()->runWithScene(oldScene);
    frame();
    oldScene->retain();
    oldScene->getCamera()->setEyeXYZ(30.0f, 0.0f, 1.0f);
    auto* newScene = RecordingScene::create("new", &log);
    director()->replaceScene(TransitionFade::create(0.1f, newScene));
    for (int i = 0; i < 20 && director()->getRunningScene() != newScene; ++i)
        frame();
    ASSERT_EQ(director()->getRunningScene(), newScene);

    for (Scene* scene : {static_cast<Scene*>(oldScene), static_cast<Scene*>(newScene)}) {
        float x, y, z;
        scene->getCamera()->getEyeXYZ(&x, &y, &z);
        EXPECT_EQ((std::vector<float>{x, y}), (std::vector<float>{0.0f, 0.0f}));
        EXPECT_FALSE(scene->getCamera()->isDirty());
    }
    oldScene->release();
}

TEST_F(TransitionFadeTest, WithoutARunningSceneAnEmptySceneGoesOut) {
    auto* newScene = RecordingScene::create("new", &log);
    TransitionFade* fade = TransitionFade::createWithColor(0.5f, newScene, Color3B{10, 20, 30});
    ASSERT_NE(fade->getOutScene(), nullptr);
    EXPECT_NE(fade->getOutScene(), newScene);
    EXPECT_EQ(fade->getOutScene()->getChildCount(), 0u);
    EXPECT_EQ(fade->getDuration(), 0.5f);
    EXPECT_TRUE(fade->isInSceneOnTop());
    const uint8_t* color = fade->getColor();
    EXPECT_EQ((std::vector<int>{color[0], color[1], color[2], color[3]}), (std::vector<int>{10, 20, 30, 0}));

    // A transition to nothing is refused instead of failing later.
    EXPECT_EQ(TransitionFade::create(1.0f, nullptr), nullptr);
}

} // namespace
