/*
 * Builds a two-button choice from a layout document and moves the layout's parts in and out
 * itself, frame by frame. init records a resting place and a place above the window for each part;
 * update blends between the two by m_clock and drives the light tint of the scene's render layer
 * from the same value. Presses by touch, pad or back key lead to continuePressed or
 * mainMenuPressed. The latter only turns the slide round and restarts the clock; the main-menu
 * layer is put in by update once the slide is over.
 */
#include "menus/front/ContinueOrMainMenuPopup.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/containers/Array.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItem.h"
#include "engine/scene/menus/MenuItemLabel.h"
#include "engine/scene/text/LabelBMFont.h"
#include "engine/scene/text/LabelProtocol.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "menus/front/FrontServices.h"
#include "menus/front/MainMenuLayer.h"
#include "menus/front/MainMenuScene.h"
#include "play/render/WorldRenderLayer.h"
#include "play/render/WorldRenderState.h"
#include "services/audio/SoundEvents.h"
#include "services/localisation/Localisation.h"
#include "services/util/LayoutLoading.h"
#include "ui/reader/LayoutSelectorResolver.h"

#include <algorithm>

namespace {

constexpr float kAwayOffset = 640.0f;
constexpr int32_t kButtonMenuTag = 1;
constexpr int32_t kButtonItemTag = 0;  // in the button's menu
constexpr int32_t kButtonLabelTag = 0; // in the button
constexpr int32_t kTouchPriority = -129;

// A node scaled down so that its box is no wider than the width; never wrapped.
void scaleToWidth(engine::Node* node, float width) {
    const float box = node->getBoundingBox().size.width;
    // Both axes take the same factor, so the proportions stay: a box 980 wide against a width of
    // 490 halves both scales. A box that already fits is left alone, never enlarged.
    if (box > width) {
        node->setScaleX(node->getScaleX() * width / box);
        node->setScaleY(node->getScaleY() * width / box);
    }
}

// The render layer of the scene while the render state it draws with exists.
WorldRenderLayer* sceneRenderLayer(engine::Node* popup) {
    auto* scene = dynamic_cast<MainMenuScene*>(popup->getParent());
    // Null when the popup has no parent yet, when the parent is another kind of scene or when the
    // render state is gone; callers then leave the tint alone.
    return scene && g_worldRenderState ? scene->renderLayer() : nullptr;
}

} // namespace

ContinueOrMainMenuPopup* ContinueOrMainMenuPopup::create() {
    return engine::initAndAutorelease(new ContinueOrMainMenuPopup,
                                      [](ContinueOrMainMenuPopup* p) { return p->init(); });
}

bool ContinueOrMainMenuPopup::init() {
    if (!Layer::init()) {
        return false;
    }
    setTouchEnabled(true);
    setKeypadEnabled(true);
    clearItems();
    engine::Node* root = loadLayoutFile("continue-or-main-menu-popup.ccbi", this);
    if (!root) {
        return false;
    }
    const engine::Size window = engine::engineWindowSize();
    root->setPosition(engine::Point(window.width * 0.5f, window.height * 0.5f));
    addChildWithZAndTag(root, 0, kRootTag);
    if (engine::Node* message = root->findChildByTag(kMessageTag)) {
        if (auto* font = dynamic_cast<engine::LabelBMFont*>(message)) {
            font->setAlignment(engine::LabelBMFont::alignmentCenter);
        }
        scaleToWidth(message, kMessageWidth);
    }
    engine::Node* mainMenuButton = root->findChildByTag(kMainMenuButtonTag);
    engine::Node* continueButton = root->findChildByTag(kContinueButtonTag);
    // This has to run before makeLabelTappable, which adds another menu under the same tag 1 to
    // the button. A button without the expected menu or item is passed over.
    for (engine::Node* button : {mainMenuButton, continueButton}) {
        if (!button) {
            continue;
        }
        if (auto* item = dynamic_cast<engine::MenuItem*>(
                button->findChildByTag(kButtonMenuTag)
                    ? button->findChildByTag(kButtonMenuTag)->findChildByTag(kButtonItemTag)
                    : nullptr)) {
            item->enlargeHitRect(1.0f);
        }
    }
    if (mainMenuButton) {
        makeLabelTappable(mainMenuButton,
                          static_cast<engine::MenuSelector>(&ContinueOrMainMenuPopup::mainMenuPressed));
        addItem(mainMenuButton, kMainMenuButtonTag, 0.0f, 1.0f);
        addLink(mainMenuButton, kLinkActivate, kKeyActivate, nullptr);
    }
    if (continueButton) {
        makeLabelTappable(continueButton,
                          static_cast<engine::MenuSelector>(&ContinueOrMainMenuPopup::continuePressed));
        addItem(continueButton, kContinueButtonTag, 0.0f, 1.0f);
        addLink(continueButton, kLinkActivate, kKeyActivate, nullptr);
    }
    // The left and right moves need a node at each end, so they are linked only when the layout
    // has both buttons.
    if (mainMenuButton && continueButton) {
        addLink(mainMenuButton, kLinkMove, kKeyRight, continueButton);
        addLink(continueButton, kLinkMove, kKeyLeft, mainMenuButton);
    }
    // Continue takes the first focus, so a pad player who just presses activate goes on with the
    // level.
    if (continueButton) {
        focusItem(continueButton);
    }
    // Slide-down: every part starts above the window.
    engine::Array* children = root->getChildren();
    const uint32_t count = children ? children->count() : 0;
    for (uint32_t i = 0; i < count; ++i) {
        auto* child = static_cast<engine::Node*>(children->objectAtIndex(i));
        const engine::Point home = child->getPosition();
        // Positions are relative to the root, which sits at the window's centre. In a window 640
        // high a part at y 100 starts at 320 + 100 + 640 = 1060 and comes down to 100; x is the
        // same in both places.
        const engine::Point away(home.x, window.height * 0.5f + home.y + kAwayOffset);
        m_home[child] = home;
        m_away[child] = away;
        child->setPosition(away);
    }
    m_closing = false;
    m_clock = 0.0f;
    scheduleUpdate();
    return true;
}

// The label is the source of the text, font, colour, scale and position, so it is removed last.
// When a step of the building fails, the method returns early and the plain label stays in the
// button.
void ContinueOrMainMenuPopup::makeLabelTappable(engine::Node* button, engine::MenuSelector handler) {
    engine::Node* label = button->findChildByTag(kButtonLabelTag);
    auto* font = dynamic_cast<engine::LabelBMFont*>(label);
    if (!font) {
        return;
    }
    const float inside = button->getContentSize().width - 2.0f * kButtonTextMargin;
    // A button 200 wide leaves 200 - 32 = 168 for the text, one 400 wide would leave 368 and is
    // held to 300. A width of 32 or less leaves nothing inside, and the plain limit of 300
    // applies.
    scaleToWidth(label, inside > 0.0f ? std::min(kButtonTextWidth, inside) : kButtonTextWidth);
    engine::LabelBMFont* copy = engine::LabelBMFont::create(font->getText(), font->getFntFile());
    if (!copy) {
        return;
    }
    engine::MenuItemLabel* item = engine::MenuItemLabel::create(copy, this, handler);
    if (!item) {
        return;
    }
    item->setScaleX(label->getScaleX());
    item->setScaleY(label->getScaleY());
    copy->setColor(font->getColor());
    item->enlargeHitRect(0.1f);
    item->setZoomOnSelect(false);
    copy->setAlignment(engine::LabelBMFont::alignmentCenter);
    engine::Menu* menu = engine::Menu::createWithItem(item);
    if (!menu) {
        return;
    }
    menu->setPosition(label->getPosition());
    menu->setTouchPriority(kTouchPriority);
    button->addChildWithZAndTag(menu, 0, kButtonMenuTag);
    button->removeChildWithCleanup(label, true);
}

void ContinueOrMainMenuPopup::onEnter() {
    Layer::onEnter();
    // The tint preset is chosen here and not in init because the scene, and through it the world's
    // time of day, can only be reached once the popup has a parent. The strength is set by update.
    auto* scene = dynamic_cast<MainMenuScene*>(getParent());
    if (WorldRenderLayer* layer = sceneRenderLayer(this);
        layer && scene && scene->world() && scene->world()->levelInfo()) {
        layer->setLightTintPreset(numberOf(scene->world()->levelInfo()->timeOfDay()));
    }
}

engine::MenuSelector ContinueOrMainMenuPopup::resolveMenuItemSelector(engine::Object*,
                                                                      const std::string& name) {
    static const engine::ui::MenuHandlerName<ContinueOrMainMenuPopup> handlers[] = {
        {"continuePressed:", &ContinueOrMainMenuPopup::continuePressed},
        {"mainMenuPressed:", &ContinueOrMainMenuPopup::mainMenuPressed},
    };
    return engine::ui::findMenuSelector(handlers, name);
}

// Begins the slide-out from wherever each part is now, so a press during the slide-in makes no
// part jump. update blends from m_away to m_home, so for closing m_away takes the current place
// and m_home the place above the window. A second run would restart the clock and raise the goals
// again, hence the m_closing test.
void ContinueOrMainMenuPopup::mainMenuPressed(engine::Object*) {
    if (m_closing) {
        return;
    }
    const engine::Size window = engine::engineWindowSize();
    for (auto& [child, home] : m_home) {
        m_away[child] = child->getPosition();
        home = engine::Point(child->getPosition().x,
                             window.height * 0.5f + child->getPosition().y + kAwayOffset);
    }
    m_clock = 0.0f;
    m_closing = true;
    playMenuCloseSound();
}

void ContinueOrMainMenuPopup::continuePressed(engine::Object* sender) {
    // With a scene change already waiting, a repeated press must not start the level twice.
    if (engine::Director::instance()->getNextScene()) {
        return;
    }
    auto* scene = dynamic_cast<MainMenuScene*>(getParent());
    // The hook is tested before the call because calling an empty std::function throws. With no
    // hook, or when it returns false, the press falls back to the main menu so that the player is
    // not stuck here.
    const bool started = FrontServices::continueLastLevel &&
                         FrontServices::continueLastLevel(scene ? scene->world() : nullptr, false);
    if (!started) {
        mainMenuPressed(sender);
    }
}

void ContinueOrMainMenuPopup::onPadItemActivated(int tag, engine::PadButton) {
    if (tag == kMainMenuButtonTag) {
        mainMenuPressed(nullptr);
    } else if (tag == kContinueButtonTag) {
        continuePressed(nullptr);
    }
}

void ContinueOrMainMenuPopup::onSystemKey(int code) {
    if (code == 1 && !m_closing) {
        mainMenuPressed(nullptr);
    }
}

void ContinueOrMainMenuPopup::onButtonDown(int player, engine::PadButton button) {
    m_lastPadPlayer = player;
    // The pad's back button takes the same path as system key code 1; other buttons go to the
    // navigator.
    if (button == kKeyBack) {
        onSystemKey(1);
        return;
    }
    handlePadKey(player, button);
}

void ContinueOrMainMenuPopup::update(float dt) {
    // The new generation is recorded along with the reload, so the shaders are loaded once per
    // change and not on every frame.
    if (g_worldRenderState && g_worldRenderState->shaderGeneration != g_glContextGeneration) {
        g_worldRenderState->shaderGeneration = g_glContextGeneration;
        loadGameShaders();
    }
    // The factor 4 is one over kSlideSeconds, so p reaches 1 at 0.25 seconds. Halfway, at 0.125, p
    // is 0.5: the slide-in is at 0.75 and slowing down, the slide-out at 0.25 and speeding up.
    const float p = std::clamp(4.0f * m_clock, 0.0f, 1.0f);
    const float eased = m_closing ? p * p : (2.0f - p) * p;
    if (WorldRenderLayer* layer = sceneRenderLayer(this)) {
        layer->setLightTintStrength(m_closing ? 1.0f - eased : eased);
    }
    for (auto& [child, home] : m_home) {
        const engine::Point& away = m_away[child];
        child->setPosition(engine::Point(home.x * eased + away.x * (1.0f - eased),
                                         home.y * eased + away.y * (1.0f - eased)));
    }
    // By now p is 1 and the parts have just been set to their goals. Without a parent there is
    // nowhere to put the menu, so the test is made again on the next frame.
    if (m_closing && m_clock >= kSlideSeconds) {
        engine::Node* scene = getParent();
        if (scene) {
            // Removal may drop the last reference, so the popup holds itself until it is done, and
            // the return keeps later lines from touching a freed object.
            retain();
            auto* menuScene = dynamic_cast<MainMenuScene*>(scene);
            if (MainMenuLayer* menu = MainMenuLayer::create(menuScene ? menuScene->world() : nullptr, -1)) {
                scene->addChildWithZAndTag(menu, 1, MainMenuScene::kMenuLayerTag);
            }
            removeFromParentWithCleanup(true);
            release();
            return;
        }
    }
    updateHighlights(dt);
    // The clock moves on last, so the first frame of each slide is drawn at its starting place.
    m_clock += dt;
}
