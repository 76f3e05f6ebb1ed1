/*
 * Builds the options hub from a volume slider and a vertical menu, and links both for the pad
 * before sliding everything in. Taps on entries, pad activation and the back key call the same
 * handlers, and nearly all of these go through leaveWith, which records one pending action and
 * starts the slide-out. update waits for the slide to end, lets carryOut add the next layer to the
 * parent and then removes the hub. The credits skip that path and replace the scene directly. Left
 * and right on the pad only set a slider speed, which update turns into movement.
 */
#include "menus/options/OptionsMenuLayer.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/containers/Array.h"
#include "engine/core/input/Touch.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItemLabel.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/LabelBMFont.h"
#include "engine/scene/textures/TextureCache.h"
#include "engine/scene/transitions/TransitionFade.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "menus/common/MenuLayers.h"
#include "menus/common/MenuTitleTags.h"
#include "menus/options/DeveloperMenuLayer.h"
#include "menus/options/GraphicsMenuLayer.h"
#include "menus/options/KeyBindingsLayer.h"
#include "menus/options/LanguageMenuLayer.h"
#include "play/screens/SceneRouter.h"
#include "save/progress/SaveManager.h"
#include "services/audio/Ambience.h"
#include "services/audio/SoundEvents.h"
#include "services/gamedata/GameData.h"
#include "services/layout/ScreenLayout.h"
#include "services/localisation/Localisation.h"
#include "services/util/LayoutLoading.h"
#include "ui/controls/ControlSlider.h"

#include <algorithm>

namespace {

// One row of the table in init. key is a localisation key or, when localised is false, the text
// itself. focusTag is compared with the returnTag the hub was created with, so that the entry the
// player left through gets the focus again; -1 marks an entry that returns by a scene change and
// has no such tag.
struct OptionsEntry {
    const char* key;
    bool localised;
    int32_t padTag;
    engine::MenuSelector handler;
    int32_t focusTag;
};

} // namespace

OptionsMenuLayer* OptionsMenuLayer::create(World* world, int32_t returnTag) {
    return engine::initAndAutorelease(new OptionsMenuLayer, [&](OptionsMenuLayer* layer) {
        layer->m_world = world;
        return layer->init(returnTag);
    });
}

bool OptionsMenuLayer::init(int32_t returnTag) {
    if (!Layer::init()) {
        return false;
    }
    enableInput();
    m_sliderSpeed = 0.0f;
    engine::TextureCache::instance()->removeUnusedTextures();
    const engine::Size size = engine::engineWindowSize();
    const float w = size.width;
    const float h = size.height;

    // A missing layout does not fail init: the hub then simply has no panel. The panel has no
    // handlers to resolve, hence the null resolver.
    if (engine::Node* panel = loadLayoutFile("menu-options.ccbi", nullptr)) {
        panel->setPosition(engine::Point(w * 0.5f, h * 0.5f));
        addChildWithZAndTag(panel, 0, kPanelTag);
    }
    // The screen's title with its back button, as on the option screens it leads to.
    if (engine::Node* title = loadLayoutFile("menu-title.ccbi", this)) {
        title->setPosition(engine::Point(w * 0.5f, h));
        if (auto* label = dynamic_cast<engine::LabelBMFont*>(title->findChildByTag(MenuTitleTags::kTitle))) {
            label->setTextUTF8(localizedText("OPTIONS"), true);
        }
        if (engine::Node* counter = title->findChildByTag(MenuTitleTags::kCounter)) {
            counter->setVisible(false);
        }
        addChildWithZAndTag(title, 0, kTitleTag);
    }
    if (engine::LabelBMFont* title =
            engine::LabelBMFont::create(localizedText("SOUNDS"), localizedFontFile())) {
        title->setPosition(engine::Point(w * 0.5f, h * 0.5f + 241.92f));
        title->setScale(0.48f);
        addChild(title);
    }

    m_slider = engine::ui::ControlSlider::create(
        engine::Sprite::createWithFrameName("UI Assets/sound-slider-bg.png"),
        engine::Sprite::createWithFrameName("UI Assets/sound-slider-bg.png"),
        engine::Sprite::createWithFrameName("UI Assets/sound-slider-button.png"));
    if (m_slider) {
        m_slider->setMinimumValue(0.0f);
        m_slider->setMinimumAllowedValue(0.0f);
        m_slider->setMaximumValue(1.0f);
        m_slider->setMaximumAllowedValue(1.0f);
        m_slider->touchAreaFactor = 1.0f;
        // The stored volume is set before the handler is attached, so opening the screen does not
        // run onVolumeChanged and write the same value back to the save.
        m_slider->setValue(GameData::instance()->masterVolume);
        m_slider->addTargetWithActionForControlEvents(
            this, static_cast<engine::ui::ControlHandler>(&OptionsMenuLayer::onVolumeChanged),
            engine::ui::ControlEventValueChanged);
        m_slider->setPosition(engine::Point(w * 0.5f, h * 0.5f + 204.8f));
        addChild(m_slider);
        // The navigator's item is the thumb, not the slider, so the links made further down have
        // to name getThumbSprite too.
        if (engine::Node* thumb = m_slider->getThumbSprite()) {
            addItem(thumb, kSliderPadTag, 0.0f, 0.7f);
        }
    }

    m_menu = engine::Menu::create();
    // Coming back from the credits is a change of scene, so no returnTag tells of it; the router's
    // change, still under way while this hub is built, does.
    const bool creditsReturn = [] {
        const std::optional<SceneChange> change = SceneRouter::installed().changeUnderWay();
        return change && change->from == SceneKind::Credits;
    }();
    // The order here is the order on screen and so also decides which entries are neighbours for
    // the pad. padTag must agree with the switch in onPadItemActivated, and focusTag with the tag
    // carryOut gives the screen: the statistics have 1 and 19.
    const OptionsEntry table[] = {
        {"STATISTICS", true, 1, static_cast<engine::MenuSelector>(&OptionsMenuLayer::statisticsPressed), 19},
        {"ACHIEVEMENTS", true, 2, static_cast<engine::MenuSelector>(&OptionsMenuLayer::achievementsPressed),
         35},
        {"DEVELOPER", false, 8, static_cast<engine::MenuSelector>(&OptionsMenuLayer::developerPressed), 25},
        {"LANGUAGE", true, 3, static_cast<engine::MenuSelector>(&OptionsMenuLayer::languagePressed), 34},
        {"CREDITS", true, 4, static_cast<engine::MenuSelector>(&OptionsMenuLayer::creditsPressed), -1},
        {"GRAPHICS", true, 12, static_cast<engine::MenuSelector>(&OptionsMenuLayer::graphicsPressed), 31},
        {"KEYBOARD_BINDINGS", true, 13,
         static_cast<engine::MenuSelector>(&OptionsMenuLayer::keyBindingsPressed), 39},
    };
    engine::Node* statistics = nullptr;
    for (const OptionsEntry& row : table) {
        // Tag 8 is the developer entry. Leaving it out makes no gap in the pad's path, because the
        // links between entries are made later from the menu's actual children.
        if (row.padTag == 8 && !GameData::instance()->developerMenu) {
            continue;
        }
        engine::LabelBMFont* label = engine::LabelBMFont::create(
            row.localised ? localizedText(row.key) : row.key, localizedFontFile());
        if (!label || !m_menu) {
            continue;
        }
        engine::MenuItemLabel* item = engine::MenuItemLabel::create(label, this, row.handler);
        float scale = 0.7f;
        // This text is held to a width of 320 points. A label at scale 1 that is 500 points wide
        // gets 320 / 500 = 0.64; one of 400 points would get 0.8 and is held at the usual 0.7. A
        // width of zero keeps 0.7 and avoids the division.
        if (row.padTag == 13) {
            const float width = label->getBoundingBox().size.width;
            if (width > 0.0f) {
                scale = std::min(0.7f, 320.0f * label->getScale() / width);
            }
        }
        item->setScale(scale);
        m_menu->addChild(item);
        addItem(item, row.padTag, 0.0f, scale);
        addLink(item, kLinkActivate, kKeyActivate, item);
        if (row.padTag == 1) {
            statistics = item;
        }
        // With a returnTag of 34 the language entry takes the focus here; the credits entry
        // depends on creditsReturn alone.
        if ((row.focusTag >= 0 && returnTag == row.focusTag) || (row.focusTag < 0 && creditsReturn)) {
            focusItem(item);
        }
    }
    // The statistics are the first row, so they lie directly below the slider. A link works in one
    // direction, hence the pair.
    if (m_slider && statistics) {
        addLink(m_slider->getThumbSprite(), kLinkMove, kKeyDown, statistics);
        addLink(statistics, kLinkMove, kKeyUp, m_slider->getThumbSprite());
    }
    // Covers a returnTag that matches no row, and one whose row was skipped, such as 25 while the
    // developer entry is off.
    if ((!focusedItem() || !isItem(focusedItem())) && statistics) {
        focusItem(statistics);
    }
    if (m_menu) {
        m_menu->arrangeVertically(10.0f);
        m_menu->setPosition(engine::Point(w * 0.5f, h * 0.5f - 64.0f));
        addChildWithZAndTag(m_menu, 0, kMenuTag);
        if (engine::Array* items = m_menu->getChildren()) {
            // Written as i + 1 < count rather than i < count - 1, because the count is unsigned
            // and an empty menu would wrap around.
            for (uint32_t i = 0; i + 1 < items->count(); ++i) {
                auto* upper = static_cast<engine::Node*>(items->objectAtIndex(i));
                auto* lower = static_cast<engine::Node*>(items->objectAtIndex(i + 1));
                addLink(upper, kLinkMove, kKeyDown, lower);
                addLink(lower, kLinkMove, kKeyUp, upper);
            }
        }
    }

    // Has to come after the last addChild, since it moves the children that exist when it is
    // called.
    setUpSlideIn();
    m_pending = None;
    playMenuOpenSound();
    scheduleUpdate();
    return true;
}

// Looks at the menu's children only, so the slider's pad tag 0 finds nothing here.
engine::Node* OptionsMenuLayer::entry(int32_t padTag) const {
    if (!m_menu || !m_menu->getChildren()) {
        return nullptr;
    }
    for (engine::Object* object : *m_menu->getChildren()) {
        auto* node = static_cast<engine::Node*>(object);
        const Item* record = item(node);
        if (record && record->tag == padTag) {
            return node;
        }
    }
    return nullptr;
}

// The first action wins. A second press during the slide-out neither restarts the slide nor
// changes where it leads.
void OptionsMenuLayer::leaveWith(Pending action) {
    if (m_pending != None) {
        return;
    }
    startSlideOut();
    m_pending = action;
    m_leaving = true;
}

void OptionsMenuLayer::backPressed(engine::Object*) {
    leaveWith(Back);
}

void OptionsMenuLayer::statisticsPressed(engine::Object*) {
    leaveWith(Statistics);
}

void OptionsMenuLayer::achievementsPressed(engine::Object*) {
    leaveWith(Achievements);
}

void OptionsMenuLayer::developerPressed(engine::Object*) {
    leaveWith(Developer);
}

void OptionsMenuLayer::languagePressed(engine::Object*) {
    leaveWith(Language);
}

void OptionsMenuLayer::graphicsPressed(engine::Object*) {
    leaveWith(Graphics);
}

void OptionsMenuLayer::keyBindingsPressed(engine::Object*) {
    leaveWith(KeyBindings);
}

// The credits are a scene and not a layer for this parent, so no action is made pending and no
// slide is run; a one-second fade to black covers the change.
void OptionsMenuLayer::creditsPressed(engine::Object*) {
    stopAmbience(false);
    clearItems();
    if (engine::Scene* loading = SceneRouter::installed().goToCredits(m_world)) {
        engine::Director::instance()->replaceScene(
            engine::TransitionFade::createWithColor(1.0f, loading, engine::Color3B{0, 0, 0}));
    }
}

// The value goes to two places: GameData, from which init sets the slider the next time, and the
// save manager.
void OptionsMenuLayer::onVolumeChanged(engine::Object* sender, uint32_t) {
    auto* slider = dynamic_cast<engine::ui::ControlSlider*>(sender);
    if (!slider) {
        return;
    }
    const float value = slider->getValue();
    GameData::instance()->masterVolume = value;
    SaveManager::instance().setMasterVolume(value);
}

// Called once by update, when the slide-out has ended and the hub is still in its parent, which is
// where the next layer is added. The world is handed on so that the next screen keeps the same
// backdrop.
void OptionsMenuLayer::carryOut() {
    engine::Node* parent = getParent();
    if (!parent) {
        return;
    }
    World* const world = m_world;
    engine::Layer* next = nullptr;
    int32_t tag = 0;
    switch (m_pending) {
    case Back:
        // 20 is the tag of the hub itself in the menu scene.
        next = MenuLayers::mainMenu ? MenuLayers::mainMenu(world, 20) : nullptr;
        tag = 6;
        break;
    case Statistics:
        next = MenuLayers::statisticsMenu ? MenuLayers::statisticsMenu(world) : nullptr;
        tag = 19;
        break;
    case Achievements:
        next = MenuLayers::achievementsTable ? MenuLayers::achievementsTable(world, true) : nullptr;
        tag = 35;
        // The slide-out has moved the backdrop's tint along with the hub, so it is set here to the
        // preset for the level's time of day. Without a world or level info there is no time to
        // take it from.
        if (world && world->levelInfo()) {
            MenuSlide::applyTintPreset(MenuSlide::backdropLayer(this), world->levelInfo()->timeOfDay());
        }
        break;
    case Language:
        next = LanguageMenuLayer::create(world);
        tag = 34;
        break;
    case Developer:
        next = DeveloperMenuLayer::create(world);
        tag = 25;
        break;
    case Graphics:
        next = GraphicsMenuLayer::create(world);
        tag = 31;
        break;
    case KeyBindings:
        next = KeyBindingsLayer::create(world);
        tag = 39;
        break;
    default:
        break;
    }
    if (next) {
        parent->addChildWithZAndTag(next, 1, tag);
    }
}

// The slide is placed before its end is tested and the clock moves on last. A new slide is
// therefore shown from time zero, and the final position is applied before the hub is replaced.
void OptionsMenuLayer::update(float dt) {
    applySlide();
    if (m_pending != None && slideOutFinished()) {
        carryOut();
        // Last: the parent may hold the only reference.
        removeFromParentWithCleanup(true);
        return;
    }
    updateHighlights(dt);
    // The speed is in slider units a second: at 1 the whole range from 0 to 1 takes one second,
    // about 0.017 for a frame at 60 a second.
    if (m_sliderSpeed != 0.0f && m_slider) {
        m_slider->setValue(m_slider->getValue() + m_sliderSpeed * dt);
    }
    advanceClock(dt);
}

// Only touches that began outside the panel arrive here, as the base class claims no others. A
// finger that slid onto the panel before lifting does not mean back.
void OptionsMenuLayer::onTouchEnded(engine::Touch* touch, void*) {
    if (!isOnPanel(touch->getLocation())) {
        backPressed(this);
    }
}

// Code 1 means back; the pad's B and X buttons are sent through here with the same code.
void OptionsMenuLayer::onSystemKey(int code) {
    if (code == 1) {
        backPressed(this);
    }
}

void OptionsMenuLayer::onButtonDown(int player, engine::PadButton button) {
    if (button == engine::PadButton::B || button == engine::PadButton::X) {
        onSystemKey(1);
        return;
    }
    // The focus is read before handlePadKey can move it, so the slider starts only if it was
    // focused when the key went down.
    const Item* focused = focusedItem() ? item(focusedItem()) : nullptr;
    if (focused && focused->tag == kSliderPadTag) {
        if (button == kKeyLeft) {
            m_sliderSpeed = -1.0f;
        } else if (button == kKeyRight) {
            m_sliderSpeed = 1.0f;
        }
    }
    handlePadKey(player, button);
}

void OptionsMenuLayer::onButtonUp(int, engine::PadButton button) {
    // Left or right stops the slider wherever the focus is now: the key held on the slider may be let
    // go after another key moved the focus on.
    const Item* focused = focusedItem() ? item(focusedItem()) : nullptr;
    // While the slider is focused, the release of any button stops it, not just that of left or
    // right.
    if (button == kKeyLeft || button == kKeyRight || (focused && focused->tag == kSliderPadTag)) {
        m_sliderSpeed = 0.0f;
    }
}

// The tags are the padTag column of the table in init, and the handlers are those the menu items
// call. The slider's tag 0 has no case, so activating it does nothing.
void OptionsMenuLayer::onPadItemActivated(int tag, engine::PadButton) {
    switch (tag) {
    case 1:
        statisticsPressed(this);
        break;
    case 2:
        achievementsPressed(this);
        break;
    case 3:
        languagePressed(this);
        break;
    case 4:
        creditsPressed(this);
        break;
    case 8:
        developerPressed(this);
        break;
    case 12:
        graphicsPressed(this);
        break;
    case 13:
        keyBindingsPressed(this);
        break;
    default:
        break;
    }
}

// The title layout is the only one init loads with this layer as its resolver, so its back button
// is what asks for this name.
engine::MenuSelector OptionsMenuLayer::resolveMenuItemSelector(engine::Object*, const std::string& name) {
    if (name == "backPressed:") {
        return static_cast<engine::MenuSelector>(&OptionsMenuLayer::backPressed);
    }
    return nullptr;
}
