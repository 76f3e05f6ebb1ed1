/*
 * Sets up what the level selection reads before a test opens it, and undoes it afterwards in an
 * order that respects who points at whom. A test may swap the level list with useLevels, and must
 * do so before open, which makes the layer over the shared world and hangs it in the running
 * scene. The lookup helpers then read the layer's entries back by level id. Hooks and singletons
 * set here outlive a test, so TearDown has to reset each one.
 */
#pragma once

// The multiplayer level selection over a level list of its own, the sample data's sheets, font and
// texts, the program's save manager (reset for each test, writing into a temporary user folder) and a
// world of its own, in a director with a view of 1136 x 640 points and no window.
#include "tests/support/FileText.h"
#include "tests/support/SceneTestSupport.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/SheetFrames.h"
#include "tests/support/TempTree.h"

#include "engine/core/base/EngineHooks.h"
#include "engine/core/base/PoolManager.h"
#include "engine/core/files/FileUtils.h"
#include "engine/scene/actions/ActionManager.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/textures/TextureCache.h"
#include "engine/scene/transitions/TransitionScene.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "menus/lobby/MultiplayerLevelSelectLayer.h"
#include "online/content/OnlineContent.h"
#include "play/router/LoadingScene.h"
#include "play/screens/SceneMakers.h"
#include "save/format/SaveLevelRecord.h"
#include "save/progress/SaveManager.h"
#include "services/gamedata/GameDocuments.h"
#include "services/levels/LevelDatabase.h"
#include "services/localisation/Localisation.h"
#include "ui/reader/LayoutFileCache.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace mplevels {

inline std::string readText(const std::string& path) {
    return readFileText(path);
}

// The name becomes the element's tag and is not escaped. An empty id list gives an empty element,
// which stands for a time of day without levels.
inline std::string group(const char* name, std::initializer_list<int32_t> ids) {
    std::string text = std::string("<") + name + ">";
    for (int32_t id : ids) {
        text += "<level id=\"" + std::to_string(id) + "\"/>";
    }
    return text + "</" + name + ">";
}

// Story packs 0 and 1 with four times of day of two levels each (pack 0: 10..17, pack 1: 20..27),
// and the multiplayer pack 2: dawn 301..303 (and a level without an id), day 311 and 312, dusk 321
// and 322, night 331. The multiplayer part is replaced by mpLevels when given.
inline std::string levelList(const std::string& mpLevels = "") {
    // Ids run on from first, two for each time of day: pack(1, 20) gives dawn 20 and 21, day 22
    // and 23, dusk 24 and 25, night 26 and 27. completeStage counts on this order.
    const auto pack = [](int32_t id, int32_t first) {
        return "<pack id=\"" + std::to_string(id) + "\">" + group("dawn", {first, first + 1}) +
               group("day", {first + 2, first + 3}) + group("dusk", {first + 4, first + 5}) +
               group("night", {first + 6, first + 7}) + "</pack>";
    };
    // A replacement goes in as it stands, so it has to bring its own pack element.
    const std::string mp = !mpLevels.empty()
                               ? mpLevels
                               : "<pack id=\"2\"><dawn><level id=\"301\"/><level id=\"302\"/><level "
                                 "id=\"303\"/><level/></dawn>" +
                                     group("day", {311, 312}) + group("dusk", {321, 322}) +
                                     group("night", {331}) + "</pack>";
    // The coop pack takes 40 to 47, so its ids meet neither the story packs nor the multiplayer
    // levels.
    return "<levels><sp_levels>" + pack(0, 10) + pack(1, 20) + "</sp_levels><coop_levels>" + pack(0, 40) +
           "</coop_levels><mp_levels>" + mp + "</mp_levels></levels>";
}

// A multiplayer pack of count levels at dawn, ids 1000 on.
inline std::string manyLevels(int32_t count) {
    // The level at index i has id 1000 + i, so a test can go from a card's tag to its level id:
    // tag 17 is level 1017.
    std::string text = "<pack id=\"2\"><dawn>";
    for (int32_t i = 0; i < count; ++i) {
        text += "<level id=\"" + std::to_string(1000 + i) + "\"/>";
    }
    return text + "</dawn></pack>";
}

} // namespace mplevels

class MultiplayerLevelTest : public SceneGraphTest {
protected:
    static constexpr int kWidth = 1136;
    static constexpr int kHeight = 640;

    void SetUp() override {
        SceneGraphTest::SetUp();
        // Comes first, as the texts and sheets below are looked for in the sample data.
        engine::FileUtils::instance()->setSearchPaths({QUILLOW_SAMPLE_DATA});
        const std::string texts = mplevels::readText(std::string(QUILLOW_SAMPLE_DATA) + "/lang.json");
        // A fatal failure here ends SetUp and skips the test body, but TearDown still runs and has
        // to cope with a world that was not made.
        ASSERT_TRUE(loadLocalizations(texts.data(), texts.size()));
        useLevels(mplevels::levelList());
        // Without a provider the list holds just the levels of levelsDocument. Tests with
        // downloads install their own before open.
        setOnlineLevelsProvider(nullptr);
        for (const char* sheet : {"UI Assets/UI-Assets.plist", "obstacles/obstacles.plist"}) {
            addSheetFrames(sheet);
        }
        SaveManager::instance().reset();
        // Counts up from 7, so random choices repeat from run to run. The lambda holds this and
        // must not stay installed after the test.
        MultiplayerLevelSelectLayer::randomSeed = [this] { return seed++; };
        director()->setView(new RecordingView(&log, kWidth, kHeight));
        director()->setProjection(engine::Director::kProjection2D);
        scene = engine::Scene::create();
        director()->runWithScene(scene);
        frame(0.0f);
        auto* info = new LevelInfo();
        world = std::make_unique<World>(nullptr, &renderer, info);
    }
    void TearDown() override {
        if (engine::ActionManager* actions = engine::engineActionManager()) {
            // Running actions go first, before the scene is taken down.
            actions->removeAllActions();
        }
        SceneGraphTest::TearDown();
        // The layers were handed a plain pointer to the world, so it is released only after the
        // base class has torn down.
        world.reset();
        MultiplayerLevelSelectLayer::randomSeed = nullptr;
        SceneMakers::clear();
        setOnlineLevelsProvider(nullptr);
        // The parsed nodes point into levelsText, which dies with the test object, while the
        // document itself is global.
        levelsDocument.clear();
        SaveManager::instance().reset();
        resetLocalizations();
        engine::ui::clearLayoutFileCache();
        engine::SpriteFrameCache::destroyInstance();
        engine::TextureCache::destroyInstance();
        engine::FileUtils::purgeFileUtils();
        engine::PoolManager::purge();
    }

    void useLevels(const std::string& xml) {
        // The text is kept in a member because the parser works in place: it writes into the
        // buffer and its nodes keep pointing there.
        levelsText = xml;
        levelsDocument.clear();
        levelsDocument.parse<0>(levelsText.data());
    }
    static void complete(int32_t id) {
        SaveLevelRecord record;
        record.flags = levelCompleted;
        SaveManager::instance().setLevelRecord(id, record);
    }
    // Both levels of a time of day of a story pack (0 or 1) completed.
    static void completeStage(int32_t pack, int32_t stage) {
        // Matches the ids of levelList: pack 1, stage 2 completes 24 and 25. A pack other than 0
        // counts as pack 1.
        const int32_t first = pack == 0 ? 10 : 20;
        complete(first + 2 * stage);
        complete(first + 2 * stage + 1);
    }

    MultiplayerLevelSelectLayer* open(const GameSetup& setup = GameSetup()) {
        MultiplayerLevelSelectLayer* layer = MultiplayerLevelSelectLayer::create(world.get(), setup);
        // An ASSERT cannot be used in a function that returns a value, so a failed create is
        // reported here and null returned; callers assert on the result.
        EXPECT_NE(layer, nullptr);
        if (layer) {
            scene->addChildWithZAndTag(layer, 1, 16);
        }
        return layer;
    }
    // Ids come in the order of the entries; with selectedOnly, just those whose flag is set.
    static std::vector<int32_t> ids(const MultiplayerLevelSelectLayer* layer, bool selectedOnly) {
        std::vector<int32_t> out;
        for (const auto& entry : layer->entries()) {
            if (!selectedOnly || entry->selected) {
                out.push_back(entry->level.levelId);
            }
        }
        return out;
    }
    static int32_t indexOf(const MultiplayerLevelSelectLayer* layer, int32_t levelId) {
        const auto& entries = layer->entries();
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i]->level.levelId == levelId) {
                return static_cast<int32_t>(i);
            }
        }
        // No entry has this id.
        return -1;
    }
    static LoadingScene* nextLoadingScene() {
        // Null unless the director's next scene is a transition that leads to a loading scene, so
        // a test can also use it to see that no match was started.
        auto* fade = dynamic_cast<engine::TransitionScene*>(director()->getNextScene());
        return fade ? dynamic_cast<LoadingScene*>(fade->getInScene()) : nullptr;
    }
    static void frames(int count) {
        for (int i = 0; i < count; ++i) {
            // Fixed steps of a sixtieth of a second: 30 frames are half a second of action time.
            frame(1.0f / 60.0f);
        }
    }

    // Declared before dataHome, whose initialiser asks it for a path. Members go in reverse order,
    // so the variable is restored before the folder disappears.
    TempTree userTree;
    ScopedEnv dataHome{"XDG_DATA_HOME", userTree.path("xdg").c_str()};
    engine::Scene* scene = nullptr;
    std::string levelsText;
    uint32_t seed = 7;
    // The world holds a pointer to the renderer, so the renderer is declared first and destroyed
    // last.
    NullWorldRenderer renderer;
    std::unique_ptr<World> world;
};
