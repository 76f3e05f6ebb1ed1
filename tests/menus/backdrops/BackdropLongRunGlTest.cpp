// The backdrop worlds behind the main menu, the level packs, the level selection and the lobby after
// two minutes of frame time: each still shows its level, lit, where a backdrop that scrolled on past
// its level's right border showed the black beyond it. The world steps every frame; only the first
// and the last frame are drawn, on the engine's clock (one sixtieth of a second a frame).
#include "tests/support/MenuSceneGlTest.h"

#include "engine/core/base/PoolManager.h"
#include "engine/core/runtime/Scheduler.h"
#include "engine/scene/node/Scene.h"
#include "game/objects/core/GameObject.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/World.h"
#include "menus/front/MainMenuScene.h"
#include "menus/lobby/MultiplayerLobbyScene.h"
#include "menus/packs/LevelPackScene.h"
#include "menus/packs/LevelSelectScene.h"
#include "platform/Clock.h"
#include "services/start/StartState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>

namespace {

struct Backdrop {
    const char* name;
    int32_t level; // the backdrop level of the day
    std::function<engine::Scene*(World*)> make;
};

void PrintTo(const Backdrop& backdrop, std::ostream* out) {
    *out << backdrop.name;
}

// The share of pixels in the top and the bottom eighth of the picture, where the screens lay little
// over the world, that are not black.
double litShare(const golden::Image& image) {
    int lit = 0;
    int all = 0;
    for (int y = 0; y < image.height; ++y) {
        if (y >= image.height / 8 && y < image.height * 7 / 8)
            continue;
        for (int x = 0; x < image.width; ++x) {
            const size_t at = (static_cast<size_t>(y) * image.width + x) * 3;
            lit += image.rgb[at] + image.rgb[at + 1] + image.rgb[at + 2] >= 24 ? 1 : 0;
            ++all;
        }
    }
    return all ? static_cast<double>(lit) / all : 0.0;
}

class BackdropLongRunGlTest : public MenuSceneGlTest, public ::testing::WithParamInterface<Backdrop> {
protected:
    void setUpScreens() override {
        clock.now = 1000000000u;
        platform::setClock(&clock);
    }
    void tearDownScreens() override { platform::setClock(nullptr); }

    // A frame whose world steps and whose screens run, not drawn.
    void stepWithoutDrawing() {
        clock.advanceNanoseconds(1000000000u / 60u);
        director()->getScheduler()->update(1.0f / 60.0f);
        engine::PoolManager::instance()->pop();
    }

    platform::FakeClock clock;
};

TEST_P(BackdropLongRunGlTest, AfterTwoMinutesTheBackdropStillShowsItsLevel) {
    const Backdrop& backdrop = GetParam();
    World* world = makeWorld(1);
    ASSERT_NE(world, nullptr);
    show(backdrop.make(world), 40);
    ASSERT_EQ(world->m_level->levelNumber, backdrop.level);
    ASSERT_NE(world->checkpoints().borderRight(), nullptr);
    const double atStart = litShare(picture());
    ASSERT_GT(atStart, 0.9) << "the backdrop is not lit at the start";

    const float border = world->checkpoints().borderRight()->position().x * q::pointsPerMetre;
    const float viewWidth = director()->getWindowSize().width;
    float furthest = 0.0f;
    for (int i = 0; i < 120 * 60; ++i) {
        stepWithoutDrawing();
        furthest = std::max(furthest, world->m_cameraPointX + viewWidth);
    }
    frame();
    writePicture(std::string("backdrop-after-two-minutes-") + backdrop.name);
    EXPECT_LE(furthest, border + 64.0f) << "the view went past the level's right border";
    EXPECT_EQ(world->m_level->levelNumber, backdrop.level);
    EXPECT_GT(litShare(picture()), atStart - 0.05) << "the backdrop scrolled into the black";
}

const Backdrop backdrops[] = {
    {"MainMenu", 108, [](World* world) { return MainMenuScene::createWithWorld(world); }},
    {"LevelPacks", 169, [](World* world) { return LevelPackScene::create(world, 0, GameSetup()); }},
    {"LevelSelection", 170,
     [](World* world) { return LevelSelectScene::create(world, 0, TimeOfDay::Day, GameSetup()); }},
    {"Lobby", 172, [](World* world) { return MultiplayerLobbyScene::create(world, GameSetup()); }},
};

INSTANTIATE_TEST_SUITE_P(Screens, BackdropLongRunGlTest, ::testing::ValuesIn(backdrops),
                         [](const ::testing::TestParamInfo<Backdrop>& info) { return info.param.name; });

} // namespace
