// The time-of-day changer in a running editor scene: its fades and its one switching frame, the
// touches it keeps from the editor, and what each target changes.
#include "tests/editor/model/gpu/EditorSceneFixture.h"

#include "editor/screen/TimeOfDayChangerLayer.h"
#include "engine/core/containers/Set.h"
#include "engine/core/input/Touch.h"
#include "engine/core/input/TouchDispatcher.h"
#include "game/world/core/WorldRenderer.h"
#include "play/screens/GameInputLayer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Counts the touches that reach it, just below the changer.
class TouchProbe : public engine::Layer {
public:
    static TouchProbe* create() {
        auto* layer = new TouchProbe;
        layer->init();
        layer->autorelease();
        return layer;
    }
    void onEnter() override {
        engine::Director::instance()->getTouchDispatcher()->addTargetedDelegate(this, -1999, true);
        Layer::onEnter();
    }
    void onExit() override {
        engine::Director::instance()->getTouchDispatcher()->removeDelegate(this);
        Layer::onExit();
    }
    bool onTouchBegan(engine::Touch*, void*) override {
        ++touches;
        return true;
    }
    int touches = 0;
};

class TimeOfDayChangerGlTest : public EditorSceneFixture {
public:
    TimeOfDayChangerLayer* add(int32_t timeOfDay, int32_t background, int32_t foreground) {
        TimeOfDayChangerLayer* changer =
            TimeOfDayChangerLayer::create(controller, timeOfDayFrom(timeOfDay), background, foreground);
        if (changer) {
            scene->addChildWithZ(changer, EditorController::kTimeOfDayChangerZ);
        }
        return changer;
    }
    void touch() {
        auto* finger = new engine::Touch();
        finger->setTouchInfo(1, 100.0f, 100.0f);
        engine::Set touches;
        touches.addObject(finger);
        director()->getTouchDispatcher()->dispatchTouches(&touches, nullptr, engine::TouchDispatcher::Began);
        director()->getTouchDispatcher()->dispatchTouches(&touches, nullptr, engine::TouchDispatcher::Ended);
        finger->release();
    }
    size_t backgroundObjects() const {
        size_t count = 0;
        for (q::GameObject* object : world->m_levelObjects) {
            count += object->layer() != 0 ? 1 : 0;
        }
        return count;
    }
};

TEST_F(TimeOfDayChangerGlTest, LongFramesStillFadeOverEightFramesEachWithOneSwitchingFrameBetween) {
    ASSERT_NE(start(), nullptr);
    TimeOfDayChangerLayer* changer = add(2, -1, -1);
    ASSERT_NE(changer, nullptr);
    changer->retain();
    std::vector<int32_t> phases;
    std::vector<int> opacities;
    std::vector<int32_t> timesOfDay;
    for (int i = 0; i < 40 && changer->getParent(); ++i) {
        frame(1.0f);
        phases.push_back(changer->phase());
        opacities.push_back(changer->fadeOpacity());
        timesOfDay.push_back(numberOf(world->levelInfo()->timeOfDay()));
    }
    EXPECT_EQ(changer->getParent(), nullptr) << "gone after its fades";
    changer->release();
    // Seven frames darkening, the eighth completes it; the ninth switches; eight frames brighten,
    // the last of them removing the changer.
    const std::vector<int32_t> expected = {0, 0, 0, 0, 0, 0, 0, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    EXPECT_EQ(phases, expected);
    const std::vector<int> fade = {25,  50,  75,  100, 125, 150, 175, 200, 200,
                                   175, 150, 125, 100, 75,  50,  25,  0};
    ASSERT_EQ(opacities.size(), fade.size());
    for (size_t i = 0; i < opacities.size(); ++i) {
        EXPECT_NEAR(opacities[i], fade[i], 1) << "frame " << i;
    }
    // The switch comes in the frame after the screen is darkest.
    const std::vector<int32_t> tod = {0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    EXPECT_EQ(timesOfDay, tod);
}

TEST_F(TimeOfDayChangerGlTest, NoTouchReachesTheEditorWhileTheChangerIsThere) {
    ASSERT_NE(start(), nullptr);
    TouchProbe* probe = TouchProbe::create();
    scene->addChildWithZ(probe, 5000);
    ASSERT_NE(add(-1, -1, -1), nullptr);
    touch();
    run(10);
    touch();
    EXPECT_EQ(probe->touches, 0);
    run(60);
    touch();
    EXPECT_EQ(probe->touches, 1) << "the changer has gone";
}

TEST_F(TimeOfDayChangerGlTest, EachTargetChangesOnlyItsPart) {
    ASSERT_NE(start(), nullptr);
    WorldRenderer* renderer = world->renderLayer();
    ASSERT_NE(renderer, nullptr);
    controller->applyBackgroundTemplate(1);
    ASSERT_GT(backgroundObjects(), 0u);

    // The level's own time of day loads nothing and keeps the render values.
    renderer->bloomAmount = 0.8f;
    add(0, -1, -1);
    run(60);
    EXPECT_FLOAT_EQ(renderer->bloomAmount, 0.8f);
    EXPECT_GT(backgroundObjects(), 0u) << "-1 keeps the background";

    // Another time of day brings the render values back to their defaults.
    add(1, -1, -1);
    run(60);
    EXPECT_EQ(world->levelInfo()->timeOfDay(), TimeOfDay::Day);
    EXPECT_FLOAT_EQ(renderer->bloomAmount, 0.3f);

    // Background 0 empties the background layers.
    add(-1, 0, -1);
    run(60);
    EXPECT_EQ(backgroundObjects(), 0u);

    // Foreground 0 on a single-player level: still single player, with only its edges and the
    // markers every level has.
    world->levelInfo()->setMode(GameMode::SinglePlayer);
    ASSERT_GT(world->checkpoints().list().size(), 2u);
    add(-1, -1, 0);
    run(60);
    EXPECT_EQ(world->levelInfo()->mode(), GameMode::SinglePlayer);
    EXPECT_EQ(world->m_activePlayers.size(), 1u);
    EXPECT_EQ((inputPlayerMap), (std::array<int32_t, 4>{-1, -1, -1, -1}));
    EXPECT_EQ(world->m_obstacles.size(), 0u);
    EXPECT_NE(world->checkpoints().borderLeft(), nullptr);
    EXPECT_NE(world->checkpoints().borderRight(), nullptr);
    EXPECT_LE(world->checkpoints().list().size(), 2u) << "only the markers every level has";
}

} // namespace
