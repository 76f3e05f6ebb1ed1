// The editing screen's keys and pad buttons: modifiers, test play on and off, the editing shortcuts,
// nudging the selection and the checkpoint jumps.
#include "editor/properties/ObjectPropertyLayer.h"
#include "editor/screen/EditorScreenLayer.h"

#include "editor/catalogue/ObjectSelector.h"
#include "editor/model/EditorController.h"
#include "editor/properties/ObjectPropertyCategoryMenu.h"
#include "engine/core/input/InputEvent.h"
#include "engine/core/input/KeypadDispatcher.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/node/Scene.h"
#include "game/world/core/World.h"
#include "platform/Event.h"
#include "play/render/WorldRenderLayer.h"
#include "play/render/WorldRenderState.h"

namespace {

// Key codes (scancodes) and pad buttons the editing screen reacts to.
namespace key {
constexpr int kD = 7;
constexpr int kG = 10;
constexpr int kN = 17;
constexpr int kS = 22;
constexpr int kT = 23;
constexpr int kX = 27;
constexpr int kBackspace = 42;
constexpr int kTab = 43;
constexpr int kBackslash = 49;
constexpr int kDelete = 76;
constexpr int kF5 = 62;
constexpr int kF8 = 65;
constexpr int kRight = 79;
constexpr int kLeft = 80;
constexpr int kDown = 81;
constexpr int kUp = 82;
constexpr int kLeftCtrl = 224;
constexpr int kLeftShift = 225;
} // namespace key

using engine::PadButton;

constexpr float kNudge = 0.01f;

// Moves the selection a step in the direction of the arrow key or pad direction button.
void nudge(EditorController& controller, bool right, bool left, bool up, bool down) {
    const float dx = right ? kNudge : left ? -kNudge : 0.0f;
    const float dy = up ? kNudge : down ? -kNudge : 0.0f;
    controller.selection().moveSelectionBy(q::Position{dx, dy, 0.0f});
}

// A popup on the running scene.
bool popupShown() {
    engine::Scene* running = engine::Director::instance()->getRunningScene();
    return running && running->findChildByTag(ObjectPropertyCategoryMenu::kPopupTag);
}

} // namespace

// Alt and an arrow jump between checkpoints on the arrow's press, with Alt as the press's own event
// has it: a quick hand (or `xdotool key alt+Right`) lets Alt go before the arrow, all in one frame.
void EditorScreenLayer::onKeyDown(int, int keyCode) {
    const bool alt = (engine::KeypadDispatcher::dispatchedModifiers() & platform::ModLeftAlt) != 0;
    if (alt && m_controller->mode() != EditorMode::ValidationPlay && !popupShown()) {
        switch (keyCode) {
        case key::kRight:
            checkpointForward();
            break;
        case key::kLeft:
            checkpointBack();
            break;
        case key::kUp:
            checkpointFirst();
            break;
        case key::kDown:
            checkpointLast();
            break;
        default:
            break;
        }
    }
    if (m_controller->mode() != EditorMode::Editing) {
        return;
    }
    if (keyCode == key::kLeftShift) {
        m_controller->setMultiSelect(true);
        refreshMultiSelectButton();
    } else if (keyCode == key::kLeftCtrl) {
        m_ctrlHeld = true;
    }
}

void EditorScreenLayer::onKeyUp(int, int keyCode) {
    if (m_controller->mode() == EditorMode::ValidationPlay || popupShown()) {
        return;
    }
    switch (keyCode) {
    case key::kT:
        if (m_controller->mode() == EditorMode::Editing) {
            m_controller->setMode(EditorMode::TestPlay);
        } else if (m_controller->mode() == EditorMode::TestPlay) {
            m_controller->setMode(EditorMode::Editing);
        }
        break;
    default:
        break;
    }
    if (m_controller->mode() != EditorMode::Editing) {
        return;
    }
    const bool selected = m_controller->pickMode() == 1;
    switch (keyCode) {
    case key::kD:
        if (selected) {
            m_controller->duplicateSelection();
        }
        break;
    case key::kG:
        if (selected) {
            m_controller->toggleSelectionGroup();
        }
        break;
    case key::kN:
        if (m_propertyPanel) {
            m_propertyPanel->tabPressed(nullptr);
        }
        break;
    case key::kS:
        if (selected) {
            snapPressed(nullptr);
        }
        break;
    case key::kX:
    case key::kBackspace:
    case key::kBackslash:
    case key::kDelete:
        if (selected) {
            m_controller->deleteSelection();
        }
        break;
    case key::kTab:
        if (m_catalogue) {
            m_catalogue->tabPressed(nullptr);
        }
        break;
    case key::kF5:
        m_controller->reloadObjectGroups();
        break;
    case key::kF8:
        m_controller->saveUserGroup("saved_group");
        break;
    case key::kRight:
    case key::kLeft:
    case key::kUp:
    case key::kDown:
        if (selected) {
            nudge(*m_controller, keyCode == key::kRight, keyCode == key::kLeft, keyCode == key::kUp,
                  keyCode == key::kDown);
        }
        break;
    case key::kLeftCtrl:
        m_ctrlHeld = false;
        break;
    case key::kLeftShift:
        m_controller->setMultiSelect(false);
        refreshMultiSelectButton();
        break;
    default:
        break;
    }
}

// The back key is Backspace's release: while editing, Backspace deletes the selection and the menu
// opens on Escape and the HUD's button; in the other modes it is the pad's back button.
void EditorScreenLayer::onSystemKey(int code) {
    if (code == 1 && m_controller->mode() != EditorMode::Editing) {
        onButtonUp(0, PadButton::Back);
    }
}

// Escape on the keyboard (B on a pad) opens the menu while editing, as the back key does. It acts
// on the press: the release of the Escape that left a pause menu or a play must not open it.
// A pad's direction button nudges on its press, once a press and again as the queue repeats a held
// one; the same button standing for an arrow key does not, as the key's release nudges.
void EditorScreenLayer::onButtonDown(int, PadButton button) {
    if (button == PadButton::B && m_controller->mode() == EditorMode::Editing && !popupShown()) {
        menuPressed();
    }
    const bool direction = button == PadButton::Up || button == PadButton::Down ||
                           button == PadButton::Left || button == PadButton::Right;
    if (direction && !engine::KeypadDispatcher::dispatchedFromKey() && m_controller->pickMode() == 1) {
        nudge(*m_controller, button == PadButton::Right, button == PadButton::Left, button == PadButton::Up,
              button == PadButton::Down);
    }
}

void EditorScreenLayer::onButtonUp(int, PadButton button) {
    const EditorMode mode = m_controller->mode();
    World* world = m_controller->editedWorld();
    switch (button) {
    case PadButton::X:
        if (mode == EditorMode::TestPlay && world) {
            if (world->canRestartFromCheckpoint()) {
                world->restartFromCheckpoint();
            } else if (world->checkpoints().index() == 0 && world->m_tick != world->m_restartTick) {
                world->restartLevel();
            }
        }
        break;
    case PadButton::Y:
        if (mode == EditorMode::Editing) {
            m_controller->setMode(EditorMode::TestPlay);
        } else if (mode == EditorMode::TestPlay) {
            m_controller->setMode(EditorMode::Editing);
        }
        break;
    case PadButton::LeftShoulder:
        checkpointBack();
        break;
    case PadButton::RightShoulder:
        checkpointForward();
        break;
    case PadButton::Back:
        if (mode == EditorMode::TestPlay && world) {
            world->setPausedWithMenu(true);
        } else if (mode == EditorMode::Editing) {
            menuPressed();
        }
        break;
    default:
        break;
    }
}

namespace {

// Restarts the test play through the world's reset, then sets its state and refreshes the shaders
// and the render layer's fade.
void restartPlay(World* world, uint32_t flags, PlayState state) {
    world->reset(flags);
    world->setState(state);
    if (g_worldRenderState && g_worldRenderState->shaderGeneration != g_glContextGeneration) {
        g_worldRenderState->shaderGeneration = g_glContextGeneration;
        loadGameShaders();
    }
    if (auto* layer = dynamic_cast<WorldRenderLayer*>(world->renderLayer())) {
        layer->setFadeAlpha(255);
    }
}

} // namespace

void EditorScreenLayer::checkpointFirst() {
    if (m_controller->mode() == EditorMode::TestPlay) {
        restartPlay(m_controller->editedWorld(), 0x1, PlayState::Ready);
    } else {
        m_controller->jumpToFirstCheckpoint();
    }
}

void EditorScreenLayer::checkpointLast() {
    if (m_controller->mode() == EditorMode::TestPlay) {
        restartPlay(m_controller->editedWorld(), 0x201, PlayState::Ready);
    } else {
        m_controller->jumpToLastCheckpoint();
    }
}

void EditorScreenLayer::checkpointBack() {
    if (m_controller->mode() == EditorMode::TestPlay) {
        const bool beyondFirst = m_controller->editedWorld()->checkpoints().index() > 0;
        restartPlay(m_controller->editedWorld(), 0x21, beyondFirst ? PlayState::Ready : PlayState::Intro);
    } else {
        m_controller->jumpToPreviousCheckpoint();
    }
}

void EditorScreenLayer::checkpointForward() {
    if (m_controller->mode() == EditorMode::TestPlay) {
        restartPlay(m_controller->editedWorld(), 0x11, PlayState::Ready);
    } else {
        m_controller->jumpToNextCheckpoint();
    }
}
