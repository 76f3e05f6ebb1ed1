/*
 * Checks which catalogue entries a layer offers and in what order, and how they are sorted into
 * category blocks and named. One fixture parses small XML documents into a CatalogueSources, which
 * buildCatalogueItems reads together with a layer, a time of day, a poor-device flag and an
 * optional list of favourite groups. catalogueCategories then gathers the resulting flat list into
 * blocks. A second fixture feeds the same functions from the sample data folder. The sources point
 * into the parsed documents, so documents and text buffers are fixture members and last through
 * each test body.
 */
#include "editor/catalogue/CatalogueItems.h"

#include "editor/groups/EditorFavorites.h"
#include "services/localisation/Localisation.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

// How a failed check shows an item. GoogleTest finds it by the item's own namespace (the global one),
// where one in the file's anonymous namespace would stay unseen.
static std::ostream& operator<<(std::ostream& out, const CatalogueItem& item) {
    // The fields come out in the order of the initialisers below, so a printed item can be held
    // against an expected row; the enabled flag shows as "off" just when it is false.
    return out << "{\"" << item.icon << "\", \"" << item.helpKey << "\", " << item.index << ", " << item.kind
               << ", " << item.category << (item.enabled ? "" : ", off") << ", \"" << item.name << "\"}";
}

// The catalogue's list for a layer from small definition documents of our own.
namespace {

// The attributes vary so that one document covers several rules. With a desc_prefix the key is
// prefix plus id and beats a desc: the weld expects J_9, not JOINT_WELD. Without a prefix the desc
// is the key, as in FILTER_DELAY, but the area trigger expects EDITOR_HELP_TRIGGERS_AREA in spite
// of its desc. On the gameplay layer the thumbGfx replaces the gfx for portal, toner and area, but
// not for the sound.
const char* const kTools = R"(<tools>
  <general desc_prefix="GEN_">
    <portal id="3" category="40" gfx="g/portal.png" thumbGfx="t/portal.png"/>
    <label id="4" category="41" gfx="g/label.png" onlyGameLayer="1"/>
    <toner id="5" category="42" gfx="g/toner.png" thumbGfx="t/toner.png"/>
    <filler_rectangle id="6" category="43" gfx="g/filler.png"/>
  </general>
  <triggers>
    <area id="1" category="8" gfx="g/area.png" thumbGfx="t/area.png" desc="TRIG_DESC"/>
  </triggers>
  <events desc_prefix="EV_">
    <sound id="2" category="9" gfx="g/sound.png" thumbGfx="t/sound.png" onlyGameLayer="1"/>
  </events>
  <filters>
    <delay id="7" category="10" gfx="g/delay.png" desc="FILTER_DELAY"/>
  </filters>
  <valuesources desc_prefix="VS_">
    <random id="8" category="11" gfx="g/random.png"/>
  </valuesources>
  <joints desc_prefix="J_">
    <weld id="9" category="12" gfx="g/weld.png" desc="JOINT_WELD"/>
  </joints>
</tools>)";

// Of these obstacles just 539 may appear: 540 has category -1 and 541 has none at all. The
// expected icon has a folder in front, so crate.png becomes obstacles/crate.png.
const char* const kObstacles = R"(<rest>
  <obstacle id="539" gfx="crate.png" category="30" desc="OBS_CRATE"/>
  <obstacle id="540" gfx="hidden.png" category="-1" desc="OBS_HIDDEN"/>
  <obstacle id="541" gfx="plain.png"/>
</rest>)";

const char* const kEffects = R"(<folder>
  <background>
    <background id="0" icon="dust.png" category="50" desc="FX_DUST"/>
    <background id="1" icon="snow.png" category="51" desc="FX_SNOW" visibleEvenIfPoorDevice="1"/>
    <rain id="2" icon="rain.png" category="52" desc="FX_RAIN"/>
  </background>
</folder>)";

// The themes by time of day in file order, whatever their ids.
const char* const kThemes = R"(<backgrounds>
  <theme id="1" folder="tod/dawn">
    <layers><layer/><layer/><layer><graphics><graphic id="98" filename="dawn.png"/></graphics></layer></layers>
  </theme>
  <theme id="2" folder="tod/day">
    <layers>
      <layer><graphics><graphic id="70" filename="sky.png" category="60"/></graphics></layer>
      <layer><graphics><graphic id="71" filename="hill.png"/></graphics></layer>
      <layer><graphics>
        <graphic id="72" filename="tree.png" category="61"/>
        <graphic id="73" folder="shared" filename="rock.png" category="62"/>
      </graphics></layer>
    </layers>
  </theme>
  <theme id="3" folder="tod/dusk">
    <layers><layer/><layer/><layer><graphics><graphic id="99" filename="wrong.png"/></graphics></layer></layers>
  </theme>
</backgrounds>)";

const char* const kAvatars = R"(<avatars>
  <avatar id="0" name="AVATAR_PIP"><normal><body filename="avatars/pip-body.png"/></normal></avatar>
  <avatar id="1"><normal><body filename="avatars/other.png"/></normal></avatar>
</avatars>)";

class CatalogueItemsTest : public ::testing::Test {
protected:
    // Parses a copy of the source and returns its root element. rapidxml writes into its buffer,
    // so the literal itself cannot be parsed, and the nodes point into text, which must stay alive
    // and unchanged while they are used.
    const rapidxml::xml_node<char>* parse(rapidxml::xml_document<char>& document, std::string& text,
                                          const char* source) {
        text = source;
        document.parse<0>(text.data());
        return document.first_node();
    }

    void SetUp() override {
        sources.tools = parse(tools, toolsText, kTools);
        sources.obstacles = parse(obstacles, obstaclesText, kObstacles);
        sources.particleEffects = parse(effects, effectsText, kEffects);
        sources.themes = parse(themes, themesText, kThemes);
        sources.avatars = parse(avatars, avatarsText, kAvatars);
        // Kind 5, for example, gets item-5.png, ITEM_5_DESC and ITEM_5, so an entry that takes
        // another kind's data is noticed.
        for (size_t kind = 0; kind < sources.itemIcons.size(); ++kind) {
            sources.itemIcons[kind] = "item-" + std::to_string(kind) + ".png";
            sources.itemDescriptions[kind] = "ITEM_" + std::to_string(kind) + "_DESC";
            sources.itemNames[kind] = "ITEM_" + std::to_string(kind);
        }
        sources.itemCategory = 2;
    }

    // Built-in groups: one on layers 0 and 3 at any time, one on layer 3 at dusk only, one on layer 1
    // only; a user group; a group whose icon failed.
    void addGroups() {
        // The mask has one bit per layer, and -1 sets them all. A time of -1 sets no condition,
        // and a user id of -1 marks a built-in group. The returned pointer is valid while the list
        // owns the group.
        auto add = [this](int32_t category, int32_t mask, int32_t timeOfDay, int32_t userId,
                          const char* desc) {
            auto definition = std::make_unique<ObjectGroupDefinition>();
            definition->category = category;
            definition->layerMask = mask;
            definition->timeOfDayRequirement = timeOfDay;
            definition->userGroupId = userId;
            definition->description = desc;
            favourites.appendGroup(std::move(definition));
            return favourites.groups().back().get();
        };
        // 0b1001 has bits 0 and 3 set, hence layers 0 and 3. These five calls give the groups the
        // indices 0 to 4, by which the tests name them.
        add(101, 0b1001, -1, -1, "GROUP_ANY");
        add(101, 0b1000, 2, -1, "GROUP_DUSK");
        add(101, 0b0010, -1, -1, "GROUP_LAYER_ONE");
        add(102, -1, -1, 1, "");
        // Marked invalid after it was appended, so the group keeps index 4 but must not be
        // offered, although its mask and time would allow it.
        add(102, -1, -1, 2, "")->invalid = true;
    }

    rapidxml::xml_document<char> tools, obstacles, effects, themes, avatars;
    std::string toolsText, obstaclesText, effectsText, themesText, avatarsText;
    CatalogueSources sources;
    EditorFavorites favourites;
};

// The size check is fatal because the loop reads got at each index of want. It ends this helper
// alone; the calling test goes on.
void expectItems(const std::vector<CatalogueItem>& got, const std::vector<CatalogueItem>& want) {
    ASSERT_EQ(got.size(), want.size()) << ::testing::PrintToString(got);
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i], want[i]) << "entry " << i;
    }
}

// The entries SetUp's power-ups must give. The power-up's own kind goes into the index field,
// while the item kind is 1 for all twelve.
std::vector<CatalogueItem> powerUps() {
    std::vector<CatalogueItem> items;
    for (int32_t kind = 0; kind < 12; ++kind) {
        std::string icon = "item-" + std::to_string(kind) + ".png";
        // Kinds 2, 8 and 9 show a picture of the editor instead of the one in the sources: kind 8
        // has item-8.png there but must come out as editor/item-rollforward.png.
        if (kind == 2) {
            icon = "editor/item-speed.png";
        } else if (kind == 8) {
            icon = "editor/item-rollforward.png";
        } else if (kind == 9) {
            icon = "editor/item-rollback.png";
        }
        const std::string key = "ITEM_" + std::to_string(kind);
        items.push_back({icon, key + "_DESC", kind, 1, 2, true, key});
    }
    return items;
}

TEST_F(CatalogueItemsTest, TheGameplayLayerListsGroupsPowerUpsMarkersObjectsAndEffectsInOrder) {
    addGroups();
    // The index is the group's place in the favourites, not in this list, so the second row has 3.
    // Group 1 drops out by its time, group 2 by its layer and group 4 as invalid. The user group
    // has no description and gets EDITOR_HELP_GROUP.
    std::vector<CatalogueItem> want = {
        {"", "GROUP_ANY", 0, 33, 101, true, "group"},
        {"", "EDITOR_HELP_GROUP", 3, 33, 102, true, "group"},
    };
    const std::vector<CatalogueItem> items = powerUps();
    want.insert(want.end(), items.begin(), items.end());
    // The kind can depend on the layer as well as on the element: the portal is 19 here and 10 on
    // layer 3. An underscore becomes a space in the name, as in filler rectangle.
    const std::vector<CatalogueItem> rest = {
        {"editor/editor-cp-checkpoint-2.png", "EDITOR_HELP_CHECKPOINT", 0, 7, 23, true, "checkpoint"},
        {"obstacles/crate.png", "OBS_CRATE", 539, 2, 30, true, "crate"},
        {"t/portal.png", "GEN_3", 3, 19, 40, true, "portal"},
        {"g/label.png", "GEN_4", 4, 34, 41, true, "label"},
        {"t/toner.png", "GEN_5", 5, 21, 42, true, "toner"},
        {"g/filler.png", "GEN_6", 6, 10, 43, true, "filler rectangle"},
        {"t/area.png", "EDITOR_HELP_TRIGGERS_AREA", 1, 11, 8, true, "area"},
        {"g/sound.png", "EV_2", 2, 12, 9, true, "sound"},
        {"g/delay.png", "FILTER_DELAY", 7, 18, 10, true, "delay"},
        {"g/random.png", "VS_8", 8, 13, 11, true, "random"},
        {"g/weld.png", "J_9", 9, 16, 12, true, "weld"},
        {"editor/eyes.png", "EDITOR_HELP_EYES", 1, 15, 20, true, "eyes"},
        {"avatars/pip-body.png", "EDITOR_HELP_AVATAR", 0, 0, 14, true, "AVATAR_PIP"},
        {"editor/dust.png", "FX_DUST", 0, 5, 50, true, "dust"},
        {"editor/snow.png", "FX_SNOW", 1, 5, 51, true, "snow"},
        {"editor/rain.png", "FX_RAIN", 2, 5, 52, true, "rain"},
    };
    want.insert(want.end(), rest.begin(), rest.end());
    expectItems(buildCatalogueItems(sources, 0, TimeOfDay::Day, false, &favourites), want);
}

TEST_F(CatalogueItemsTest, ABackgroundLayerListsTheThemeLayersGraphicsAndWhatMayLeaveTheGameLayer) {
    addGroups();
    // Editor layer 3 shows the theme's third layer element, so sky.png and hill.png stay out.
    // tree.png takes the theme's folder and becomes tod/day/tree.png; rock.png names its own
    // folder and becomes shared/rock.png. Power-ups, checkpoint, obstacles, joints, avatar and the
    // onlyGameLayer tools are absent, the tools show their gfx, and the eyes move from category 20
    // to 18.
    const std::vector<CatalogueItem> want = {
        {"", "GROUP_ANY", 0, 33, 101, true, "group"},
        {"", "EDITOR_HELP_GROUP", 3, 33, 102, true, "group"},
        {"editor/eyes.png", "EDITOR_HELP_EYES", 1, 15, 18, true, "eyes"},
        {"tod/day/tree.png", "EDITOR_HELP_SCENERY_TREE", 72, 4, 61, true, "tree"},
        {"shared/rock.png", "EDITOR_HELP_SCENERY_ROCK", 73, 4, 62, true, "rock"},
        {"g/portal.png", "GEN_3", 3, 10, 40, true, "portal"},
        {"g/toner.png", "GEN_5", 5, 21, 42, true, "toner"},
        {"g/filler.png", "GEN_6", 6, 10, 43, true, "filler rectangle"},
        {"g/area.png", "EDITOR_HELP_TRIGGERS_AREA", 1, 11, 8, true, "area"},
        {"g/delay.png", "FILTER_DELAY", 7, 18, 10, true, "delay"},
        {"g/random.png", "VS_8", 8, 13, 11, true, "random"},
        {"editor/dust.png", "FX_DUST", 0, 5, 50, true, "dust"},
        {"editor/snow.png", "FX_SNOW", 1, 5, 51, true, "snow"},
        {"editor/rain.png", "FX_RAIN", 2, 5, 52, true, "rain"},
    };
    expectItems(buildCatalogueItems(sources, 3, TimeOfDay::Day, false, &favourites), want);
}

// Which groups a layer and a time of day offer: user groups always, built-in ones by their layers and
// time; a group whose icon failed never.
TEST_F(CatalogueItemsTest, GroupsAreOfferedByLayerAndTimeOfDay) {
    addGroups();
    struct Row {
        int32_t layer;
        int32_t timeOfDay;
        std::vector<int32_t> indices;
    };
    // Layer 3 at time 2 gives {0, 1, 3}: group 0 has bit 3 and no set time, group 1 has bit 3 and
    // wants time 2, group 3 is a user group. At time 1 group 1 goes. No built-in mask has bit 2,
    // so layer 2 keeps just the user group.
    const Row rows[] = {
        {0, 1, {0, 3}}, {3, 1, {0, 3}}, {3, 2, {0, 1, 3}}, {1, 2, {2, 3}}, {2, 0, {3}},
    };
    for (const Row& row : rows) {
        std::vector<int32_t> got;
        for (const CatalogueItem& item :
             buildCatalogueItems(sources, row.layer, timeOfDayFrom(row.timeOfDay), false, &favourites)) {
            if (item.kind == 33) {
                got.push_back(item.index);
            }
        }
        EXPECT_EQ(got, row.indices) << "layer " << row.layer << ", time " << row.timeOfDay;
    }
}

TEST_F(CatalogueItemsTest, WithoutFavouritesNoGroupIsListed) {
    // There are two ways to have no groups: a null pointer, and favourites left empty because
    // addGroups was not called. The lists then start with a power-up, kind 1, on layer 0 and with
    // the eyes, kind 15, on layer 3.
    const std::vector<CatalogueItem> withNone =
        buildCatalogueItems(sources, 0, TimeOfDay::Day, false, nullptr);
    ASSERT_FALSE(withNone.empty());
    EXPECT_EQ(withNone.front().kind, 1);
    const std::vector<CatalogueItem> empty =
        buildCatalogueItems(sources, 3, TimeOfDay::Day, false, &favourites);
    EXPECT_EQ(empty.front().kind, 15);
}

// On a poor device the "background" effects go unless marked visible; effects of other names stay.
TEST_F(CatalogueItemsTest, APoorDeviceLeavesOutTheHeavyBackgroundEffects) {
    // Hides the fixture's document of the same name, which the sources still point into.
    std::vector<int32_t> effects;
    for (const CatalogueItem& item : buildCatalogueItems(sources, 0, TimeOfDay::Day, true, nullptr)) {
        if (item.kind == 5) {
            effects.push_back(item.index);
        }
    }
    // Id 0 is an unmarked background element and goes. Id 1 carries visibleEvenIfPoorDevice and id
    // 2 is a rain element, so both stay, in file order.
    EXPECT_EQ(effects, (std::vector<int32_t>{1, 2}));
}

// Missing documents and a theme without the layer leave their parts out, nothing else.
TEST_F(CatalogueItemsTest, MissingDefinitionsLeaveTheirEntriesOut) {
    // With nothing filled in, the entries that need no definitions remain: 12 power-ups, the
    // checkpoint, the eyes and the avatar, 15 in all.
    CatalogueSources bare;
    const std::vector<CatalogueItem> gameLayer =
        buildCatalogueItems(bare, 0, TimeOfDay::Dawn, false, nullptr);
    ASSERT_EQ(gameLayer.size(), 15u) << ::testing::PrintToString(gameLayer);
    EXPECT_EQ(gameLayer[12].kind, 7);
    EXPECT_EQ(gameLayer[13].kind, 15);
    EXPECT_EQ(gameLayer[14], (CatalogueItem{"", "EDITOR_HELP_AVATAR", 0, 0, 14, true, "player"}));
    // The Day theme has three layers, so layer 9 finds no graphics: entry 0 is the eyes and entry
    // 1 already the portal.
    const std::vector<CatalogueItem> deepLayer =
        buildCatalogueItems(sources, 9, TimeOfDay::Day, false, nullptr);
    EXPECT_EQ(deepLayer[1].icon, "g/portal.png");
}

} // namespace

namespace {

// Blocks follow the categories' sort order; a category the definitions do not list comes first, and
// equal orders keep the order of first appearance.
TEST(CatalogueCategoriesTest, BlocksFollowTheSortOrderWithUnlistedCategoriesFirst) {
    std::string text = R"(<categories><objects>
      <category id="14" sort_order="5"/>
      <category id="20" sort_order="1"/>
      <category id="23" sort_order="5"/>
      <category id="30"/>
    </objects></categories>)";
    rapidxml::xml_document<char> document;
    document.parse<0>(text.data());
    std::vector<CatalogueItem> items;
    // The place in this list is the entry number a block refers to. Category 23 stands at 0 and 4,
    // so its block holds {0, 4}.
    for (int32_t category : {23, 14, 20, 99, 23, 30}) {
        CatalogueItem item;
        item.category = category;
        items.push_back(item);
    }
    struct Want {
        int32_t category;
        int32_t sortOrder;
        std::vector<size_t> entries;
    };
    // 99 is not defined and gets -1, ahead of 30, which is defined without a sort_order and counts
    // as 0. 23 and 14 tie at 5; 23 goes first because its item appears first, although the
    // definitions list 14 earlier.
    const Want want[] = {{99, -1, {3}}, {30, 0, {5}}, {20, 1, {2}}, {23, 5, {0, 4}}, {14, 5, {1}}};
    const std::vector<CatalogueCategory> blocks = catalogueCategories(items, document.first_node());
    ASSERT_EQ(blocks.size(), std::size(want));
    for (size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i].category, want[i].category) << i;
        EXPECT_EQ(blocks[i].sortOrder, want[i].sortOrder) << i;
        EXPECT_EQ(blocks[i].entries, want[i].entries) << i;
    }
    EXPECT_EQ(catalogueCategorySortOrder(nullptr, 14), -1);
}

} // namespace

#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>

namespace {

// The sample data's definitions give a catalogue whose every help key and category header has a text.
class SampleCatalogueTest : public ::testing::Test {
protected:
    // Reads a sample file whole and parses it in place, so the returned root is good as long as
    // text is. A file that cannot be opened leaves an empty document and gives null.
    const rapidxml::xml_node<char>* load(rapidxml::xml_document<char>& document, std::string& text,
                                         const char* name) {
        std::ifstream in(std::string(QUILLOW_SAMPLE_DATA) + "/" + name, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        text.push_back('\0');
        document.parse<0>(text.data());
        return document.first_node();
    }
    void SetUp() override {
        sources.tools = load(tools, toolsText, "tools.xml");
        const rapidxml::xml_node<char>* obstaclesRoot = load(obstacles, obstaclesText, "obstacles.xml");
        // This file holds the obstacles one level down, while the sources take the rest element
        // itself, as in the small document above.
        sources.obstacles = obstaclesRoot ? obstaclesRoot->first_node("rest") : nullptr;
        sources.particleEffects = load(effects, effectsText, "particle_effects.xml");
        sources.themes = load(themes, themesText, "background.xml");
        sources.avatars = load(avatars, avatarsText, "avatars.xml");
        categoriesRoot = load(categories, categoriesText, "categories.xml");
        // The power-ups' keys, as the game reads them from the item definitions.
        std::ifstream items(std::string(QUILLOW_SAMPLE_DATA) + "/Items.json", std::ios::binary);
        const std::string itemsText{std::istreambuf_iterator<char>(items), std::istreambuf_iterator<char>()};
        // The file is searched as text, not parsed as JSON: the four fields must stand side by
        // side in this order and spacing. An entry laid out otherwise is not matched and makes the
        // count below fall short of 12.
        const std::regex item(R"re("Id": (\d+), "Name": "([^"]*)", "Gfx": "([^"]*)", "Desc": "([^"]*)")re");
        int32_t itemCount = 0;
        for (std::sregex_iterator at(itemsText.begin(), itemsText.end(), item), end; at != end; ++at) {
            const size_t kind = static_cast<size_t>(std::stoi((*at)[1]));
            ASSERT_LT(kind, sources.itemIcons.size());
            sources.itemNames[kind] = (*at)[2];
            sources.itemIcons[kind] = (*at)[3];
            sources.itemDescriptions[kind] = (*at)[4];
            ++itemCount;
        }
        ASSERT_EQ(itemCount, 12);
        std::ifstream in(std::string(QUILLOW_SAMPLE_DATA) + "/lang.json", std::ios::binary);
        langText.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_FALSE(langText.empty());
    }
    // The key's first text (`  "KEY": ["text", ...]`), empty without it.
    std::string firstText(const std::string& key) const {
        // The newline and the two spaces tie the match to the start of a line, so the same words
        // inside another text do not count as the key.
        const std::string start = "\n  \"" + key + "\": [\"";
        const size_t at = langText.find(start);
        if (at == std::string::npos)
            return std::string();
        const size_t from = at + start.size();
        return langText.substr(from, langText.find('"', from) - from);
    }
    // Whether the texts have the key (one key a line: `  "KEY": [...]`).
    bool hasText(const std::string& key) const {
        // The closing quote is part of the pattern, so OBJCAT_1 is not found through OBJCAT_14.
        return langText.find("\n  \"" + key + "\":") != std::string::npos;
    }

    rapidxml::xml_document<char> tools, obstacles, effects, themes, avatars, categories;
    std::string toolsText, obstaclesText, effectsText, themesText, avatarsText, categoriesText;
    const rapidxml::xml_node<char>* categoriesRoot = nullptr;
    CatalogueSources sources;
    std::string langText;
};

TEST_F(SampleCatalogueTest, EveryEntryOfEveryLayerHasItsTexts) {
    ASSERT_NE(sources.obstacles, nullptr);
    for (int32_t layer = 0; layer < 5; ++layer) {
        for (int32_t timeOfDay = 0; timeOfDay < 4; ++timeOfDay) {
            const std::vector<CatalogueItem> items =
                buildCatalogueItems(sources, layer, timeOfDayFrom(timeOfDay), false, nullptr);
            // Every entry is named by a text of the table, so that a level maker reads what it is.
            for (const CatalogueItem& item : items) {
                EXPECT_TRUE(!item.helpKey.empty() && hasText(item.helpKey))
                    << "\"" << item.icon << "\" (kind " << item.kind << ") on layer " << layer << " at time "
                    << timeOfDay << " has the key \"" << item.helpKey << "\"";
                EXPECT_TRUE(hasText("OBJCAT_" + std::to_string(item.category))) << item.category;
            }
            // Each block's header names its category alone.
            std::map<std::string, int32_t> headers;
            // The map is new for each catalogue, so categories clash just when one list would show
            // both. emplace keeps the earlier entry and returns it, which lets the message name
            // both categories.
            for (const CatalogueCategory& block : catalogueCategories(items, categoriesRoot)) {
                const std::string key = "OBJCAT_" + std::to_string(block.category);
                EXPECT_TRUE(hasText(key)) << block.category;
                const auto [at, fresh] = headers.emplace(firstText(key), block.category);
                EXPECT_TRUE(fresh) << "categories " << at->second << " and " << block.category
                                   << " are both \"" << at->first << "\" on layer " << layer;
            }
        }
    }
    // The groups' categories need their own check, as null favourites keep them out of the loops
    // above.
    for (int32_t category : {101, 102}) {
        EXPECT_TRUE(hasText("OBJCAT_" + std::to_string(category)));
    }
}

// What names an entry: its key's text; on a data folder whose texts lack the key, its name's text or
// the name itself; the key itself only when there is no name.
TEST(CatalogueEntryTextTest, TheNameStandsInForAKeyTheTextsLack) {
    const std::string texts =
        R"({"_quillow_locales": ["en"], "KNOWN": ["A known thing."], "ITEM_HEAVY": ["Heavy"]})";
    resetLocalizations();
    ASSERT_TRUE(loadLocalizations(texts.data(), texts.size()));
    struct Row {
        const char* key;
        const char* name;
        const char* shown;
    };
    // KNOWN has a text, so its name is not used. The second key has none, but its name is itself a
    // key with the text Heavy. The third name has no text and is shown as it is. An empty name
    // leaves the key, and with both empty nothing is shown.
    const Row rows[] = {
        {"KNOWN", "known", "A known thing."},
        {"EDITOR_HELP_ITEM_0", "ITEM_HEAVY", "Heavy"},
        {"EDITOR_HELP_GENERAL_FILLER_RECTANGLE", "filler rectangle", "filler rectangle"},
        {"EDITOR_HELP_LOST", "", "EDITOR_HELP_LOST"},
        {"", "", ""},
    };
    for (const Row& row : rows) {
        CatalogueItem item;
        item.helpKey = row.key;
        item.name = row.name;
        EXPECT_EQ(catalogueEntryText(item), row.shown) << row.key;
    }
    resetLocalizations();
}

// The joints' entries show pictures that a sheet of the top folder (found without a folder) holds.
TEST_F(SampleCatalogueTest, TheJointsEntriesShowPicturesOfTheSheets) {
    std::ifstream in(std::string(QUILLOW_SAMPLE_DATA) + "/items.plist", std::ios::binary);
    const std::string sheet{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(sheet.empty());
    // Counted because the loop alone would also pass on a catalogue without joints.
    int32_t joints = 0;
    for (const CatalogueItem& item : buildCatalogueItems(sources, 0, TimeOfDay::Dawn, false, nullptr)) {
        if (item.kind != 16)
            continue;
        ++joints;
        EXPECT_NE(sheet.find("<key>" + item.icon + "</key>"), std::string::npos) << item.icon;
    }
    EXPECT_EQ(joints, 4);
}

TEST_F(SampleCatalogueTest, TheGameplayLayerOffersTheLaserObstaclesButNotTheCannonsPebble) {
    std::set<int32_t> obstacleIds;
    for (const CatalogueItem& item : buildCatalogueItems(sources, 0, TimeOfDay::Dawn, false, nullptr)) {
        if (item.kind == 2) {
            obstacleIds.insert(item.index);
        }
    }
    EXPECT_TRUE(obstacleIds.count(539));
    EXPECT_TRUE(obstacleIds.count(540));
    EXPECT_FALSE(obstacleIds.count(9));
    // Kind 2 is an obstacle and 19 the gameplay layer's portal. The portal tool may still be
    // listed here under kind 10, as the layer 3 list above shows.
    for (const CatalogueItem& item : buildCatalogueItems(sources, 1, TimeOfDay::Dawn, false, nullptr)) {
        EXPECT_NE(item.kind, 19) << "portals stay on the gameplay layer";
        EXPECT_NE(item.kind, 2);
    }
}

} // namespace
