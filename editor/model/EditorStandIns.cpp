// Stand-ins of the editing screen, the editor menu, the checkpoints strip, the new-level wizard and
// the level storage, until their own work replaces them.
#include "editor/model/EditorStandIns.h"

#include "editor/model/EditorController.h"
#include "editor/model/EditorSceneHost.h"
#include "engine/core/base/Create.h"
#include "engine/core/input/KeyCodes.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/text/LabelBMFont.h"
#include "game/objects/core/ObjectTypes.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "online/content/OnlineContent.h"
#include "services/bytes/ByteBuffer.h"
#include "services/localisation/Localisation.h"
#include "ui/controls/ControlSlider.h"

#include <algorithm>

EditorLayer* EditorLayer::create(EditorController* controller) {
    // An installed factory takes over completely; the plain layer below is made only without one.
    if (factory) {
        return factory(controller);
    }
    return engine::initAndAutorelease(new EditorLayer, [&](EditorLayer* layer) {
        // Set before init, so the layer already has its controller while it initialises.
        layer->m_controller = controller;
        return layer->init();
    });
}

// Works as a toggle between Editing and MenuOpen; in any other mode a press does nothing. Closing
// only sets the mode here, without removing the menu child itself.
void EditorLayer::menuPressed() {
    engine::Node* scene = getParent();
    if (!scene || !m_controller) {
        return;
    }
    if (m_controller->mode() == EditorMode::Editing) {
        // The mode changes only once a menu exists and is in the scene. If the maker returns null,
        // the editor stays in Editing and the next press tries again.
        if (engine::Layer* menu = makeMenu ? makeMenu(m_controller) : engine::Layer::create()) {
            scene->addChildWithZAndTag(menu, 3, EditorSceneHost::kMenuTag);
            m_controller->setMode(EditorMode::MenuOpen);
        }
    } else if (m_controller->mode() == EditorMode::MenuOpen) {
        m_controller->setMode(EditorMode::Editing);
    }
}

void EditorLayer::mirrorPressed(engine::Object*) {
    if (!m_controller) {
        return;
    }
    ObjectGroupSelection& selection = m_controller->selection();
    selection.mirrorSelection();
    // Joints alone are put back onto what they join.
    if (!selection.empty() &&
        std::all_of(selection.members().begin(), selection.members().end(),
                    [](const q::GameObject* member) { return member->typeId() == q::ObjectType::Joint; })) {
        selection.snapJoints();
    }
    // Committed after the joints are snapped, so a single undo snapshot holds the mirrored objects
    // and the joints' final places together.
    commitGesture();
}

void EditorLayer::clonePressed(engine::Object*) {
    if (m_controller) {
        m_controller->duplicateSelection();
    }
}

void EditorLayer::groupPressed(engine::Object*) {
    if (m_controller) {
        m_controller->toggleSelectionGroup();
    }
}

void EditorLayer::deletePressed(engine::Object*) {
    if (m_controller) {
        m_controller->deleteSelection();
    }
}

// Ends a change of the selection with an undo snapshot, but only if the selection reports an
// uncommitted move. Clearing the flag afterwards keeps a second call without a new change from
// pushing the same state again. The controller is used unchecked, so callers test it first.
void EditorLayer::commitGesture() {
    ObjectGroupSelection& selection = m_controller->selection();
    if (selection.hasUncommittedMove()) {
        m_controller->pushUndoSnapshot();
        selection.setModified(false);
    }
}

void EditorLayer::drawOrderPressed(engine::Object* sender) {
    auto* arrow = dynamic_cast<engine::Node*>(sender);
    if (!m_controller || !arrow) {
        return;
    }
    // The sender's tag picks the direction, so one handler serves both arrows. A sender with
    // another tag changes no order.
    if (arrow->getTag() == ObjectGroupSelection::kRaiseTag) {
        m_controller->selection().raiseDrawOrder();
    } else if (arrow->getTag() == ObjectGroupSelection::kLowerTag) {
        m_controller->selection().lowerDrawOrder();
    }
    commitGesture();
}

void EditorLayer::scaleChanged(engine::Object* sender, uint32_t) {
    auto* slider = dynamic_cast<engine::ui::ControlSlider*>(sender);
    if (!m_controller || !slider) {
        return;
    }
    ObjectGroupSelection& selection = m_controller->selection();
    // Several members are scaled together as a group, while a single one is given the slider's
    // value directly. With an empty selection nothing is scaled, but the value is still remembered
    // below.
    if (selection.members().size() > 1) {
        selection.scaleSelection(slider->getValue());
    } else if (!selection.empty()) {
        selection.setSelectionScale(slider->getValue());
    }
    m_lastScaleValue = slider->getValue();
}

// The snapshot is taken here and not in scaleChanged, so however many values the slider passes
// through before the release, the scaling adds at most one undo step.
void EditorLayer::scaleReleased(engine::Object*, uint32_t) {
    if (m_controller) {
        commitGesture();
    }
}

EditorCheckpointsLayer* EditorCheckpointsLayer::create() {
    if (factory) {
        return factory();
    }
    return engine::initAndAutorelease(new EditorCheckpointsLayer,
                                      [](EditorCheckpointsLayer* layer) { return layer->init(); });
}

// The step, the mode and the number of steps matter only to an installed factory. The plain layer
// ignores them and shows its one label whatever they are.
EditorWizardLayer* EditorWizardLayer::create(EditorController* controller, int32_t firstStep, int32_t mode,
                                             int32_t steps) {
    if (factory) {
        return factory(controller, firstStep, mode, steps);
    }
    return engine::initAndAutorelease(new EditorWizardLayer, [&](EditorWizardLayer* layer) {
        layer->m_controller = controller;
        if (!layer->init()) {
            // A failed init makes the whole creation fail, whereas a label that cannot be made is
            // merely left out.
            return false;
        }
        // What the player can do here, in the middle of the window.
        if (engine::LabelBMFont* label =
                engine::LabelBMFont::create("Enter: new level", localizedFontFile())) {
            const engine::Size& window = engine::Director::instance()->getWindowSize();
            label->setPosition(engine::Point(window.width / 2, window.height / 2));
            layer->addChild(label);
        }
        return true;
    });
}

// Opens the wizard over a level already being edited. Null means there was no controller, scene or
// wizard, and then the menu and the mode are left as they were.
EditorWizardLayer* EditorWizardLayer::openForChange(int32_t step) {
    EditorController* controller = EditorController::instance;
    if (!controller || !controller->scene()) {
        return nullptr;
    }
    // Step 200 is opened as a run of two steps, any other step as a run of one: 200 gives
    // create(controller, 200, 1, 2), while 100 would give create(controller, 100, 1, 1). The
    // wizard is made before the menu is removed, so a failure here costs the player nothing.
    EditorWizardLayer* wizard = create(controller, step, 1, step == 200 ? 2 : 1);
    if (wizard) {
        // The menu (z 3) would lie over the wizard and take its touches: it goes, but lives to the end
        // of the frame, since it may be the caller.
        if (engine::Node* menu = controller->scene()->findChildByTag(EditorSceneHost::kMenuTag)) {
            menu->retain();
            menu->autorelease();
            controller->scene()->removeChildByTagWithCleanup(EditorSceneHost::kMenuTag, true);
        }
        controller->scene()->addChildWithZAndTag(wizard, 2, EditorSceneHost::kWizardTag);
        // Set once the wizard is a child of the scene; finish() does its work only in this mode.
        controller->setMode(EditorMode::Wizard);
    }
    return wizard;
}

void EditorWizardLayer::onEnter() {
    Layer::onEnter();
    // Without this the layer would get no key events, and Enter could not finish the wizard.
    setKeypadEnabled(true);
}

void EditorWizardLayer::onKeyDown(int, int keyCode) {
    if (keyCode == engine::scancode::kEnter || keyCode == engine::scancode::kKeypadEnter) {
        finish();
    }
}

void EditorWizardLayer::finish() {
    EditorController* controller = m_controller;
    // Once finish() has set Editing, another Enter reaching this layer stops here, so it cannot
    // empty the level a second time.
    if (!controller || controller->mode() != EditorMode::Wizard) {
        return;
    }
    // A dawn level; setting the mode removes this layer, which lives until the frame ends.
    retain();
    autorelease();
    if (LevelInfo* info = controller->editedWorld()->levelInfo()) {
        info->setTimeOfDay(TimeOfDay::Dawn);
    }
    if (controller->level()) {
        controller->level()->newLevel(TimeOfDay::Dawn);
    }
    // The time of day and the empty level must be in place before the controller is told of the
    // replacement. Editing comes last, as it does when a slot is loaded, so the mode change meets
    // the finished level.
    controller->levelReplaced(true, false);
    controller->setMode(EditorMode::Editing);
}
