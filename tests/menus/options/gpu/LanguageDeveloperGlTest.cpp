/*
 * Runs the language list and the developer level check as real layers over the fixture's backdrop
 * world. A test adds its layer with show(), presses entries through the pad handlers or the press
 * callback, and then steps frames, because slides and level loads advance only with frames. The
 * chosen language lives in the global currentLanguage, which the language tests set back to 0. The
 * developer tests put their own level list into levelsDocument before they start the check, and
 * read the results from the progress label and the popup.
 */
#include "tests/menus/options/gpu/OptionScreensFixture.h"

#include "engine/core/containers/Array.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItemLabel.h"
#include "engine/scene/sprites/Sprite.h"
#include "game/world/core/LevelContainer.h"
#include "menus/options/DeveloperMenuLayer.h"
#include "menus/options/LanguageMenuLayer.h"
#include "menus/options/OptionsMenuLayer.h"
#include "services/gamedata/GameDocuments.h"
#include "ui/screens/PopupLayer.h"

#include <filesystem>

namespace {

class LanguageMenuGlTest : public OptionScreensFixture {
protected:
    LanguageMenuLayer* open() { return show(LanguageMenuLayer::create(world), 34); }
    // The mark is a colour on the row's sprite with tag 1, so that sprite alone is compared.
    static bool tinted(LanguageMenuLayer* menu, int32_t row) {
        auto* first = static_cast<engine::Sprite*>(menu->row(row)->findChildByTag(1));
        return first->getColor() == LanguageMenuLayer::kCurrentColour;
    }
};

TEST_F(LanguageMenuGlTest, TheCurrentLanguageIsMarkedAndTheFocusStartsOnEnglish) {
    struct Case {
        int32_t current;
        int32_t tintedRow; // -1: none
    };
    // Language 12 matches none of the rows, so no row may be tinted, yet the focus still starts on
    // row 0.
    for (const Case& c : {Case{0, 0}, Case{9, 9}, Case{12, -1}}) {
        currentLanguage = c.current;
        LanguageMenuLayer* menu = open();
        for (int32_t row = 0; row < LanguageMenuLayer::kRowCount; ++row)
            EXPECT_EQ(tinted(menu, row), row == c.tintedRow) << "current " << c.current << ", row " << row;
        EXPECT_EQ(menu->focusedItem(), menu->row(0));
        // Frees tag 34, and the next pass creates a layer that sees the new currentLanguage.
        menu->removeFromParentWithCleanup(true);
    }
    currentLanguage = 0;
}

TEST_F(LanguageMenuGlTest, AChoiceIsStoredAndTheOptionsComeBackInItsFont) {
    LanguageMenuLayer* menu = open();
    menu->onPadItemActivated(9, engine::PadButton::A);
    EXPECT_EQ(currentLanguage, 9);
    EXPECT_EQ(SaveManager::instance().language(), 9);
    EXPECT_TRUE(menu->leaving());
    // A second choice while sliding out changes the language again, without a second slide.
    menu->onPadItemActivated(12, engine::PadButton::A);
    // Activating 12 ends in language 0, so 9 is pressed once more to bring the options back in the
    // Russian font.
    EXPECT_EQ(currentLanguage, 0);
    menu->onPadItemActivated(9, engine::PadButton::A);
    run(0.3f);
    EXPECT_EQ(child(34), nullptr);
    auto* options = dynamic_cast<OptionsMenuLayer*>(child(20));
    ASSERT_NE(options, nullptr);
    // Tag 3 is the hub entry that leads to this screen.
    EXPECT_EQ(options->item(options->focusedItem())->tag, 3);
    auto* entry = static_cast<engine::MenuItemLabel*>(options->entry(1));
    auto* label = static_cast<engine::LabelBMFont*>(entry->getLabel());
    EXPECT_EQ(label->getFntFile(), "font-ru.fnt");
    EXPECT_EQ(label->getText(), "Статистика");
    EXPECT_TRUE(std::filesystem::exists(tree.path("xdg/Quillow/data/save_1.bin")));
    // The options slide in after the language list has gone; the picture waits until they are in
    // place.
    run(0.3f);
    EXPECT_GT(inkOfPicture("options-hub-russian"), 10000);
    currentLanguage = 0;
}

TEST_F(LanguageMenuGlTest, SmokePicture) {
    open();
    run(0.3f);
    EXPECT_GT(inkOfPicture("language"), 10000);
}

// Story levels 1 and 2, co-op 101 and a missing 555, multiplayer 201, and level 1 again as a menu
// level: the self-test reads each in this order.
const char kDeveloperLevels[] = R"(<levels>
  <sp_levels><pack id="0"><intro><level id="3"/></intro><dawn><level id="1" name="One"/></dawn>
    <day><level id="2" name="Two"/></day></pack></sp_levels>
  <coop_levels><pack id="1"><dawn><level id="101" name="Pair"/><level id="%d" name="Gone"/></dawn></pack></coop_levels>
  <mp_levels><pack id="2"><dawn><level id="201" name="Melee"/></dawn></pack></mp_levels>
  <menu_levels><pack id="3"><dawn><level id="1" name="Backdrop"/></dawn></pack></menu_levels>
</levels>)";

class DeveloperMenuGlTest : public OptionScreensFixture {
protected:
    // The level list with the given id in the co-op pack's second place.
    void useLevels(int32_t secondCoopLevel) {
        // The %d grows to at most 11 characters, a net gain of 9, so 16 spare bytes hold any
        // int32_t.
        char text[sizeof kDeveloperLevels + 16];
        std::snprintf(text, sizeof text, kDeveloperLevels, secondCoopLevel);
        // The + 1 copies the terminating zero, which the parser needs because it is given no
        // length.
        m_levels.assign(text, text + std::strlen(text) + 1);
        levelsDocument.clear();
        levelsDocument.parse<0>(m_levels.data());
    }
    // A missing popup or label comes back as a text, so a failed comparison says which one was
    // absent instead of crashing.
    static std::string popupText(engine::Node* menu, int32_t tag) {
        auto* popup = dynamic_cast<engine::ui::PopupLayer*>(menu->findChildByTag(100));
        if (!popup)
            return "(no popup)";
        auto* label = dynamic_cast<engine::LabelBMFont*>(popup->layoutRoot()->findChildByTag(tag));
        return label ? label->getText() : "(no label)";
    }
    static std::string progress(engine::Node* menu) {
        auto* label =
            dynamic_cast<engine::LabelBMFont*>(menu->findChildByTag(DeveloperMenuLayer::kProgressTag));
        return label ? label->getText() : "";
    }
    // The parser works in place and leaves the document pointing into this text, so it must
    // outlive useLevels().
    std::vector<char> m_levels;
};

TEST_F(DeveloperMenuGlTest, LoadsEveryLevelOnceAFrameAndSaysSoWhenAllLoaded) {
    useLevels(2);
    DeveloperMenuLayer* menu = show(DeveloperMenuLayer::create(world), 25);
    // Level 7 differs from the level 1 the fixture loads, so the last checks can tell a restored
    // backdrop from a default one.
    world->loadLevel(7);
    menu->onPadItemActivated(0, engine::PadButton::A);
    // Two story, two co-op, one multiplayer and one menu level. The intro's level 3 is left out,
    // and repeated ids are kept: 1, 2, 101, 2, 201, 1.
    ASSERT_EQ(menu->queue().size(), 6u);
    EXPECT_EQ(menu->backdropLevel(), 7);
    // "One" is absent because the label already reads "Two" after the first frame. Five labels and
    // then the popup make six frames for six levels.
    const std::vector<std::string> next = {"Two", "Pair", "Gone", "Melee", "Backdrop"};
    for (size_t step = 0; step < next.size(); ++step) {
        frame();
        EXPECT_EQ(progress(menu), "LOADING LEVEL: " + next[step]) << "after frame " << step + 1;
        EXPECT_EQ(menu->findChildByTag(100), nullptr);
    }
    frame();
    EXPECT_EQ(popupText(menu, 0), "ALL LEVELS LOAD SUCCESSFULLY!");
    EXPECT_EQ(popupText(menu, 1), "WOOHOO!");
    EXPECT_EQ(progress(menu), "");
    EXPECT_EQ(world->m_level->levelNumber, 7) << "the backdrop is back";
    EXPECT_TRUE(menu->locked);
}

TEST_F(DeveloperMenuGlTest, StopsAtTheFirstLevelThatFailsAndNamesIt) {
    // No level 555 exists, and it stands fourth in the queue after One, Two and Pair, hence the
    // four frames below.
    useLevels(555);
    DeveloperMenuLayer* menu = show(DeveloperMenuLayer::create(world), 25);
    menu->loadAllLevelsPressed(menu);
    for (int32_t step = 0; step < 4; ++step)
        frame();
    EXPECT_EQ(popupText(menu, 0), "LEVEL LOAD FAILED!");
    EXPECT_EQ(popupText(menu, 1), "LEVEL ID: 555 - LEVEL NAME: Gone - COOP? YES");
    // The levels behind the failed one are dropped, and the backdrop returns to level 1.
    EXPECT_TRUE(menu->queue().empty());
    EXPECT_EQ(world->m_level->levelNumber, 1);
    // A damaged file fails the same way.
    std::filesystem::create_directories(tree.path("levels"));
    // The stream is a temporary, so the file is written and closed before the load below reads it.
    std::ofstream(tree.path("levels/level555.dat"), std::ios::binary) << "QLVL not a level at all";
    engine::FileUtils::instance()->addSearchPath(tree.path("") + "/");
    EXPECT_FALSE(DeveloperMenuLayer::testLevelLoad(world, 555));
    // The search paths belong to a shared instance, so the temporary folder must not stay for
    // later tests.
    engine::FileUtils::instance()->removeSearchPath(tree.path("") + "/");
}

TEST_F(DeveloperMenuGlTest, SmokePicture) {
    useLevels(2);
    DeveloperMenuLayer* menu = show(DeveloperMenuLayer::create(world), 25);
    run(0.3f);
    menu->loadAllLevelsPressed(menu);
    // One frame into a queue of six, so the picture shows the check still running.
    frame();
    EXPECT_GT(inkOfPicture("developer"), 10000);
}

} // namespace
