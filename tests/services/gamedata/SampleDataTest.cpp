// The sample data set that the game ships (data/Resources) loads cleanly and is complete: every
// property id, every theme, and an English text for every name the definitions use.
#include "services/gamedata/GameData.h"
#include "services/gamedata/XmlElements.h"
#include "services/levels/LevelDatabase.h"
#include "services/localisation/Localisation.h"
#include "services/util/GameFiles.h"
#include "tests/support/GameDataFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

const std::string kSampleFolder = std::string(QUILLOW_FIXTURES) + "/../../data/Resources";

class SampleDataTest : public ::testing::Test {
protected:
    // Texts are reset first so that none from an earlier test can satisfy a lookup. A failed
    // assertion here ends the set-up, and the test body is then not run.
    void SetUp() override {
        resetLocalizations();
        ASSERT_TRUE(folder.load()) << GameData::instance()->loadError();
        size_t size = 0;
        std::unique_ptr<char[]> lang(readWholeFile("lang.json", &size));
        ASSERT_NE(lang, nullptr);
        ASSERT_TRUE(loadLocalizations(lang.get(), size));
    }
    void TearDown() override { resetLocalizations(); }

    // The names of the attribute over the children of an element.
    static std::vector<std::string> namesUnder(const XmlNode* parent, const char* attribute) {
        std::vector<std::string> names;
        // Children without the attribute are skipped rather than reported, so callers see only the
        // names that exist.
        for (const XmlNode* child = firstChildElement(parent); child; child = nextSiblingElement(child))
            if (const char* name = xmlTextAttribute(child, attribute))
                names.emplace_back(name);
        return names;
    }

    // Built on the shipped folder instead of the default minimal set that other tests load.
    GameDataFolder folder{kSampleFolder};
};

TEST_F(SampleDataTest, LoadsWithoutComplaint) {
    EXPECT_EQ(folder.log, std::vector<std::string>{});
    // The edge ids are checked by a separate call, not by the load, so the log is examined again
    // afterwards.
    checkEdgeIds();
    EXPECT_EQ(folder.log, std::vector<std::string>{});

    GameData& data = *GameData::instance();
    EXPECT_EQ(data.propertyDefinitions.size(), 415u);
    // The map holds unique keys in order, so 415 entries with 414 as the highest mean that ids 0
    // to 414 have no gap, given that none is negative.
    EXPECT_EQ(data.propertyDefinitions.rbegin()->first, 414);
    EXPECT_EQ(data.backgroundDefinitions.size(), 28u); // four themes of seven graphics
    // Themes are found by id, 1 to 4, but backgrounds by the theme's position, 0 to 3; hence the +
    // 1 in one lookup and not in the other.
    for (int32_t position = 0; position < 4; ++position) {
        const XmlNode* theme = data.findTheme(position + 1);
        ASSERT_NE(theme, nullptr);
        // Every theme has the parallax layer 10 that the level container reads.
        bool hasLayer10 = false;
        for (const XmlNode* layer = firstChildElement(firstChildElement(theme, "layers")); layer;
             layer = nextSiblingElement(layer))
            hasLayer10 |= xmlIntAttribute(layer, "id", -1) == 10;
        EXPECT_TRUE(hasLayer10) << position;
        EXPECT_NE(data.findBackground(position, 3), nullptr) << position;
    }
    // Looks in the map directly, because obstacleNode can answer an unknown id with the first
    // definition and would hide a missing 99.
    EXPECT_NE(data.obstacleDefinitions.count(99), 0u);
    EXPECT_GT(data.playerGravity, 0.0f);
    EXPECT_GT(data.playerUpForce, 0.0f);
    // A slot without a colour is left black, so a sum above 0 shows that each one was filled.
    for (const Color3B& color : data.multiplayerColors)
        EXPECT_GT(color.r + color.g + color.b, 0);
    // A load can succeed while optional documents stay empty, so their roots are checked here
    // explicitly.
    for (XmlDocument* optional : {&categoriesDocument, &editorTemplatesDocument, &editorTutorialsDocument,
                                  &editorObjectGroupsDocument})
        EXPECT_NE(rootElement(optional), nullptr);
}

// Collects the text keys from every source first and checks them together in one loop at the end.
TEST_F(SampleDataTest, EveryNameHasAnEnglishText) {
    std::vector<std::string> keys = {"PRESENTS"};
    // Each pack is entered at its "dawn" element, but the step to the next sibling names no
    // element, so the later groups of the pack are walked too.
    for (const char* list : {"sp_levels", "coop_levels", "mp_levels"})
        for (const XmlNode* pack = firstChildElement(firstChildElement(rootElement(&levelsDocument), list));
             pack; pack = nextSiblingElement(pack))
            for (const XmlNode* group = firstChildElement(pack, "dawn"); group;
                 group = nextSiblingElement(group))
                for (const std::string& id : namesUnder(group, "id")) {
                    // An id of 12 needs the key LEVEL_12, and levelName(12) must give that same
                    // text. std::stoi throws on an id that does not start with a number, which
                    // fails the test.
                    keys.push_back("LEVEL_" + id);
                    EXPECT_EQ(levelName(std::stoi(id)), localizedText("LEVEL_" + id));
                }
    for (const XmlDocument* document : {&missionsDocument, &levelPacksDocument, &tipsDocument,
                                        &categoriesDocument, &editorTemplatesDocument})
        for (const std::string& name : namesUnder(rootElement(document), "name"))
            keys.push_back(name);
    // The editor's hints without a name use their id's key.
    for (const std::string& id :
         namesUnder(firstChildElement(rootElement(&tipsDocument), "editor_hints"), "id"))
        keys.push_back("EDITOR_HINT_" + id);
    for (const char* list : {"flow", "rerun"})
        for (const std::string& name : namesUnder(
                 firstChildElement(firstChildElement(rootElement(&tipsDocument), "hints"), list), "name"))
            keys.push_back(name);
    for (const char* key : {"LOADING", "DOWNLOADING", "SURVIVING_TIP"})
        keys.push_back(key);
    for (const std::string& name : namesUnder(rootElement(&::avatarsDocument), "name"))
        keys.push_back(name);
    for (const std::string& key : keys) {
        // Two checks, because a key can be present and still hold an empty text.
        EXPECT_TRUE(hasLocalizedText(key)) << key;
        EXPECT_NE(localizedText(key), "") << key;
    }
    // The sample game's one story pack of nine levels: the lists name only the levels it ships.
    EXPECT_EQ(countLevels(false), 9);
    EXPECT_EQ(countLevels(true), 1);
    // The story runs from dawn to day; the tutorial level sits at night after an empty dusk.
    EXPECT_EQ(lastTimeOfDayOfPack(0, false), TimeOfDay::Day);
}

// The reverse of the check above: it starts from the keys in the language file and looks for their
// levels.
TEST_F(SampleDataTest, TheTextsNameOnlyTheLevelsItShips) {
    // A set, so a level that stands in several lists counts once, just as it needs only one text.
    std::set<std::string> listed;
    for (const char* list : {"sp_levels", "coop_levels", "mp_levels"})
        for (const XmlNode* pack = firstChildElement(firstChildElement(rootElement(&levelsDocument), list));
             pack; pack = nextSiblingElement(pack))
            for (const XmlNode* group = firstChildElement(pack, "dawn"); group;
                 group = nextSiblingElement(group))
                for (const std::string& id : namesUnder(group, "id"))
                    listed.insert(id);
    size_t size = 0;
    std::unique_ptr<char[]> lang(readWholeFile("lang.json", &size));
    ASSERT_NE(lang, nullptr);
    const std::string text(lang.get(), size);
    // The closing quote and the colon limit matches to keys, so a level mentioned inside a text is
    // not counted. The group captures the digits alone, "12" from "LEVEL_12", to compare with the
    // listed ids.
    const std::regex levelKey("\"LEVEL_([0-9]+)\"\\s*:");
    size_t named = 0;
    for (auto key = std::sregex_iterator(text.begin(), text.end(), levelKey); key != std::sregex_iterator();
         ++key, ++named)
        EXPECT_EQ(listed.count((*key)[1].str()), 1u)
            << "LEVEL_" << (*key)[1].str() << " names no level of the sample";
    // Every key was found among the listed ids, so with no key repeated, equal counts mean that no
    // listed level lacks its text.
    EXPECT_EQ(named, listed.size());
}

} // namespace
