/*
 * Queries the level lists through small XML documents that hold the awkward cases: a group before
 * "dawn", empty groups, a level listed twice and a padded id. The main list is parsed into the
 * shared levels document, while the online list comes through a provider that a test can switch
 * off. Most checks are tables of a query and its answer, and they show that the lookups do not all
 * search the same lists. Further tests cover card slots, whole mode lists and level names.
 */
#include "services/levels/LevelDatabase.h"

#include "services/gamedata/GameData.h"
#include "services/gamedata/XmlElements.h"
#include "services/localisation/Localisation.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Pack 0 has an element before "dawn" (not a time of day) and an empty dusk; level 3 is listed in
// two packs; pack 5 has no "dawn"; level 7 is written "007".
const char kMainList[] = R"(<levels>
  <sp_levels>
    <pack id="0">
      <intro><level id="900"/></intro>
      <dawn><level id="1"/><level id="007"/></dawn>
      <day><level id="3"/></day>
      <dusk/>
      <night><level id="4"/><level id="5"/></night>
    </pack>
    <pack id="1"><dawn><level id="10"/><level id="3"/></dawn></pack>
    <pack id="5"><day><level id="50"/></day></pack>
  </sp_levels>
  <coop_levels>
    <pack id="2"><dawn><level id="20"/></dawn><day><level id="21"/><level id="22"/></day></pack>
  </coop_levels>
  <mp_levels>
    <pack id="3"><dawn/><day><level id="30"/></day></pack>
  </mp_levels>
</levels>)";

// Level 101 is only in the second online pack; the online co-op list is never consulted.
const char kOnlineList[] = R"(<online>
  <sp_levels>
    <pack id="4"><dawn><level id="100" name="First online"/></dawn></pack>
    <pack id="6"><dawn><level id="101" name="Second pack"/><level id="102"/></dawn><day><level id="103"/></day></pack>
  </sp_levels>
  <coop_levels><pack id="9"><dawn><level id="900"/><level id="901"/></dawn></pack></coop_levels>
  <mp_levels><pack id="7"><dawn><level id="110" name="Online mp"/></dawn></pack></mp_levels>
</online>)";

class LevelDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetGameData();
        resetLocalizations();
        // The parser works inside the text it is given and the nodes point into it. The constant
        // list is therefore copied into a member, which has to stay alive and unchanged as long as
        // the document is used.
        levelsDocument.parse<0>(m_main.data());
        m_online.parse<0>(m_onlineText.data());
        // The lambda reads the flag at the time of each query, so a test can turn the online list
        // off after SetUp. It also captures the fixture, which is why TearDown removes the
        // provider before anything else.
        setOnlineLevelsProvider([this] { return withOnline ? rootElement(&m_online) : nullptr; });
    }
    void TearDown() override {
        setOnlineLevelsProvider(nullptr);
        // Clears the shared document while the text it points into still exists, since the members
        // are destroyed only after TearDown.
        resetGameData();
        resetLocalizations();
    }

    bool withOnline = true;

private:
    std::string m_main = kMainList;
    std::string m_onlineText = kOnlineList;
    // Declared after its text, so it is destroyed before it.
    XmlDocument m_online;
};

TEST_F(LevelDatabaseTest, Queries) {
    struct Case {
        const char* query;
        // The query is wrapped in a function so that it runs in the loop, where its text can be
        // printed with a wrong answer.
        std::function<int32_t()> ask;
        int32_t answer;
    };
    // Single player counts 5 levels in pack 0 and 2 in pack 1. Pack 5 has no "dawn" and adds none,
    // though it still counts as a pack. The online packs add 1 and 3. Many lookups answer 0 both
    // for a first place and for a level that is not found, so 0 alone does not prove a hit,
    // whereas downloadedLevelIdAt answers -1. Pack ids are found only in the first online pack of
    // a list, but isSinglePlayerLevel and timeOfDayOfLevel reach the second. Level 4 follows 1, 7
    // and 3, so its index in pack 0 is 3.
    const Case cases[] = {
        {"countLevels sp and online", [] { return countLevels(false); }, 7 + 4},
        {"countLevels coop ignores online", [] { return countLevels(true); }, 3},
        {"countLevelPacks sp and online", [] { return countLevelPacks(false); }, 3 + 2},
        {"countLevelPacks coop", [] { return countLevelPacks(true); }, 1},
        {"isCoopLevel 21", [] { return isCoopLevel(21); }, 1},
        {"isCoopLevel online 901", [] { return isCoopLevel(901); }, 0},
        {"isSinglePlayerLevel 3", [] { return isSinglePlayerLevel(3); }, 1},
        {"isSinglePlayerLevel before dawn", [] { return isSinglePlayerLevel(900); }, 0},
        {"isSinglePlayerLevel pack without dawn", [] { return isSinglePlayerLevel(50); }, 0},
        {"isSinglePlayerLevel second online pack", [] { return isSinglePlayerLevel(101); }, 1},
        {"isSinglePlayerLevel mp", [] { return isSinglePlayerLevel(30); }, 0},
        {"levelCountInPack 0", [] { return levelCountInPack(0, false); }, 5},
        {"levelCountInPack without dawn", [] { return levelCountInPack(5, false); }, 0},
        {"levelCountInPack online", [] { return levelCountInPack(6, false); }, 3},
        {"levelCountInPack online with coop", [] { return levelCountInPack(6, true); }, 0},
        {"levelCountInPack coop", [] { return levelCountInPack(2, true); }, 3},
        {"levelCountInPack unknown", [] { return levelCountInPack(99, false); }, 0},
        {"levelIndexInPack night", [] { return levelIndexInPack(4, false); }, 3},
        {"levelIndexInPack 007", [] { return levelIndexInPack(7, false); }, 1},
        {"levelIndexInPack duplicate", [] { return levelIndexInPack(3, false); }, 2},
        {"levelIndexInPack pack 1", [] { return levelIndexInPack(10, false); }, 0},
        {"levelIndexInPack coop", [] { return levelIndexInPack(21, true); }, 1},
        {"levelIndexInPack second online pack", [] { return levelIndexInPack(102, false); }, 0},
        {"levelIndexInPack unknown", [] { return levelIndexInPack(999, false); }, 0},
        {"lastTimeOfDayOfPack stops at empty dusk", [] { return numberOf(lastTimeOfDayOfPack(0, false)); },
         1},
        {"lastTimeOfDayOfPack dawn only", [] { return numberOf(lastTimeOfDayOfPack(1, false)); }, 0},
        {"lastTimeOfDayOfPack without dawn", [] { return numberOf(lastTimeOfDayOfPack(5, false)); }, 0},
        {"lastTimeOfDayOfPack coop", [] { return numberOf(lastTimeOfDayOfPack(2, true)); }, 1},
        {"lastTimeOfDayOfPack online not consulted", [] { return numberOf(lastTimeOfDayOfPack(6, false)); },
         0},
        {"levelCountInGroup dawn", [] { return levelCountInGroup(0, TimeOfDay::Dawn, false); }, 2},
        {"levelCountInGroup dusk", [] { return levelCountInGroup(0, TimeOfDay::Dusk, false); }, 0},
        {"levelCountInGroup night", [] { return levelCountInGroup(0, TimeOfDay::Night, false); }, 2},
        {"levelCountInGroup past the last", [] { return levelCountInGroup(0, timeOfDayFrom(4), false); }, 0},
        {"levelCountInGroup negative", [] { return levelCountInGroup(0, TimeOfDay::None, false); }, 0},
        {"levelCountInGroup without dawn", [] { return levelCountInGroup(5, TimeOfDay::Dawn, false); }, 0},
        {"levelCountInGroup online", [] { return levelCountInGroup(6, TimeOfDay::Day, false); }, 1},
        {"levelCountInGroup online with coop", [] { return levelCountInGroup(6, TimeOfDay::Day, true); }, 0},
        {"packIdOfLevel night", [] { return packIdOfLevel(4); }, 0},
        {"packIdOfLevel pack 1", [] { return packIdOfLevel(10); }, 1},
        {"packIdOfLevel duplicate: first", [] { return packIdOfLevel(3); }, 0},
        {"packIdOfLevel coop", [] { return packIdOfLevel(20); }, 2},
        {"packIdOfLevel main mp not searched", [] { return packIdOfLevel(30); }, 0},
        {"packIdOfLevel first online pack", [] { return packIdOfLevel(100); }, 4},
        {"packIdOfLevel second online pack", [] { return packIdOfLevel(101); }, 0},
        {"packIdOfLevel online mp", [] { return packIdOfLevel(110); }, 7},
        {"levelIndexInGroup night", [] { return levelIndexInGroup(5); }, 1},
        {"levelIndexInGroup duplicate: first", [] { return levelIndexInGroup(3); }, 0},
        {"levelIndexInGroup online", [] { return levelIndexInGroup(102); }, 1},
        {"levelIndexInGroup unknown", [] { return levelIndexInGroup(999); }, 0},
        {"timeOfDayOfLevel night", [] { return numberOf(timeOfDayOfLevel(4)); }, 3},
        {"timeOfDayOfLevel duplicate: first", [] { return numberOf(timeOfDayOfLevel(3)); }, 1},
        {"timeOfDayOfLevel mp", [] { return numberOf(timeOfDayOfLevel(30)); }, 1},
        {"timeOfDayOfLevel second online pack", [] { return numberOf(timeOfDayOfLevel(103)); }, 1},
        {"timeOfDayOfLevel unknown", [] { return numberOf(timeOfDayOfLevel(999)); }, 0},
        {"downloadedLevelIdAt first", [] { return downloadedLevelIdAt(6, 0, false); }, 101},
        {"downloadedLevelIdAt across", [] { return downloadedLevelIdAt(6, 2, false); }, 103},
        {"downloadedLevelIdAt past the end", [] { return downloadedLevelIdAt(6, 3, false); }, -1},
        {"downloadedLevelIdAt negative", [] { return downloadedLevelIdAt(6, -1, false); }, -1},
        {"downloadedLevelIdAt coop", [] { return downloadedLevelIdAt(6, 0, true); }, -1},
        {"downloadedLevelIdAt main list", [] { return downloadedLevelIdAt(0, 0, false); }, -1},
        {"thumbnailForLevel shared", [] { return thumbnailForLevel(1776); }, 1732},
        {"thumbnailForLevel first pair", [] { return thumbnailForLevel(388); }, 76},
        {"thumbnailForLevel last pair", [] { return thumbnailForLevel(1807); }, 1746},
        {"thumbnailForLevel own", [] { return thumbnailForLevel(100); }, 100},
    };
    // Expectations rather than assertions, so one wrong answer does not hide the rest of the
    // table.
    for (const Case& c : cases)
        EXPECT_EQ(c.ask(), c.answer) << c.query;
}

// The card slot a screen hands to the level selection for the level it leaves: the group counts only
// the times of day that hold levels (the level selection has no page for an empty one), and places
// past a group's tenth have no card. Packs shaped as the sample's: short groups and an empty dusk.
TEST_F(LevelDatabaseTest, TheCardSlotCountsTheGroupsThatHoldLevels) {
    // Not constant, because the parser needs text that it may write to. The document points into
    // this local, and TearDown resets the document after the test.
    std::string list = R"(<levels>
  <sp_levels>
    <pack id="0">
      <dawn><level id="1"/><level id="2"/><level id="3"/><level id="4"/></dawn>
      <day><level id="5"/><level id="6"/><level id="7"/><level id="8"/></day>
      <dusk></dusk>
      <night><level id="1549"/></night>
    </pack>
    <pack id="1">
      <intro><level id="300"/></intro>
      <dawn><level id="301"/><level id="302"/><level id="303"/><level id="304"/><level id="305"/>
        <level id="306"/><level id="307"/><level id="308"/><level id="309"/><level id="310"/>
        <level id="311"/></dawn>
      <day><level id="321"/></day>
    </pack>
  </sp_levels>
  <coop_levels>
    <pack id="2"><dawn></dawn><day><level id="21"/><level id="22"/></day></pack>
  </coop_levels>
</levels>)";
    // Drops the tree that SetUp built from the other list before the new one is parsed.
    levelsDocument.clear();
    levelsDocument.parse<0>(list.data());
    struct Case {
        int32_t level;
        bool coop;
        int32_t slot;
    };
    // A slot is the group's page times ten plus the place in the group. Level 8 is fourth on the
    // second page: 10 + 3 = 13. The empty dusk takes no page, so the night of pack 0 is page 2 and
    // level 1549 gets 20. An eleventh dawn level would come out as 10, the slot of the first day
    // level, so it gets -1 instead.
    const Case cases[] = {
        {1, false, 0},     {4, false, 3},   // dawn
        {5, false, 10},    {8, false, 13},  // day, after a dawn of four
        {1549, false, 20},                  // night, after an empty dusk: the third page
        {301, false, 0},   {310, false, 9}, // a full dawn
        {311, false, -1},                   // an eleventh level has no card
        {321, false, 10},                   // the day after it
        {300, false, -1},                   // before dawn: no time of day
        {21, true, 0},     {22, true, 1},   // co-op, after an empty dawn
        {999, false, -1},                   // in no pack
    };
    for (const Case& c : cases)
        EXPECT_EQ(levelCardSlot(c.level, c.coop), c.slot) << "level " << c.level;
}

TEST_F(LevelDatabaseTest, ListedLevelsOfAModeList) {
    struct Case {
        const char* list;
        std::vector<int32_t> ids;
    };
    // From "dawn" on, across packs; a pack without "dawn" has none; the online list is not consulted.
    const Case cases[] = {
        {"sp_levels", {1, 7, 3, 4, 5, 10, 3}},
        {"coop_levels", {20, 21, 22}},
        {"mp_levels", {30}},
        {"menu_levels", {}},
    };
    // The ids come in document order as numbers, so "007" reads as 7, and level 3 appears twice
    // because two packs list it. A mode that the document lacks gives an empty list.
    for (const Case& c : cases)
        EXPECT_EQ(listedLevelIds(c.list), c.ids) << c.list;
}

TEST_F(LevelDatabaseTest, WithoutOnlineList) {
    // From here on the provider returns null, as if no online list had been loaded. The counts
    // fall from 11 to 7 levels and from 5 to 3 packs, and levels that only the online list holds
    // turn into unknown ones.
    withOnline = false;
    EXPECT_EQ(countLevels(false), 7);
    EXPECT_EQ(countLevelPacks(false), 3);
    EXPECT_FALSE(isSinglePlayerLevel(101));
    EXPECT_EQ(packIdOfLevel(100), 0);
    EXPECT_EQ(downloadedLevelIdAt(6, 0, false), -1);
    EXPECT_EQ(levelName(100), "Unknown level name");
}

TEST_F(LevelDatabaseTest, LevelNames) {
    // Each key holds an array of texts, here with a single entry for the one locale listed.
    // LEVEL_1 is left out on purpose, to reach the case where the key itself is shown.
    const std::string lang =
        R"({"_quillow_locales": ["en"], "LEVEL_007": ["Seventh Sky"], "LEVEL_30": ["Arena"]})";
    ASSERT_TRUE(loadLocalizations(lang.data(), lang.size()));
    EXPECT_EQ(levelName(7), "Seventh Sky"); // the id as written: LEVEL_007, not LEVEL_7
    EXPECT_EQ(levelName(30), "Arena");
    EXPECT_EQ(levelName(1), "LEVEL_1"); // a key without a text shows the key
    // Online levels take their name from the "name" attribute instead of the localised texts.
    EXPECT_EQ(levelName(100), "First online");
    EXPECT_EQ(levelName(102), "Unknown level name"); // online, without "name"
    EXPECT_EQ(levelName(999), "Unknown level name");
}

} // namespace
