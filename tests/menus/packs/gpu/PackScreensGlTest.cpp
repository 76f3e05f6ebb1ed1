// The level packs and the level selection drawn at 1280 x 720 (a design size of 1137.8 x 640 points, as
// the game lays it out) with their backdrop world loaded, and the grey look's uniforms as the death
// program holds them.
#include "tests/support/MenuSceneGlTest.h"
#include "tests/support/SheetFrames.h"

#include "engine/core/gl/GLProgram.h"
#include "engine/core/gl/ShaderCache.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/World.h"
#include "menus/common/GreyShader.h"
#include "menus/packs/LevelPackLayer.h"
#include "menus/packs/LevelPackMonitor.h"
#include "menus/packs/LevelPackScene.h"
#include "menus/packs/LevelSelectLayer.h"
#include "menus/packs/LevelSelectMonitor.h"
#include "menus/packs/LevelSelectScene.h"
#include "menus/packs/PackScreens.h"
#include "play/render/WorldRenderState.h"
#include "play/screens/SceneMakers.h"
#include "save/progress/SaveManager.h"
#include "services/start/StartState.h"

#include <GL/glew.h>

#include <array>
#include <string>

namespace {

// Whether the backdrop world reaches the picture's left edge: near its top and its bottom, where
// no card lies over it, the leftmost columns show ground or sky, not the black beyond the level.
bool backdropReachesLeftEdge(const golden::Image& image) {
    for (int y : {image.height / 8, image.height * 7 / 8}) {
        for (int x = 0; x < 8; ++x) {
            const size_t at = (static_cast<size_t>(y) * image.width + x) * 3;
            if (image.rgb[at] + image.rgb[at + 1] + image.rgb[at + 2] < 24) {
                return false;
            }
        }
    }
    return true;
}

class PackScreensGlTest : public MenuSceneGlTest {};

// The locked pack card and the grey look of the shared routine differ only in the colour's weight
// of alpha and in the card's "u_oneMinusInterpolation".
TEST_F(PackScreensGlTest, TheGreyLooksSetTheDeathProgramsUniforms) {
    loadGameShaders();
    engine::GLProgram* program = engine::ShaderCache::instance()->findProgram("ShaderDeath");
    ASSERT_NE(program, nullptr);
    const auto uniform4 = [&](const char* name) {
        std::array<float, 4> value{};
        glGetUniformfv(program->getProgram(), program->getUniformLocation(name), value.data());
        return value;
    };
    const auto uniform1 = [&](const char* name) {
        float value = -1.0f;
        glGetUniformfv(program->getProgram(), program->getUniformLocation(name), &value);
        return value;
    };
    addSheetFrames("menus/level-packs.plist");
    LevelPackMonitor* card = LevelPackMonitor::create(1, 0, 10, 0, 30, 0, GameSetup());
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(card->locked());
    EXPECT_EQ(card->picture()->getShaderProgram(), program);
    EXPECT_EQ(uniform4("u_colorMult"), (std::array<float, 4>{0.299f, 0.587f, 0.114f, 0.0f}));
    EXPECT_FLOAT_EQ(uniform1("u_interpolation"), 1.0f);
    if (program->getUniformLocation("u_oneMinusInterpolation") >= 0) {
        EXPECT_FLOAT_EQ(uniform1("u_oneMinusInterpolation"), 0.0f);
    }

    engine::Sprite* sprite = engine::Sprite::createWithFrameName("UI Assets/dawn-thumb.png");
    ASSERT_NE(sprite, nullptr);
    applyGreyShader(sprite);
    EXPECT_EQ(sprite->getShaderProgram(), program);
    EXPECT_EQ(uniform4("u_colorMult"), (std::array<float, 4>{0.299f, 0.587f, 0.114f, 1.0f}));
    EXPECT_EQ(sprite->getOpacity(), 127);
}

TEST_F(PackScreensGlTest, TheLevelSelectionShowsTheCardsAndTheTimeOfDayThumbnails) {
    for (int32_t level : {1, 2, 3})
        SaveManager::instance().setLevelRecord(level, [] {
            SaveLevelRecord record;
            record.flags = levelCompleted | levelWithoutSkip | 0x02 | 0x08;
            record.bestClones = 4;
            return record;
        }());
    GameSetup setup;
    World* world = makeWorld(1);
    show(LevelSelectScene::create(world, 0, TimeOfDay::Dawn, setup));
    EXPECT_EQ(world->m_level->levelNumber, 170);
    installPackScreens();
    EXPECT_EQ(SceneMakers::kindOfScene(scene), SceneKind::LevelSelect);
    auto* levels = static_cast<LevelSelectScene*>(scene)->layer();
    ASSERT_NE(levels, nullptr);
    // The sample pack's dawn, day and night (its dusk is empty).
    EXPECT_EQ(levels->groupCount(), 3);
    EXPECT_EQ(levels->card(3)->state(), LevelSelectMonitor::kOpen);
    EXPECT_TRUE(backdropReachesLeftEdge(picture()));
    writePicture("menus-level-select");
}

// The night group comes after an empty dusk: its card falls back on the night's picture, not on
// the one of the group index it has, and its title is dark on the cream card.
TEST_F(PackScreensGlTest, TheNightCardShowsTheNightPictureUnderADarkTitle) {
    for (int32_t level = 1; level <= 8; ++level)
        SaveManager::instance().setLevelRecord(level, [] {
            SaveLevelRecord record;
            record.flags = levelCompleted | levelWithoutSkip | 0x02 | 0x04 | 0x08;
            record.bestClones = 1;
            return record;
        }());
    GameSetup setup;
    World* world = makeWorld(3);
    show(LevelSelectScene::create(world, 0, TimeOfDay::Night, setup));
    auto* levels = static_cast<LevelSelectScene*>(scene)->layer();
    ASSERT_NE(levels, nullptr);
    ASSERT_EQ(levels->groupCount(), 3);
    EXPECT_EQ(levels->currentGroup(), 2);
    LevelSelectMonitor* night = levels->card(2 * LevelSelectLayer::kSlotsPerGroup);
    ASSERT_NE(night, nullptr);
    EXPECT_EQ(night->state(), LevelSelectMonitor::kOpen);
    engine::SpriteFrame* nightPicture =
        engine::SpriteFrameCache::instance()->findFrame("menus/level-thumb-213.png");
    ASSERT_NE(nightPicture, nullptr);
    ASSERT_NE(night->picture(), nullptr);
    EXPECT_TRUE(night->picture()->isFrameDisplayed(nightPicture));
    EXPECT_TRUE(golden::matchesGolden("level-select-night", picture()));
}

TEST_F(PackScreensGlTest, TheLevelPacksShowTheCarouselOverTheDarkenedBackdrop) {
    GameSetup setup;
    World* world = makeWorld(0);
    show(LevelPackScene::create(world, 0, setup));
    EXPECT_EQ(world->m_level->levelNumber, 143);
    installPackScreens();
    EXPECT_EQ(SceneMakers::kindOfScene(scene), SceneKind::LevelPacks);
    auto* packs = static_cast<LevelPackScene*>(scene)->layer();
    ASSERT_NE(packs, nullptr);
    // The sample's one story pack and the card of the downloadable ones.
    EXPECT_EQ(packs->cards().size(), 2u);
    EXPECT_EQ(packs->cards()[static_cast<size_t>(packs->currentIndex())]->packId(), 0);
    EXPECT_TRUE(backdropReachesLeftEdge(picture()));
    writePicture("menus-level-packs");
}

} // namespace
