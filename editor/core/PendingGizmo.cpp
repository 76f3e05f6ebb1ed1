// Link-only stand-ins for what the gizmo calls before the selection's, the transforms' and the help
// bubble's own files join it. Goes when they do.
#include "editor/core/EditorPicking.h"
#include "editor/core/HelpMenuItem.h"
#include "editor/core/ObjectGroupSelection.h"
#include "game/objects/core/GameObject.h"
#include "game/world/core/World.h"

#include <algorithm>

// ---- the selection ----
ObjectGroupSelection::~ObjectGroupSelection() = default;
// A null object finds no group and is then ignored by addObject, so the call changes nothing.
void ObjectGroupSelection::selectObject(q::GameObject* object, bool wholeGroup) {
    World* world = World::instance();
    q::ObjectGroup* group =
        object && world && world->m_groups ? world->m_groups->findGroupOf(object) : nullptr;
    // Three cases take the whole group: the caller asked for it, the group hides some members, or
    // the object is the group's icon.
    if (group && (wholeGroup || !group->hidden().empty() || object == group->icon())) {
        for (q::GameObject* member : group->members()) {
            addObject(member);
        }
        if (object == group->icon()) {
            return;
        }
    }
    addObject(object);
}
// The gate for new members: null and duplicates stop here, so selectObject and addObjects can pass
// objects without checking them.
void ObjectGroupSelection::addObject(q::GameObject* object) {
    if (object && !contains(object)) {
        m_members.push_back(object);
    }
}
// The list is taken by value, so passing the selection's own members stays valid while m_members
// grows.
void ObjectGroupSelection::addObjects(std::vector<q::GameObject*> objects) {
    for (q::GameObject* object : objects) {
        addObject(object);
    }
}
void ObjectGroupSelection::removeObject(q::GameObject* object) {
    // An object that is not a member erases nothing. Once the list is empty, deselectAll also
    // takes down the gizmo and clears the modified flag.
    std::erase(m_members, object);
    if (m_members.empty()) {
        deselectAll();
    }
}
void ObjectGroupSelection::refreshPropertyPanel() {}
void ObjectGroupSelection::groupMembers() {}
void ObjectGroupSelection::ungroupMembers() {}
void ObjectGroupSelection::deselectAll() {
    m_members.clear();
    removeGizmoNodes();
    m_modified = false;
}
// Removes members whose category is not in the mask and tells whether any went. Grouped members
// stay whatever their category, so a group is not split by a filter.
bool ObjectGroupSelection::dropHidden(uint32_t categoryMask) {
    World* world = World::instance();
    ObjectGroupRegistry* groups = world ? world->m_groups : nullptr;
    // Collected first and removed afterwards, because removeObject erases from m_members and would
    // invalidate the iterators of the loop over it.
    std::vector<q::GameObject*> dropped;
    for (q::GameObject* member : m_members) {
        const int32_t bit = objectCategoryBit(member->typeId());
        const bool grouped = groups && groups->findGroupOf(member);
        // With mask 6, an ungrouped member with bit 4 stays (4 & 6 is 4), one with bit 8 goes (8 &
        // 6 is 0), and one with a negative bit goes before the mask is tested.
        if (!grouped && (bit < 0 || (static_cast<uint32_t>(bit) & categoryMask) == 0)) {
            dropped.push_back(member);
        }
    }
    for (q::GameObject* member : dropped) {
        removeObject(member);
    }
    return !dropped.empty();
}
// Places the gizmo again on every call, whatever time has passed.
void ObjectGroupSelection::update(float) {
    placeGizmo(false);
}
// One member that can mirror is enough; an empty selection answers false.
bool ObjectGroupSelection::anyCanMirror() const {
    return std::any_of(m_members.begin(), m_members.end(),
                       [](const q::GameObject* m) { return m->canMirror(); });
}
// Members that cannot scale are left out. If none can, the starting value 100000 comes back, which
// lies above the 0 that largestMaxScale then returns, so the two limits describe an empty range.
float ObjectGroupSelection::smallestMinScale() const {
    float low = 100000.0f;
    for (const q::GameObject* member : m_members) {
        if (member->canScale()) {
            low = std::min(low, member->minScale());
        }
    }
    return low;
}
float ObjectGroupSelection::largestMaxScale() const {
    float high = 0.0f;
    for (const q::GameObject* member : m_members) {
        if (member->canScale()) {
            high = std::max(high, member->maxScale());
        }
    }
    return high;
}
bool ObjectGroupSelection::hasCommonScaleRange() const {
    return false;
}
float ObjectGroupSelection::neutralScaleSliderValue() const {
    return 0.5f;
}
// Passing false averages over all members, including those not shown while editing.
q::Position ObjectGroupSelection::averagePosition() const {
    return centre(false);
}
bool ObjectGroupSelection::mayMoveAvatarsToCheckpoint() const {
    return false;
}

// ---- the transforms ----
void ObjectGroupSelection::moveSelectionTo(const q::Position&) {}
void ObjectGroupSelection::moveSelectionBy(const q::Position&) {}
void ObjectGroupSelection::rotateByDrag(const engine::Point&, const engine::Point&) {}
void ObjectGroupSelection::rotateSelection(float) {}
void ObjectGroupSelection::mirrorSelection() {}
void ObjectGroupSelection::snapJoints() {}
void ObjectGroupSelection::snapToSurface() {}
void ObjectGroupSelection::raiseDrawOrder() {}
void ObjectGroupSelection::lowerDrawOrder() {}
void ObjectGroupSelection::setSelectionScale(float) {}
void ObjectGroupSelection::scaleSelection(float) {}
void ObjectGroupSelection::constrainMove(const q::GameObject*, q::Position&) const {}

// ---- the help bubble: an empty item that keeps its placement ----
HelpMenuItem* HelpMenuItem::create(engine::Sprite*, engine::ui::Scale9Sprite*, const std::string&,
                                   const std::string&) {
    // The arguments are not used. If initialisation fails, the item is deleted here and null is
    // returned, so callers must expect null; otherwise autorelease takes over and the caller must
    // not delete the item.
    auto* item = new HelpMenuItem;
    if (!item->initWithTarget(nullptr, nullptr)) {
        delete item;
        return nullptr;
    }
    item->autorelease();
    return item;
}
HelpMenuItem::~HelpMenuItem() = default;
// Records the state only; nothing is laid out or redrawn here.
void HelpMenuItem::setHelpShown(bool show) {
    m_shown = show;
}
void HelpMenuItem::layoutPanel() {}
void HelpMenuItem::pinOpen() {
    m_pinned = true;
}
void HelpMenuItem::startPulse() {
    m_pulsing = true;
}
void HelpMenuItem::onEnter() {
    engine::MenuItem::onEnter();
}
void HelpMenuItem::onExit() {
    engine::MenuItem::onExit();
}
