/*
 * Asks whether to skip a checkpoint and restarts the level there whatever the answer. Yes then
 * begins the skip; no records the refusal first and shows the HUD again afterwards. Both go
 * through restartAtCheckpoint, whose change of the world's state removes the popup, so the
 * handlers work on local copies from then on. The menu buttons, the system key and the pad all
 * lead to these two handlers. The don't-ask switch shows the reverse of the save's checkpointSkip.
 */
#include "menus/pause/SkipCheckpointPopup.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/input/TouchDispatcher.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/menus/MenuItemSprite.h"
#include "engine/scene/node/RGBAProtocol.h"
#include "engine/scene/sprites/Sprite.h"
#include "game/world/core/World.h"
#include "menus/pause/PauseMenuTags.h"
#include "menus/pause/PauseMenuTexts.h"
#include "play/screens/GameHudLayer.h"
#include "save/progress/SaveManager.h"
#include "services/layout/ScreenLayout.h"
#include "services/util/LayoutLoading.h"
#include "ui/controls/ControlToggle.h"
#include "ui/reader/LayoutSelectorResolver.h"
#include "ui/screens/LabelFitting.h"

using engine::Node;
using engine::Point;

namespace {

// The popup claims each touch that reaches it, so the toggle takes a value one lower to be asked
// first.
constexpr int32_t kPopupTouchPriority = -127;
constexpr int32_t kToggleTouchPriority = -128;

// The item's normal, selected and disabled images in the colour.
void tintItem(Node* item, const engine::Color3B& colour) {
    // The cast also gives null for a null item, so a missing button is passed over just like
    // another kind of menu item.
    auto* sprite = dynamic_cast<engine::MenuItemSprite*>(item);
    if (!sprite) {
        return;
    }
    for (Node* image : {sprite->getNormalImage(), sprite->getSelectedImage(), sprite->getDisabledImage()}) {
        PauseMenuTexts::setColour(image, colour);
    }
}

} // namespace

SkipCheckpointPopup* SkipCheckpointPopup::create(World* world) {
    return engine::initAndAutorelease(
        new SkipCheckpointPopup, [&](SkipCheckpointPopup* popup) { return popup->initWithWorld(world); });
}

bool SkipCheckpointPopup::initWithWorld(World* world) {
    if (!Layer::init() || !world) {
        return false;
    }
    setKeypadEnabled(true);
    m_world = world;
    Node* root = loadLayoutFile("menu-popup-skip-checkpoint.ccbi", this);
    if (!root) {
        return false;
    }
    const engine::Size window = engine::engineWindowSize();
    root->setPosition(Point(window.width * 0.5f, window.height * 0.5f));
    addChildWithZAndTag(root, 0, 0);
    setContentSize(root->getContentSize());
    shrinkToWidth(root->findChildByTag(SkipCheckpointTags::kTitle), false, window.width * 0.9f);
    shrinkToWidth(root->findChildByTag(SkipCheckpointTags::kText), false, window.width * 0.9f);

    Node* no = root->findChildByTag(SkipCheckpointTags::kNo);
    Node* yes = root->findChildByTag(SkipCheckpointTags::kYes);
    const std::pair<Node*, engine::Color3B> buttons[] = {{no, {38, 62, 0}}, {yes, {55, 0, 34}}};
    for (const auto& [button, colour] : buttons) {
        Node* menu = button ? button->findChildByTag(SkipCheckpointTags::kButtonMenu) : nullptr;
        Node* item = menu ? menu->findChildByTag(SkipCheckpointTags::kButtonItem) : nullptr;
        tintItem(item, colour);
        engine::ui::fitButtonToLabel(
            item, button ? button->findChildByTag(SkipCheckpointTags::kButtonLabel) : nullptr, 250.0f);
    }

    engine::Sprite* off = engine::Sprite::createWithFrameName("UI Assets/properties-off.png");
    engine::Sprite* on = engine::Sprite::createWithFrameName("UI Assets/properties-on.png");
    SaveManager& save = PauseMenuTexts::save(*world);
    // Switched on means the question is not to come again, so the saved flag is inverted:
    // checkpointSkip() true starts the switch off.
    m_dontAskToggle =
        off && on ? engine::ui::ControlToggle::create(off, on, !save.checkpointSkip()) : nullptr;
    if (m_dontAskToggle) {
        // The layout marks the switch's spot with a node of its own; without that node the switch
        // keeps its default position.
        if (Node* place = root->findChildByTag(SkipCheckpointTags::kDontAskPlace)) {
            m_dontAskToggle->setPosition(place->getPosition());
        }
        m_dontAskToggle->setTouchPriority(kToggleTouchPriority);
        m_dontAskToggle->touchAreaFactor = 1.2f;
        m_dontAskToggle->addTargetWithActionForControlEvents(
            this, static_cast<engine::ui::ControlHandler>(&SkipCheckpointPopup::onDontAskChanged),
            engine::ui::ControlEventValueChanged);
        root->addChild(m_dontAskToggle);
    }

    // The numbers are the cases of onPadItemActivated. A missing button or switch gets no item,
    // and the links below test for it again.
    const std::pair<Node*, int32_t> items[] = {{yes, 0}, {no, 1}, {m_dontAskToggle, 2}};
    for (const auto& [node, tag] : items) {
        if (node) {
            addItem(node, tag, 0.0f, node->getScale());
            addLink(node, kLinkActivate, kKeyActivate, node);
        }
    }
    // As linked, no lies to the left of yes and the switch below both. Up from the switch leads to
    // no, whichever button the focus came from.
    if (yes && no) {
        setLink(yes, kLinkMove, kKeyLeft, no);
        setLink(no, kLinkMove, kKeyRight, yes);
    }
    if (m_dontAskToggle) {
        for (Node* node : {yes, no}) {
            if (node) {
                setLink(node, kLinkMove, kKeyDown, m_dontAskToggle);
            }
        }
        if (no) {
            setLink(m_dontAskToggle, kLinkMove, kKeyUp, no);
        }
    }
    // The focus starts on no, so pressing activate at once declines the skip.
    focusItem(no);
    scheduleUpdate();
    return true;
}

void SkipCheckpointPopup::restartAtCheckpoint() {
    World* world = m_world;
    // At checkpoint index 0 the restart is a new attempt as well as a respawn; from index 1 on it
    // is a respawn alone.
    world->reset(world->checkpoints().index() == 0 ? uint32_t{ResetNewAttempt | ResetRespawn}
                                                   : uint32_t{ResetRespawn});
    // Entering the restart fade removes this popup.
    world->setState(PlayState::RestartFade);
}

void SkipCheckpointPopup::skipPressedYes(engine::Object*) {
    clearItems();
    // Copied because the popup may be gone when restartAtCheckpoint returns, and the skip begins
    // after that reset.
    World* world = m_world;
    restartAtCheckpoint();
    world->beginCheckpointSkip();
}

void SkipCheckpointPopup::skipPressedNo(engine::Object*) {
    clearItems();
    World* world = m_world;
    // The parent is read while the popup still has one, and retained so that it stays valid
    // through the restart until the HUD is shown again.
    Node* scene = getParent();
    if (scene) {
        scene->retain();
    }
    // The refusal is recorded before the reset, unlike yes, which begins its skip after it.
    world->declineCheckpointSkip();
    restartAtCheckpoint();
    if (GameHudLayer* hud = PauseMenuTexts::hud(scene)) {
        hud->setHudShown(true);
    }
    if (scene) {
        scene->release();
    }
}

void SkipCheckpointPopup::onDontAskChanged(engine::Object*, uint32_t) {
    if (m_dontAskToggle) {
        // The reverse of the switch goes to the save as soon as this event comes, so the choice
        // doesn't depend on the answer given afterwards.
        PauseMenuTexts::save(*m_world).setCheckpointSkip(!m_dontAskToggle->isOn);
    }
}

// There is no slide here; the scheduled update serves the highlights of the pad items.
void SkipCheckpointPopup::update(float dt) {
    updateHighlights(dt);
}

void SkipCheckpointPopup::onEnter() {
    Layer::onEnter();
    // Registered for as long as the popup is in the scene; onExit has to remove it again.
    engine::Director::instance()->getTouchDispatcher()->addTargetedDelegate(this, kPopupTouchPriority, true);
}

void SkipCheckpointPopup::onExit() {
    engine::Director::instance()->getTouchDispatcher()->removeDelegate(this);
    Layer::onExit();
}

// Claims every touch that gets this far, on the popup or beside it, so a tap outside doesn't close
// it and the question has to be answered.
bool SkipCheckpointPopup::onTouchBegan(engine::Touch*, void*) {
    return true;
}

void SkipCheckpointPopup::onSystemKey(int code) {
    if (code == 1) {
        skipPressedNo(this);
    }
}

void SkipCheckpointPopup::onButtonDown(int player, engine::PadButton button) {
    // Backing out counts as no. The popup may be gone after that call, so the return keeps
    // handlePadKey from running on it.
    if (button == kKeyBack) {
        skipPressedNo(this);
        return;
    }
    handlePadKey(player, button);
}

engine::MenuSelector SkipCheckpointPopup::resolveMenuItemSelector(engine::Object*, const std::string& name) {
    static const engine::ui::MenuHandlerName<SkipCheckpointPopup> handlers[] = {
        {"skipPressedYes:", &SkipCheckpointPopup::skipPressedYes},
        {"skipPressedNo:", &SkipCheckpointPopup::skipPressedNo},
    };
    return engine::ui::findMenuSelector(handlers, name);
}

void SkipCheckpointPopup::onPadItemActivated(int tag, engine::PadButton) {
    switch (tag) {
    case 0:
        skipPressedYes(this);
        break;
    case 1:
        skipPressedNo(this);
        break;
    case 2:
        if (m_dontAskToggle) {
            m_dontAskToggle->setOn(!m_dontAskToggle->isOn);
        }
        break;
    default:
        break;
    }
}
