/*
 * Sets up process-wide state (search path, texts, documents, social globals and menu makers)
 * before a test, and clears the documents, texts and caches after it. A test adds its screen to
 * `scene`, feeds it touches from `touchAt`, steps time with `frames`, then reads `made` and
 * `labelText`. Some globals point into members of the fixture, so a derived SetUp calls this one
 * first and nothing may use those globals once the fixture is gone.
 */
#pragma once

// The screens of the social family in a running scene of 1136 × 640 points without a window: the
// sample data's layouts, fonts, texts and interface sheet, five achievement definitions, an
// achievement cache, a recording store platform and recording makers of the screens the family
// hands over to. The engine's clock is a fake; every frame has a fixed length.
#include "tests/support/FileText.h"
#include "tests/support/SceneTestSupport.h"
#include "tests/support/SheetFrames.h"

#include "engine/core/base/PoolManager.h"
#include "engine/core/files/FileUtils.h"
#include "engine/core/input/Touch.h"
#include "engine/scene/actions/ActionManager.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/text/LabelProtocol.h"
#include "engine/scene/textures/TextureCache.h"
#include "menus/common/MenuLayers.h"
#include "services/data/LeaderboardTable.h"
#include "services/gamedata/GameDocuments.h"
#include "services/localisation/Localisation.h"
#include "services/social/AchievementBridge.h"
#include "services/social/AchievementCache.h"
#include "tests/services/social/SocialTestPlatform.h"
#include "ui/reader/LayoutFileCache.h"
#include "ui/reader/LayoutReader.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

class SocialScreenFixture : public SceneGraphTest {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;
    static constexpr int kWidth = 1136;
    static constexpr int kHeight = 640;

    void SetUp() override {
        SceneGraphTest::SetUp();
        // The search path is set first because the interface sheet below is named by a relative
        // path.
        engine::FileUtils::instance()->setSearchPaths({QUILLOW_SAMPLE_DATA});
        engine::ui::LayoutReader::resolutionScale = 1.0f;
        director()->setView(new RecordingView(&log, kWidth, kHeight));
        director()->setProjection(engine::Director::kProjection2D);
        const std::string text = readFileText(std::string(QUILLOW_SAMPLE_DATA) + "/lang.json");
        loadLocalizations(text.data(), text.size());
        addSheetFrames("UI Assets/UI-Assets.plist");
        // The parser works in place and its nodes point into this buffer, so the text is a member
        // rather than a local and must stay unchanged until the document is cleared.
        m_definitions = R"(<achievements>
  <achievement id="day_1_dawn_cleared" name="ACH_DAY_1_DAWN_CLEARED" gfx="achievement_00.png" spritesheet="day_1_dawn_cleared.plist"/>
  <achievement id="day_1_noon_cleared" name="ACH_DAY_1_NOON_CLEARED" gfx="achievement_01.png" spritesheet="day_1_noon_cleared.plist"/>
  <achievement id="day_1_dusk_cleared" name="ACH_DAY_1_DUSK_CLEARED" gfx="achievement_02.png" spritesheet="day_1_dusk_cleared.plist"/>
  <achievement id="day_1_cleared" name="ACH_DAY_1_CLEARED" gfx="achievement_03.png" spritesheet="day_1_cleared.plist"/>
  <achievement id="eggs_10" name="ACH_EGGS_10" gfx="achievement_04.png" spritesheet="eggs.plist"/>
</achievements>)";
        achievementDefinitionsDocument.clear();
        achievementDefinitionsDocument.parse<0>(m_definitions.data());
        // Runs before the social globals are assigned below, so that the reset cannot undo them.
        resetSocialState();
        buildLeaderboardTable();
        cache.setDefinitions(achievementDefinitionIds());
        theAchievementCache = &cache;
        theSocialPlatform = &platform;
        // Equal to the number of definitions parsed above; change the two together.
        achievementTotal = 5;
        // Both makers capture `this` and put their argument in the recorded name: a request for
        // the options with tag 19 is stored as "options 19".
        MenuLayers::mainMenu = [this](World*, int32_t mode) {
            return madeLayer("main menu " + std::to_string(mode));
        };
        MenuLayers::optionsMenu = [this](World*, int32_t tag) {
            return madeLayer("options " + std::to_string(tag));
        };
        scene = engine::Scene::create();
        director()->runWithScene(scene);
        frame(0.0f);
    }
    // Actions and touches go before the base class's teardown, the shared caches after it, and the
    // pool last.
    void TearDown() override {
        if (engine::ActionManager* actions = engine::engineActionManager())
            actions->removeAllActions();
        // `touchAt` makes its touches with `new`, so the fixture holds their first reference and
        // gives it back here.
        for (engine::Touch* touch : m_touches)
            touch->release();
        SceneGraphTest::TearDown();
        MenuLayers::clear();
        resetSocialState();
        achievementDefinitionsDocument.clear();
        localizedTexts.clear();
        engine::ui::clearLayoutFileCache();
        engine::SpriteFrameCache::destroyInstance();
        engine::TextureCache::destroyInstance();
        engine::FileUtils::purgeFileUtils();
        engine::PoolManager::purge();
    }

    engine::Layer* madeLayer(const std::string& name) {
        made.push_back(name);
        engine::Layer* layer = engine::Layer::create();
        // A placeholder tag: a test that finds this layer under another tag knows that the screen
        // set it.
        layer->setTag(-2);
        return layer;
    }
    static void frames(int count) {
        for (int i = 0; i < count; ++i)
            frame(kFrame);
    }
    // A touch at a GL point (the view's y runs down).
    engine::Touch* touchAt(float x, float y, int id = 0) {
        // A GL y of 20 is stored as 640 − 20 = 620. The fixture keeps the touch until TearDown, so
        // a test must not release it.
        auto* touch = new engine::Touch();
        touch->setTouchInfo(id, x, static_cast<float>(kHeight) - y);
        m_touches.push_back(touch);
        return touch;
    }
    static void moveTouch(engine::Touch* touch, float x, float y) {
        touch->setTouchInfo(touch->getID(), x, static_cast<float>(kHeight) - y);
    }
    // The texts of a node's labels, in child order.
    static std::string labelText(engine::Node* node) {
        auto* label = dynamic_cast<engine::LabelProtocol*>(node);
        return label ? label->getText() : std::string("<none>");
    }

    engine::Scene* scene = nullptr;
    AchievementCache cache;
    RecordingSocialPlatform platform;
    std::vector<std::string> made;

private:
    std::string m_definitions;
    std::vector<engine::Touch*> m_touches;
};
