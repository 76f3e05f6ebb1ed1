#include "services/gamedata/GameData.h"

#include "services/gamedata/XmlElements.h"
#include "tests/support/GameDataFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string attribute(const XmlNode* node, const char* name) {
    const char* text = xmlTextAttribute(node, name);
    return text ? text : "(none)";
}

std::vector<int32_t> keysOf(const std::map<int32_t, XmlNode*>& map) {
    std::vector<int32_t> keys;
    for (const auto& entry : map)
        keys.push_back(entry.first);
    return keys;
}

TEST(GameDataTest, LoadsTheMinimalSet) {
    GameDataFolder folder;
    ASSERT_TRUE(folder.load()) << GameData::instance()->loadError();
    GameData& data = *GameData::instance();
    EXPECT_EQ(data.loadError(), "");

    // The key of a background graphic is its theme's position (not its "id") × 100000 + its id;
    // graphics without an id are left out.
    EXPECT_EQ(keysOf(data.backgroundDefinitions), (std::vector<int32_t>{5, 6, 100005}));
    EXPECT_EQ(attribute(data.findBackground(0, 5), "gfx"), "hill.png");
    EXPECT_EQ(attribute(data.findBackground(1, 5), "gfx"), "dune.png");
    EXPECT_EQ(data.findBackground(1, 6), nullptr);
    EXPECT_EQ(data.findBackground(30, 5), nullptr);
    EXPECT_EQ(attribute(data.findTheme(30), "name"), "evening");
    EXPECT_EQ(data.findTheme(1), nullptr);

    // Duplicates: the later element wins.
    EXPECT_EQ(keysOf(data.obstacleDefinitions), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(attribute(data.obstacleNode(1), "gfx"), "plank-late.png");
    EXPECT_EQ(keysOf(data.emitterDefinitions), (std::vector<int32_t>{4, 7}));

    // Property positions count every property element, those without an id too; the duplicate 0
    // takes the later element and its position.
    EXPECT_EQ(keysOf(data.propertyDefinitions), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(data.propertyOrder, (std::map<int32_t, int32_t>{{0, 4}, {1, 1}, {2, 3}}));
    EXPECT_EQ(attribute(data.propertyDefinitions[0], "default"), "3");

    EXPECT_FLOAT_EQ(data.playerGravity, 9.5f);
    EXPECT_FLOAT_EQ(data.playerLinearDamping, 0.25f);
    EXPECT_FLOAT_EQ(data.playerAngularDamping, 1.5f);
    EXPECT_FLOAT_EQ(data.playerUpForce, 31.0f);
    const uint8_t colors[5][3] = {{250, 10, 20}, {30, 200, 40}, {50, 60, 210}, {240, 220, 0}, {128, 0, 255}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(data.multiplayerColors[i].r, colors[i][0]) << i;
        EXPECT_EQ(data.multiplayerColors[i].g, colors[i][1]) << i;
        EXPECT_EQ(data.multiplayerColors[i].b, colors[i][2]) << i;
    }

    // The editor files that are missing leave their documents empty.
    EXPECT_NE(rootElement(&categoriesDocument), nullptr);
    EXPECT_EQ(rootElement(&editorTutorialsDocument), nullptr);
    EXPECT_EQ(rootElement(&editorTemplatesDocument), nullptr);
    EXPECT_EQ(&data.avatarsDocument(), &avatarsDocument);

    // One line per duplicate, nothing else.
    EXPECT_EQ(folder.log, (std::vector<std::string>{"!!!!! DUPLICATE OBSTACLE ID FOUND: 1 !!!!!\n",
                                                    "!!!!! DUPLICATE PROPERTY ID FOUND: 0 !!!!!\n"}));
}

TEST(GameDataTest, ObstacleFallbackAndEdgeIds) {
    GameDataFolder folder;
    ASSERT_TRUE(folder.load());
    GameData& data = *GameData::instance();
    folder.log.clear();

    // Before the preload stores the definitions' root, an unknown id has nothing to stand in.
    EXPECT_EQ(data.obstacleNode(99), nullptr);
    EXPECT_EQ(folder.log.size(), 1u);
    obstacleDefinitionsRoot = firstChildElement(rootElement(&obstaclesDocument), "rest");
    EXPECT_EQ(attribute(data.obstacleNode(99), "gfx"), "plank-early.png"); // the first definition
    data.obstacleDefinitions[2] = nullptr;
    EXPECT_EQ(attribute(data.obstacleNode(2), "gfx"), "plank-early.png");

    folder.log.clear();
    checkEdgeIds();
    EXPECT_EQ(folder.log, (std::vector<std::string>{"!!!!! DUPLICATE EDGE ID FOUND: 3 !!!!!\n"}));
}

TEST(GameDataTest, MoreOrFewerColoursAndMissingPlayerValues) {
    GameDataFolder folder;
    folder.write("gameplay.xml", "<gameplay><player gravity=\"4\" upForce=\"\"/><mp_ui_colors>"
                                 "<c r=\"1\"/><c r=\"2\"/><c r=\"3\"/><c r=\"4\"/><c r=\"5\"/><c r=\"6\"/>"
                                 "</mp_ui_colors></gameplay>");
    ASSERT_TRUE(folder.load());
    GameData& data = *GameData::instance();
    EXPECT_FLOAT_EQ(data.playerGravity, 4.0f);
    EXPECT_FLOAT_EQ(data.playerUpForce, 0.0f); // present and empty
    EXPECT_FLOAT_EQ(data.playerLinearDamping, 0.0f);
    EXPECT_EQ(data.multiplayerColors[4].r, 5);
    // The two absent dampings and the sixth colour are each reported once.
    for (const char* word : {"linearDamping", "angularDamping", "mp_ui_colors"}) {
        int lines = 0;
        for (const std::string& line : folder.log)
            lines += line.find(word) != std::string::npos;
        EXPECT_EQ(lines, 1) << word;
    }

    folder.write("gameplay.xml",
                 "<gameplay><mp_ui_colors><c r=\"9\" g=\"8\" b=\"7\"/></mp_ui_colors></gameplay>");
    ASSERT_TRUE(folder.load());
    EXPECT_EQ(data.multiplayerColors[0].b, 7);
    EXPECT_EQ(data.multiplayerColors[1].r, 0); // a slot without a colour is black
}

// A player constant the physics cannot take (a damping below 0, a value that is no number) is
// refused at the load: it is 0, and the log names the file and the constant.
TEST(GameDataTest, PlayerConstantsThePhysicsCannotTakeAreRefused) {
    struct Case {
        const char* attributes;
        const char* name;
    } cases[] = {
        {"linearDamping=\"-0.5\" angularDamping=\"1\" gravity=\"9\" upForce=\"30\"", "linearDamping"},
        {"linearDamping=\"0.5\" angularDamping=\"-1e30\" gravity=\"9\" upForce=\"30\"", "angularDamping"},
        {"linearDamping=\"0.5\" angularDamping=\"1\" gravity=\"nan\" upForce=\"30\"", "gravity"},
        {"linearDamping=\"0.5\" angularDamping=\"1\" gravity=\"9\" upForce=\"inf\"", "upForce"},
    };
    for (const Case& c : cases) {
        GameDataFolder folder;
        folder.write("gameplay.xml", std::string("<gameplay><player ") + c.attributes + "/></gameplay>");
        ASSERT_TRUE(folder.load()) << c.name;
        GameData& data = *GameData::instance();
        const std::pair<const char*, float> values[] = {{"linearDamping", data.playerLinearDamping},
                                                        {"angularDamping", data.playerAngularDamping},
                                                        {"gravity", data.playerGravity},
                                                        {"upForce", data.playerUpForce}};
        for (const auto& [name, value] : values) {
            if (std::string(name) == c.name)
                EXPECT_EQ(value, 0.0f) << c.name;
            else
                EXPECT_GT(value, 0.0f) << c.name << " leaves " << name;
        }
        size_t lines = 0;
        for (const std::string& line : folder.log)
            lines += line.find("gameplay.xml") != std::string::npos && line.find(c.name) != std::string::npos;
        EXPECT_EQ(lines, 1u) << c.name;
    }
}

// A required file that is missing or damaged stops the load with one error naming it; an
// optional one does not.
TEST(GameDataTest, MissingAndDamagedFiles) {
    struct Case {
        const char* file;
        const char* bytes; // null: the file is removed
        bool loads;
    };
    const Case cases[] = {
        {"obstacles.xml", nullptr, false},
        {"Items.json", nullptr, false},
        {"Items.json", "{ \"Items\": [ ", false},
        {"gameplay.xml", "<gameplay><player></gameplay>", false},
        {"background.xml", "", false}, // no root element
        {"levels_consoles.xml", "<levels>&bogus;</levels", false},
        {"achievements_level_world_only.xml", nullptr, false},
        {"categories.xml", nullptr, true},
        {"achievements.xml", nullptr, true},
        {"editor_templates.xml", "<templates><open>", true},
        {"sounds.xml", "\xEF\xBB\xBF<sounds/>", true}, // a byte-order mark is skipped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.bytes ? " damaged" : " missing"));
        GameDataFolder folder;
        folder.write("obstacles.xml", "<obstacles><rest/></obstacles>"); // no duplicate lines
        folder.write("object_properties.xml", "<properties/>");
        if (c.bytes)
            folder.write(c.file, c.bytes);
        else
            folder.remove(c.file);
        bool loaded = folder.load();
        EXPECT_EQ(loaded, c.loads);
        const std::string& error = GameData::instance()->loadError();
        if (c.loads) {
            EXPECT_EQ(error, "");
            EXPECT_LE(folder.log.size(), 1u);
        } else {
            EXPECT_NE(error.find(std::string("\"") + c.file + "\""), std::string::npos) << error;
            EXPECT_EQ(folder.log, std::vector<std::string>{error});
        }
    }
}

// The achievement definitions give their ids in file order; elements of any name count, comments
// do not.
TEST(GameDataTest, AchievementDefinitionIds) {
    GameDataFolder folder;
    folder.write("achievements.xml", "<?xml version=\"1.0\"?><achievements><achievement id=\"b\"/><!-- x -->"
                                     "<achievement id=\"a\" hidden=\"1\"/><other/></achievements>");
    ASSERT_TRUE(folder.load());
    EXPECT_EQ(achievementDefinitionIds(), (std::vector<std::string>{"b", "a", ""}));
    folder.remove("achievements.xml");
    ASSERT_TRUE(folder.load());
    EXPECT_TRUE(achievementDefinitionIds().empty());
}

// Items.json goes to the installed reader between obstacles.xml and gameplay.xml; a reader that
// refuses the text fails the load.
TEST(GameDataTest, ItemDefinitionsReader) {
    GameDataFolder folder;
    std::vector<std::string> seen;
    bool accept = true;
    GameData::setItemDefinitionsLoader([&](const char* text, size_t length) {
        seen.push_back(std::string(text, length));
        EXPECT_NE(rootElement(&obstaclesDocument), nullptr);
        EXPECT_EQ(rootElement(&gameplayDocument), nullptr);
        return accept;
    });
    ASSERT_TRUE(folder.load());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0].find("ITEM_HEAVY"), std::string::npos);

    accept = false;
    folder.log.clear();
    EXPECT_FALSE(folder.load());
    EXPECT_NE(GameData::instance()->loadError().find("Items.json"), std::string::npos);
}

// The children of a definition element walked from the last element to the first; text between
// them is passed over, and an element without children or a root without siblings gives none.
TEST(XmlElementsTest, WalksTheElementsBackwards) {
    struct Case {
        const char* text;
        const char* order;
    };
    const Case cases[] = {
        {"<e><a/><b/><c/></e>", "cba"}, {"<e>x<a/>y<b/>z</e>", "ba"}, {"<e>only text</e>", ""}, {"<e/>", ""},
        {"<e><a><i/></a></e>", "a"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        rapidxml::xml_document<char> document;
        document.parse<0>(text.data());
        const XmlNode* root = rootElement(&document);
        std::string order;
        for (const XmlNode* child = lastChildElement(root); child; child = previousSiblingElement(child)) {
            order += child->name();
        }
        EXPECT_EQ(order, c.order) << c.text;
        EXPECT_EQ(previousSiblingElement(root), nullptr) << c.text;
    }
    EXPECT_EQ(lastChildElement(nullptr), nullptr);
    EXPECT_EQ(previousSiblingElement(nullptr), nullptr);
}

} // namespace
