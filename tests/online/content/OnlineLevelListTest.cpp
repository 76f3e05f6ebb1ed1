// The online level list: which levels are offered, the next level after one, names and missions
// into the world, new packs, the removal of outdated copies, and records of the game's own levels.
#include "online/content/OnlineContent.h"

#include "game/world/core/LevelContainer.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/core/WorldServices.h"
#include "save/progress/SaveManager.h"
#include "services/gamedata/GameDocuments.h"
#include "services/levels/LevelDatabase.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string listedLevel(int id, int version, const char* name, const char* scheme = "https") {
    return "<level id=\"" + std::to_string(id) + "\" version=\"" + std::to_string(version) + "\" name=\"" +
           name + "\" author=\"A\" thumb_url=\"" + scheme + "://s/" + std::to_string(id) +
           ".jpg\" data_url=\"" + scheme + "://s/" + std::to_string(id) + ".dat\"/>";
}

// Pack 4 lists 1000003 before 1000001 (the latest is the last listed, not the largest id); pack 5 has
// no "dawn", so no search reaches pack 6; pack 7 appears twice; 1000040 has plain http addresses.
const std::string kOnlineList = "<online><sp_levels>"
                                "<pack id=\"4\"><dawn>" +
                                listedLevel(1000002, 1, "Two") + listedLevel(1000003, 3, "Three") +
                                listedLevel(1000001, 1, "One") + "</dawn><day>" +
                                listedLevel(1000010, 2, "Day") +
                                "</day></pack>"
                                "<pack id=\"5\"><day>" +
                                listedLevel(1000020, 1, "Dayonly") +
                                "</day></pack>"
                                "<pack id=\"6\"><dawn>" +
                                listedLevel(1000030, 1, "Behind") +
                                "</dawn></pack>"
                                "<pack id=\"7\"><dawn>" +
                                listedLevel(1000040, 1, "Plain", "http") + listedLevel(1000041, 1, "Secure") +
                                "</dawn></pack>"
                                "<pack id=\"7\"><dawn>" +
                                listedLevel(1000050, 1, "Second seven") +
                                "</dawn></pack>"
                                "</sp_levels><mp_levels>"
                                "<pack id=\"4\"><dawn>" +
                                listedLevel(2000001, 1, "Arena") +
                                "</dawn></pack>"
                                "<pack id=\"5\"><night/></pack>"
                                "<pack id=\"6\"><dawn>" +
                                listedLevel(2000002, 1, "Hidden") +
                                "</dawn></pack>"
                                "</mp_levels></online>";

// Starts each test with kOnlineList parsed and an empty save. Tests that need another list parse
// it over this one.
class OnlineLevelListTest : public ::testing::Test {
protected:
    void SetUp() override {
        content.setSaveManager(&save);
        ASSERT_TRUE(content.parseOnlineLevels(kOnlineList));
    }
    // installServices() points process-wide hooks at this fixture's content: none may outlive it.
    void TearDown() override {
        WorldServices::prepareNextOnlineLevel = nullptr;
        setOnlineLevelsProvider(nullptr);
        SaveManager::saveCommunityProgress = nullptr;
        SaveManager::communityClonesTotal = nullptr;
    }
    // Records the level as both completed and played; the searches for an uncompleted level pass
    // over it from then on.
    void complete(int32_t levelId) {
        SaveLevelRecord record;
        record.flags = levelCompleted | levelPlayed;
        save.setLevelRecord(levelId, record);
    }
    std::string cacheFile(const std::string& name) const { return tree.path("xdg/Quillow/cache/" + name); }

    TempTree tree;
    // Needs tree for its path and is built before save and content, so neither of them ever runs
    // with the real data folder.
    ScopedEnv dataHome{"XDG_DATA_HOME", tree.path("xdg").c_str()};
    SaveManager save;
    OnlineContent content;
};

TEST_F(OnlineLevelListTest, PackSearchesStopAtAPackWithoutDawnAndUseTheFirstOfTwoPacks) {
    struct Case {
        int32_t levelId;
        int32_t mode;
        bool listed;
    } cases[] = {
        {1000001, 0, true},  {1000010, 0, false}, // only "dawn" is searched
        {1000030, 0, false},                      // behind pack 5, which has no "dawn"
        {2000001, 1, true},  {2000002, 1, false}, // behind the multiplayer pack 5
        {2000001, 0, false}, {999999, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.levelId);
        // The mode picks the list that is searched: 0 single player, 1 multiplayer. So 2000001 is
        // found under 1 but not under 0.
        EXPECT_EQ(content.isOnlineLevel(c.levelId, gameModeFrom(c.mode)), c.listed);
    }
    OnlineLevel level;
    EXPECT_TRUE(content.fillOnlineMpLevel(level, 2000001));
    EXPECT_EQ(level.gameMode, GameMode::Multiplayer);
    EXPECT_EQ(level.packId, 4);
    // The fill function follows the same search as isOnlineLevel() and cannot reach pack 6 behind
    // pack 5 either.
    EXPECT_FALSE(content.fillOnlineMpLevel(level, 2000002));

    std::vector<std::unique_ptr<OnlineLevel>> levels;
    content.onlineLevelsOfPack(levels, 7, GameMode::SinglePlayer);
    // The first pack 7 lists 1000040 and 1000041. The former has http addresses and is left out,
    // and 1000050 stands in the second pack 7, which is not looked at.
    ASSERT_EQ(levels.size(), 1u) << "the first pack 7 only, without its http level";
    EXPECT_EQ(levels[0]->levelId, 1000041);
    // Emptied first, so that anything found in it afterwards could only come from pack 5.
    levels.clear();
    content.onlineLevelsOfPack(levels, 5, GameMode::SinglePlayer);
    EXPECT_TRUE(levels.empty());
}

TEST_F(OnlineLevelListTest, RecordsCarryTheListedValuesAndOnlyHttpsLevelsAreUsable) {
    std::vector<std::unique_ptr<OnlineLevel>> levels;
    content.onlineLevelsOfPack(levels, 4, GameMode::SinglePlayer);
    // The three levels of "dawn", in the order of the document, so index 1 is 1000003. Level
    // 1000010 stands under "day" and is not offered.
    ASSERT_EQ(levels.size(), 3u);
    const OnlineLevel& three = *levels[1];
    EXPECT_EQ(three.levelId, 1000003);
    EXPECT_EQ(three.packId, 4);
    EXPECT_EQ(three.levelName, "Three");
    EXPECT_EQ(three.authorName, "A");
    EXPECT_EQ(three.dataUrl, "https://s/1000003.dat");
    // The cache name joins id and version, 1000003 and 3, so a new version gets a new file and the
    // old one can be recognised as outdated.
    EXPECT_EQ(three.localLevelFile, "1000003_3.dat");
    EXPECT_EQ(three.localThumbnailFile, "1000003_3.jpg");

    struct Case {
        int32_t id;
        const char* data;
        const char* thumb;
        bool usable;
    } cases[] = {
        {1000000, "https://s/d", "https://s/t", true}, {999999, "https://s/d", "https://s/t", false},
        {1000000, "http://s/d", "https://s/t", false}, {1000000, "https://s/d", "http://s/t", false},
        {1000000, "", "https://s/t", false},           {1000000, "https://", "https://s/t", false},
    };
    for (const Case& c : cases) {
        OnlineLevel level;
        level.levelId = c.id;
        level.dataUrl = c.data;
        level.thumbnailUrl = c.thumb;
        EXPECT_EQ(OnlineContent::isUsableOnlineLevel(level), c.usable)
            << c.id << " " << c.data << " " << c.thumb;
    }
}

TEST_F(OnlineLevelListTest, CountsAndLatestLevel) {
    // Single player gives 4 from pack 4, 0 from pack 5, 1 from pack 6 and 2 + 1 from the two packs
    // 7, together 8. Multiplayer adds 1, 0 and 1. A pack without "dawn" counts as nothing even if
    // it has a "day", while levels that a search cannot reach and the http one do count.
    EXPECT_EQ(content.onlineLevelCount(), 10) << "every group from dawn on, of every pack";
    EXPECT_TRUE(content.hasOnlineLevels(GameMode::SinglePlayer));
    EXPECT_TRUE(content.hasOnlineLevels(GameMode::Multiplayer));
    EXPECT_FALSE(content.hasOnlineLevels(GameMode::Coop));

    OnlineLevel latest;
    // Pack 4 is the last one before the search stops at pack 5, and its "dawn" ends with 1000001.
    // The larger 1000010 is under "day" and does not compete.
    ASSERT_TRUE(content.featuredLevel(latest, GameMode::SinglePlayer));
    EXPECT_EQ(latest.levelId, 1000001) << "the last listed, not the largest id";
    EXPECT_EQ(latest.packId, 4);
    EXPECT_EQ(latest.gameMode, GameMode::SinglePlayer);
    ASSERT_TRUE(content.featuredLevel(latest, GameMode::Multiplayer));
    EXPECT_EQ(latest.levelId, 2000001);

    content.clearOnlineLevels();
    // Clearing leaves a state that can still be queried: the count is 0 and the searches simply
    // find nothing.
    EXPECT_EQ(content.onlineLevelCount(), 0);
    EXPECT_FALSE(content.featuredLevel(latest, GameMode::SinglePlayer));
    EXPECT_FALSE(content.isOnlineLevel(1000001, GameMode::SinglePlayer));
}

TEST_F(OnlineLevelListTest, TheNextLevelSkipsCompletedOnesAndWrapsRound) {
    struct Case {
        const char* name;
        std::vector<int32_t> completed;
        int32_t current;
        int32_t nextUncompleted; // -1: none
        int32_t nextById;
    } cases[] = {
        {"the following level", {}, 1000002, 1000003, 1000003},
        {"a completed level is passed over", {1000003}, 1000002, 1000001, 1000003},
        {"round to an earlier level", {}, 1000001, 1000002, -1},
        {"every other level completed", {1000002, 1000003}, 1000001, -1, -1},
        {"a level not listed", {}, 1000099, -1, -1},
    };
    // The listed order is 1000002, 1000003, 1000001. The search for an uncompleted level goes on
    // from the current one, skips completed levels and wraps round, but never offers the current
    // level itself. The other search takes the following entry, completed or not, and does not
    // wrap, so it has no answer after 1000001.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets the levels that the row before completed.
        save.reset();
        for (int32_t id : c.completed)
            complete(id);
        OnlineLevel next;
        EXPECT_EQ(content.nextUncompletedOnlineLevel(c.current, next, 4, false), c.nextUncompleted >= 0);
        // The record is only looked at after a successful search.
        if (c.nextUncompleted >= 0) {
            EXPECT_EQ(next.levelId, c.nextUncompleted);
        }
        OnlineLevel byId;
        EXPECT_EQ(content.nextOnlineLevel(c.current, byId, 4, false), c.nextById >= 0);
        if (c.nextById >= 0) {
            EXPECT_EQ(byId.levelId, c.nextById);
        }
    }
}

TEST_F(OnlineLevelListTest, EveryRecordCarriesTheGameModeOfItsList) {
    // The same pack id in the single-player and the co-op list: the list searched decides the mode.
    ASSERT_TRUE(content.parseOnlineLevels(
        "<online><sp_levels><pack id=\"6\"><dawn>" + listedLevel(1000061, 1, "Alone") +
        listedLevel(1000062, 1, "Alone too") +
        "</dawn></pack></sp_levels><coop_levels><pack id=\"6\"><dawn>" + listedLevel(1000071, 1, "Together") +
        listedLevel(1000072, 1, "Together too") + "</dawn></pack></coop_levels></online>"));
    struct Case {
        const char* name;
        bool coop;
        int32_t first;
        int32_t second;
        int32_t gameMode;
    } cases[] = {
        {"single player", false, 1000061, 1000062, 0},
        {"co-op", true, 1000071, 1000072, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<OnlineLevel>> levels;
        content.onlineLevelsOfPack(levels, 6, c.coop ? GameMode::Coop : GameMode::SinglePlayer);
        ASSERT_EQ(levels.size(), 2u);
        EXPECT_EQ(numberOf(levels[0]->gameMode), c.gameMode);
        EXPECT_EQ(numberOf(levels[1]->gameMode), c.gameMode);
        OnlineLevel next;
        // Set from -1 beforehand, to tell a mode that the search wrote from one that was merely
        // left in the record.
        next.gameMode = gameModeFrom(-1);
        ASSERT_TRUE(content.nextUncompletedOnlineLevel(c.first, next, 6, c.coop));
        EXPECT_EQ(next.levelId, c.second);
        EXPECT_EQ(numberOf(next.gameMode), c.gameMode);
        OnlineLevel byId;
        byId.gameMode = gameModeFrom(-1);
        ASSERT_TRUE(content.nextOnlineLevel(c.first, byId, 6, c.coop));
        EXPECT_EQ(byId.levelId, c.second);
        EXPECT_EQ(numberOf(byId.gameMode), c.gameMode);
    }
}

TEST_F(OnlineLevelListTest, TheWorldsHookMakesTheNextLevelCurrent) {
    content.installServices();
    complete(1000003);
    // An empty hook must not be called, so the test ends here if installServices() did not set it.
    ASSERT_TRUE(WorldServices::prepareNextOnlineLevel);
    // From 1000002 the completed 1000003 is skipped and 1000001 becomes current.
    ASSERT_TRUE(WorldServices::prepareNextOnlineLevel(1000002, 4, false));
    EXPECT_EQ(content.currentLevel().levelId, 1000001);
    complete(1000001);
    // Both other levels are completed now, so the first search fails and the entry after 1000002
    // is taken although it is completed.
    ASSERT_TRUE(WorldServices::prepareNextOnlineLevel(1000002, 4, false)) << "then the next by id";
    EXPECT_EQ(content.currentLevel().levelId, 1000003);
    complete(1000002);
    // Nothing is left uncompleted and 1000001 is the last in the list, so both searches fail and
    // the hook answers false.
    EXPECT_FALSE(WorldServices::prepareNextOnlineLevel(1000001, 4, false));
}

TEST_F(OnlineLevelListTest, NamesAndMissionsGoIntoTheRunningWorld) {
    // Level 1000002 lacks both a name and missionValue3, which the checks below use for the
    // incomplete case.
    ASSERT_TRUE(content.parseOnlineLevels(R"(<online><sp_levels><pack id="4"><dawn>
      <level id="1000001" name="Full" missionId1="1" missionId2="2" missionId3="3" missionValue1="10"
             missionValue2="20" missionValue3="30"/>
      <level id="1000002" missionId1="1" missionId2="2" missionId3="3" missionValue1="10" missionValue2="20"/>
    </dawn></pack></sp_levels></online>)"));
    // Declared before the world that is given its address, so it is destroyed after it.
    NullWorldRenderer renderer;
    World world(nullptr, &renderer, new LevelInfo());
    ASSERT_NE(world.m_level, nullptr);
    LevelContainer& container = *world.m_level;
    const std::array<int32_t, 6> before = world.levelInfo()->missions();

    // Missions are applied whole or not at all: with five of the six numbers present, the ones the
    // level had stay untouched.
    EXPECT_FALSE(content.applyOnlineLevelMissions(&world, 1000002, 4)) << "one value missing";
    EXPECT_EQ(world.levelInfo()->missions(), before);
    EXPECT_TRUE(content.applyOnlineLevelMissions(&world, 1000001, 4));
    // The three ids come first, then their three values in the same order.
    EXPECT_EQ(world.levelInfo()->missions(), (std::array<int32_t, 6>{1, 2, 3, 10, 20, 30}));

    EXPECT_TRUE(content.applyOnlineLevelName(&world, GameMode::SinglePlayer, 1000001, 4));
    EXPECT_EQ(container.name(), "Full");
    EXPECT_TRUE(content.applyOnlineLevelName(&world, GameMode::SinglePlayer, 1000002, 4));
    // The level is listed, so the call succeeds and clears "Full". Only a level that is not
    // listed, as in the next call, makes it fail.
    EXPECT_EQ(container.name(), "") << "no name is an empty name";
    EXPECT_FALSE(content.applyOnlineLevelName(&world, GameMode::SinglePlayer, 1000003, 4));
}

TEST_F(OnlineLevelListTest, OutdatedCopiesAreRemovedFromTheCacheFolder) {
    ASSERT_TRUE(content.parseOnlineLevels(R"(<online><sp_levels>
      <pack id="4"><dawn><level id="1000003" version="3"/><level id="1000009" version="2147483647"/></dawn></pack>
      <pack id="3"><dawn><level id="1000005" version="3"/></dawn></pack>
    </sp_levels></online>)"));
    // Older versions of listed levels, in both kinds of file. Level 1000009 has the largest 32-bit
    // number as its version, so trying every older version in turn would take far too long.
    const std::vector<std::string> removed = {"1000003_0.dat", "1000003_0.jpg", "1000003_1.dat",
                                              "1000003_2.jpg", "1000009_7.dat"};
    // 3 is the listed version and 4 is above it, "01" is not a plainly written number, .png is
    // neither kind of file, 1000005 is listed only in pack 3, 1000004 is not listed, and x_1 has
    // no level id.
    const std::vector<std::string> kept = {"1000003_3.dat",  "1000003_3.jpg", "1000003_4.dat",
                                           "1000003_01.dat", "1000003_1.png", "1000005_0.dat",
                                           "1000004_0.dat",  "x_1.dat"};
    for (const std::string& name : removed)
        tree.write("xdg/Quillow/cache/" + name, "x");
    for (const std::string& name : kept)
        tree.write("xdg/Quillow/cache/" + name, "x");
    content.removeOutdatedOnlineLevelFiles();
    for (const std::string& name : removed)
        EXPECT_FALSE(std::filesystem::exists(cacheFile(name))) << name;
    for (const std::string& name : kept)
        EXPECT_TRUE(std::filesystem::exists(cacheFile(name))) << name;
}

TEST_F(OnlineLevelListTest, LoadingReadsTheLocalListOrNone) {
    tree.write("xdg/Quillow/data/online_levels.xml", kOnlineList);
    tree.write("xdg/Quillow/cache/1000003_2.dat", "old");
    // Drops the list parsed in SetUp(), so that a level found below must come from the file.
    content.clearOnlineLevels();
    content.loadOnlineLevels();
    EXPECT_TRUE(content.isOnlineLevel(1000003, GameMode::SinglePlayer));
    // Loading also clears the cache of outdated copies: the list has version 3 of this level, the
    // file is version 2.
    EXPECT_FALSE(std::filesystem::exists(cacheFile("1000003_2.dat")));

    tree.write("xdg/Quillow/data/online_levels.xml", "<online><sp_levels>");
    content.loadOnlineLevels();
    // A list that cannot be parsed also takes away the one loaded before; the old levels are not
    // kept as a fallback.
    EXPECT_FALSE(content.onlineLevelsLoaded());
    std::filesystem::remove(tree.path("xdg/Quillow/data/online_levels.xml"));
    // A missing file is treated the same way and leaves no list loaded.
    content.loadOnlineLevels();
    EXPECT_FALSE(content.onlineLevelsLoaded());
}

TEST_F(OnlineLevelListTest, OnlinePacksWithUnplayedLevelsAreMarkedNew) {
    ASSERT_TRUE(content.parseOnlineLevels(R"(<online>
      <sp_levels><pack id="3"><dawn><level id="1000001"/></dawn></pack><pack id="5"><dawn><level id="1000002"/></dawn></pack></sp_levels>
      <coop_levels><pack id="6"><dawn><level id="1000003"/></dawn></pack></coop_levels>
    </online>)"));
    // markNewOnlinePacks() gets the list through this process-wide provider. The lambda holds the
    // fixture's address, so it must be taken out again before the fixture goes.
    setOnlineLevelsProvider([this]() -> const XmlNode* { return content.onlineLevelsRoot(); });
    content.markNewOnlinePacks();
    // Pack 3 has an unplayed level just as pack 5 does, so it is the pack's number that keeps it
    // from being marked.
    EXPECT_FALSE(save.isPackNew(3, false)) << "not an online pack";
    EXPECT_TRUE(save.isPackNew(5, false));
    EXPECT_FALSE(save.isPackNew(6, true)) << "co-op packs only after ten completed levels";
    setOnlineLevelsProvider(nullptr);
}

// Adds the game's own level list to the online one. The groups are chosen for the edge cases:
// single player has two times of day, and multiplayer ends with an unknown group that holds a
// level without an id.
class OfficialLevelsTest : public OnlineLevelListTest {
protected:
    void SetUp() override {
        // The base sets up the save manager and the online list first, which the tests here use as
        // well.
        OnlineLevelListTest::SetUp();
        m_levels = R"(<levels>
          <sp_levels><pack id="0"><dawn><level id="1"/><level id="2"/></dawn><dusk><level id="3"/></dusk></pack></sp_levels>
          <coop_levels><pack id="0"><dawn><level id="100"/></dawn></pack></coop_levels>
          <mp_levels><pack id="0"><dawn><level id="200"/></dawn><day><level id="201"/></day><dusk><level id="202"/></dusk>
            <night><level id="203"/></night><later><level/></later></pack></mp_levels>
        </levels>)";
        levelsDocument.clear();
        // Parsed in place, so the nodes point into m_levels; the string may not be changed while
        // the document is in use.
        levelsDocument.parse<0>(m_levels.data());
    }
    void TearDown() override {
        // The document is global and outlives the fixture. It is cleared while m_levels still
        // exists, so no node is left pointing into freed text.
        levelsDocument.clear();
        OnlineLevelListTest::TearDown();
    }

    // The text behind levelsDocument. It is a member and not a local of SetUp(), because the nodes
    // need it for the whole test.
    std::string m_levels;
};

TEST_F(OfficialLevelsTest, RecordsOfTheGamesOwnLevels) {
    complete(2);
    std::vector<std::unique_ptr<OnlineLevel>> levels;
    content.officialSpLevels(levels);
    // Here the levels of "dusk" are included after those of "dawn", unlike in the online packs,
    // where only "dawn" is offered.
    ASSERT_EQ(levels.size(), 3u);
    EXPECT_EQ(levels[0]->levelId, 1);
    EXPECT_TRUE(levels[0]->official);
    EXPECT_TRUE(levels[0]->unfinished);
    EXPECT_FALSE(levels[1]->unfinished) << "completed";
    EXPECT_EQ(levels[2]->timeOfDay, TimeOfDay::Dusk);
    // The game's own levels have a path made from the id alone, without the version that the names
    // of downloaded copies carry.
    EXPECT_EQ(levels[2]->localLevelFile, "levels/level3.dat");
    EXPECT_EQ(levels[2]->gameMode, GameMode::SinglePlayer);
    levels.clear();
    content.officialCoopLevels(levels);
    // Only the co-op list is read, so its one level comes back without the single-player levels.
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_EQ(levels[0]->gameMode, GameMode::Coop);
}

TEST_F(OfficialLevelsTest, MultiplayerLevelsUnlockWithTheStagesOfTheFirstTwoPacks) {
    struct Case {
        int32_t packZeroStages, packOneStages;
        std::vector<bool> unfinished; // levels 200 to 203, then the level without id
    } cases[] = {
        {0, 0, {false, true, true, true, true}},     {1, 0, {false, false, true, true, true}},
        {1, 1, {false, false, true, true, true}},    {0, 2, {false, false, false, true, true}},
        {3, 0, {false, false, false, false, false}},
    };
    // The larger of the two stage counts decides; they are not added up. Dawn is open at 0, day
    // needs 1, dusk 2, night and the unknown group 3. With 1 and 1 only dawn and day are open,
    // while 0 and 2 opens dusk too. Here a level marked unfinished is one that is still locked.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.packZeroStages << " " << c.packOneStages);
        // Replaces the count of unlocked stages with the row's numbers, so no save has to be built
        // for it. Pack 0 gets the first number, any other pack the second.
        content.unlockedStages = [&](int32_t pack) { return pack == 0 ? c.packZeroStages : c.packOneStages; };
        std::vector<std::unique_ptr<OnlineLevel>> levels;
        content.officialMpLevels(levels);
        ASSERT_EQ(levels.size(), c.unfinished.size());
        for (size_t i = 0; i < levels.size(); ++i) {
            EXPECT_EQ(levels[i]->unfinished, c.unfinished[i]) << i;
            EXPECT_EQ(levels[i]->gameMode, GameMode::Multiplayer);
        }
        // A level without an id is kept in the result with id 0, and a group name that is not
        // known counts as night.
        EXPECT_EQ(levels.back()->levelId, 0);
        EXPECT_EQ(levels.back()->timeOfDay, TimeOfDay::Night);
    }
}

} // namespace
