// The controller's operations on the level's object set: duplicating, grouping and deleting the
// selection, cutting its connection lines, moving it to the standard height and jumping between
// checkpoints.
#include "editor/lines/EditorPropertyLine.h"
#include "editor/lines/EditorPropertyLineRegistry.h"
#include "editor/model/EditorController.h"
#include "editor/popups/EditorSettings.h"
#include "engine/scene/director/Director.h"
#include "game/elements/machinery/MachineryWorld.h"
#include "game/elements/markers/Checkpoint.h"
#include "game/objects/core/ObjectTypes.h"
#include "game/objects/properties/PropertyDefinitions.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/ObjectGroup.h"
#include "game/world/core/World.h"

#include <algorithm>
#include <vector>

namespace {

constexpr float kCloneMinY = -7.5f;
constexpr float kCloneMaxY = 17.5f;
constexpr float kStandardHeight = 5.0f;
constexpr int32_t kNoLinkProperty = 415;

// The value for no property is sorted out before propertyInputOverride is asked, and such a line
// counts as an ordinary one.
bool isOverrideProperty(int32_t propertyId) {
    return propertyId != kNoLinkProperty && q::propertyInputOverride(propertyId) == 1;
}

float operationsViewWidth() {
    engine::Director* director = engine::Director::instance();
    return director ? director->getWindowSize().width : 0.0f;
}

// A checkpoint is measured from its leftmost spawn point, so that the jump keeps that point in
// view rather than just the checkpoint's own position.
float jumpStartX(const q::GameObject* object) {
    if (const auto* checkpoint = dynamic_cast<const q::Checkpoint*>(object)) {
        return checkpoint->leftmostSpawnPoint().x;
    }
    return object->position().x;
}

} // namespace

void EditorController::duplicateSelection() {
    // A copy, because the selection is emptied and refilled with the clones further down.
    // checkObjectLimit answers true when the clones may not be added.
    const std::vector<q::GameObject*> selected = m_selection.members();
    if (selected.empty() || checkObjectLimit(selected, true)) {
        return;
    }
    // A move that is not yet in the undo history gets its own snapshot, so that undoing the
    // duplication does not undo the move with it.
    if (m_selection.hasUncommittedMove()) {
        pushUndoSnapshot();
    }
    // Stays set while clones are added, placed and selected. There is no return before the reset
    // below, and one added in between would have to clear it.
    m_duplicating = 1;
    // The two lists run in parallel: sources[i] was cloned into clones[i]. A source whose clone is
    // null is left out of both, which keeps the pairs aligned for the remapping.
    std::vector<q::GameObject*> sources;
    std::vector<q::GameObject*> clones;
    for (q::GameObject* source : selected) {
        q::GameObject* clone = source->clone();
        if (!clone) {
            continue;
        }
        m_world->addObject(clone, true, true);
        sources.push_back(source);
        clones.push_back(clone);
    }
    // Runs after the loop because a reference may lead to an object that is cloned later than the
    // one holding it.
    q::remapMachineryReferences(*m_world, sources, clones);
    m_selection.deselectAll();

    const float offset = sEditorCloneOffset;
    // These limits serve a world without a level; otherwise the level's own extents bound the
    // clones.
    float minX = -50.0f;
    float maxX = 1150.0f;
    if (m_world->m_level) {
        minX = m_world->m_level->startExtent;
        maxX = m_world->m_level->endExtent;
    }
    for (q::GameObject* clone : clones) {
        // Clones shift right and down by the offset, within the limits. With an offset of 1, a
        // source at y 3 gives a clone at 2, and one at -7 would reach -8 but stops at -7.5. An
        // offset of 0 leaves the clone on its source.
        if (offset > 0.0f) {
            const q::Position p = clone->position();
            const q::Position moved{std::clamp(p.x + offset, minX, maxX),
                                    std::clamp(p.y - offset, kCloneMinY, kCloneMaxY), p.z};
            clone->setPosition(moved);
            // With neither a body nor a parked one there is no body to take the placement from, so
            // it is set directly.
            if (!clone->body() && !clone->bodyParked()) {
                clone->setPlacementPosition(moved);
            }
            clone->storePlacementFromBody();
            // The registry re-places the clone's lines.
            m_world->onObjectAdded(clone);
        }
        if (!m_selection.isSelected(clone)) {
            m_selection.selectObject(clone, true);
        }
    }
    m_duplicating = 0;
    m_selection.refreshPropertyPanel();
    applyWorldMask(visibilityMask());
    pushUndoSnapshot();
}

void EditorController::toggleSelectionGroup() {
    if (m_selection.isRegisteredGroup()) {
        m_selection.ungroupMembers();
    } else {
        m_selection.groupMembers();
        if (!m_selection.members().empty() && m_world->m_groups) {
            // Looking up the registered group through the first member and adding its members
            // makes the selection cover the whole group.
            if (q::ObjectGroup* group = m_world->m_groups->findGroupOf(m_selection.members().front())) {
                m_selection.addObjects(group->members());
            }
        }
    }
    m_selection.refreshPropertyPanel();
    pushUndoSnapshot();
}

void EditorController::deleteSelection() {
    if (m_selection.hasUncommittedMove()) {
        pushUndoSnapshot();
    }
    m_deleting = 1;
    // Iterates over a copy, since removing objects can change the selection's own list.
    const std::vector<q::GameObject*> selected = m_selection.members();
    bool checkpointMet = false;
    // The search compares pointers and reads nothing from the object, which matters because an
    // earlier removal may already have taken it out of the world.
    for (q::GameObject* object : selected) {
        // A removal may take others along (a joint with what it joins).
        if (std::find(m_world->m_allObjects.begin(), m_world->m_allObjects.end(), object) ==
            m_world->m_allObjects.end()) {
            continue;
        }
        if (object->typeId() == q::ObjectType::Checkpoint) {
            checkpointMet = true;
            // A level keeps at least two checkpoints.
            if (m_world->checkpoints().list().size() < 3) {
                continue;
            }
        }
        m_world->removeObject(object, true);
    }
    m_deleting = 0;
    // The qualified name calls the plain group's clearing, not a version that the selection's
    // class may have of its own.
    m_selection.q::ObjectGroup::clearMembers();
    if (checkpointMet) {
        m_world->sortCheckpoints();
    }
    setPickMode(0);
    pushUndoSnapshot();
}

// Removes the lines that flow into the selected objects, or with inputs false those that flow out
// of them. For inputs, an ordinary line goes when the object is its target and an override line
// when the object is its source. The result is true if a line was removed, and only then is an
// undo snapshot taken.
bool EditorController::disconnectSelectionLines(bool inputs) {
    EditorPropertyLineRegistry* registry = EditorPropertyLineRegistry::of(m_world);
    if (!registry) {
        return false;
    }
    // Lines are collected first and removed afterwards, because a removal can change the
    // registry's sets while they are being walked.
    std::vector<EditorPropertyLine*> chosen;
    for (q::GameObject* object : m_selection.members()) {
        const EditorPropertyLineRegistry::LineSet* lines = registry->linesOf(object);
        if (!lines) {
            continue;
        }
        for (EditorPropertyLine* line : *lines) {
            const bool override = isOverrideProperty(line->sourceProperty);
            // An override line flows from its target into its source.
            bool remove = false;
            if (line->source == object) {
                remove = inputs ? override : !override;
            } else if (line->target == object) {
                remove = inputs ? !override : override;
            }
            if (remove && std::find(chosen.begin(), chosen.end(), line) == chosen.end()) {
                chosen.push_back(line);
            }
        }
    }
    for (EditorPropertyLine* line : chosen) {
        m_world->removeObject(line, true);
    }
    if (chosen.empty()) {
        return false;
    }
    pushUndoSnapshot();
    return true;
}

bool EditorController::disconnectSelectionInputs() {
    return disconnectSelectionLines(true);
}

bool EditorController::disconnectSelectionOutputs() {
    return disconnectSelectionLines(false);
}

void EditorController::lowerSelectionToFive() {
    if (m_selection.members().empty()) {
        return;
    }
    // The average position goes to height 5, not each member's own, so an empty selection has to
    // return first.
    const q::Position centre = m_selection.averagePosition();
    m_selection.moveSelectionTo(q::Position{centre.x, kStandardHeight, 0.0f});
}

// Activates the checkpoint and aims the camera so that its start lies a little inside the left
// edge. An index outside the list does nothing, which the jump methods below rely on.
void EditorController::jumpToCheckpoint(int32_t index) {
    const auto& checkpoints = m_world->checkpoints().list();
    if (index < 0 || index >= static_cast<int32_t>(checkpoints.size())) {
        return;
    }
    q::GameObject* checkpoint = checkpoints[static_cast<size_t>(index)];
    m_world->activateCheckpoint(checkpoint, true);
    // With a start at x 20 the view's left edge goes to 14.5 in single player, a camera target of
    // 928 at 64 per world unit, and to 17.5 in other modes. Without level info the single-player
    // distance applies.
    const float offset =
        m_world->levelInfo() && m_world->levelInfo()->mode() != GameMode::SinglePlayer ? 2.5f : 5.5f;
    float left = jumpStartX(checkpoint) - offset;
    // Nothing of the dark beyond the level's left border shows at the view's edge.
    if (const q::GameObject* border = m_world->checkpoints().borderLeft()) {
        left = std::max(left, border->position().x);
    }
    m_camera->target = engine::Point(left * 64.0f, 0.0f);
}

void EditorController::jumpToFirstCheckpoint() {
    jumpToCheckpoint(0);
}

void EditorController::jumpToPreviousCheckpoint() {
    jumpToCheckpoint(std::max(m_world->checkpoints().index() - 1, 0));
}

void EditorController::jumpToNextCheckpoint() {
    const int32_t count = static_cast<int32_t>(m_world->checkpoints().list().size());
    const int32_t index = m_world->checkpoints().index();
    // The last checkpoint is not a stop: with four checkpoints the index ends at 2. A negative
    // current index starts at 0, and a list of one gives -1, which jumpToCheckpoint ignores.
    jumpToCheckpoint(index < 0 ? 0 : std::min(index + 1, count - 2));
}

void EditorController::jumpToLastCheckpoint() {
    jumpToCheckpoint(static_cast<int32_t>(m_world->checkpoints().list().size()) - 2);
}

// Picks the nearest checkpoint on one side of the view's centre. With a view 1280 wide and the
// camera at 0 the centre is 10, so left takes the largest x below 9 and right the smallest above
// 11. The margin of one unit keeps a checkpoint that is already centred from being chosen again.
void EditorController::jumpToCheckpointBeside(bool left) {
    const float halfView = operationsViewWidth() / 2.0f;
    const float centre = (halfView + m_camera->current.x) / 64.0f;
    const float limit = left ? centre - 1.0f : centre + 1.0f;
    const auto& checkpoints = m_world->checkpoints().list();
    q::GameObject* chosen = nullptr;
    for (q::GameObject* checkpoint : checkpoints) {
        const float x = checkpoint->position().x;
        if (left ? (x < limit && (!chosen || x > chosen->position().x))
                 : (x > limit && (!chosen || x < chosen->position().x))) {
            chosen = checkpoint;
        }
    }
    if (!chosen) {
        return;
    }
    // The last checkpoint can be shown but is not activated, in line with the stop at count - 2
    // above.
    if (chosen != checkpoints.back()) {
        m_world->activateCheckpoint(chosen, true);
    }
    // Centres the checkpoint: at x 20 with a half view of 640, the target is 640.
    m_camera->target = engine::Point((chosen->position().x - halfView / 64.0f) * 64.0f, 0.0f);
}

void EditorController::jumpToCheckpointLeftOfView() {
    jumpToCheckpointBeside(true);
}

void EditorController::jumpToCheckpointRightOfView() {
    jumpToCheckpointBeside(false);
}
