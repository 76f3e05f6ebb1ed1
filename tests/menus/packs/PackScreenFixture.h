#pragma once

// The level packs and the level selection over a small level list of their own, the sample data's
// layouts, sheets, font and texts, and the program's save manager (reset for each test, writing
// into a temporary user folder), in a director with a view of 1136 x 640 points and no window.
#include "tests/support/FileText.h"
#include "tests/support/SceneTestSupport.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/SheetFrames.h"
#include "tests/support/TempTree.h"

#include "engine/core/base/EngineHooks.h"
#include "engine/core/base/PoolManager.h"
#include "engine/core/containers/Array.h"
#include "engine/core/files/FileUtils.h"
#include "engine/core/input/Touch.h"
#include "engine/scene/actions/ActionManager.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/textures/TextureCache.h"
#include "engine/scene/transitions/TransitionScene.h"
#include "play/router/LoadingScene.h"
#include "save/format/SaveLevelRecord.h"
#include "save/progress/SaveManager.h"
#include "services/gamedata/GameDocuments.h"
#include "services/levels/LevelDatabase.h"
#include "services/localisation/Localisation.h"
#include "ui/reader/LayoutFileCache.h"

#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace packtest {

// Level ids of the fixture: pack p, time of day g, place j.
constexpr int32_t levelId(int32_t pack, int32_t timeOfDay, int32_t place) {
    return 1000 + pack * 100 + timeOfDay * 10 + place;
}

// Story packs 0 (four times of day of ten levels), 1 (dawn and day of ten, dusk empty, night of
// three), 2 and 3 (five levels at dawn); co-op packs 0 and 1.
inline std::string fixtureLevels() {
    const auto group = [](const char* name, int32_t pack, int32_t timeOfDay, int32_t count) {
        std::string text = std::string("<") + name + ">";
        for (int32_t j = 0; j < count; ++j)
            text += "<level id=\"" + std::to_string(levelId(pack, timeOfDay, j)) + "\"/>";
        return text + "</" + name + ">";
    };
    return "<levels><sp_levels>"
           "<pack id=\"0\">" +
           group("dawn", 0, 0, 10) + group("day", 0, 1, 10) + group("dusk", 0, 2, 10) +
           group("night", 0, 3, 10) +
           "</pack>"
           "<pack id=\"1\">" +
           group("dawn", 1, 0, 10) + group("day", 1, 1, 10) + "<dusk></dusk>" + group("night", 1, 3, 3) +
           "</pack>"
           "<pack id=\"2\">" +
           group("dawn", 2, 0, 5) +
           "</pack>"
           "<pack id=\"3\">" +
           group("dawn", 3, 0, 5) +
           "</pack>"
           "</sp_levels><coop_levels>"
           "<pack id=\"0\">" +
           group("dawn", 5, 0, 2) +
           "</pack>"
           "<pack id=\"1\">" +
           group("dawn", 6, 0, 1) +
           "</pack>"
           "</coop_levels></levels>";
}

inline const char* const kFixturePackNames = R"(<levelpacks><sp_levels>
<pack id="0" name="PACK_0"/><pack id="1" name="PACK_1"/><pack id="2" name="PACK_2"/><pack id="3" name="PACK_3"/>
</sp_levels></levelpacks>)";

inline std::string readText(const std::string& path) {
    return readFileText(path);
}

} // namespace packtest

class PackScreenTest : public SceneGraphTest {
protected:
    static constexpr int kWidth = 1136;
    static constexpr int kHeight = 640;

    void SetUp() override {
        SceneGraphTest::SetUp();
        engine::FileUtils::instance()->setSearchPaths({QUILLOW_SAMPLE_DATA});
        engine::engineHooks().playMenuFocusSound = [this] { ++focusSounds; };
        const std::string texts = packtest::readText(std::string(QUILLOW_SAMPLE_DATA) + "/lang.json");
        ASSERT_TRUE(loadLocalizations(texts.data(), texts.size()));
        useLevels(packtest::fixtureLevels());
        packNamesText = packtest::kFixturePackNames;
        levelPacksDocument.clear();
        levelPacksDocument.parse<0>(packNamesText.data());
        for (const char* sheet : {"UI Assets/UI-Assets.plist", "obstacles/obstacles.plist"})
            addSheetFrames(sheet);
        SaveManager::instance().reset();
        startDirector();
    }
    void startDirector() {
        director()->setView(new RecordingView(&log, kWidth, kHeight));
        director()->setProjection(engine::Director::kProjection2D);
        scene = engine::Scene::create();
        director()->runWithScene(scene);
        frame(0.0f);
    }
    // A director without the scene change a test has asked for.
    void restartDirector() {
        shutDownDirector();
        startDirector();
    }
    void TearDown() override {
        if (engine::ActionManager* actions = engine::engineActionManager())
            actions->removeAllActions();
        SceneGraphTest::TearDown();
        setOnlineLevelsProvider(nullptr);
        levelsDocument.clear();
        levelPacksDocument.clear();
        SaveManager::instance().reset();
        resetLocalizations();
        engine::ui::clearLayoutFileCache();
        engine::SpriteFrameCache::destroyInstance();
        engine::TextureCache::destroyInstance();
        engine::FileUtils::purgeFileUtils();
        engine::PoolManager::purge();
    }

    void useLevels(const std::string& xml) {
        levelsText = xml;
        levelsDocument.clear();
        levelsDocument.parse<0>(levelsText.data());
    }
    // The downloaded list's single-player packs.
    void useOnlinePacks(std::initializer_list<int32_t> packs) {
        onlineText = "<online_levels><sp_levels>";
        for (int32_t id : packs)
            onlineText += "<pack id=\"" + std::to_string(id) + "\"><dawn><level id=\"" +
                          std::to_string(1000000 + id) + "\"/></dawn></pack>";
        onlineText += "</sp_levels></online_levels>";
        onlineDocument.clear();
        onlineDocument.parse<0>(onlineText.data());
        setOnlineLevelsProvider([this] { return onlineDocument.first_node(); });
    }
    static void complete(int32_t id, uint8_t flags = levelCompleted | levelWithoutSkip, uint8_t clones = 3) {
        SaveLevelRecord record;
        record.flags = flags;
        record.bestClones = clones;
        SaveManager::instance().setLevelRecord(id, record);
    }
    // Every level of the fixture's story pack completed.
    static void completePack(int32_t pack) {
        const int32_t counts[4][4] = {{10, 10, 10, 10}, {10, 10, 0, 3}, {5, 0, 0, 0}, {5, 0, 0, 0}};
        for (int32_t g = 0; g < 4; ++g)
            for (int32_t j = 0; j < counts[pack][g]; ++j)
                complete(packtest::levelId(pack, g, j));
    }

    // The kind and index of the loading scene the director goes to next, inside its fade; -1 when none.
    static int32_t nextLoadingKind() {
        auto* fade = dynamic_cast<engine::TransitionScene*>(director()->getNextScene());
        auto* loading = fade ? dynamic_cast<LoadingScene*>(fade->getInScene()) : nullptr;
        return loading ? static_cast<int32_t>(loading->targetKind()) : -1;
    }
    static LoadingScene* nextLoadingScene() {
        auto* fade = dynamic_cast<engine::TransitionScene*>(director()->getNextScene());
        return fade ? dynamic_cast<LoadingScene*>(fade->getInScene()) : nullptr;
    }

    // A touch at a GL point through the layer's own handlers.
    engine::Touch* touchAt(const engine::Point& at) {
        auto* touch = new engine::Touch();
        touch->autorelease();
        touch->setTouchInfo(0, at.x, static_cast<float>(kHeight) - at.y);
        return touch;
    }
    static void moveTouch(engine::Touch* touch, const engine::Point& to) {
        touch->setTouchInfo(0, to.x, static_cast<float>(kHeight) - to.y);
    }
    static void frames(int count) {
        for (int i = 0; i < count; ++i)
            frame(1.0f / 60.0f);
    }

    TempTree userTree;
    ScopedEnv dataHome{"XDG_DATA_HOME", userTree.path("xdg").c_str()};
    engine::Scene* scene = nullptr;
    int focusSounds = 0;
    std::string levelsText;
    std::string packNamesText;
    std::string onlineText;
    XmlDocument onlineDocument;
};
