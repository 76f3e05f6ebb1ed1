/*
 * Checks how values held by the social platform are merged into a save manager's data, and how a
 * save is turned into such values. The fixture parses a small level document and an online one and
 * puts its own platform object behind the global pointer; a test then fills platform.values,
 * starts a merge or a sync and compares the records that come out. The level documents matter
 * because they decide which levels are given a record.
 */
#include "save/progress/SaveManager.h"

#include "save/format/SaveCloudValues.h"
#include "services/gamedata/GameDocuments.h"
#include "services/gamedata/XmlElements.h"
#include "services/levels/LevelDatabase.h"
#include "tests/support/CloudValuesPlatform.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Pack 0 has eleven levels in its dawn (the eleventh, 11, is past the merged ten) and a day with a
// level element without an id; the co-op pack one level; the multiplayer pack one level.
std::string mergeLevels() {
    std::string dawn;
    for (int id = 1; id <= 11; ++id)
        dawn += "<level id=\"" + std::to_string(id) + "\"/>";
    return "<levels><sp_levels><pack id=\"0\"><dawn>" + dawn +
           "</dawn><day><level/><level id=\"12\"/></day></pack></sp_levels>"
           "<coop_levels><pack id=\"0\"><dawn><level id=\"100\"/></dawn></pack></coop_levels>"
           "<mp_levels><pack id=\"0\"><dawn><level id=\"200\"/></dawn></pack></mp_levels></levels>";
}

// Level 800 is in none of the packs of mergeLevels(), so a record for it can come only through the
// online provider.
const char* const mergeOnline = R"(<online_levels><sp_levels>
  <pack id="8"><dawn><level id="800"/></dawn></pack>
</sp_levels></online_levels>)";

class SaveCloudMergeTest : public ::testing::Test {
protected:
    // The parser is handed the writable characters of m_levels and m_onlineText, and the parsed
    // trees may point into them, so both strings are members that live as long as the test.
    void SetUp() override {
        levelsDocument.clear();
        levelsDocument.parse<0>(m_levels.data());
        m_online.parse<0>(m_onlineText.data());
        setOnlineLevelsProvider([this] { return rootElement(&m_online); });
        theSocialPlatform = &platform;
    }
    // The provider captures this and theSocialPlatform points at a member, so both are unset while
    // the fixture still exists.
    void TearDown() override {
        theSocialPlatform = nullptr;
        setOnlineLevelsProvider(nullptr);
        levelsDocument.clear();
    }

    CloudValuesPlatform platform;
    SaveManager manager;

private:
    std::string m_levels = mergeLevels();
    std::string m_onlineText = mergeOnline;
    XmlDocument m_online;
};

TEST_F(SaveCloudMergeTest, ValuesMergeByTheirRules) {
    manager.setLevelRecord(1, SaveLevelRecord{.flags = 0x06, .bestClones = 5, .bestTime = 4000});
    manager.setLevelRecord(2, SaveLevelRecord{.flags = 0x01, .checkpoint = 4, .restarts = 1});
    SaveStatsRecord stats;
    stats.counters[SaveStatsRecord::playSeconds] = 700;
    stats.counters[SaveStatsRecord::touches] = 700;
    stats.counters[SaveStatsRecord::clonesSquashed] = 16777217;
    stats.setDistance(2.5f);
    manager.setStats(stats);
    // Flags are joined (0x06 with 1 gives 0x07), clones keep the larger of 5 and 3, the time takes
    // the smaller of 4000 and 3000, and the checkpoint stays at 4 against 2. A float has 24
    // significant bits, so 16777217 arrives as 16777216: the local squashed count, one higher,
    // stays, while the sawed count rises from zero to the rounded value.
    platform.values = {
        {"l1_data", 1.0f},          {"l1_clones", 3.0f},    {"l1_ticks", 3000.0f},
        {"l2_checkp", 2.0f},        {"l2_restar", 9.0f},    {"l2_add_data", 0x10},
        {"l3_data", 0x81},          {"l200_data", 1.0f},    {"s_playTime", 500},
        {"s_timesTouch", 900},      {"s_distTravel", 7.5f}, {"s_killSquish", 16777217.0f},
        {"s_killSaw", 16777217.0f}, {"g_introShown", 1},    {"h_gameUpdNum", 30},
    };
    manager.mergeCloudValues();

    struct Case {
        int32_t level;
        SaveLevelRecord expected;
    } cases[] = {
        {1, {.flags = 0x07, .bestClones = 5, .bestTime = 3000}},
        {2, {.flags = 0x01, .extraFlags = 0x10, .checkpoint = 4, .restarts = 1}}, // restarts not merged
        {3, {.flags = 0x81}},
        {10, {}}, // never played: a default record
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        SaveLevelRecord record;
        // Level 10 has no cloud value, yet this marker must vanish: the merge gives a listed level
        // a record even then.
        record.flags = 0xEE; // overwritten when the level has a record
        manager.levelRecord(c.level, record);
        EXPECT_EQ(record, c.expected);
    }
    SaveStatsRecord merged;
    manager.stats(merged);
    EXPECT_EQ(merged.counters[SaveStatsRecord::playSeconds], 700u) << "500 against 700 keeps 700";
    EXPECT_EQ(merged.counters[SaveStatsRecord::touches], 900u) << "900 against 700 becomes 900";
    EXPECT_EQ(merged.counters[SaveStatsRecord::clonesSquashed], 16777217u);
    EXPECT_EQ(merged.counters[SaveStatsRecord::clonesSawed], 16777216u) << "the value travelled as a float";
    EXPECT_EQ(merged.distance(), 7.5f);
    EXPECT_TRUE(manager.introShown());
    EXPECT_EQ(manager.data().formatNumber, 30);
    EXPECT_TRUE(manager.cloudSynced());
    EXPECT_FALSE(manager.isDirty()) << "merged values wait for a save that something else causes";
}

TEST_F(SaveCloudMergeTest, ListedLevelsGetRecordsAndOthersNever) {
    // No cloud values are set here, so the records come from the level lists alone.
    manager.mergeCloudValues();
    std::vector<int32_t> ids;
    for (const auto& [id, record] : manager.data().levels)
        ids.push_back(id);
    // The first ten of pack 0's dawn, the day's level with an id, the downloaded level and the
    // co-op level; not the eleventh, not the multiplayer level, nothing for the element without id.
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 100, 800}));
}

TEST_F(SaveCloudMergeTest, TheFixUpsMarkDirty) {
    struct Case {
        int32_t level;
        uint8_t clones;
        uint8_t after;
        bool dirty;
    } cases[] = {{435, 255, 0, true}, {434, 200, 0, true}, {434, 255, 255, false}, {433, 255, 255, false}};
    // Level 435 loses a clone count of 255 and level 434 one of 200; the other two cases stay as
    // they are. setLevelRecord leaves a manager clean, so a dirty flag after the merge comes from
    // the correction, and a new manager per case keeps it from carrying over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        SaveManager fresh;
        fresh.setLevelRecord(c.level, SaveLevelRecord{.bestClones = c.clones});
        fresh.mergeCloudValues();
        EXPECT_EQ(fresh.levelClones(c.level), c.after);
        EXPECT_EQ(fresh.isDirty(), c.dirty);
    }
}

TEST_F(SaveCloudMergeTest, SyncingHappensOncePerRunUnlessForced) {
    platform.signedIn = false;
    EXPECT_FALSE(manager.syncFromCloud(false));
    EXPECT_FALSE(manager.cloudSynced()) << "the next call tries again";
    platform.signedIn = true;
    EXPECT_TRUE(manager.syncFromCloud(false));
    EXPECT_FALSE(manager.syncFromCloud(false));
    EXPECT_EQ(platform.syncs, 1);
    EXPECT_TRUE(manager.syncFromCloud(true));
    EXPECT_EQ(platform.syncs, 2);

    // The platform has synced twice by now, but what counts is the manager's own first merge:
    // merging here would have made records for the listed levels.
    SaveManager other;
    other.mergeIfSynced();
    EXPECT_TRUE(other.data().levels.empty()) << "no merge before the first";
}

TEST_F(SaveCloudMergeTest, TheBuilderPublishesTheKnownKeys) {
    SaveData data;
    data.global.introShown = 1;
    data.stats.counters[SaveStatsRecord::touches] = 9;
    data.stats.setDistance(1.5f);
    data.levels[7] = SaveLevelRecord{
        .flags = 3, .extraFlags = 4, .bestClones = 5, .checkpoint = 6, .restarts = 8, .bestTime = 99};
    std::map<std::string, float> values{{"l9_data", 1.0f}};
    addSaveCloudValues(data, values);
    EXPECT_EQ(values.at("g_introShown"), 1.0f);
    EXPECT_EQ(values.at("s_timesTouch"), 9.0f);
    EXPECT_EQ(values.at("s_distTravel"), 1.5f);
    EXPECT_EQ(values.at("h_gameUpdNum"), 24.0f);
    EXPECT_EQ(values.at("l7_data"), 3.0f);
    EXPECT_EQ(values.at("l7_restar"), 8.0f);
    EXPECT_EQ(values.at("l9_data"), 1.0f) << "keys of earlier syncs stay";
    // extraFlags 4 and bestTime 99 are set above, yet neither is published under the key the merge
    // reads it from.
    for (const char* absent : {"l7_add_data", "l7_ticks", "g_fbRewarded", "commsavesize"})
        EXPECT_FALSE(values.contains(absent)) << absent;
}

} // namespace
