/*
 * Runs the quick-start calls, which continue the last level or open a stored one in the editor,
 * against a temporary data folder, and checks which scene the director is sent to next. SetUp puts
 * lambdas into quickStartServices() and EditorHandOver::makeScene, so each request for a loading
 * scene ends in made(), which records what was asked for and returns an empty scene. A test sets
 * lastLevel or writes an index, makes the call, then compares the record with the director's
 * pending transition. The services, the online list, the editor index and the game data are shared
 * by the whole process, so SetUp and TearDown both reset them.
 */
#include "tests/support/SampleDawnDefinitions.h"
#include "tests/support/SceneGlTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include "app/quickstart/QuickStart.h"
#include "community/hub/CommunityEditorLoadLayer.h"
#include "engine/core/files/FileUtils.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/transitions/TransitionScene.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "online/content/OnlineContent.h"
#include "services/gamedata/GameData.h"
#include "services/gamedata/GameDocuments.h"
#include "services/gamedata/XmlElements.h"
#include "services/levels/EditorLevelIndex.h"
#include "services/levels/LevelDatabase.h"
#include "services/start/GameSetup.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Story packs 0 and 2; level 31 is a co-op level.
const char kLevelList[] = R"(<levels>
  <sp_levels>
    <pack id="0"><dawn><level id="1"/><level id="2"/></dawn></pack>
    <pack id="2"><dawn><level id="20"/></dawn><day><level id="21"/><level id="22"/></day></pack>
  </sp_levels>
  <coop_levels><pack id="1"><dawn><level id="31"/></dawn></pack></coop_levels>
</levels>)";

// Online pack 5: level 1234567 first without its data address, then complete in version 4;
// level 1234568 only without its data address; level 77 has a story-sized id.
const char kOnlineList[] = R"(<online>
  <sp_levels>
    <pack id="5"><dawn>
      <level id="1234567" version="3" name="Broken" author="Ann" thumb_url="https://t/3" data_url=""/>
      <level id="1234568" version="1" name="No data" thumb_url="https://t/8"/>
      <level id="77" version="1" name="Small id" thumb_url="https://t/77" data_url="https://d/77"/>
      <level id="1234569" version="1" name="Plain" thumb_url="https://t/9" data_url="http://d/9"/>
      <level id="1234567" version="4" name="Bridges" author="Bo" thumb_url="https://t/4" data_url="https://d/4"/>
    </dawn></pack>
  </sp_levels>
</online>)";

// The scenes the loading-scene stand-in made, by what they were asked for.
struct MadeScene {
    // "target", "main menu" or "level", after the service that was called. The editor's hand-over
    // also records "level".
    std::string kind;
    // The SceneKind passed to the service, as a number; the editor's hand-over, which gets no
    // SceneKind, records a fixed 2.
    int32_t value;
    engine::Scene* scene;
};

class QuickStartGlTest : public SceneGlTest {
protected:
    void SetUp() override {
        SceneGlTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this
        // check the lines below would run with no director to use.
        if (HasFatalFailure())
            return;
        // The fixture's members are built before SetUp, so XDG_DATA_HOME already points into the
        // temporary tree when the file lookup starts afresh here.
        engine::FileUtils::purgeFileUtils();
        resetGameData();
        // std::end of a char array lies past its terminating zero, so the copy is zero-terminated
        // as the parser needs. parse<0> works in place and its nodes point into this buffer, which
        // is why the text is a member and not a local.
        m_levelsText.assign(std::begin(kLevelList), std::end(kLevelList));
        levelsDocument.parse<0>(m_levelsText.data());
        OnlineContent::instance().clearOnlineLevels();
        OnlineContent::instance().currentLevel().clear();

        world = std::make_unique<World>(nullptr, &renderer, &info); // the World takes the record
        running = engine::Scene::create();
        director()->runWithScene(running);
        // After one frame the scene is the running one and nothing is pending; expectNoSceneChange
        // relies on both.
        frame();

        QuickStartServices& services = quickStartServices();
        // Reads the field at the time of the call, so a test can set lastLevel after SetUp.
        services.lastLevel = [this] { return lastLevel; };
        // The world pointer is compared and not kept: the fixture's unique_ptr goes on owning the
        // world, and TearDown frees it.
        services.loadingSceneForTarget = [this](World* given, SceneKind target) {
            EXPECT_EQ(given, world.get()) << "the loading scene takes over the world it was given";
            return made("target", static_cast<int32_t>(target));
        };
        services.loadingSceneForMainMenu = [this](SceneKind returnTarget) {
            return made("main menu", static_cast<int32_t>(returnTarget));
        };
        services.loadingSceneForLevel = [this](World* given, SceneKind target, const GameSetup& setup) {
            EXPECT_EQ(given, world.get()) << "the loading scene takes over the world it was given";
            EXPECT_EQ(setup.playerCount, GameSetup().playerCount) << "a default start record";
            return made("level", static_cast<int32_t>(target));
        };
        // A stored level reaches the editor through the loader's hand-over.
        EditorHandOver::makeScene = [this](const EditorOpening& opening) {
            // Keeps a copy, because the opening arrives by reference and is checked after the call
            // has returned.
            handed = opening;
            // The same kind and value as an editor opened on a new level, so the tests tell the
            // two routes apart by whether handed is set.
            return made("level", 2);
        };
        EditorLevelIndex::instance().forget();
    }
    void TearDown() override {
        if (m_definitionsLoaded)
            unloadSampleDawnDefinitions();
        // The lambdas capture this, so they must be gone before the fixture is destroyed.
        quickStartServices() = QuickStartServices();
        EditorHandOver::makeScene = nullptr;
        EditorLevelIndex::instance().forget();
        SceneGlTest::TearDown();
        world.reset();
        OnlineContent::instance().clearOnlineLevels();
        resetGameData();
        engine::FileUtils::purgeFileUtils();
    }

    // A level is read whole before the editor gets it: the sample's object definitions and shapes.
    void loadDefinitions() {
        // Set before the load is tried, so that TearDown also unloads after a load that failed
        // halfway.
        m_definitionsLoaded = true;
        ASSERT_TRUE(loadSampleDawnDefinitions(QUILLOW_SAMPLE_DATA));
        // Puts the test's own level list back, whatever the sample load left in the document. The
        // text is copied anew because the earlier parse may have changed the buffer.
        m_levelsText.assign(std::begin(kLevelList), std::end(kLevelList));
        levelsDocument.parse<0>(m_levelsText.data());
    }

    // Nothing clears madeScenes during a test, so its size counts the loading scenes asked for
    // since the test began.
    engine::Scene* made(const std::string& kind, int32_t value) {
        engine::Scene* scene = engine::Scene::create();
        madeScenes.push_back({kind, value, scene});
        return scene;
    }

    // The scene the director goes to next: a one-second fade into the scene made last.
    void expectFadeInto(const std::string& kind, int32_t value) {
        // Exactly one scene may have been made: a second request fails here, and an empty list
        // never reaches the index below.
        ASSERT_EQ(madeScenes.size(), 1u);
        EXPECT_EQ(madeScenes[0].kind, kind);
        EXPECT_EQ(madeScenes[0].value, value);
        // No frame has run since the call under test, so the transition is still pending. The cast
        // gives null both when nothing is pending and when a scene was set without a transition.
        auto* fade = dynamic_cast<engine::TransitionScene*>(director()->getNextScene());
        ASSERT_NE(fade, nullptr);
        EXPECT_EQ(fade->getInScene(), madeScenes[0].scene);
        EXPECT_FLOAT_EQ(fade->getDuration(), 1.0f);
    }
    void expectNoSceneChange() {
        EXPECT_EQ(director()->getNextScene(), nullptr);
        EXPECT_EQ(director()->getRunningScene(), running);
    }

    // The user folder's index, read again at the next access.
    void useEditorIndex(const std::string& text) {
        tree.write("xdg/Quillow/data/editor_levels.xml", text);
        EditorLevelIndex::instance().forget();
    }
    // The fixture index, its absolute-path entry pointing at an existing file.
    void useFixtureIndex() {
        std::string text = TempTree::read(std::string(QUILLOW_FIXTURES) + "/quickstart/editor_levels.xml");
        const std::string absolute = tree.write("elsewhere/absolute.dat", sampleLevel());
        // The fixture must contain the word ABSOLUTE, eight characters long: if find returned
        // npos, replace would throw std::out_of_range.
        text.replace(text.find("ABSOLUTE"), 8, absolute);
        useEditorIndex(text);
        for (const char* name : {"early.dat", "late.dat", "other.dat", "sub/below.dat"})
            tree.write(std::string("xdg/Quillow/data/") + name, sampleLevel());
        // A real level one folder above the data folder, so an entry that points there cannot fail
        // for want of a file.
        tree.write("xdg/Quillow/up.dat", sampleLevel());
        tree.write("xdg/Quillow/data/early.jpg", "picture");
    }

    static std::string sampleLevel() {
        return TempTree::read(std::string(QUILLOW_SAMPLE_DATA) + "/levels/level1.dat");
    }

    // The order of the members matters: dataHome takes its path from tree, and world holds a
    // pointer to renderer, so each is built after what it uses and destroyed before it.
    TempTree tree;
    ScopedEnv dataHome{"XDG_DATA_HOME", tree.path("xdg").c_str()};
    NullWorldRenderer renderer;
    // Has no delete here because the World takes it over in SetUp. Tests read through this
    // reference what the start wrote, so it is good only while world lives.
    LevelInfo& info = *new LevelInfo();
    std::unique_ptr<World> world;
    engine::Scene* running = nullptr;
    int32_t lastLevel = -1;
    std::vector<MadeScene> madeScenes;
    // The level last handed to the editor.
    std::optional<EditorOpening> handed;

private:
    std::vector<char> m_levelsText;
    bool m_definitionsLoaded = false;
};

TEST_F(QuickStartGlTest, StoryLevelContinuesThroughTheLoadingScene) {
    lastLevel = 22; // pack 2, day, second level
    ASSERT_TRUE(continueLastLevel(world.get()));
    expectFadeInto("target", 0);
    EXPECT_EQ(info.mode(), GameMode::SinglePlayer);
    EXPECT_EQ(info.packId(), 2);
    EXPECT_EQ(info.timeOfDay(), TimeOfDay::Day);
    // Counted from 0 within the time of day: in pack 2's day, level 21 is 0 and 22 is 1. Level 20
    // belongs to dawn and does not count.
    EXPECT_EQ(info.levelIndex(), 1);
    EXPECT_TRUE(info.startFlag());
    EXPECT_FALSE(info.briefFlag());
    ASSERT_EQ(world->m_activePlayers.size(), 1u);
    EXPECT_EQ(world->m_activePlayers[0]->index, 0);
    EXPECT_EQ(world->m_activePlayers[0]->avatarId, 3) << "the avatar of pack 2";
}

// The list names 1234567 twice. Version 3 comes first with an empty data address and must be
// passed over for version 4, which also gives the local names: id 1234567 and version 4 make
// 1234567_4.dat.
TEST_F(QuickStartGlTest, OnlineLevelContinuesWithItsCompleteEntry) {
    ASSERT_TRUE(OnlineContent::instance().parseOnlineLevels(kOnlineList));
    lastLevel = 1234567;
    ASSERT_TRUE(continueLastLevel(world.get()));
    expectFadeInto("main menu", 1);
    const OnlineLevel& level = OnlineContent::instance().currentLevel();
    EXPECT_EQ(level.levelId, 1234567);
    EXPECT_EQ(level.packId, 5);
    EXPECT_EQ(level.levelName, "Bridges");
    EXPECT_EQ(level.authorName, "Bo");
    EXPECT_EQ(level.dataUrl, "https://d/4");
    EXPECT_EQ(level.thumbnailUrl, "https://t/4");
    EXPECT_EQ(level.localLevelFile, "1234567_4.dat");
    EXPECT_EQ(level.localThumbnailFile, "1234567_4.jpg");
    EXPECT_EQ(info.packId(), 5);
}

TEST_F(QuickStartGlTest, ContinueRefusesWhatItCannotStart) {
    struct Case {
        const char* name;
        int32_t lastLevel;
        bool onlineList;
    };
    // Each row has one reason to be refused. Level 77 has a complete https entry, so its id alone
    // rules it out, and the last row uses the id that starts in the test above, without the list.
    const Case cases[] = {
        {"no last level", -1, true},
        {"a co-op level", 31, true},
        {"an unknown level", 999, true},
        {"an online level whose only entry has no data address", 1234568, true},
        {"an online level with a story-sized id", 77, true},
        {"an online level whose data address is not https", 1234569, true},
        {"an online level without the online list", 1234567, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Rows share the process-wide list, so it is emptied each time; otherwise the last row
        // would still find the entries parsed for the row before.
        OnlineContent::instance().clearOnlineLevels();
        if (test.onlineList) {
            ASSERT_TRUE(OnlineContent::instance().parseOnlineLevels(kOnlineList));
        }
        lastLevel = test.lastLevel;
        EXPECT_FALSE(continueLastLevel(world.get()));
        EXPECT_TRUE(madeScenes.empty());
        expectNoSceneChange();
    }
}

TEST_F(QuickStartGlTest, QuickSlotIsTheContinueElement) {
    useFixtureIndex();
    std::unique_ptr<OnlineLevel> level = editorQuickSlotLevel();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->levelName, "Late");
    EXPECT_EQ(level->levelId, 13);
    EXPECT_EQ(level->mappedDeviceLevelId, 7);
    EXPECT_EQ(level->timeOfDay, TimeOfDay::Dusk);
    EXPECT_EQ(level->gameMode, GameMode::Coop);
    EXPECT_EQ(level->backgroundLayerChangeCount, 3);
    EXPECT_EQ(level->testPlayCount, 5);
    EXPECT_EQ(level->undoCount, 9);
    EXPECT_TRUE(level->published);
    EXPECT_EQ(level->shortId, "AbC12");
    EXPECT_EQ(level->count, 100);
    EXPECT_EQ(level->localLevelFile, "late.dat");
    std::tm stamp{};
    // tm counts years from 1900 and months from 0, so this is 12 May 2014, 13:45. mktime reads it
    // as local time, and -1 lets it work out daylight saving itself.
    stamp.tm_year = 2014 - 1900;
    stamp.tm_mon = 4;
    stamp.tm_mday = 12;
    stamp.tm_hour = 13;
    stamp.tm_min = 45;
    stamp.tm_isdst = -1;
    EXPECT_EQ(level->timeStamp, static_cast<int64_t>(std::mktime(&stamp)));
    // Its picture is missing: no thumbnail file, and thumbnails are made automatically.
    EXPECT_EQ(level->localThumbnailFile, "");
    EXPECT_TRUE(level->autoThumbnails);
}

TEST_F(QuickStartGlTest, QuickSlotEntriesKeepTheirPictureOrFallBackToDefaults) {
    tree.write("xdg/Quillow/data/a.dat", "x");
    tree.write("xdg/Quillow/data/a.jpg", "x");
    // The picture outside the data folder does exist, so the second row is refused for the path in
    // its name and not for a missing file.
    tree.write("xdg/Quillow/sub.jpg", "x");
    struct Case {
        const char* name;
        const char* entry;
        const char* levelName;
        const char* thumbnail;
        bool autoThumbnails;
    };
    // The first two rows both ask for auto_thumbnails="0". The first keeps it because a.jpg is
    // found; the second loses its picture, so the setting turns to true.
    const Case cases[] = {
        {"its picture is there", R"(file="a.dat" image="a.jpg" auto_thumbnails="0")", "NONAME", "a.jpg",
         false},
        {"a picture named by a path", R"(file="a.dat" image="../sub.jpg" auto_thumbnails="0")", "NONAME", "",
         true},
        {"no attributes but the file", R"(file="a.dat")", "NONAME", "", true},
        {"a damaged time stamp", R"(file="a.dat" time_stamp="2014-05" level_name="N")", "N", "", true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        useEditorIndex(std::string("<editor_levels><l device_level_id=\"0\" ") + test.entry +
                       "/></editor_levels>");
        // Taken before the call, so a time stamp of now cannot be smaller, while one left at 0 or
        // -1 would fail.
        const int64_t before = static_cast<int64_t>(std::time(nullptr));
        std::unique_ptr<OnlineLevel> level = editorQuickSlotLevel();
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->levelName, test.levelName);
        EXPECT_EQ(level->localThumbnailFile, test.thumbnail);
        EXPECT_EQ(level->autoThumbnails, test.autoThumbnails);
        EXPECT_EQ(level->levelId, -1);
        EXPECT_EQ(level->mappedDeviceLevelId, -1);
        EXPECT_GE(level->timeStamp, before) << "an absent or unreadable time stamp is now";
    }
    useEditorIndex("<other/>");
    EXPECT_EQ(editorQuickSlotLevel(), nullptr);
    // The file a.dat exists, so the null result comes from the element: a level entry does not
    // stand for the l element.
    useEditorIndex("<editor_levels><level device_level_id=\"2\" file=\"a.dat\"/></editor_levels>");
    EXPECT_EQ(editorQuickSlotLevel(), nullptr) << "no continue element";
}

TEST_F(QuickStartGlTest, QuickSlotOpensItsLevelInTheEditor) {
    // The stored level is read whole before the hand-over, so the object definitions have to be
    // there first.
    loadDefinitions();
    useFixtureIndex();
    openEditorQuickSlot(world.get());
    expectFadeInto("level", 2);
    EXPECT_EQ(OnlineContent::instance().currentLevel().levelName, "Late");
    ASSERT_TRUE(handed.has_value());
    EXPECT_EQ(handed->record.levelName, "Late");
    EXPECT_EQ(handed->record.mappedDeviceLevelId, 7);
    EXPECT_EQ(handed->record.localLevelFile, "late.dat");
    EXPECT_FALSE(handed->bytes.has_value()) << "the editor opens its own slot from the slot's file";
}

TEST_F(QuickStartGlTest, EmptyQuickSlotOpensTheEditorOnANewLevel) {
    // gone.dat is never written, so no stored level is read and no definitions are needed. The
    // scene then comes from loadingSceneForLevel, and handed stays empty.
    useEditorIndex("<editor_levels><l device_level_id=\"0\" file=\"gone.dat\"/></editor_levels>");
    openEditorQuickSlot(world.get());
    expectFadeInto("level", 2);
    EXPECT_FALSE(handed.has_value());
}

TEST_F(QuickStartGlTest, LevelsThatCannotBeOpenedLeaveTheSceneAlone) {
    // With the definitions loaded, a refusal below is down to the file and not to missing
    // definitions.
    loadDefinitions();
    tree.write("xdg/Quillow/data/damaged.dat", "QLW? this is not a level");
    tree.write("xdg/Quillow/data/empty.dat", "");
    tree.write("xdg/Quillow/outside.dat", sampleLevel());
    const std::string level = sampleLevel();
    tree.write("xdg/Quillow/data/truncated.dat", level.substr(0, level.size() / 2));
    // The first chunk's header passes the container's own check, which reads no further.
    tree.write("xdg/Quillow/data/chunked.dat", level.substr(0, 16) + std::string(400, '\xAB'));
    // outside.dat is a whole, valid level, so its path is what rules it out; truncated.dat is the
    // first half of the same level, and chunked.dat has its first 16 bytes followed by 400 filler
    // bytes.
    for (const char* file :
         {"", "missing.dat", "damaged.dat", "empty.dat", "../outside.dat", "truncated.dat", "chunked.dat"}) {
        SCOPED_TRACE(file);
        OnlineLevel level;
        level.localLevelFile = file;
        openLevelInEditor(&level);
        EXPECT_TRUE(madeScenes.empty());
        expectNoSceneChange();
        EXPECT_FALSE(handed.has_value());
    }
    openLevelInEditor(nullptr);
    expectNoSceneChange();
}

} // namespace
