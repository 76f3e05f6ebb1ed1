// The level starts of the world: a menu backdrop, a level to play from its number or its bytes, the
// multiplayer countdown, the co-op countdown rule and a new empty editor level; each with the way it
// fails when the level cannot be read.
#include "FlowFakes.h"
#include "engine/core/files/FileUtils.h"
#include "game/elements/markers/Checkpoint.h"
#include "game/elements/markers/EndPoint.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "platform/Clock.h"
#include "services/bytes/ByteBuffer.h"
#include "services/levels/LevelDatabase.h"
#include "tests/support/CheckpointLevel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;

class WorldLevelStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        q::registerMarkerClasses();
        m_folder = fs::temp_directory_path() / ("quillow-level-start-" + std::to_string(::getpid()));
        fs::create_directories(m_folder / "levels");
        engine::FileUtils::instance()->addSearchPath(m_folder.string() + "/");
        // The level's mode is in its file: 7 single play, 17 multiplayer, 27 co-op.
        writeLevel(7, levelBytes(0));
        writeLevel(17, levelBytes(1));
        writeLevel(27, levelBytes(2));
        // Bytes that are not a level at all.
        std::ofstream(m_folder / "levels" / "level8.dat", std::ios::binary) << "not a level";
        world = makeWorld(0);
    }
    void TearDown() override {
        world.reset();
        engine::FileUtils::instance()->removeSearchPath(m_folder.string() + "/");
        engine::FileUtils::instance()->purgeCachedEntries();
        fs::remove_all(m_folder);
        q::clearObjectCreators();
    }

    std::unique_ptr<World> makeWorld(int32_t mode) {
        auto made = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        made->levelInfo()->setMode(gameModeFrom(mode));
        made->setStepClock(&clock);
        made->m_hud = &hud;
        made->m_screens = &screens;
        made->m_save = &save;
        return made;
    }

    // A level of the mode with two checkpoints 40 m apart, an end point and the borders, written by a
    // world of its own.
    ByteBuffer levelBytes(int32_t mode) {
        CheckpointLevel level;
        level.mode = mode;
        return level.bytes();
    }

    void writeLevel(int32_t number, const ByteBuffer& bytes) {
        std::ofstream out(m_folder / "levels" / ("level" + std::to_string(number) + ".dat"),
                          std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    NullWorldRenderer renderer;
    platform::FakeClock clock;
    FakeHud hud;
    FakeScreens screens;
    FakeSave save;
    std::unique_ptr<World> world;
    fs::path m_folder;
};

TEST_F(WorldLevelStartTest, BackdropLoadPlaysWithoutAvatarsOrFailsEmpty) {
    struct Case {
        int32_t level;
        bool loaded;
    } cases[] = {{7, true}, {8, false}, {9, false}}; // read, not a level, no file
    for (const Case& c : cases) {
        world = makeWorld(0);
        EXPECT_EQ(world->loadLevel(c.level), c.loaded) << "level " << c.level;
        EXPECT_TRUE(world->m_menuLevel);
        if (c.loaded) {
            EXPECT_EQ(world->m_level->levelNumber, 7);
            EXPECT_EQ(world->playState().state(), PlayState::Playing);
            EXPECT_EQ(world->checkpoints().list().size(), 2u);
            EXPECT_TRUE(world->m_activePlayers[0]->avatars.empty()) << "a backdrop has no players' avatars";
        } else {
            EXPECT_EQ(world->playState().state(), PlayState::None)
                << "level " << c.level << ": the state stays";
            EXPECT_TRUE(world->m_allObjects.empty()) << "level " << c.level << ": nothing half read stays";
        }
        EXPECT_EQ(screens.mainMenu, 0) << "a backdrop never leaves the scene";
    }
}

TEST_F(WorldLevelStartTest, StartedLevelWaitsOnItsStartScreenAndIsRemembered) {
    struct Case {
        int32_t mode;
        bool lastLevelKept;
    } cases[] = {{0, true}, {2, false}};
    for (const Case& c : cases) {
        save = FakeSave{};
        world = makeWorld(c.mode);
        world->m_menuLevel = true;
        hud.calls.clear();
        const int32_t level = c.mode == 0 ? 7 : 27;
        ASSERT_TRUE(world->startLevel(level, 3, "SEVEN"));
        EXPECT_FALSE(world->m_menuLevel);
        EXPECT_EQ(world->playState().state(), PlayState::StartScreen);
        EXPECT_EQ(world->m_level->levelNumber, level);
        EXPECT_EQ(world->m_level->name(), "SEVEN");
        EXPECT_EQ(world->levelInfo()->levelIndex(), 3);
        EXPECT_EQ(world->levelInfo()->packId(), packIdOfLevel(level));
        EXPECT_EQ(save.lastPack, world->levelInfo()->packId());
        EXPECT_EQ(save.lastTimeOfDay, numberOf(timeOfDayOfLevel(level)));
        EXPECT_EQ(save.lastLevel, c.lastLevelKept ? level : -1) << "mode " << c.mode;
        EXPECT_EQ(hud.calls.back(), "start screen");
        EXPECT_EQ(screens.mainMenu, 0);
    }
}

TEST_F(WorldLevelStartTest, LevelThatCannotBeReadGoesBackToTheMainMenu) {
    EXPECT_FALSE(world->startLevel(9, 0, "MISSING"));
    EXPECT_EQ(screens.mainMenu, 1);
    EXPECT_FALSE(world->startLevel(8, 0, "GARBAGE"));
    EXPECT_EQ(screens.mainMenu, 2);
    // Bytes that end inside the object list: the part read does not stay in the world. (The world
    // that wrote the level is gone; the bytes are read into the world that starts them.)
    ByteBuffer whole = levelBytes(0);
    const std::string text(reinterpret_cast<const char*>(whole.data()), whole.size());
    // The tag's four characters stand reversed in the file.
    const size_t objects = text.find("TJBO");
    ASSERT_NE(objects, std::string::npos);
    ByteBuffer cut(whole.data(), objects + 14);
    EXPECT_FALSE(world->startLevelFromData(cut, 7, 0, "CUT"));
    EXPECT_EQ(screens.mainMenu, 3);
    EXPECT_TRUE(world->m_allObjects.empty());
    EXPECT_EQ(save.lastLevel, -1) << "a failed start is not remembered";
    EXPECT_NE(world->playState().state(), PlayState::StartScreen);
}

// The next level after one of an online pack: the online content's next level through the HUD's
// level end, else the pack's online list with the players; a story pack's end goes to the main menu.
TEST_F(WorldLevelStartTest, NextLevelOfAnOnlinePack) {
    struct Case {
        const char* name;
        int32_t packId;
        int32_t mode;
        int hook; // -1 none, 0 no next level, 1 a next level
        bool hudTakesOver;
        int32_t listPack; // the online list's pack, -1 for none
        int32_t mainMenus;
        int32_t fetches;
    } cases[] = {
        {"the next level loaded by the HUD", 6, 0, 1, true, -1, 0, 1},
        {"the HUD cannot fetch it", 6, 0, 1, false, 6, 0, 1},
        {"no next level", 6, 0, 0, true, 6, 0, 0},
        {"no online content", 6, 0, -1, true, 6, 0, 0},
        {"co-op", 5, 2, 0, true, 5, 0, 0},
        {"a story pack's end", 0, 0, 1, true, -1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world = makeWorld(c.mode);
        const int32_t avatars[4] = {-1, 3, -1, -1};
        const int32_t devices[4] = {-1, 2, -1, -1};
        const int32_t none[4] = {-1, -1, -1, -1};
        world->setupPlayers(avatars, devices, none);
        world->levelInfo()->setPackId(c.packId);
        world->m_level->levelNumber = 1000002;
        std::vector<std::tuple<int32_t, int32_t, bool>> asked;
        WorldServices::prepareNextOnlineLevel = nullptr;
        if (c.hook >= 0)
            WorldServices::prepareNextOnlineLevel = [&](int32_t levelId, int32_t packId, bool coop) {
                asked.emplace_back(levelId, packId, coop);
                return c.hook == 1;
            };
        hud = FakeHud();
        hud.fetchTakesOver = c.hudTakesOver;
        screens = FakeScreens();
        world->setState(PlayState::NextLevel);
        EXPECT_EQ(hud.fetches, c.fetches);
        EXPECT_EQ(screens.mainMenu, c.mainMenus);
        if (c.hook >= 0 && c.packId >= 4) {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0], std::make_tuple(1000002, c.packId, c.mode == 2));
        }
        if (c.listPack < 0) {
            EXPECT_TRUE(screens.sceneChanges.empty());
            continue;
        }
        ASSERT_EQ(screens.sceneChanges.size(), 1u);
        const FakeScreens::SceneChange& change = screens.sceneChanges[0];
        EXPECT_EQ(change.target, SceneKind::OnlineLevelList);
        EXPECT_EQ(change.packId, c.listPack);
        EXPECT_EQ(change.timeOfDay, 0);
        EXPECT_EQ(change.setup.packId, c.listPack);
        EXPECT_EQ(change.setup.coop, c.mode == 2);
        EXPECT_EQ(change.setup.avatarIds[1], 3) << "the player keeps his index";
        EXPECT_EQ(change.setup.inputDevices[1], 2);
        EXPECT_EQ(change.setup.avatarIds[0], -1);
    }
    WorldServices::prepareNextOnlineLevel = nullptr;
}

TEST_F(WorldLevelStartTest, CountdownsOfTheStartScreen) {
    // The multiplayer start waits at 4 s for the start screen, whose go sets 3 s.
    world = makeWorld(1);
    ASSERT_TRUE(world->startLevel(17, 0, "MP"));
    EXPECT_FLOAT_EQ(world->playState().countdown(), 4.0f);
    world->replay().setPlaying(true);
    hud.calls.clear();
    world->startCountdown();
    EXPECT_FLOAT_EQ(world->playState().countdown(), 3.0f);
    EXPECT_EQ(world->playState().state(), PlayState::Ready);
    EXPECT_EQ(hud.countdown.back(), 3);
    EXPECT_EQ(hud.calls, std::vector<std::string>{"controls off"}) << "the replay's buttons hide";

    struct Case {
        int32_t checkpoint;
        bool levelEntry;
        bool autoStart;
        int32_t level;
        PlayState state;
        bool wanted;
    } cases[] = {
        {0, true, false, 7, PlayState::Ready, true},
        {0, false, false, 7, PlayState::Ready, false}, // co-op waits only on entry
        {1, true, false, 7, PlayState::Ready, true},
        {1, false, false, 7, PlayState::Ready, false},
        {0, true, true, 7, PlayState::Ready, false},
        {0, true, true, 1740, PlayState::Ready, true}, // a level that starts at once
        {0, true, true, 1756, PlayState::Ready, true},
        {0, true, false, 7, PlayState::NextLevel, false},
    };
    world = makeWorld(2);
    for (const Case& c : cases) {
        world->checkpoints().setIndex(c.checkpoint);
        world->m_levelEntry = c.levelEntry;
        world->levelInfo()->setStartFlag(c.autoStart);
        world->m_level->levelNumber = c.level;
        world->playState().assignState(c.state);
        EXPECT_EQ(world->wantsCoopCountdown(), c.wanted)
            << "checkpoint " << c.checkpoint << ", entry " << c.levelEntry << ", auto-start " << c.autoStart
            << ", level " << c.level << ", state " << static_cast<int32_t>(c.state);
    }
    // Entering a co-op level waits for the countdown; a restart at the start does not.
    world->playState().assignState(PlayState::None);
    world->levelInfo()->setStartFlag(false);
    ASSERT_TRUE(world->startLevel(27, 0, "COOP"));
    EXPECT_FLOAT_EQ(world->playState().countdown(), 0.0f) << "a start from the start screen is no entry";
    world->reset(ResetLevelEntry | ResetNewAttempt);
    EXPECT_FLOAT_EQ(world->playState().countdown(), 4.0f);
    world->reset(ResetNewAttempt);
    EXPECT_FLOAT_EQ(world->playState().countdown(), 0.0f);
}

TEST_F(WorldLevelStartTest, NewLevelHasItsMarkersAndShowsInTheEditorView) {
    ASSERT_TRUE(world->loadLevel(7));
    const size_t before = world->m_allObjects.size();
    world->m_level->newLevel(TimeOfDay::Dusk);
    EXPECT_EQ(world->m_allObjects.size(), before) << "the loaded level's objects are replaced one for one";
    EXPECT_EQ(world->checkpoints().list().size(), 2u);
    EXPECT_NE(world->checkpoints().endPoint(), nullptr);
    EXPECT_NE(world->checkpoints().borderLeft(), nullptr);
    EXPECT_NE(world->checkpoints().borderRight(), nullptr);
    EXPECT_EQ(world->playState().state(), PlayState::Ready);
    EXPECT_NE(world->m_physicsWorld, nullptr);
    EXPECT_NE(world->m_screenWall, nullptr);
    EXPECT_EQ(world->m_level->levelNumber, 7) << "the number stays with the container";
}

} // namespace
