/*
 * Keeps the editor's current selection and everything that follows from its members: the property
 * lists, the gizmo, the snap state, the blinking and the scale limits. Objects enter through the
 * add methods and leave through removeObject or deselectAll, and each path changes the base
 * group's member list first and then rebuilds what depends on it. The world is told about the
 * affected objects afterwards, and laser beams are recomputed where needed. The picking object
 * supplies masks, snap state and undo hook, and the code falls back to defaults when it is absent.
 */
#include "editor/tools/ObjectGroupSelection.h"

#include "editor/tools/EditorPicking.h"
#include "editor/tools/EditorToolHost.h"
#include "game/elements/lasers/Laser.h"
#include "game/logic/EventSound.h"
#include "game/objects/core/ObjectTypes.h"
#include "game/player/Avatar.h"
#include "game/world/core/Joint.h"
#include "game/world/core/LinkRegistry.h"
#include "game/world/core/ObjectGroup.h"
#include "game/world/core/World.h"

#include <algorithm>
#include <cmath>

using q::GameObject;
namespace ObjectType = q::ObjectType;

namespace {

constexpr float kHalfPi = 1.57079633f;
constexpr int32_t kNeutralPlayerIndex = 4;
constexpr int32_t kSoundEventKind = 5;
constexpr int32_t kMoveTutorialStep = 4;
constexpr int32_t kRotateTutorialStep = 6;

// The scale factors every scalable member allows relative to its present scale: lo the largest
// minScale / scale, hi the smallest maxScale / scale; `any` when a member can scale.
struct ScaleRange {
    // Wide starting bounds, so the first member with a positive scale replaces both.
    float lo = -1.0e6f;
    float hi = 1.0e6f;
    bool any = false;
};

// Intersects the members' ranges as factors. A member at scale 2 allowed 0.5 to 4 gives 0.25 to 2;
// one at scale 1 allowed 0.5 to 1.5 gives 0.5 to 1.5; together they leave 0.5 to 1.5. A scalable
// member whose scale is not positive sets the flag but adds no bound, which avoids dividing by
// zero.
ScaleRange scaleRangeOf(const std::vector<GameObject*>& members) {
    ScaleRange range;
    for (const GameObject* member : members) {
        if (!member->canScale()) {
            continue;
        }
        range.any = true;
        const float scale = member->scale();
        if (scale > 0.0f) {
            range.lo = std::max(range.lo, member->minScale() / scale);
            range.hi = std::min(range.hi, member->maxScale() / scale);
        }
    }
    return range;
}

// True for an avatar that has a player whose index is not the neutral one; a null from the cast
// gives false.
bool isPlayerAvatar(GameObject* object) {
    const q::Avatar* avatar = q::objectAs<q::Avatar>(object);
    return avatar && avatar->player && avatar->player->index != kNeutralPlayerIndex;
}

// Sets the link registry's suspend flag for as long as it lives.
class SuspendLinkCapture {
public:
    explicit SuspendLinkCapture(World* world) : m_links(world ? world->m_links : nullptr) {
        if (m_links) {
            m_links->suspendCapture = true;
        }
    }
    // The flag is cleared, not restored to an earlier value, so these scopes must not be nested.
    // Copying is disabled because a copy's end would clear it early.
    ~SuspendLinkCapture() {
        if (m_links) {
            m_links->suspendCapture = false;
        }
    }
    SuspendLinkCapture(const SuspendLinkCapture&) = delete;
    SuspendLinkCapture& operator=(const SuspendLinkCapture&) = delete;

private:
    LinkRegistry* m_links;
};

} // namespace

ObjectGroupSelection::~ObjectGroupSelection() {
    // The gizmo nodes go first, then the picking object drops its pointer to this selection, so
    // neither refers to it afterwards.
    removeGizmoNodes();
    if (m_picking) {
        m_picking->forgetSelection(this);
    }
}

World* ObjectGroupSelection::world() const {
    // The host's edited world takes precedence; the stored world serves when there is no host or
    // it edits none.
    if (World* edited = m_host ? m_host->editedWorld() : nullptr) {
        return edited;
    }
    return m_world;
}

bool ObjectGroupSelection::mayBeSelected(const GameObject* object) const {
    const int32_t bit = objectCategoryBit(object->typeId());
    // An object type without a category bit can be selected under every mask. Without a picking
    // object the low sixteen categories are open.
    const uint32_t selectable = m_picking ? m_picking->selectableMask() : 0xffffu;
    return bit < 0 || (static_cast<uint32_t>(bit) & selectable) != 0;
}

void ObjectGroupSelection::setSnapState(int32_t state) {
    if (m_picking) {
        m_picking->setSnapState(state);
    }
}

void ObjectGroupSelection::pushUndoSnapshot() {
    if (m_picking && m_picking->hooks.pushUndoSnapshot) {
        m_picking->hooks.pushUndoSnapshot();
    }
}

// ---- membership ----

void ObjectGroupSelection::selectObject(GameObject* object, bool wholeGroup) {
    if (!object || !mayBeSelected(object)) {
        return;
    }
    World* w = world();
    q::ObjectGroup* group = w && w->m_groups ? w->m_groups->findGroupOf(object) : nullptr;
    // A group that hides some of its members is taken whole whatever was asked.
    if (group && (wholeGroup || !group->hidden().empty())) {
        for (GameObject* member : group->members()) {
            if (member != object && !contains(member)) {
                // The base class's add is used on purpose: the rebuilds run once, in the closing
                // addObject, and not again for each member of the group.
                q::ObjectGroup::addObject(member);
            }
        }
    }
    addObject(object);
}

// The member list changes first, because the property lists, gizmo, snap rule and checkpoint test
// below all read it.
void ObjectGroupSelection::addObject(GameObject* object) {
    if (!object || !mayBeSelected(object)) {
        return;
    }
    q::ObjectGroup::addObject(object);
    if (m_members.size() > 1) {
        // Restarting the clock makes a selection of several begin its blink again from the dim
        // end.
        m_blinkTime = 0.0f;
    }
    rebuildPropertyIds();
    rebuildPropertyIds2();
    rebuildGizmo(true);
    World* w = world();
    const int32_t type = object->typeId();
    if (w && (type == ObjectType::Checkpoint || type == ObjectType::MultiplayerStart)) {
        // Done after the object has joined, since whether avatars may move depends on the joints
        // and checkpoints already selected.
        w->activateCheckpoint(object, mayMoveAvatarsToCheckpoint());
    }
    if (allItems()) {
        applySnapRule();
    } else if (type != ObjectType::Item) {
        // An item joining a mixed selection leaves the snap state as it was; another type sets -1
        // for several members or 0 for one.
        setSnapState(m_members.size() > 1 ? -1 : 0);
    }
    placeGizmo(true);
    if (w) {
        w->onObjectAdded(object);
        // Beams are recomputed here only while the active layer is 0.
        if (m_picking && m_picking->activeLayer() == 0) {
            refreshLasers();
        }
    }
}

// Takes its own copy of the list, as nulls and unselectable objects are struck out before the
// later loops use it. The rebuilds then run once for the whole batch.
void ObjectGroupSelection::addObjects(std::vector<GameObject*> objects) {
    std::erase_if(objects, [this](const GameObject* object) { return !object || !mayBeSelected(object); });
    q::ObjectGroup::addObjects(objects);
    if (m_members.size() > 1) {
        m_blinkTime = 0.0f;
    }
    rebuildPropertyIds();
    rebuildPropertyIds2();
    rebuildGizmo(true);
    applySnapRule();
    World* w = world();
    if (w) {
        // Asked once, with the entire batch already in the selection, so the answer does not
        // depend on the order of the objects.
        const bool moveAvatars = mayMoveAvatarsToCheckpoint();
        for (GameObject* object : objects) {
            const int32_t type = object->typeId();
            if (type == ObjectType::Checkpoint || type == ObjectType::MultiplayerStart) {
                w->activateCheckpoint(object, moveAvatars);
            }
        }
    }
    placeGizmo(true);
    if (w) {
        for (GameObject* object : objects) {
            w->onObjectAdded(object);
        }
        if (m_picking && m_picking->activeLayer() == 0) {
            refreshLasers();
        }
    }
}

void ObjectGroupSelection::removeObject(GameObject* object) {
    if (object && contains(object)) {
        // The blink may have left the member at any opacity between 0.5 and 1, so its resting
        // value is put back before it leaves.
        object->setOpacity(restingOpacity(object));
        q::ObjectGroup::removeObject(object);
        if (World* w = world()) {
            w->onObjectAdded(object);
        }
        refreshLasers();
    }
    // These steps run even when the object was not a member, so the call also brings the panel
    // data and gizmo up to date.
    rebuildPropertyIds();
    rebuildPropertyIds2();
    applySnapRule();
    placeGizmo(true);
    if (m_members.empty()) {
        // The last member leaves one at a time: a move no snapshot holds yet is kept first.
        if (m_modified) {
            // This has to come before deselectAll, which clears the modified flag.
            pushUndoSnapshot();
        }
        deselectAll();
    }
}

void ObjectGroupSelection::refreshPropertyPanel() {
    if (EditorToolScreen* screen = m_host ? m_host->editingScreen() : nullptr) {
        screen->refreshPropertyPanel();
    }
}

void ObjectGroupSelection::groupMembers() {
    q::ObjectGroup::groupMembers();
    rebuildGizmo(true);
}

void ObjectGroupSelection::ungroupMembers() {
    World* w = world();
    if (!m_members.empty() && w && w->m_groups) {
        q::ObjectGroup* group = w->m_groups->findGroupOf(m_members.front());
        // Only the group of the first member is looked up. Its hidden members are shown before the
        // base class dissolves the group, while it can still be found, and the visibility mask is
        // applied again so they obey the current filter.
        if (group && !group->hidden().empty()) {
            group->showHiddenLogicMembers();
            const uint32_t mask =
                m_picking ? m_picking->visibilityMask() : static_cast<uint32_t>(w->m_visibilityMask);
            w->applyVisibilityMask(static_cast<int32_t>(mask));
        }
    }
    q::ObjectGroup::ungroupMembers();
    rebuildGizmo(true);
}

void ObjectGroupSelection::deselectAll() {
    setSnapState(-1);
    // A copy, because clearMembers empties the list while the steps after it still need the former
    // members.
    const std::vector<GameObject*> former = m_members;
    for (GameObject* member : former) {
        member->setOpacity(restingOpacity(member));
    }
    if (tutorialHooks.exists && tutorialHooks.exists() && tutorialHooks.clearStepHints) {
        if (m_moveTutorialWanted) {
            tutorialHooks.clearStepHints(kMoveTutorialStep);
        }
        if (m_rotateTutorialWanted) {
            tutorialHooks.clearStepHints(kRotateTutorialStep);
        }
    }
    removeGizmoNodes();
    for (GameObject* member : former) {
        if (member->typeId() == ObjectType::Event && member->kind() == kSoundEventKind) {
            // Sounds started by a selected sound event are stopped, so they do not play on after
            // the selection is gone.
            if (auto* sound = q::objectAs<q::SignalSystem::EventSound>(member)) {
                sound->stopAll();
            }
        }
    }
    m_modified = false;
    clearMembers();
    removeIcon();
    // An empty selection has still reset its snap state, gizmo and flags by now; only the world
    // and the lasers are spared.
    if (former.empty()) {
        return;
    }
    if (World* w = world()) {
        // The members did not move by leaving: their links keep the offsets they had.
        SuspendLinkCapture suspend(w);
        for (GameObject* member : former) {
            w->onObjectAdded(member);
        }
    }
    refreshLasers();
}

// Returns whether a member was dropped. It walks a copy because removeObject changes the member
// list, and dropping the last one ends in deselectAll.
bool ObjectGroupSelection::dropHidden(uint32_t categoryMask) {
    World* w = world();
    ObjectGroupRegistry* groups = w ? w->m_groups : nullptr;
    const uint32_t selectable = m_picking ? m_picking->selectableMask() : 0xffffu;
    const std::vector<GameObject*> members = m_members;
    bool dropped = false;
    for (GameObject* member : members) {
        // A group's members stay together whatever is shown.
        if (groups && groups->findGroupOf(member)) {
            continue;
        }
        const int32_t bit = objectCategoryBit(member->typeId());
        // Stricter than mayBeSelected: a type without a category bit is not allowed here. The
        // others must pass both the given mask and the selectable one.
        const bool allowed = bit >= 0 && (static_cast<uint32_t>(bit) & categoryMask) != 0 &&
                             (static_cast<uint32_t>(bit) & selectable) != 0;
        if (!allowed) {
            removeObject(member);
            dropped = true;
        }
    }
    return dropped;
}

void ObjectGroupSelection::update(float dt) {
    // Runs for an empty selection too, so the gizmo is brought up to date before the early return.
    placeGizmo(false);
    if (m_members.empty()) {
        return;
    }
    m_blinkTime += dt;
    // The phase shift starts the wave at its lowest point. At time 0 the sine is -1, w is 0 and
    // the opacity 0.5; at about 0.39 seconds w is 1 and the opacity 1. A full blink takes about
    // 0.79 seconds.
    const float w = (std::sin(8.0f * m_blinkTime - kHalfPi) + 1.0f) / 2.0f;
    const float opacity = 0.5f + 0.5f * w;
    for (GameObject* member : m_members) {
        member->setOpacity(opacity);
    }
}

// ---- queries ----

bool ObjectGroupSelection::anyCanMirror() const {
    return std::any_of(m_members.begin(), m_members.end(),
                       [](const GameObject* member) { return member->canMirror(); });
}

float ObjectGroupSelection::smallestMinScale() const {
    // This start value is also the answer when no member can scale, so callers should first make
    // sure that one can.
    float smallest = 100000.0f;
    for (const GameObject* member : m_members) {
        if (member->canScale()) {
            smallest = std::min(smallest, member->minScale());
        }
    }
    return smallest;
}

float ObjectGroupSelection::largestMaxScale() const {
    // Stays 0 when no member can scale.
    float largest = 0.0f;
    for (const GameObject* member : m_members) {
        if (member->canScale()) {
            largest = std::max(largest, member->maxScale());
        }
    }
    return largest;
}

bool ObjectGroupSelection::hasCommonScaleRange() const {
    const ScaleRange range = scaleRangeOf(m_members);
    // False when the members' limits exclude each other, as when one needs a factor of at least
    // 1.5 and another allows at most 1.2. Equal bounds still count as a common range.
    return range.any && range.hi >= range.lo;
}

float ObjectGroupSelection::neutralScaleSliderValue() const {
    const ScaleRange range = scaleRangeOf(m_members);
    // No room to scale at all (hi equal to lo) has no position of its own either: the middle.
    if (range.lo >= range.hi) {
        return 0.5f;
    }
    // The slider position at which the factor is 1, that is, no change. With bounds 0.5 and 2.5 it
    // is 0.5 / 2 = 0.25.
    return (1.0f - range.lo) / (range.hi - range.lo);
}

q::Position ObjectGroupSelection::averagePosition() const {
    q::Position sum{0.0f, 0.0f, 0.0f};
    // Returning early keeps the division below from running with a count of zero.
    if (m_members.empty()) {
        return sum;
    }
    for (const GameObject* member : m_members) {
        const q::Position p = member->position();
        sum.x += p.x;
        sum.y += p.y;
        sum.z += p.z;
    }
    const float n = static_cast<float>(m_members.size());
    return q::Position{sum.x / n, sum.y / n, sum.z / n};
}

// False only when the selection holds a checkpoint together with a joint that has a player's
// avatar at either end; without a checkpoint the joints are not examined.
bool ObjectGroupSelection::mayMoveAvatarsToCheckpoint() const {
    const bool holdsCheckpoint =
        std::any_of(m_members.begin(), m_members.end(),
                    [](const GameObject* member) { return member->typeId() == ObjectType::Checkpoint; });
    if (!holdsCheckpoint) {
        return true;
    }
    for (GameObject* member : m_members) {
        if (member->typeId() != ObjectType::Joint) {
            continue;
        }
        const q::Joint* joint = q::objectAs<q::Joint>(member);
        if (joint && (isPlayerAvatar(joint->objectA()) || isPlayerAvatar(joint->objectB()))) {
            return false;
        }
    }
    return true;
}

// ---- helpers ----

void ObjectGroupSelection::applySnapRule() {
    // Several members give -1; a single item gives 1 and a single object of another kind 0.
    const bool several = m_members.size() > 1;
    if (allItems()) {
        setSnapState(several ? -1 : 1);
    } else {
        setSnapState(several ? -1 : 0);
    }
}

float ObjectGroupSelection::restingOpacity(const GameObject* object) const {
    if (!m_picking) {
        return 1.0f;
    }
    if (m_picking->seeThroughFlag()) {
        // In see-through mode objects on the layer numbered like the record count are fully
        // transparent and the others half visible; otherwise the picking object's layer fading
        // decides.
        return object->layer() == m_picking->layerRecordCount() ? 0.0f : 0.5f;
    }
    return m_picking->layerFadingOpacity(object);
}

void ObjectGroupSelection::refreshLasers() {
    if (World* w = world()) {
        q::updateAllLaserBeams(*w);
    }
}

void ObjectGroupSelection::settleMoves() {
    // The editor never steps its physics world while objects are edited (play starts with a reset on
    // a new one), so the broad phase's record of the bodies that moved is let go at once: kept, it
    // would grow with every frame of a drag.
    World* w = world();
    if (w && w->m_editor) {
        w->dropMovedProxies();
    }
}

// Writes a new position through to the placement the editor keeps. The position is set first,
// since storing the placement reads it back from the body, and the world is told last, when both
// agree.
void ObjectGroupSelection::commit(GameObject* object, const q::Position& position) {
    object->setPosition(position);
    // A parked body still counts as a body here, so only an object with neither gets its placement
    // written directly.
    if (!object->body() && !object->bodyParked()) {
        // Joints have no body to move: their placement is where they are.
        object->setPlacementPosition(position);
    }
    object->storePlacementFromBody();
    if (World* w = world()) {
        w->onObjectAdded(object);
    }
}
