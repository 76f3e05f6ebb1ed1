/*
 * Shows four display switches and carries each change to the window, the running game and the
 * stored configuration. init builds a label and a switch for each setting and links them for the
 * pad; touch and pad then meet in the same handlers, because setting a switch reports a changed
 * value. That also happens when the code itself corrects a switch, so such corrections run under a
 * guard that makes the handlers return at once. The HD setting takes a longer way: a popup comes
 * first, and only its answer changes the configuration. Leaving starts a slide, and update hands
 * over to the options when it is done.
 */
#include "menus/options/GraphicsMenuLayer.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/input/Touch.h"
#include "engine/core/runtime/EGLView.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItemLabel.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/LabelBMFont.h"
#include "menus/common/MenuTitleTags.h"
#include "services/audio/SoundEvents.h"
#include "services/config/DesktopConfig.h"
#include "services/localisation/Localisation.h"
#include "services/start/StartState.h"
#include "services/util/LayoutLoading.h"
#include "ui/controls/ControlToggle.h"
#include "ui/screens/PopupLayer.h"

namespace {

// The window view when the director draws through one (not in tests without a window).
engine::EGLView* graphicsWindowView() {
    return dynamic_cast<engine::EGLView*>(engine::Director::instance()->getView());
}

// Shows a switch's state without running its handler again.
struct ToggleSync {
    // Works by scope: the flag is up from construction to the end of the block, on every way out
    // of it. Guards must not be nested on one flag, since the inner one would lower it too early.
    explicit ToggleSync(bool& flag) : flag(flag) { flag = true; }
    ~ToggleSync() { flag = false; }
    bool& flag;
};

// One flag for all four handlers; each of them checks it before acting.
bool graphicsSyncing = false;

} // namespace

GraphicsMenuLayer* GraphicsMenuLayer::create(World* world) {
    return engine::initAndAutorelease(new GraphicsMenuLayer, [world](GraphicsMenuLayer* layer) {
        layer->m_world = world;
        return layer->init();
    });
}

bool GraphicsMenuLayer::init() {
    if (!Layer::init()) {
        return false;
    }
    enableInput();
    m_popupShown = false;
    const engine::Size size = engine::engineWindowSize();
    const float w = size.width;
    const float h = size.height;

    if (engine::Node* panel = loadLayoutFile("menu-language.ccbi", nullptr)) {
        panel->setPosition(engine::Point(w * 0.5f, h * 0.5f));
        addChildWithZAndTag(panel, 0, kPanelTag);
    }
    if (engine::Node* title = loadLayoutFile("menu-title.ccbi", this)) {
        title->setPosition(engine::Point(w * 0.5f, h));
        if (auto* label = dynamic_cast<engine::LabelBMFont*>(title->findChildByTag(MenuTitleTags::kTitle))) {
            label->setTextUTF8(localizedText("GRAPHICS"), true);
        }
        if (engine::Node* counter = title->findChildByTag(MenuTitleTags::kCounter)) {
            counter->setVisible(false);
        }
        addChildWithZAndTag(title, 0, kTitleTag);
    }

    const DesktopConfig& config = *DesktopConfig::instance();
    struct Row {
        const char* key;
        bool on;
        engine::ui::ControlHandler handler;
    };
    // The order must match the Switch enum, because the row number becomes the index in m_toggles
    // and the pad number of the switch.
    const Row rows[] = {
        {"FULLSCREEN", config.mode == engine::DisplaySettings::Fullscreen,
         static_cast<engine::ui::ControlHandler>(&GraphicsMenuLayer::onFullscreenToggled)},
        {"BLOOM", bloomEnabled != 0,
         static_cast<engine::ui::ControlHandler>(&GraphicsMenuLayer::onBloomToggled)},
        {"VSYNC", config.vsync, static_cast<engine::ui::ControlHandler>(&GraphicsMenuLayer::onVsyncToggled)},
        {"HD_GRAPHICS", config.hd, static_cast<engine::ui::ControlHandler>(&GraphicsMenuLayer::onHdToggled)},
    };
    engine::Menu* menu = engine::Menu::create();
    float gap = 0.0f;
    for (size_t i = 0; i < 4 && menu; ++i) {
        engine::LabelBMFont* label =
            engine::LabelBMFont::create(localizedText(rows[i].key), localizedFontFile());
        if (!label) {
            // The entry in m_toggles stays null for a row that could not be built, and the later
            // code checks for that.
            continue;
        }
        engine::MenuItemLabel* item = engine::MenuItemLabel::create(label, nullptr, nullptr);
        // Display only: disabled, in its own colour.
        item->setDisabledColor(label->getColor());
        item->setEnabled(false);
        menu->addChild(item);
        const engine::Rect box = label->getBoundingBox();
        // One label height between the rows leaves room for the switch that hangs under each
        // label.
        if (i == Hd) {
            gap = box.size.height;
        }
        engine::ui::ControlToggle* toggle = engine::ui::ControlToggle::create(
            engine::Sprite::createWithFrameName("UI Assets/properties-off.png"),
            engine::Sprite::createWithFrameName("UI Assets/properties-on.png"), rows[i].on);
        if (!toggle) {
            continue;
        }
        // The handler is attached after create has been given the starting state, so building the
        // row cannot run it.
        toggle->addTargetWithActionForControlEvents(this, rows[i].handler,
                                                    engine::ui::ControlEventValueChanged);
        toggle->touchAreaFactor = 1.2f;
        // For a label of 200 by 40 this is (100, -20): centred across the label and half its
        // height below the item's origin, the middle of the gap.
        toggle->setPosition(engine::Point(box.size.width * 0.5f, -box.size.height * 0.5f));
        item->addChild(toggle);
        m_toggles[i] = toggle;
    }
    if (menu) {
        menu->arrangeVertically(gap);
        menu->setPosition(engine::Point(w / 2.5f, h * 0.5f - 96.0f));
        menu->setScale(0.8f);
        addChild(menu);
    }
    // Each switch is linked with the last one that exists, so a missing row leaves no hole:
    // without BLOOM, down from FULLSCREEN goes to VSYNC. The ends are not joined to each other.
    engine::Node* previous = nullptr;
    for (size_t i = 0; i < 4; ++i) {
        engine::Node* toggle = m_toggles[i];
        if (!toggle) {
            continue;
        }
        addItem(toggle, static_cast<int>(i), 0.0f, 0.8f);
        addLink(toggle, kLinkActivate, kKeyActivate, toggle);
        if (previous) {
            addLink(previous, kLinkMove, kKeyDown, toggle);
            addLink(toggle, kLinkMove, kKeyUp, previous);
        }
        previous = toggle;
    }
    if (m_toggles[Fullscreen]) {
        focusItem(m_toggles[Fullscreen]);
    }

    setUpSlideIn();
    playMenuOpenSound();
    scheduleUpdate();
    return true;
}

void GraphicsMenuLayer::onFullscreenToggled(engine::Object* sender, uint32_t) {
    auto* toggle = dynamic_cast<engine::ui::ControlToggle*>(sender);
    if (!toggle || graphicsSyncing) {
        return;
    }
    if (engine::EGLView* view = graphicsWindowView()) {
        // The switch has already moved when its handler runs, so isOn is the state asked for.
        view->toggleFullscreen(toggle->isOn);
    }
    // The view stores the mode only when the display took it: show what the window really is.
    const bool fullscreen = DesktopConfig::instance()->mode == engine::DisplaySettings::Fullscreen;
    if (toggle->isOn != fullscreen) {
        // Without the guard, setOn would run this handler again and ask the view for another
        // change. If full screen is refused, isOn is true and the stored mode is not Fullscreen,
        // so the switch goes back to off and nothing more happens.
        ToggleSync sync(graphicsSyncing);
        toggle->setOn(fullscreen);
    }
}

void GraphicsMenuLayer::onBloomToggled(engine::Object* sender, uint32_t) {
    auto* toggle = dynamic_cast<engine::ui::ControlToggle*>(sender);
    if (!toggle || graphicsSyncing) {
        return;
    }
    // Two copies are kept in step: bloomEnabled, which init reads for the switch, and the
    // configuration, which is saved.
    bloomEnabled = toggle->isOn ? 1 : 0;
    DesktopConfig::instance()->bloom = toggle->isOn;
    DesktopConfig::instance()->save();
}

void GraphicsMenuLayer::onVsyncToggled(engine::Object* sender, uint32_t) {
    auto* toggle = dynamic_cast<engine::ui::ControlToggle*>(sender);
    if (!toggle || graphicsSyncing) {
        return;
    }
    // Without a window view the choice is still stored below.
    if (engine::EGLView* view = graphicsWindowView()) {
        view->setVSync(toggle->isOn);
    }
    DesktopConfig::instance()->vsync = toggle->isOn;
    DesktopConfig::instance()->save();
}

void GraphicsMenuLayer::onHdToggled(engine::Object*, uint32_t) {
    if (graphicsSyncing) {
        return;
    }
    // By touch the switch has already moved at this point, but config.hd still holds the old value
    // until the popup is answered.
    showRestartPopup();
}

void GraphicsMenuLayer::showRestartPopup() {
    // One popup at a time, so that the setting cannot be flipped twice by stacked answers.
    if (m_popupShown) {
        return;
    }
    engine::ui::PopupLayer* popup = engine::ui::PopupLayer::create(
        localizedText("RESTART_REQUIRED"), localizedText("CHANGE_RESTART"), this,
        static_cast<engine::ui::LayoutControlSelector>(&GraphicsMenuLayer::onRestartConfirmed), true);
    if (!popup) {
        return;
    }
    popup->setPosition(engine::Point(0.0f, 0.0f));
    popup->addButton(localizedText("OK"), 1);
    popup->backCloses = true;
    popup->backCallsBack = true;
    popup->linkButtons(1);
    locked = true;
    addChildWithZAndTag(popup, 100, kPopupTag);
    // Set only once the popup exists: if create fails, the next press can try again.
    m_popupShown = true;
}

void GraphicsMenuLayer::onRestartConfirmed(engine::Object*, uint32_t) {
    DesktopConfig& config = *DesktopConfig::instance();
    // The stored value is flipped, not copied from the switch, because the switch may or may not
    // have moved. With hd stored as true, a touch has already shown off while the pad has left it
    // on; both end with hd false and the switch off.
    config.hd = !config.hd;
    config.save();
    if (engine::ui::ControlToggle* toggle = m_toggles[Hd]) {
        // setOn would otherwise reach onHdToggled and ask for the restart popup again.
        ToggleSync sync(graphicsSyncing);
        toggle->setOn(config.hd);
    }
    locked = false;
}

void GraphicsMenuLayer::backPressed(engine::Object*) {
    // Only the first call starts the slide; later ones, from a touch or a key, are ignored.
    if (m_leaving) {
        return;
    }
    startSlideOut();
    m_leaving = true;
}

void GraphicsMenuLayer::update(float dt) {
    applySlide();
    if (m_leaving && slideOutFinished()) {
        returnToOptions(31);
        // Nothing more is done in this frame once the screen has been handed over.
        return;
    }
    if (unlockWithoutPopup()) {
        // Lets the HD switch raise its popup again after the last one has gone.
        m_popupShown = false;
    }
    updateHighlights(dt);
    advanceClock(dt);
}

void GraphicsMenuLayer::onTouchEnded(engine::Touch* touch, void*) {
    // A touch that ends outside the panel counts as going back.
    if (!isOnPanel(touch->getLocation())) {
        backPressed(this);
    }
}

void GraphicsMenuLayer::onSystemKey(int code) {
    if (code == 1) {
        backPressed(this);
    }
}

void GraphicsMenuLayer::onButtonDown(int player, engine::PadButton button) {
    if (button == kKeyBack) {
        onSystemKey(1);
        return;
    }
    handlePadKey(player, button);
}

void GraphicsMenuLayer::onPadItemActivated(int tag, engine::PadButton) {
    if (tag >= Fullscreen && tag <= Vsync) {
        if (engine::ui::ControlToggle* toggle = m_toggles[static_cast<size_t>(tag)]) {
            // No guard here: the handler is meant to run, just as it does for a touch.
            toggle->setOn(!toggle->isOn);
        }
    } else if (tag == Hd) {
        // The switch is left alone until the answer; onRestartConfirmed then sets it.
        showRestartPopup();
    }
}

engine::MenuSelector GraphicsMenuLayer::resolveMenuItemSelector(engine::Object*, const std::string& name) {
    if (name == "backPressed:") {
        return static_cast<engine::MenuSelector>(&GraphicsMenuLayer::backPressed);
    }
    return nullptr;
}
