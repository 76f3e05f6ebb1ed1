/*
 * Moves the editor tutorial from step to step and drops what belonged to the step it leaves.
 * Screens report actions by direct calls, while update leaves the steps that end by a measure, a
 * condition or time; both ways meet in changeStep. actionDone and advanceTo do nothing at step 0,
 * so start has to come first.
 */
#include "editor/model/EditorTutorialState.h"

#include "engine/scene/node/Node.h"

void EditorTutorialState::start() {
    clearAllHints();
    resetProgressValues();
    m_step = 1;
    m_stepTimer = 0.0f;
    if (m_context.stepReached) {
        m_context.stepReached();
    }
}

void EditorTutorialState::changeStep(int32_t next) {
    const int32_t previous = m_step;
    m_step = next;
    m_stepTimer = 0.0f;
    clearStepHints(previous);
    m_progress[previous] = 0.0f;
    // The notice runs last, so its receiver sees the new step, and hints it adds for that step are
    // kept.
    if (m_context.stepReached) {
        m_context.stepReached();
    }
}

void EditorTutorialState::actionDone(int32_t n) {
    // At step 4, action 6 skips ahead to step 7; at step 7 the same action is ignored, so a
    // repeated action never moves the tutorial back.
    if (m_step == 0 || n < m_step || n < 1 || n > 12) {
        return;
    }
    if (n + 1 != m_step) {
        changeStep(n + 1);
    }
}

void EditorTutorialState::advanceTo(int32_t x) {
    if (m_step == 0 || m_step > x - 1) {
        return;
    }
    if (x != m_step) {
        changeStep(x);
    }
}

void EditorTutorialState::moveFrom(std::initializer_list<int32_t> from, int32_t to) {
    for (int32_t step : from) {
        if (step == m_step && step != to) {
            changeStep(to);
            return;
        }
    }
}

void EditorTutorialState::addHintNode(int32_t step, engine::Node* node) {
    if (node) {
        m_hints[step].insert(node);
    }
}

float EditorTutorialState::progress(int32_t step) const {
    auto found = m_progress.find(step);
    return found == m_progress.end() ? 0.0f : found->second;
}

void EditorTutorialState::update(float dt) {
    if (m_step == kCompleted) {
        return;
    }
    m_stepTimer += dt;
    const bool dragging = m_context.draggingFromCatalogue && m_context.draggingFromCatalogue();
    switch (m_step) {
    case 3:
    case 5:
        if (!dragging) {
            advanceTo(m_step + 1);
        }
        break;
    case 4:
        if (progress(4) > kMoveGoal) {
            advanceTo(5);
        }
        break;
    case 6:
        if (progress(6) > kTurnGoal) {
            advanceTo(7);
        }
        break;
    case 8:
        // Without a callback the selection counts as empty, so step 8 cannot get stuck.
        if (!m_context.selectionEmpty || m_context.selectionEmpty()) {
            advanceTo(9);
        }
        break;
    case 10:
        if (m_stepTimer >= kTestPlaySeconds) {
            advanceTo(11);
        }
        break;
    default:
        break;
    }
}

void EditorTutorialState::clearStepHints(int32_t step) {
    auto found = m_hints.find(step);
    if (found == m_hints.end()) {
        return;
    }
    // The nodes are moved out and the entry erased first, so the loop does not depend on m_hints
    // while nodes are being cleaned up.
    const std::set<engine::Node*> nodes = std::move(found->second);
    m_hints.erase(found);
    for (engine::Node* node : nodes) {
        node->removeFromParentWithCleanup(true);
    }
}

void EditorTutorialState::clearAllHints() {
    while (!m_hints.empty()) {
        clearStepHints(m_hints.begin()->first);
    }
}

void EditorTutorialState::resetProgressValues() {
    m_progress.clear();
}
