// The tutorial state and the hooks through which the selection reaches the tutorial and the object
// limit.
#include "editor/model/EditorController.h"
#include "editor/model/EditorSceneHost.h"
#include "editor/model/EditorStandIns.h"
#include "editor/model/EditorTutorialState.h"

// Sets up the tutorial state and the static hooks of the selection's class. The lambdas hold this
// controller, so removeRules has to run before it is destroyed.
void EditorController::installRules() {
    EditorTutorialState::Context context;
    context.draggingFromCatalogue = [this] {
        // The layer is looked up by its tag on each call, so no pointer is kept to a layer that
        // may be gone.
        auto* layer =
            m_scene ? dynamic_cast<EditorLayer*>(m_scene->findChildByTag(EditorSceneHost::kEditorLayerTag))
                    : nullptr;
        return layer && layer->isDraggingFromCatalogue();
    };
    context.selectionEmpty = [this] { return m_selection.empty(); };
    context.stepReached = [this] { tutorialStepReached(); };
    m_tutorial = std::make_unique<EditorTutorialState>(std::move(context));

    ObjectGroupSelection::TutorialHooks& hooks = ObjectGroupSelection::tutorialHooks;
    hooks.exists = [this] { return m_tutorial != nullptr; };
    // Without a tutorial the step reads as 0 and the hooks below do nothing.
    hooks.currentStep = [this] { return m_tutorial ? m_tutorial->step() : 0; };
    hooks.addProgress = [this](int32_t step, float amount) {
        if (m_tutorial) {
            m_tutorial->addProgress(step, amount);
        }
    };
    hooks.clearStepHints = [this](int32_t step) {
        if (m_tutorial) {
            m_tutorial->clearStepHints(step);
        }
    };
    hooks.addHintNode = [this](engine::Node* node) {
        if (m_tutorial) {
            m_tutorial->addHintNode(m_tutorial->step(), node);
        }
    };
    ObjectGroupSelection::cloneWithinLimit = [this](const std::vector<q::GameObject*>& members) {
        // checkObjectLimit answers true when the limit stands in the way, hence the negation.
        return !checkObjectLimit(members, false);
    };
}

// Drops the tutorial and empties the static hooks, which would otherwise outlive the controller
// they point to.
void EditorController::removeRules() {
    m_tutorial.reset();
    ObjectGroupSelection::tutorialHooks = {};
    ObjectGroupSelection::cloneWithinLimit = nullptr;
}

void EditorController::tutorialStepReached() {
    const int32_t step = m_tutorial ? m_tutorial->step() : 0;
    if (m_tutorial) {
        // Both wishes are dropped first, so at most one is set afterwards: move at step 4, rotate
        // at step 6, none at other steps.
        m_selection.m_moveTutorialWanted = false;
        m_selection.m_rotateTutorialWanted = false;
        if (step == 4) {
            m_selection.showMoveTutorialPopup();
            m_selection.m_moveTutorialWanted = true;
        } else if (step == 6) {
            m_selection.showRotateTutorialPopup();
            m_selection.m_rotateTutorialWanted = true;
        }
    }
    if (auto* layer =
            m_scene ? dynamic_cast<EditorLayer*>(m_scene->findChildByTag(EditorSceneHost::kEditorLayerTag))
                    : nullptr) {
        layer->showTutorialStep();
    }
    // Saving at once keeps the completion even if the editor closes without another save of its
    // settings.
    if (step == EditorTutorialState::kCompleted) {
        m_tutorialCompleted = true;
        saveSettings();
    }
}
