// Link-only stand-ins for the selection's membership, gizmo and group operations that the transforms
// call, plain enough for the transforms' tests: members are appended and removed, centres are plain
// averages, the gizmo has no nodes. Deleted when the real ones come in.
#include "editor/core/EditorController.h"
#include "editor/core/EditorPicking.h"
#include "editor/core/ObjectGroupSelection.h"
#include "game/elements/lasers/Laser.h"
#include "game/world/core/ObjectGroup.h"
#include "game/world/core/World.h"

#include <algorithm>

namespace {
// One filter shared by all groups. As a function-local static it is built at first use, so setting
// it during start-up does not depend on the order in which files initialise their globals.
q::ObjectGroup::ShownFilter& shownFilter() {
    static q::ObjectGroup::ShownFilter filter;
    return filter;
}
} // namespace

// ---- ObjectGroup ----
// Weak, so that a build that has the group's own definitions takes those.
#define PENDING_WEAK __attribute__((weak))

// Each object goes through addObject, so whatever that refuses is refused here too.
PENDING_WEAK void q::ObjectGroup::addObjects(std::vector<GameObject*> objects) {
    for (GameObject* object : objects) {
        addObject(object);
    }
}
PENDING_WEAK void q::ObjectGroup::clearMembers() {
    m_members.clear();
}
PENDING_WEAK bool q::ObjectGroup::isRegisteredGroup() const {
    return false;
}
PENDING_WEAK void q::ObjectGroup::groupMembers() {}
PENDING_WEAK void q::ObjectGroup::ungroupMembers() {}
// Replaces the filter for every group at once; an empty one makes all members count as shown
// again.
void q::ObjectGroup::setShownFilter(ShownFilter filter) {
    shownFilter() = std::move(filter);
}
// The emptiness test must come first, so that an unset filter is never called.
bool q::ObjectGroup::isShownWhileEditing(const GameObject* member) {
    return !shownFilter() || shownFilter()(member);
}
// Averages the members' positions. With visibleOnly the shown members alone count, but if none is
// shown all of them do, so a fully hidden group still has a centre. For members at x 0, 10 and 50
// with the last one hidden, visibleOnly gives 5 and the plain call gives 20.
q::Position q::ObjectGroup::centre(bool visibleOnly) const {
    Position sum;
    int32_t count = 0;
    // Pass 0 takes shown members, pass 1 takes all. The count test ends the loop once a pass has
    // found something, so no member is added twice.
    for (int pass = visibleOnly ? 0 : 1; pass < 2 && count == 0; ++pass) {
        for (const GameObject* member : m_members) {
            if (pass == 1 || isShownWhileEditing(member)) {
                const Position p = member->position();
                sum.x += p.x;
                sum.y += p.y;
                sum.z += p.z;
                ++count;
            }
        }
    }
    // Reached with no members at all; returning here avoids dividing by zero.
    if (count == 0) {
        return Position{};
    }
    return Position{sum.x / count, sum.y / count, sum.z / count};
}
// The layer number is ignored, so the result equals centre.
q::Position q::ObjectGroup::centreInLayer(bool visibleOnly, int32_t) const {
    return centre(visibleOnly);
}
bool q::ObjectGroup::allItems() const {
    // all_of is true for an empty range, so the emptiness test is what makes an empty group answer
    // false.
    return !m_members.empty() &&
           std::all_of(m_members.begin(), m_members.end(),
                       [](const GameObject* member) { return member->typeId() == ObjectType::Item; });
}
bool q::ObjectGroup::allJoints() const {
    return !m_members.empty() &&
           std::all_of(m_members.begin(), m_members.end(),
                       [](const GameObject* member) { return member->typeId() == ObjectType::Joint; });
}
bool q::ObjectGroup::allKeyframeCameras() const {
    return false;
}
bool q::ObjectGroup::allLogicObjects() const {
    return false;
}
// True only when the object is the sole member; a larger group answers false even for its own
// members.
bool q::ObjectGroup::memberOrIconOf(const GameObject* object) const {
    return m_members.size() == 1 && m_members.front() == object;
}
void q::ObjectGroup::showHiddenLogicMembers() {}
void q::ObjectGroup::hideLogicMembers(const ObjectGroup&) {}
void q::ObjectGroup::rebuildPropertyIds() {}
void q::ObjectGroup::rebuildPropertyIds2() {}
// The source group is only read: its members are added to a newly created group, whose pointer is
// returned.
q::ObjectGroup* ObjectGroupRegistry::createGroupFrom(const q::ObjectGroup& members) {
    q::ObjectGroup* group = createGroup();
    group->addObjects(members.members());
    return group;
}

// ---- ObjectGroupSelection ----

ObjectGroupSelection::~ObjectGroupSelection() = default;
void ObjectGroupSelection::selectObject(q::GameObject* object, bool wholeGroup) {
    if (!object) {
        return;
    }
    // Looks in the controller's world when there is a controller, so the groups searched belong to
    // the level being edited.
    World* w = world();
    q::ObjectGroup* group = w && w->m_groups ? w->m_groups->findGroupOf(object) : nullptr;
    if (group && (wholeGroup || !group->hidden().empty())) {
        for (q::GameObject* member : group->members()) {
            // addObject already refuses duplicates; this test only decides the order, putting the
            // picked object after the rest of its group.
            if (member != object) {
                addObject(member);
            }
        }
    }
    addObject(object);
}
void ObjectGroupSelection::addObject(q::GameObject* object) {
    if (object && !contains(object)) {
        m_members.push_back(object);
    }
}
void ObjectGroupSelection::addObjects(std::vector<q::GameObject*> objects) {
    for (q::GameObject* object : objects) {
        addObject(object);
    }
}
void ObjectGroupSelection::removeObject(q::GameObject* object) {
    std::erase(m_members, object);
}
void ObjectGroupSelection::refreshPropertyPanel() {}
void ObjectGroupSelection::groupMembers() {}
void ObjectGroupSelection::ungroupMembers() {}
void ObjectGroupSelection::deselectAll() {
    m_members.clear();
    m_modified = false;
}
// Filters ungrouped members by category and reports whether the list shrank.
bool ObjectGroupSelection::dropHidden(uint32_t categoryMask) {
    World* w = world();
    ObjectGroupRegistry* groups = w ? w->m_groups : nullptr;
    const size_t before = m_members.size();
    std::erase_if(m_members, [groups, categoryMask](const q::GameObject* member) {
        if (groups && groups->findGroupOf(member)) {
            return false;
        }
        const int32_t bit = objectCategoryBit(member->typeId());
        // A negative bit means no category and is dropped. With mask 5, bit 4 stays (4 & 5 is 4)
        // and bit 2 goes (2 & 5 is 0).
        return bit < 0 || (static_cast<uint32_t>(bit) & categoryMask) == 0;
    });
    return m_members.size() != before;
}
void ObjectGroupSelection::update(float) {}
bool ObjectGroupSelection::anyCanMirror() const {
    return true;
}
float ObjectGroupSelection::smallestMinScale() const {
    return 100000.0f;
}
float ObjectGroupSelection::largestMaxScale() const {
    return 0.0f;
}
bool ObjectGroupSelection::hasCommonScaleRange() const {
    return true;
}
// Finds where on a 0 to 1 slider the factor 1, meaning no change, lies within the factors all
// scalable members allow. A member at scale 1 with limits 0.5 and 2 allows 0.5 to 2, giving 0.5 /
// 1.5, about 0.33. Adding one at scale 2 with limits 0.5 and 3 narrows the range to 0.5 to 1.5 and
// gives 0.5.
float ObjectGroupSelection::neutralScaleSliderValue() const {
    // Wide symmetric bounds: when no member can scale, the formula gives practically 0.5.
    float lo = -1.0e6f;
    float hi = 1.0e6f;
    for (const q::GameObject* member : m_members) {
        // A scale of zero or below is skipped, since the limits are divided by it.
        if (member->canScale() && member->scale() > 0.0f) {
            lo = std::max(lo, member->minScale() / member->scale());
            hi = std::min(hi, member->maxScale() / member->scale());
        }
    }
    // The bounds cross only if some member's scale lies outside its own limits; the middle is
    // returned then.
    return lo > hi ? 0.5f : (1.0f - lo) / (hi - lo);
}
q::Position ObjectGroupSelection::averagePosition() const {
    return centre(false);
}
bool ObjectGroupSelection::mayMoveAvatarsToCheckpoint() const {
    return false;
}
void ObjectGroupSelection::rebuildGizmo(bool) {}
void ObjectGroupSelection::placeGizmo(bool) {}
engine::Point ObjectGroupSelection::handlePosition() const {
    return engine::Point();
}
bool ObjectGroupSelection::isOnRotateRing(const engine::Point&) const {
    return false;
}
bool ObjectGroupSelection::hitsInputButton(const engine::Point&) const {
    return false;
}
bool ObjectGroupSelection::hitsOutputButton(const engine::Point&) const {
    return false;
}
void ObjectGroupSelection::setHandleOpacity(bool) {}
void ObjectGroupSelection::showMoveTutorialPopup() {}
void ObjectGroupSelection::showRotateTutorialPopup() {}
void ObjectGroupSelection::removeGizmoNodes() {}
// The controller's world has priority; the global instance serves a selection made without a
// controller.
World* ObjectGroupSelection::world() const {
    return m_controller ? m_controller->m_world : World::instance();
}
void ObjectGroupSelection::applySnapRule() {}
float ObjectGroupSelection::restingOpacity(const q::GameObject*) const {
    return 1.0f;
}
// Updates the beams of the whole world, not just those of selected lasers. Without a world it does
// nothing.
void ObjectGroupSelection::refreshLasers() {
    if (World* w = world()) {
        q::updateAllLaserBeams(*w);
    }
}
// Makes a new position lasting: the object is moved, its placement stored, and the world informed.
// The object must not be null.
void ObjectGroupSelection::commit(q::GameObject* object, const q::Position& position) {
    object->setPosition(position);
    // A parked body counts as a body here, so such an object does not take this branch.
    if (!object->body() && !object->bodyParked()) {
        // Joints have no body to move: their placement is where they are.
        object->setPlacementPosition(position);
    }
    object->storePlacementFromBody();
    // Comes last, so the world is told about the object once its position and placement are set.
    if (World* w = world()) {
        w->onObjectAdded(object);
    }
}
