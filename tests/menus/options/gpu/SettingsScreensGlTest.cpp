/*
 * Checks the graphics switches and the key bindings, above all when a change reaches DesktopConfig
 * and config.ini. Bloom and vsync are stored at once, the HD setting waits for its popup, and a
 * captured key is stored as soon as it is pressed. Pad, key and popup handlers are called
 * directly, and frames run where a popup or a slide needs time. DesktopConfig is shared, so passes
 * that need default keys assign a fresh one before they open the layer, which also sets its save
 * count back to 0.
 */
#include "tests/menus/options/gpu/OptionScreensFixture.h"

#include "engine/core/input/InputEvent.h"
#include "engine/scene/menus/MenuItem.h"
#include "menus/options/GraphicsMenuLayer.h"
#include "menus/options/KeyBindingsLayer.h"
#include "menus/options/OptionsMenuLayer.h"
#include "ui/controls/ControlToggle.h"
#include "ui/screens/PopupLayer.h"

namespace {

// A popup button as the popup hands it to its callback: its tag is its index.
engine::Node* popupButton(int32_t index) {
    engine::Node* button = engine::Node::create();
    button->setTag(index);
    return button;
}

bool configHas(const std::string& text, const std::string& line) {
    // The line breaks on both sides demand a whole line, so "restart = r" does not match "restart
    // = return". The line must follow another one to be found.
    return text.find("\n" + line + "\n") != std::string::npos;
}

class GraphicsMenuGlTest : public OptionScreensFixture {
protected:
    GraphicsMenuLayer* open() { return show(GraphicsMenuLayer::create(world), 31); }
};

TEST_F(GraphicsMenuGlTest, BloomAndVsyncAreWrittenToTheConfigurationAtOnce) {
    struct Case {
        GraphicsMenuLayer::Switch which;
        std::string line;
    };
    const Case cases[] = {
        {GraphicsMenuLayer::Bloom, "bloom = false"},
        {GraphicsMenuLayer::Vsync, "vsync = false"},
    };
    // The fixture turns bloom off, so it is turned on before the layer is created and the switch
    // starts in the on position.
    bloomEnabled = 1;
    GraphicsMenuLayer* menu = open();
    for (const Case& c : cases) {
        engine::ui::ControlToggle* toggle = menu->toggle(c.which);
        ASSERT_TRUE(toggle->isOn);
        // The values of Switch double as the pad tags of their rows.
        menu->onPadItemActivated(c.which, engine::PadButton::A);
        EXPECT_FALSE(toggle->isOn);
        // No frame has run since the press, so the file must have been written within the handler.
        EXPECT_TRUE(configHas(configText(), c.line)) << configText();
    }
    EXPECT_EQ(bloomEnabled, 0);
    EXPECT_FALSE(DesktopConfig::instance()->vsync);
    bloomEnabled = 0;
}

TEST_F(GraphicsMenuGlTest, TheFullScreenSwitchShowsTheModeTheWindowReallyHas) {
    // No window here takes the change: the mode stays windowed, and so does the switch.
    GraphicsMenuLayer* menu = open();
    // The fixture starts in windowed mode, so the switch is off at first.
    engine::ui::ControlToggle* fullscreen = menu->toggle(GraphicsMenuLayer::Fullscreen);
    ASSERT_FALSE(fullscreen->isOn);
    menu->onPadItemActivated(GraphicsMenuLayer::Fullscreen, engine::PadButton::A);
    EXPECT_FALSE(fullscreen->isOn);
    EXPECT_EQ(DesktopConfig::instance()->mode, engine::DisplaySettings::Windowed);
    EXPECT_EQ(DesktopConfig::instance()->saveCount(), 0u) << "nothing changed, nothing written";
}

TEST_F(GraphicsMenuGlTest, TheHdSettingChangesOnlyOnceTheRestartPopupIsAcknowledged) {
    // The first pass confirms with the popup's button, the second with the back key.
    for (bool byBackKey : {false, true}) {
        // The first pass leaves HD off, so it is set again before the layer reads it.
        DesktopConfig::instance()->hd = true;
        GraphicsMenuLayer* menu = open();
        engine::ui::ControlToggle* hd = menu->toggle(GraphicsMenuLayer::Hd);
        // A touch flips the picture at once and opens the popup; the stored value waits.
        hd->setOn(false);
        EXPECT_TRUE(DesktopConfig::instance()->hd);
        ASSERT_NE(menu->findChildByTag(100), nullptr);
        EXPECT_TRUE(menu->popupShown());
        EXPECT_TRUE(menu->locked);
        // A second activation while the popup is open adds nothing.
        const auto children = menu->getChildCount();
        // The menu is locked by now, so the child count shows that no second popup was stacked on
        // the first.
        menu->onPadItemActivated(GraphicsMenuLayer::Hd, engine::PadButton::A);
        EXPECT_EQ(menu->getChildCount(), children);
        // Gives the popup time to open before it gets its answer.
        run(1.0f);
        auto* popup = dynamic_cast<engine::ui::PopupLayer*>(menu->findChildByTag(100));
        ASSERT_NE(popup, nullptr);
        if (byBackKey)
            popup->onSystemKey(1); // the popup's back key applies the change as OK does
        else
            popup->onButtonDown(0, engine::PadButton::A); // OK, the one button, has the focus
        // The popup also needs time to close; only then is tag 100 free and the menu unlocked.
        run(1.0f);
        EXPECT_FALSE(DesktopConfig::instance()->hd) << "by back key " << byBackKey;
        EXPECT_TRUE(configHas(configText(), "hd = false"));
        EXPECT_FALSE(hd->isOn);
        EXPECT_EQ(menu->findChildByTag(100), nullptr);
        EXPECT_FALSE(menu->locked);
        menu->removeFromParentWithCleanup(true);
    }
}

TEST_F(GraphicsMenuGlTest, TheTitlesBackButtonAndThePadLeaveForTheOptions) {
    GraphicsMenuLayer* menu = open();
    // The pad walks the four switches without wrapping.
    for (int32_t step = 0; step < 5; ++step)
        menu->handlePadKey(-1, engine::PadButton::Down);
    // Five steps are more than four rows need. With wrapping, a walk from row 0 would end on row 1
    // instead of 3.
    EXPECT_EQ(menu->item(menu->focusedItem())->tag, 3);
    menu->handlePadKey(-1, engine::PadButton::Left);
    EXPECT_EQ(menu->item(menu->focusedItem())->tag, 3);
    engine::Node* title = menu->findChildByTag(106);
    ASSERT_NE(title, nullptr);
    auto* back = dynamic_cast<engine::MenuItem*>(title->findChildByTag(100)->findChildByTag(0));
    ASSERT_NE(back, nullptr);
    // Presses the title's own button, so the path from the button to the layer's back handling is
    // covered too.
    back->activate();
    EXPECT_TRUE(menu->leaving());
    run(0.3f);
    EXPECT_EQ(child(31), nullptr);
    auto* options = dynamic_cast<OptionsMenuLayer*>(child(20));
    ASSERT_NE(options, nullptr);
    // The hub gets this screen's tag 31 and so puts the focus on entry 12, which leads here.
    EXPECT_EQ(options->item(options->focusedItem())->tag, 12);
}

TEST_F(GraphicsMenuGlTest, SmokePicture) {
    open();
    run(0.3f);
    EXPECT_GT(inkOfPicture("graphics"), 10000);
}

class KeyBindingsGlTest : public OptionScreensFixture {
protected:
    KeyBindingsLayer* open() { return show(KeyBindingsLayer::create(world), 39); }
    static bool menuKeysBound() {
        // Return, scancode 40, stands in for the whole set of menu keys.
        return engine::inputKeyBindings()[40].kind != engine::InputEvent::kUnbound;
    }
    static std::string keyText(KeyBindingsLayer* layer, int32_t row) {
        // The text is empty in two cases: while the row waits for a key, and when it has none. The
        // action's colour tells them apart.
        return layer->keyLabel(row)->getText();
    }
    static engine::Color3B actionColour(KeyBindingsLayer* layer, int32_t row) {
        return layer->actionLabel(row)->getColor();
    }
};

// Each case starts a capture with Return on the focused row and then presses one more key. A key
// with a name is stored and taken from the row that had it; Escape or a key without a name leaves
// everything as it was.
TEST_F(KeyBindingsGlTest, ReturnCapturesTheNextKeyWhichTakesItFromTheFirstOtherRowWithIt) {
    struct Case {
        const char* name;
        int32_t row;
        int32_t scancode;
        const char* keyAfter;   // the row's configured key afterwards
        const char* shown;      // what the row shows of it
        int32_t robbedRow;      // the row that lost the key, or -1
        const char* configLine; // a line config.ini holds afterwards
    };
    // In the first case row 1 takes K, so row 19 ends without a key. The last two rows keep their
    // old key and have no configuration line, which marks them as cancelled.
    const Case cases[] = {
        {"player 1 fly to K, taken from player 4 down", 1, 14, "k", "K", 19, "player1_jump = k"},
        {"player 2 left to D, taken from player 2 right", 7, 7, "d", "D", 8, "player2_left = d"},
        {"restart to Z, nobody had it", 21, 29, "z", "Z", -1, "restart = z"},
        {"escape cancels", 6, 41, "w", "W", -1, nullptr},
        {"a key without a name cancels", 2, 69, "left", "Left arrow", -1, nullptr},
    };
    for (const Case& c : cases) {
        // Starts each case from the default keys, so a key taken in one case is back with its
        // owner in the next.
        SCOPED_TRACE(c.name);
        *DesktopConfig::instance() = DesktopConfig();
        KeyBindingsLayer* layer = open();
        // Only the cancelled cases compare with this, since a successful capture changes the text.
        const std::string before = keyText(layer, c.row);
        layer->focusItem(layer->row(c.row));
        layer->onKeyDown(0, 40);
        ASSERT_TRUE(layer->capturing());
        EXPECT_EQ(layer->captureIndex(), c.row);
        // While a capture runs the menu keys are unbound, so the next key is taken as a binding
        // and does not also move the menu. Both outcomes must bind them again.
        EXPECT_FALSE(menuKeysBound());
        EXPECT_EQ(keyText(layer, c.row), "");
        EXPECT_EQ(actionColour(layer, c.row), KeyBindingsLayer::kWaitingColour);
        // This one press ends the capture, whether the key is accepted or refused.
        layer->onKeyDown(0, c.scancode);
        EXPECT_FALSE(layer->capturing());
        EXPECT_TRUE(menuKeysBound());
        EXPECT_EQ(DesktopConfig::instance()->keyNameForAction(c.row), c.keyAfter);
        // A finished or cancelled capture leaves no waiting colour behind.
        EXPECT_EQ(actionColour(layer, c.row), KeyBindingsLayer::kNormalColour);
        EXPECT_EQ(keyText(layer, c.row), c.shown);
        if (c.configLine) {
            EXPECT_TRUE(configHas(configText(), c.configLine)) << configText();
        } else {
            EXPECT_EQ(keyText(layer, c.row), before);
            // A cancelled capture must not write the file, not even with unchanged values.
            EXPECT_EQ(DesktopConfig::instance()->saveCount(), 0u);
        }
        if (c.robbedRow >= 0) {
            // The row that lost its key holds the unmapped name in the configuration but shows an
            // empty text, in the colour for missing keys.
            EXPECT_EQ(DesktopConfig::instance()->keyNameForAction(c.robbedRow), unmappedKeyName);
            EXPECT_EQ(keyText(layer, c.robbedRow), "");
            EXPECT_EQ(actionColour(layer, c.robbedRow), KeyBindingsLayer::kUnboundColour);
        }
        layer->removeFromParentWithCleanup(true);
    }
}

TEST_F(KeyBindingsGlTest, TheBackKeyAsksWhileAKeyIsUnmappedButATapOutsideDoesNot) {
    KeyBindingsLayer* layer = open();
    // Escape outside a capture is the back key: with every key named it leaves at once.
    EXPECT_TRUE(DesktopConfig::instance()->keysAreKnown());
    // Giving K to row 1 leaves player 4's down without a key, the state in which the back key has
    // to ask.
    layer->focusItem(layer->row(1));
    layer->onKeyDown(0, 40);
    layer->onKeyDown(0, 14); // K from player 4's down
    layer->onSystemKey(1);
    EXPECT_FALSE(layer->leaving());
    auto* popup = dynamic_cast<engine::ui::PopupLayer*>(layer->findChildByTag(100));
    ASSERT_NE(popup, nullptr);
    // The layer stays where it is until the popup is answered.
    EXPECT_TRUE(layer->missingPopupShown());
    // While it is open, keys start no capture.
    layer->onKeyDown(0, 40);
    EXPECT_FALSE(layer->capturing());
    // CANCEL, which has the focus, stays.
    run(1.0f);
    // The first button has the focus, so A alone means CANCEL.
    popup->onButtonDown(0, engine::PadButton::A);
    EXPECT_FALSE(layer->leaving());
    run(1.5f);
    EXPECT_EQ(layer->findChildByTag(100), nullptr);
    // A tap outside the panel leaves without asking.
    tap(layer, 5.0f, 5.0f);
    EXPECT_TRUE(layer->leaving());
    // Player 4's down is still unmapped here, so the missing popup comes from the way of leaving
    // and not from repaired keys.
    EXPECT_EQ(layer->findChildByTag(100), nullptr);
    run(0.3f);
    auto* options = dynamic_cast<OptionsMenuLayer*>(child(20));
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->item(options->focusedItem())->tag, 13);
}

TEST_F(KeyBindingsGlTest, TheResetRowRestoresTheDefaultKeysOnlyAfterOk) {
    // The numbers are button tags as the popup's callback gets them: 0 is CANCEL and 2 is OK.
    for (int32_t button : {0, 2}) {
        SCOPED_TRACE(button == 2 ? "OK" : "CANCEL");
        *DesktopConfig::instance() = DesktopConfig();
        // Changes a restart, a back and a player key, so the reset is seen to reach each kind. The
        // value in playerKeys[0][4] is what row 1 shows as its key.
        DesktopConfig::instance()->restartKey = "t";
        DesktopConfig::instance()->backKey = "q";
        DesktopConfig::instance()->playerKeys[0][4] = "k";
        KeyBindingsLayer* layer = open();
        // Row 22 comes after the last key row, restart in row 21, and has no key of its own.
        // Pressing it opens the popup and starts no capture.
        layer->focusItem(layer->row(22));
        layer->onKeyDown(0, 44);
        EXPECT_FALSE(layer->capturing());
        ASSERT_TRUE(layer->resetPopupShown());
        ASSERT_NE(layer->findChildByTag(100), nullptr);
        // Calls the popup's callback directly, so the pass needs no frames for the popup to open
        // or close.
        layer->onResetConfirmed(popupButton(button), 256);
        const DesktopConfig& config = *DesktopConfig::instance();
        if (button == 2) {
            EXPECT_EQ(config.backKey, "escape");
            EXPECT_EQ(config.restartKey, "r");
            EXPECT_EQ(config.keyNameForAction(1), "up");
            // The label names the key as the keyboard shows it.
            EXPECT_EQ(keyText(layer, 1), "Up arrow");
            EXPECT_TRUE(configHas(configText(), "restart = r"));
        } else {
            EXPECT_EQ(config.restartKey, "t");
            EXPECT_EQ(config.keyNameForAction(1), "k");
            // After CANCEL the changed keys stay and nothing is written.
            EXPECT_EQ(config.saveCount(), 0u);
        }
        layer->removeFromParentWithCleanup(true);
    }
}

TEST_F(KeyBindingsGlTest, ThePictureNamesEachKeyAsTheKeyboardShowsIt) {
    // The fixture assigns a default configuration, so the picture lists the default keys on each
    // run.
    open();
    run(0.3f);
    frame();
    EXPECT_TRUE(golden::matchesGolden("key-bindings", picture()));
}

} // namespace
