// Level completion and the unlock rules over a small level database: what a completion reports,
// opens and announces, the stage and pack choices, and the recount of skipped completions.
#include "save/progress/SaveManager.h"

#include "services/gamedata/GameDocuments.h"
#include "services/gamedata/XmlElements.h"
#include "services/levels/LevelDatabase.h"
#include "tests/save/progress/RecordedReport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

// Pack 0 has one stage per time of day (dawn 1 and 2, day 3, 6 and 7); pack 1 ten dawn levels and
// an empty night; pack 2 two levels apart; pack 3 no levels; pack 4 two. The co-op packs 0 and 1 end
// in a night; the multiplayer pack has one child element per time of day.
const char* const kRulesLevels = R"(<levels>
  <sp_levels>
    <pack id="0">
      <dawn><level id="1"/><level id="2"/></dawn><day><level id="3"/><level id="6"/><level id="7"/></day>
      <dusk><level id="4"/></dusk><night><level id="5"/></night>
    </pack>
    <pack id="1">
      <dawn><level id="11"/><level id="12"/><level id="13"/><level id="14"/><level id="15"/><level id="16"/>
        <level id="17"/><level id="18"/><level id="19"/><level id="20"/></dawn>
      <day><level id="21"/></day><dusk><level id="22"/></dusk><night/>
    </pack>
    <pack id="2"><dawn><level id="31"/></dawn><day/><dusk/><night><level id="32"/></night></pack>
    <pack id="3"><dawn/></pack>
    <pack id="4"><dawn><level id="41"/></dawn><day><level id="42"/></day></pack>
  </sp_levels>
  <coop_levels>
    <pack id="0"><dawn><level id="101"/></dawn><day><level id="102"/></day><dusk><level id="103"/></dusk>
      <night><level id="104"/></night></pack>
    <pack id="1"><dawn><level id="111"/></dawn><day/><dusk/><night><level id="112"/></night></pack>
  </coop_levels>
  <mp_levels>
    <pack id="0"><dawn><level id="201"/></dawn><day><level id="202"/><level id="203"/></day>
      <dusk><level id="204"/></dusk><night><level id="205"/></night></pack>
  </mp_levels>
</levels>)";

using Report = RecordedReport;

// One call of the banner hook. The defaulted comparison lets whole vectors be compared, so the
// order of the banners counts as well.
struct Banner {
    int32_t kind;
    std::string key;
    bool operator==(const Banner&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Banner's namespace. It
// makes a failed comparison show the kind and key.
void PrintTo(const Banner& b, std::ostream* out) {
    *out << "(" << b.kind << ", " << b.key << ")";
}

// Records what the rules announce: the two static hooks of SaveManager append to the vectors here,
// and a test compares them with the expected calls. Tests create their own managers, so only the
// hooks and the level list are shared.
class ProgressRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        levelsDocument.clear();
        levelsDocument.parse<0>(m_levels.data());
        // Static, so it serves each manager a test creates. It captures the fixture and must be
        // reset before the fixture is destroyed.
        SaveManager::reportAchievement = [this](const std::string& id, int32_t percent, bool notify) {
            reports.push_back({id, percent, notify});
        };
        SaveManager::showBanner = [this](int32_t kind, const std::string& key) {
            banners.push_back({kind, key});
        };
    }
    void TearDown() override {
        SaveManager::reportAchievement = nullptr;
        SaveManager::showBanner = nullptr;
        // The document's nodes point into m_levels, so they must go before the string does.
        levelsDocument.clear();
    }

    // Writes the records directly, which runs no unlock rule: nothing is reported or opened, and
    // the save stays clean. Tests use it to build the state before the step they check.
    void complete(SaveManager& manager, std::initializer_list<int32_t> ids) {
        for (int32_t id : ids)
            manager.setLevelRecord(id, SaveLevelRecord{.flags = levelCompleted});
    }
    // Both ends are included, and an id in between gets a record whether or not the level list has
    // it.
    void completeRange(SaveManager& manager, int32_t first, int32_t last) {
        for (int32_t id = first; id <= last; ++id)
            manager.setLevelRecord(id, SaveLevelRecord{.flags = levelCompleted});
    }
    // Collects the ids in the order in which the save holds its records. The expected lists are
    // written in ascending order, so the comparison relies on the records being sorted by id.
    std::vector<int32_t> newLevels(const SaveManager& manager) const {
        std::vector<int32_t> found;
        for (const auto& [id, record] : manager.data().levels)
            if (record.flags & levelNew)
                found.push_back(id);
        return found;
    }

    std::vector<Report> reports;
    std::vector<Banner> banners;

private:
    std::string m_levels = kRulesLevels;
};

// Each case stores some completed levels, finishes one more through completeLevel and checks
// everything that follows from it: reports, banners, new multiplayer levels, new packs and the
// level's own flags. The cases differ mainly in which stage the level belongs to and whether it
// was the last one missing there.
TEST_F(ProgressRulesTest, CompletionTable) {
    using Attempt = SaveManager::FinishedAttempt;
    struct Case {
        const char* name;
        std::vector<int32_t> before; // completed levels
        int32_t level;
        // Without an attempt the level gets only the completed bit and its reports do not notify.
        // With one they do, and the attempt decides the extra bits: {0, false} earns one-try and
        // no-skip, {3, false} only no-skip, and {0, true} neither.
        std::optional<Attempt> attempt;
        // Percentages lose their fraction: the first one-try level is 1 of 40, or 2.5, and is
        // reported as 2, and 1 of 80, or 1.25, as 1. Level 11 alone is 1 of the 10 in its dawn, so
        // 10.
        std::vector<Report> reports;
        std::vector<Banner> banners;
        std::vector<int32_t> newLevels;
        // One bit for each new pack: 0x0A is bits 1 and 3, for packs 1 and 3, and 0x04 in the
        // co-op mask is pack 2.
        uint8_t singlePackMask;
        uint8_t coopPackMask;
        // Compared as a whole, so a bit set by mistake fails the case too. A level completed
        // before can still gain one: level 2 starts with the completed bit alone and has the
        // no-skip bit after its second completion.
        uint8_t flags; // of the level afterwards
    };
    // Leaves out level 20, the tenth of that dawn. While it is missing, finishing pack 0's dawn
    // opens the multiplayer day; once it is done, the day counts as opened already and level 2
    // announces nothing.
    const std::vector<int32_t> nineOfPack1Dawn = {11, 12, 13, 14, 15, 16, 17, 18, 19};
    auto with = [](std::vector<int32_t> a, std::initializer_list<int32_t> b) {
        a.insert(a.end(), b);
        return a;
    };
    const Case cases[] = {
        {"the last of pack 0's dawn, 9 of pack 1's dawn done: the day's multiplayer levels open",
         with(nineOfPack1Dawn, {1}),
         2,
         Attempt{3, false},
         {{"day_1_dawn_cleared", 100, true}},
         {{2, "NEW_MP_LEVEL"}},
         {202, 203},
         0,
         0,
         levelCompleted | levelWithoutSkip},
        {"the same with pack 1's dawn all done: they opened then",
         with(nineOfPack1Dawn, {1, 20}),
         2,
         Attempt{3, false},
         {{"day_1_dawn_cleared", 100, true}},
         {},
         {},
         0,
         0,
         levelCompleted | levelWithoutSkip},
        {"half of pack 1's dawn, first try: the one-try counts",
         {},
         11,
         Attempt{0, false},
         {{"day_2_dawn_cleared", 10, true},
          {"40_levels_one_try", 2, true},
          {"80_levels_one_try", 1, true},
          {"doomsday_one_try", 0, true}},
         {},
         {},
         0,
         0,
         levelCompleted | levelOneTry | levelWithoutSkip},
        {"after a checkpoint skip neither the one-try nor the no-skip bit",
         {},
         11,
         Attempt{0, true},
         {{"day_2_dawn_cleared", 10, true}},
         {},
         {},
         0,
         0,
         levelCompleted},
        {"the pack's last missing level outside the night clears only its stage",
         with({1, 3, 6, 7, 4, 5}, {11, 12, 13, 14, 15, 16, 17, 18, 19, 20}),
         2,
         std::nullopt,
         {{"day_1_dawn_cleared", 100, false}},
         {},
         {},
         0,
         0,
         levelCompleted},
        {"the pack's last level in the night opens packs 1 and 3",
         {1, 2, 3, 6, 7, 4},
         5,
         Attempt{1, false},
         {{"day_1_cleared", 100, true}},
         {{3, "DAY_2_UNLOCKED"}, {3, "DAYDREAM_UNLOCKED"}},
         {},
         0x0A,
         0,
         levelCompleted | levelWithoutSkip},
        {"pack 1's last level in the dusk opens the multiplayer night",
         {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21},
         22,
         std::nullopt,
         {{"day_2_dusk_cleared", 100, false}},
         {{2, "NEW_MP_LEVEL"}},
         {205},
         0,
         0,
         levelCompleted},
        {"a completed level again: its report, nothing opened",
         with(nineOfPack1Dawn, {1, 2}),
         2,
         Attempt{2, false},
         {{"day_1_dawn_cleared", 100, true}},
         {},
         {},
         0,
         0,
         levelCompleted | levelWithoutSkip},
        {"a story pack 2 level",
         {},
         32,
         Attempt{1, false},
         {{"doomsday_cleared", 50, true}},
         {},
         {},
         0,
         0,
         levelCompleted | levelWithoutSkip},
        {"co-op dawn, day and dusk report nothing",
         {},
         101,
         Attempt{1, false},
         {},
         {},
         {},
         0,
         0,
         levelCompleted | levelWithoutSkip},
        {"co-op pack 1's dawn reports nothing", {}, 111, std::nullopt, {}, {}, {}, 0, 0, levelCompleted},
        {"co-op pack 0's night opens co-op packs 1 and 3",
         {101, 102, 103},
         104,
         Attempt{1, false},
         {{"day_1_cleared_coop", 100, true}},
         {{3, "DAY_2_UNLOCKED"}, {3, "DAYDREAM_UNLOCKED"}},
         {},
         0,
         0x0A,
         levelCompleted | levelWithoutSkip},
        {"co-op pack 1's night opens co-op pack 2",
         {111},
         112,
         std::nullopt,
         {{"day_2_cleared_coop", 100, false}},
         {{3, "DOOMSDAY_UNLOCKED"}},
         {},
         0,
         0x04,
         levelCompleted},
        {"pack 4 reports nothing", {}, 41, std::nullopt, {}, {}, {}, 0, 0, levelCompleted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new manager for each case keeps the pack masks and new-level bits of one case out of
        // the next.
        SaveManager manager;
        for (int32_t id : c.before)
            manager.setLevelRecord(id, SaveLevelRecord{.flags = levelCompleted});
        // The vectors belong to the fixture and still hold the calls of the case before.
        reports.clear();
        banners.clear();
        // An empty optional becomes a null pointer, the call for a completion without an attempt.
        manager.completeLevel(c.level, c.attempt ? &*c.attempt : nullptr);
        EXPECT_EQ(reports, c.reports);
        EXPECT_EQ(banners, c.banners);
        EXPECT_EQ(newLevels(manager), c.newLevels);
        // The summary flag has to agree with the bits on the levels, set exactly when a case opens
        // some.
        EXPECT_EQ(manager.hasNewMultiplayerLevels(), !c.newLevels.empty());
        EXPECT_EQ(manager.data().global.singlePackMask, c.singlePackMask);
        EXPECT_EQ(manager.data().global.coopPackMask, c.coopPackMask);
        SaveLevelRecord record;
        manager.levelRecord(c.level, record);
        EXPECT_EQ(record.flags, c.flags);
        // Holds for a level that was completed before as well.
        EXPECT_TRUE(manager.isDirty());
    }
}

// Packs are opened and announced by the completion of a night level. When level 2 of the dawn
// comes last, the pack is complete but pack 1 is not marked new, and the pack's own report has to
// come from recountAchievements.
TEST_F(ProgressRulesTest, APackClearedOutsideItsNightIsReportedByTheNextRecount) {
    SaveManager manager;
    complete(manager, {1, 3, 6, 7, 4, 5});
    manager.completeLevel(2);
    EXPECT_TRUE(manager.isPackCompleted(0, false)) << "the level-pack screen opens packs 1 and 3";
    EXPECT_FALSE(manager.isPackNew(1, false));
    // Removes the report of the dawn, so that what is found below comes from the recount.
    reports.clear();
    manager.recountAchievements();
    // Searches instead of comparing the whole list, because only this one report matters here.
    EXPECT_NE(std::find(reports.begin(), reports.end(), Report{"day_1_cleared", 100, false}), reports.end());
}

// This way in takes no attempt, so the stored retry counter decides. Level 11 has 2 retries and
// does not get the one-try bit; level 12 has no stored counter and gets it.
TEST_F(ProgressRulesTest, TheWorldsCompletionTellsAFirstTryByTheRetryCounter) {
    SaveManager manager;
    manager.setLevelRestart(11, 2);
    WorldSave& save = manager;
    save.recordLevelCompleted(11, false);
    EXPECT_EQ(manager.data().levels.at(11).flags, levelCompleted | levelWithoutSkip);
    save.recordLevelCompleted(12, false);
    EXPECT_EQ(manager.data().levels.at(12).flags, levelCompleted | levelWithoutSkip | levelOneTry);
}

TEST_F(ProgressRulesTest, UnlockedStages) {
    struct Case {
        const char* name;
        std::vector<int32_t> completed;
        int32_t pack;
        bool coop;
        // The index of the furthest open stage, not a count: 0 means that only the first is open.
        // With 31 done in pack 2, the empty day and dusk are passed over and the night, stage 3,
        // is open. In pack 1 the night is empty, so the answer stays at 2.
        int32_t stages;
    } cases[] = {
        {"nothing done", {}, 0, false, 0},
        {"dawn done", {1, 2}, 0, false, 1},
        {"dawn and day done", {1, 2, 3, 6, 7}, 0, false, 2},
        {"all but the night done", {1, 2, 3, 6, 7, 4}, 0, false, 3},
        {"only the stage before counts", {3, 6, 7}, 0, false, 2},
        {"an empty night is never reached", {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}, 1, false, 2},
        {"empty times of day are passed over", {31}, 2, false, 3},
        {"a first stage not done opens nothing after the empty ones", {}, 2, false, 0},
        {"co-op passes over empty times of day too", {111}, 1, true, 3},
        {"pack 4, all done", {41, 42}, 4, false, 0},
        {"co-op", {101, 102}, 0, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveManager manager;
        for (int32_t id : c.completed)
            manager.setLevelRecord(id, SaveLevelRecord{.flags = levelCompleted});
        EXPECT_EQ(manager.unlockedStages(c.pack, c.coop), c.stages);
    }
    SaveManager manager;
    complete(manager, {1, 2});
    // The start interface passes only a pack and gets the single-player answer: with the dawn
    // done, stage 1.
    const StartSave& start = manager;
    EXPECT_EQ(start.unlockedStages(0), 1);
}

// Goes through the choices on one manager, so each step builds on the records and the last pack
// set before it, and the order of the steps matters.
TEST_F(ProgressRulesTest, PackChoices) {
    SaveManager manager;
    complete(manager, {1, 2, 3, 6, 7, 4, 5});
    EXPECT_EQ(manager.firstIncompletePack(false, false), 1);
    EXPECT_EQ(manager.nextLevelToPlay(), 11) << "pack 0 (the last pack) is completed";
    // An unfinished last pack wins over an earlier unfinished one: the answer is 31, the first
    // level of pack 2, although pack 1 still has levels to do.
    manager.setLastPack(2);
    EXPECT_EQ(manager.nextLevelToPlay(), 31);

    // Every co-op level done and the last pack 5: the co-op answer stays the first incomplete pack's,
    // which is then the co-op list's last pack.
    complete(manager, {101, 102, 103, 104, 111, 112});
    manager.setLastPack(5);
    EXPECT_EQ(manager.firstIncompletePack(true, false), 1);
    EXPECT_EQ(manager.packToShow(true, false), 1);
    // Unlike 5, a last pack of 3 is returned as it is, although the co-op list has only packs 0
    // and 1.
    manager.setLastPack(3);
    EXPECT_EQ(manager.packToShow(true, false), 3);
    EXPECT_EQ(manager.packToShow(false, true), 1) << "story levels are left";
    // Pack 0 is completed, so only its new mark can bring it up ahead of pack 1.
    manager.markPackNew(0, false);
    EXPECT_EQ(manager.packToShow(false, true), 0) << "a new pack comes first";

    // Every story level done: the last pack.
    completeRange(manager, 11, 22);
    complete(manager, {31, 32, 41, 42});
    // While pack 0 is marked new it would be chosen, and the last pack would not be reached.
    manager.clearPackNew(0, false);
    manager.setLastPack(5);
    // With nothing incomplete the answer is the last story pack of the list, 4, while packToShow
    // returns the last pack that was set, 5.
    EXPECT_EQ(manager.firstIncompletePack(false, true), 4);
    EXPECT_EQ(manager.packToShow(false, true), 5);
}

// Smaller is better, but 0 stands for no time and needs its own check, since it would otherwise
// beat the stored 600. Only a real improvement marks the save dirty.
TEST_F(ProgressRulesTest, ABestTimeOnlyImproves) {
    struct Case {
        const char* name;
        uint32_t ticks;
        uint32_t stored;
        bool dirty;
    } cases[] = {
        {"no time", 0, 600, false},
        {"the same time", 600, 600, false},
        {"a slower time", 601, 600, false},
        {"a faster time", 599, 599, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveManager manager;
        manager.setLevelRecord(1, SaveLevelRecord{.bestTime = 600});
        manager.recordBestTime(1, c.ticks);
        EXPECT_EQ(manager.levelBestTicks(1), c.stored);
        EXPECT_EQ(manager.isDirty(), c.dirty);
    }
    SaveManager manager;
    // An id of 0 is no level and must not leave a record behind.
    manager.recordBestTime(0, 5);
    EXPECT_TRUE(manager.data().levels.empty());
}

// The furthest completed level of a pack decides what is filled in. Level 6 is in the day after 3,
// so 3 and the dawn's 1 and 2 are completed, while 7, 4 and 5 come later and stay open.
TEST_F(ProgressRulesTest, TheRecountCompletesWhatLiesBeforeTheFurthestCompletedLevel) {
    SaveManager manager;
    // Pack 0: level 6 of the day (the middle one) without the dawn; the co-op pack's night.
    complete(manager, {6, 104});
    manager.recountProgress();
    std::vector<int32_t> completed;
    for (const auto& [id, record] : manager.data().levels)
        if (record.flags & levelCompleted)
            completed.push_back(id);
    EXPECT_EQ(completed, (std::vector<int32_t>{1, 2, 3, 6, 101, 102, 103, 104}));
    // The rules ran silently, each completion in its turn, and the dawn opened the multiplayer day;
    // the co-op night was completed before, so its packs stay as they were.
    EXPECT_EQ(reports, (std::vector<Report>{{"day_1_noon_cleared", 66, false},
                                            {"day_1_dawn_cleared", 50, false},
                                            {"day_1_dawn_cleared", 100, false}}));
    EXPECT_EQ(banners, (std::vector<Banner>{{2, "NEW_MP_LEVEL"}}));
    EXPECT_EQ(newLevels(manager), (std::vector<int32_t>{202, 203}));
    EXPECT_EQ(manager.data().global.coopPackMask, 0);
}

// The file holds only level 3 as completed. Levels 1 and 2 are done in the reader because reading
// runs the recount; level 6 follows 3 in the same stage and stays open.
TEST_F(ProgressRulesTest, ReadingASaveRecountsItsProgress) {
    SaveManager writer;
    complete(writer, {3});
    const std::vector<unsigned char> bytes = writer.writeFile();
    SaveManager reader;
    reader.readFile(bytes);
    EXPECT_TRUE(reader.isLevelCompleted(1));
    EXPECT_TRUE(reader.isLevelCompleted(2));
    EXPECT_FALSE(reader.isLevelCompleted(6));
}

// Samples levels from the story packs that have any and from both co-op packs. A level without a
// record makes at() throw, which fails the test.
TEST_F(ProgressRulesTest, UnlockingAllLevelsCompletesTheStoryAndCoopWithoutSkipping) {
    SaveManager manager;
    manager.unlockAllLevels();
    for (int32_t id : {1, 7, 20, 32, 42, 101, 112}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(manager.data().levels.at(id).flags & (levelCompleted | levelWithoutSkip),
                  levelCompleted | levelWithoutSkip);
    }
    EXPECT_EQ(manager.data().levels.count(201), 0u) << "multiplayer levels are not completed";
    EXPECT_TRUE(manager.introShown());
    // Compares with the list's own count, so no level may be missed: 7 + 12 + 2 + 0 + 2 = 23 story
    // levels here.
    EXPECT_EQ(manager.totalCompletedLevels(false), countLevels(false));
}

} // namespace
