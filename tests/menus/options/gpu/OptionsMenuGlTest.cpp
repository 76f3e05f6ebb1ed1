/*
 * Checks the options hub: which entries it lists, where its focus starts, and how it hands over to
 * the next screen. A choice first becomes pending while the hub slides out for a quarter second;
 * only then does the hub leave the scene and the chosen screen take its place. Tests therefore
 * look at the scene both before and after that time. Screens of other families are fakes that note
 * their name and argument in madeLayers. The developer flag and the volume live in shared
 * instances, so tests that turn the flag on turn it off again.
 */
#include "tests/menus/options/gpu/OptionScreensFixture.h"

#include "engine/core/containers/Array.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItemLabel.h"
#include "engine/scene/sprites/Sprite.h"
#include "menus/options/DeveloperMenuLayer.h"
#include "menus/options/GraphicsMenuLayer.h"
#include "menus/options/KeyBindingsLayer.h"
#include "menus/options/LanguageMenuLayer.h"
#include "menus/options/OptionsMenuLayer.h"
#include "services/gamedata/GameData.h"
#include "ui/controls/ControlSlider.h"

#include <filesystem>

namespace {

class OptionsMenuGlTest : public OptionScreensFixture {
protected:
    OptionsMenuLayer* openHub(int32_t returnTag = 0) {
        return show(OptionsMenuLayer::create(world, returnTag), 20, 0);
    }
    // The pad tags of the hub's entries, top to bottom, and their texts.
    static std::vector<int32_t> entryTags(OptionsMenuLayer* hub) {
        // Tags are collected in child order, so comparing the vectors checks the order of the
        // entries as well as their presence.
        std::vector<int32_t> tags;
        for (engine::Object* object : *hub->entries()->getChildren())
            tags.push_back(hub->item(static_cast<engine::Node*>(object))->tag);
        return tags;
    }
    static int32_t focusedTag(OptionsMenuLayer* hub) {
        // Without a focus the result is -1, which no entry uses, so the comparison fails instead
        // of following a null pointer.
        return hub->focusedItem() ? hub->item(hub->focusedItem())->tag : -1;
    }
};

TEST_F(OptionsMenuGlTest, ListsItsEntriesWithTheDeveloperEntryOnlyInDeveloperMode) {
    struct Case {
        bool developer;
        std::vector<int32_t> tags;
    };
    // The developer entry has pad tag 8 and sits between 2 and 3, so the tags do not rise from top
    // to bottom.
    const Case cases[] = {
        {false, {1, 2, 3, 4, 12, 13}},
        {true, {1, 2, 8, 3, 4, 12, 13}},
    };
    for (const Case& c : cases) {
        // Must be set before the hub is created, which happens anew for each case.
        GameData::instance()->developerMenu = c.developer;
        OptionsMenuLayer* hub = openHub();
        EXPECT_EQ(entryTags(hub), c.tags) << "developer mode " << c.developer;
        // The entries stack downwards in that order.
        float previousY = 1e9f;
        for (engine::Object* object : *hub->entries()->getChildren()) {
            const float y = static_cast<engine::Node*>(object)->getPosition().y;
            EXPECT_LT(y, previousY);
            // The start value of 1e9 lets the first entry pass; each later one must lie strictly
            // below the one before it.
            previousY = y;
        }
        hub->removeFromParentWithCleanup(true);
    }
    // GameData outlives the test, so a flag left on would add an entry to the hub in later tests.
    GameData::instance()->developerMenu = false;
}

TEST_F(OptionsMenuGlTest, FocusesTheEntryOfTheScreenItCameBackFrom) {
    struct Case {
        int32_t returnTag;
        bool developer;
        int32_t focused;
    };
    // The number is the tag of the screen just left, such as 34 for the language list, which leads
    // to entry 3. Tag 25 finds entry 8 only in developer mode; without it, and for the unknown
    // 999, the focus falls back to the first entry.
    const Case cases[] = {
        {0, false, 1},   {19, false, 1}, {35, false, 2}, {34, false, 3},  {31, false, 12},
        {39, false, 13}, {25, true, 8},  {25, false, 1}, {999, false, 1},
    };
    for (const Case& c : cases) {
        GameData::instance()->developerMenu = c.developer;
        OptionsMenuLayer* hub = openHub(c.returnTag);
        EXPECT_EQ(focusedTag(hub), c.focused) << "return tag " << c.returnTag;
        hub->removeFromParentWithCleanup(true);
    }
    GameData::instance()->developerMenu = false;
}

TEST_F(OptionsMenuGlTest, EachEntryPutsItsScreenInItsPlaceOnceTheHubHasLeft) {
    struct Case {
        int32_t padTag;
        int32_t tag;
        std::string made; // the other family's layer, or empty for one of ours
    };
    const Case cases[] = {
        {1, 19, "StatisticsMenuLayer 0"},
        {2, 35, "AchievementTableViewLayer 1"},
        {3, 34, ""},
        {8, 25, ""},
        {12, 31, ""},
        {13, 39, ""},
    };
    // Entry 8 exists only in developer mode, and the table below presses it.
    GameData::instance()->developerMenu = true;
    for (const Case& c : cases) {
        madeLayers.clear();
        OptionsMenuLayer* hub = openHub();
        // The scene lets go of the hub when it leaves, so this extra reference keeps the pointer
        // valid for the getParent() check after the slide. The release() below balances it.
        hub->retain();
        hub->onPadItemActivated(c.padTag, engine::PadButton::A);
        // A second press while leaving opens nothing more.
        hub->onPadItemActivated(1, engine::PadButton::A);
        // 0.2 seconds is still inside the quarter-second slide; the further 0.1 below takes it
        // past the end.
        run(0.2f);
        EXPECT_EQ(hub->getParent(), scene) << "the hub is still sliding";
        EXPECT_EQ(child(c.tag), nullptr);
        run(0.1f);
        EXPECT_EQ(hub->getParent(), nullptr);
        hub->release();
        engine::Node* next = child(c.tag);
        ASSERT_NE(next, nullptr) << "pad tag " << c.padTag;
        EXPECT_EQ(next->getZOrder(), 1);
        // Exactly one note is expected, so a statistics screen opened by the second press would
        // show up here as well.
        if (!c.made.empty())
            EXPECT_EQ(madeLayers, std::vector<std::string>{c.made});
        else
            EXPECT_TRUE(madeLayers.empty());
        // Tags 19 and 35 are fakes already identified through madeLayers; the others must be of
        // the real layer's type.
        switch (c.tag) {
        case 34:
            EXPECT_NE(dynamic_cast<LanguageMenuLayer*>(next), nullptr);
            break;
        case 25:
            EXPECT_NE(dynamic_cast<DeveloperMenuLayer*>(next), nullptr);
            break;
        case 31:
            EXPECT_NE(dynamic_cast<GraphicsMenuLayer*>(next), nullptr);
            break;
        case 39:
            EXPECT_NE(dynamic_cast<KeyBindingsLayer*>(next), nullptr);
            break;
        default:
            break;
        }
        // The next pass opens a hub in the same scene, so this screen must be gone first.
        next->removeFromParentWithCleanup(true);
        frame();
    }
    GameData::instance()->developerMenu = false;
}

TEST_F(OptionsMenuGlTest,
       BackTheTitlesButtonAndATapOutsideThePanelReturnToTheMainMenuAndTheExitWritesTheSave) {
    // The ways are the system's back key, the pad's B, the title's button, and a tap in the
    // corner.
    for (int32_t way = 0; way < 4; ++way) {
        madeLayers.clear();
        OptionsMenuLayer* hub = openHub();
        run(0.3f);
        if (way == 0)
            hub->onSystemKey(1);
        else if (way == 1)
            hub->onButtonDown(0, engine::PadButton::B);
        else if (way == 2) {
            // The title's back button, as on the screens the hub leads to.
            engine::Node* title = hub->findChildByTag(106);
            ASSERT_NE(title, nullptr);
            // The title with tag 106 holds a child with tag 100, and the back button is that
            // child's item 0.
            auto* back = dynamic_cast<engine::MenuItem*>(title->findChildByTag(100)->findChildByTag(0));
            ASSERT_NE(back, nullptr);
            back->activate();
        } else {
            // A tap on the panel's empty middle does nothing; one in the corner is back.
            tap(hub, 640.0f, 300.0f);
            EXPECT_EQ(hub->pending(), OptionsMenuLayer::None);
            tap(hub, 5.0f, 5.0f);
        }
        // Whichever way was taken, the hub only records Back at first; the main menu appears after
        // the slide.
        EXPECT_EQ(hub->pending(), OptionsMenuLayer::Back);
        SaveManager::instance().setMasterVolume(0.25f);
        run(0.3f);
        // made() joins the name and the argument, so the 20 is the mode the hub passes to the main
        // menu's maker.
        EXPECT_EQ(madeLayers, std::vector<std::string>{"MainMenuLayer 20"});
        engine::Node* menu = child(6);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->getZOrder(), 1);
        EXPECT_EQ(child(20), nullptr);
        menu->removeFromParentWithCleanup(true);
    }
    EXPECT_TRUE(std::filesystem::exists(tree.path("xdg/Quillow/data/save_1.bin")));
}

TEST_F(OptionsMenuGlTest, ThePadMovesTheVolumeWhileItsKeyIsHeldOnTheSlider) {
    OptionsMenuLayer* hub = openHub();
    hub->slider()->setValue(0.5f);
    // Left and Right move the volume only while the slider's thumb has the focus.
    hub->focusItem(hub->slider()->getThumbSprite());
    hub->onButtonDown(0, engine::PadButton::Right);
    run(0.25f);
    // A held key moves the full range in one second, so 0.25 seconds take 0.5 to 0.75. One frame
    // is about 0.017, and the tolerance of 0.03 allows for less than two.
    EXPECT_NEAR(GameData::instance()->masterVolume, 0.75f, 0.03f);
    EXPECT_NEAR(SaveManager::instance().masterVolume(), GameData::instance()->masterVolume, 1e-6f);
    run(1.0f);
    // Another second would lead to about 1.75, but the value stops at the top of the range.
    EXPECT_FLOAT_EQ(GameData::instance()->masterVolume, 1.0f);
    // Right was the key held, yet the release of Y stops the movement too.
    hub->onButtonUp(0, engine::PadButton::Y);
    EXPECT_EQ(hub->sliderSpeed(), 0.0f);
    hub->onButtonDown(0, engine::PadButton::Left);
    run(0.5f);
    hub->onButtonUp(0, engine::PadButton::Left);
    // Kept to show that the volume stands still once the key is up: half a second later it must be
    // unchanged.
    const float held = GameData::instance()->masterVolume;
    EXPECT_NEAR(held, 0.5f, 0.03f);
    run(0.5f);
    EXPECT_FLOAT_EQ(GameData::instance()->masterVolume, held);
    // Left and right on an entry move nothing.
    hub->focusItem(hub->entry(1));
    hub->onButtonDown(0, engine::PadButton::Right);
    EXPECT_EQ(hub->sliderSpeed(), 0.0f);
    // Right held on the slider, Down to the entry below, Right let go: the volume stops.
    hub->slider()->setValue(0.25f);
    hub->focusItem(hub->slider()->getThumbSprite());
    hub->onButtonDown(0, engine::PadButton::Right);
    hub->onButtonDown(0, engine::PadButton::Down);
    // Ensures that the release of Right below arrives while an entry, not the slider, has the
    // focus.
    ASSERT_NE(hub->focusedItem(), hub->slider()->getThumbSprite());
    hub->onButtonUp(0, engine::PadButton::Down);
    hub->onButtonUp(0, engine::PadButton::Right);
    run(0.5f);
    EXPECT_FLOAT_EQ(GameData::instance()->masterVolume, 0.25f) << "the volume ran on";
}

TEST_F(OptionsMenuGlTest, TheChildrenComeDownFromAboveTheWindowInAQuarterSecond) {
    // Added by hand and not with show(), which would run a frame and move the children before
    // their start is measured.
    OptionsMenuLayer* hub = OptionsMenuLayer::create(world, 0);
    // Hidden before the first frame: 640 points and half the window above its place.
    const float home = hub->entries()->getPosition().y - 360.0f - 640.0f;
    // The resting place is y 296, so the entries start at 296 + 360 + 640 = 1296.
    EXPECT_FLOAT_EQ(home, 360.0f - 64.0f);
    scene->addChildWithZAndTag(hub, 0, 20);
    run(0.125f);
    const float halfway = hub->entries()->getPosition().y;
    EXPECT_GT(halfway, home);
    // home + 1000 is the starting height, so halfway through the slide the entries must have left
    // it without having arrived.
    EXPECT_LT(halfway, home + 1000.0f);
    run(0.2f);
    EXPECT_FLOAT_EQ(hub->entries()->getPosition().y, home);
}

TEST_F(OptionsMenuGlTest, TheCreditsChangeTheSceneAtOnceEvenDuringASlideOut) {
    OptionsMenuLayer* hub = openHub();
    // Starts a slide out, during which a second entry press would be ignored; the credits still go
    // through.
    hub->statisticsPressed(hub);
    hub->creditsPressed(hub);
    // No frame runs in between, so the new scene is still waiting in the director.
    ASSERT_NE(director()->getNextScene(), nullptr);
}

TEST_F(OptionsMenuGlTest, ThePictureShowsTheTitleWithItsBackButtonOverTheList) {
    openHub();
    // The slide must be over, since a stored picture can only match children at rest.
    run(0.3f);
    frame();
    EXPECT_TRUE(golden::matchesGolden("options-hub", picture()));
}

} // namespace
