/*
 * Checks what a save answers about progress, which changes mark it dirty and which last level can
 * be resumed, using a small hand-written level list and a second, downloaded one. The fixture
 * parses both lists, installs the downloaded one through a provider and fills a manager with
 * records for chosen levels. The tests query that manager or, where the dirty flag matters, a
 * fresh one. The level list and the provider are global, so set-up has to replace them and
 * tear-down has to remove them.
 */
#include "save/progress/SaveManager.h"

#include "services/gamedata/GameDocuments.h"
#include "services/gamedata/XmlElements.h"
#include "services/levels/LevelDatabase.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A small "levels_consoles.xml": pack 0 with an empty stage between two others, pack 1 of empty
// stages only, packs 2 and 3 for the stage remapping, one co-op pack and one multiplayer pack.
const char* const kLevels = R"(<levels>
  <sp_levels>
    <pack id="0"><dawn><level id="1"/><level id="2"/></dawn><day/><dusk><level id="3"/></dusk></pack>
    <pack id="1"><dawn/><day/></pack>
    <pack id="2">
      <dawn><level id="20"/></dawn><day><level id="21"/></day><dusk><level id="22"/></dusk>
      <night><level id="23"/><level id="24"/></night>
    </pack>
    <pack id="3"><dawn><level id="30"/><level id="31"/></dawn><day><level id="32"/></day></pack>
  </sp_levels>
  <coop_levels>
    <pack id="0"><dawn><level id="100"/><level id="101"/></dawn></pack>
  </coop_levels>
  <mp_levels>
    <pack id="0"><dawn><level id="200"/><level id="201"/></dawn><day><level id="202"/></day></pack>
  </mp_levels>
</levels>)";

// The downloaded list: pack 8 exists only here.
const char* const kOnline = R"(<online_levels>
  <sp_levels>
    <pack id="8"><dawn><level id="800"/><level id="801"/></dawn><day><level id="802"/></day></pack>
  </sp_levels>
</online_levels>)";

// Seven single-player levels end up completed (1, 3, 23, 24, 30, 800 and 802) and one co-op level
// (100). A change to these records or to either list shifts many of the numbers expected below.
class ProgressQueriesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Drops the nodes of an earlier text. rapidxml then parses in place: it writes into the
        // string and its nodes point there, so the member string must live as long as the document
        // is read.
        levelsDocument.clear();
        levelsDocument.parse<0>(m_levels.data());
        m_online.parse<0>(m_onlineText.data());
        // The lambda captures this fixture, so the provider is valid only while the fixture
        // exists.
        setOnlineLevelsProvider([this] { return rootElement(&m_online); });
        // Completed: 1 and 3 of pack 0, the two night levels of pack 2, the first of pack 3, 800 and
        // 802 of the downloaded pack 8, co-op 100 and (in co-op only) 800's id is not listed.
        for (int32_t id : {1, 3, 23, 24, 30, 800, 802, 100})
            complete(id);
        // Replaces the record that the loop gave level 1, so it must come after the loop. The 40
        // clones, the 600 ticks and missions 1 and 3 differ from what complete() stores, which
        // shows in a sum whether level 1 was taken in.
        SaveLevelRecord missions{.flags = levelCompleted | levelMission1 | levelMission3 | levelOneTry,
                                 .bestClones = 40,
                                 .bestTime = 600};
        manager.setLevelRecord(1, missions);
        // New but not completed: this level and 200 make the new multiplayer level count 2.
        manager.setLevelRecord(202, SaveLevelRecord{.flags = levelNew});
        manager.setLevelRecord(200, SaveLevelRecord{.flags = levelNew});
    }
    void TearDown() override {
        // The provider and the document both refer to members of the fixture, which is destroyed
        // after this call.
        setOnlineLevelsProvider(nullptr);
        levelsDocument.clear();
    }

    void complete(int32_t id) {
        // With 3 clones for each of these levels, pack 0 has 40 + 3 = 43 clones and single player
        // 40 + 3 * 6 = 58, the downloaded 800 and 802 included.
        SaveLevelRecord record{.flags = levelCompleted | levelPlayed, .bestClones = 3, .bestTime = 1000};
        manager.setLevelRecord(id, record);
    }

    SaveManager manager;

private:
    std::string m_levels = kLevels;
    std::string m_onlineText = kOnline;
    // Declared after its text so that it is destroyed before it; its nodes point into
    // m_onlineText.
    rapidxml::xml_document<char> m_online;
};

// Level 2 is the gap that many cases turn on. It ends pack 0's run after level 1 although level 3
// is done, it is the pack's first incomplete level, and it adds 5184000 ticks to the best time
// sum, the answer for a level without a time.
TEST_F(ProgressQueriesTest, Table) {
    struct Case {
        const char* name;
        std::function<int64_t()> query;
        // Yes-or-no answers arrive as 0 or 1, so they share this column with counts and ticks.
        int64_t expected;
    };
    // Holds the table to const methods, so that no case changes what a later one reads.
    const SaveManager& m = manager;
    // In the remapped cases completedLevelsInStage counts another stage than the one asked for:
    // (2, 0) gives 2 for levels 23 and 24, and (3, 2) gives 1 because 30 is done and 31 is not.
    // For pack 8 the reached count runs up to the furthest completed level, 802, and gives 3,
    // while the completed count leaves out 801 and gives 2.
    const Case cases[] = {
        // A never-played level.
        {"level 2 completed", [&] { return m.isLevelCompleted(2); }, 0},
        {"level 2 clones", [&] { return m.levelClones(2); }, 0},
        {"level 2 best ticks", [&] { return m.levelBestTicks(2); }, 5184000},
        {"level 2 missions",
         [&] {
             // Starts as true, so the case fails unless the query writes false for a level without
             // a record.
             bool missions[3] = {true, true, true};
             m.missionsCompleted(2, missions);
             return missions[0] + missions[1] + missions[2];
         },
         0},
        {"level 1 missions",
         [&] {
             bool missions[3];
             m.missionsCompleted(1, missions);
             // The weights 1, 2 and 4 give each combination its own number: missions 1 and 3 make
             // 1 + 4 = 5.
             return missions[0] * 1 + missions[1] * 2 + missions[2] * 4;
         },
         5},
        {"pack 0 best times while level 2 has none", [&] { return m.hasPackBestTimes(0, false); }, 0},
        // Stages and packs.
        {"pack 0 empty stage completed", [&] { return m.isStageCompleted(0, 1, false); }, 0},
        {"pack 0 stage 2 completed", [&] { return m.isStageCompleted(0, 2, false); }, 1},
        {"pack 0 stage 0 completed", [&] { return m.isStageCompleted(0, 0, false); }, 0},
        {"pack 0 stage 0 started", [&] { return m.isStageStarted(0, 0, false); }, 1},
        {"pack 0 missing stage started", [&] { return m.isStageStarted(0, 7, false); }, 0},
        {"pack 0 completed", [&] { return m.isPackCompleted(0, false); }, 0},
        {"pack of empty stages completed", [&] { return m.isPackCompleted(1, false); }, 1},
        {"stage (2, 0) counts pack 2's fourth", [&] { return m.completedLevelsInStage(2, 0); }, 2},
        {"stage (3, 2) counts pack 3's first", [&] { return m.completedLevelsInStage(3, 2); }, 1},
        {"stage (0, 2)", [&] { return m.completedLevelsInStage(0, 2); }, 1},
        {"stage (0, 9) does not exist", [&] { return m.completedLevelsInStage(0, 9); }, 0},
        {"pack 0 completed levels", [&] { return m.completedLevelsInPack(0, false); }, 2},
        {"pack 0 clones", [&] { return m.clonesSavedInPack(0, false); }, 43},
        {"pack 0 stage 0 clones", [&] { return m.clonesSavedInStage(0, 0, false); }, 40},
        {"pack 0 missions", [&] { return m.missionsCompletedInPack(0, false); }, 2},
        {"pack 0 one-try levels", [&] { return m.oneTryLevelsInPack(0); }, 1},
        {"pack 0 best ticks", [&] { return m.bestTicksOfPack(0, false); }, 600 + 5184000 + 1000},
        {"pack 0 run", [&] { return m.completedRunInPack(0, false); }, 1},
        {"pack 2 run", [&] { return m.completedRunInPack(2, false); }, 0},
        {"pack 2 night run", [&] { return m.completedRunInStage(2, 3, false); }, 2},
        {"pack 0 first incomplete", [&] { return m.firstIncompleteLevelInPack(0); }, 2},
        {"pack 0 played", [&] { return m.hasPlayedLevelInPack(0, false); }, 1},
        {"pack 0 unplayed", [&] { return m.hasUnplayedLevelInPack(0, false); }, 1},
        {"pack 1 played", [&] { return m.hasPlayedLevelInPack(1, false); }, 0},
        {"missing pack completed levels", [&] { return m.completedLevelsInPack(5, false); }, 0},
        {"missing pack completed", [&] { return m.isPackCompleted(5, false); }, 0},
        // A pack only in the downloaded list.
        {"downloaded pack completed levels", [&] { return m.completedLevelsInPack(8, false); }, 2},
        {"downloaded pack completed", [&] { return m.isPackCompleted(8, false); }, 0},
        {"downloaded pack best times", [&] { return m.hasPackBestTimes(8, false); }, 0},
        {"downloaded pack run", [&] { return m.completedRunInPack(8, false); }, 0},
        {"downloaded pack reached", [&] { return m.levelsReachedInPack(8, false); }, 3},
        {"downloaded pack first incomplete", [&] { return m.firstIncompleteLevelInPack(8); }, 801},
        {"downloaded pack stage 0 completed", [&] { return m.isStageCompleted(8, 0, false); }, 0},
        {"downloaded pack stage 1 completed", [&] { return m.isStageCompleted(8, 1, false); }, 1},
        {"downloaded pack best ticks", [&] { return m.bestTicksOfPack(8, false); }, 1000 + 5184000 + 1000},
        // Co-op never reads the downloaded list.
        {"co-op pack 8", [&] { return m.completedLevelsInPack(8, true); }, 0},
        {"co-op pack 8 reached", [&] { return m.levelsReachedInPack(8, true); }, 0},
        {"co-op total", [&] { return m.totalCompletedLevels(true); }, 1},
        {"co-op total through the world's mode 2", [&] { return m.totalCompletedLevels(int32_t{2}); }, 1},
        {"co-op pack 0", [&] { return m.completedLevelsInPack(0, true); }, 1},
        // Totals.
        {"single-player total", [&] { return m.totalCompletedLevels(false); }, 7},
        {"single-player clones", [&] { return m.totalClonesSaved(false); }, 40 + 3 * 6},
        {"single-player eggs", [&] { return m.totalEggsCollected(false); }, 2},
        {"completed packs", [&] { return m.completedPackCount(false); }, 1}, // pack 1: 0 of 0
        {"one-try levels", [&] { return m.oneTryLevels(false); }, 1},
        {"completed with skipping", [&] { return m.levelsCompletedWithSkipping(false); }, 7},
        {"all packs completed", [&] { return m.areAllPacksCompleted(false); }, 0},
        {"new multiplayer levels", [&] { return m.newMultiplayerLevelCount(); }, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.query(), c.expected) << c.name;
}

// With level 2 done the run goes from the dawn over the empty day into the dusk and counts 3,
// although the table above expects that empty stage itself to be not completed. With nothing left
// to do, the first incomplete level is 0.
TEST_F(ProgressQueriesTest, APackOfCompletedStagesSkipsItsEmptyOne) {
    complete(2);
    EXPECT_TRUE(manager.isPackCompleted(0, false));
    EXPECT_EQ(manager.completedRunInPack(0, false), 3);
    EXPECT_EQ(manager.firstIncompleteLevelInPack(0), 0);
}

// Separates the setters that compare with the stored value from those that write regardless: on a
// new save setLastPack(0) leaves it clean, while setLastLevel(0) marks it dirty.
TEST_F(ProgressQueriesTest, WhatMarksDirty) {
    struct Case {
        const char* name;
        std::function<void(SaveManager&)> change;
        bool dirty;
    };
    const Case cases[] = {
        {"markPackNew(8) sets no bit but marks dirty", [](SaveManager& m) { m.markPackNew(8, false); }, true},
        {"clearPackNew on mask 0", [](SaveManager& m) { m.clearPackNew(2, false); }, false},
        {"setLastPack to the same pack", [](SaveManager& m) { m.setLastPack(0); }, false},
        {"setLastLevel always writes", [](SaveManager& m) { m.setLastLevel(0); }, true},
        {"clearLastLevel of none", [](SaveManager& m) { m.clearLastLevel(); }, false},
        {"setLevelNew that changes nothing", [](SaveManager& m) { m.setLevelNew(2, false); }, false},
        {"markLevelPlayed of an id below 1", [](SaveManager& m) { m.markLevelPlayed(0); }, false},
        {"markLevelPlayed of a played level", [](SaveManager& m) { m.markLevelPlayed(1); }, false},
        {"markLevelPlayed", [](SaveManager& m) { m.markLevelPlayed(2); }, true},
        {"setLevelRestart to the same", [](SaveManager& m) { m.setLevelRestart(2, 0); }, false},
        {"clearNewMultiplayerLevels when clear", [](SaveManager& m) { m.clearNewMultiplayerLevels(); },
         false},
        {"advanceStoreBadge", [](SaveManager& m) { m.advanceStoreBadge(); }, true},
    };
    for (const Case& c : cases) {
        // The dirty flag would carry over from case to case on a shared manager.
        SaveManager fresh;
        // Gives the case of an already played level its record. Storing a record this way must not
        // mark the save dirty, or the cases that expect false would fail.
        fresh.setLevelRecord(1, SaveLevelRecord{.flags = levelPlayed});
        c.change(fresh);
        EXPECT_EQ(fresh.isDirty(), c.dirty) << c.name;
    }

    // Pack 8 has no bit in the mask, so nothing is new afterwards; pack 34 lands on bit 2 (34 -
    // 32) and reads back as pack 2. Co-op has its own mask and count.
    manager.markPackNew(8, false);
    EXPECT_FALSE(manager.isPackNew(8, false));
    EXPECT_EQ(manager.newPackCount(), 0);
    manager.markPackNew(34, true); // bit 2
    EXPECT_TRUE(manager.isPackNew(2, true));
    EXPECT_EQ(manager.newCoopPackCount(), 1);

    SaveGlobalRecord global;
    // Reads the whole record first, so that writing it back changes the badge counter alone.
    manager.globalRecord(global);
    global.badgeCounter = 255;
    manager.setGlobalRecord(global);
    manager.advanceStoreBadge();
    manager.globalRecord(global);
    // The counter wraps from 255 to 0, and at 0 no badge is pending.
    EXPECT_EQ(global.badgeCounter, 0);
    EXPECT_FALSE(manager.isStoreBadgePending());
}

TEST_F(ProgressQueriesTest, TheLastLevelCanBeResumedWhileItIsAnUnfinishedSinglePlayerLevel) {
    struct Case {
        int32_t level;
        bool resumable;
    };
    // In turn: no level, an unfinished one, a completed one, an unfinished one known only from the
    // downloaded list, a co-op level and an id in no list. Level 101 is not completed, so it is
    // refused for being co-op.
    const Case cases[] = {{0, false}, {2, true}, {1, false}, {801, true}, {101, false}, {999, false}};
    for (const Case& c : cases) {
        manager.setLastLevel(c.level);
        EXPECT_EQ(manager.canResumeLastLevel(), c.resumable) << c.level;
    }
}

} // namespace
