// Link-only stand-ins for what the gizmo calls before the selection's, the transforms' and the help
// bubble's own files join it. Goes when they do.
#include "editor/core/HelpMenuItem.h"
#include "editor/core/ObjectGroupSelection.h"
#include "game/objects/core/GameObject.h"

#include <algorithm>

// ---- the selection ----
ObjectGroupSelection::~ObjectGroupSelection() = default;
void ObjectGroupSelection::selectObject(q::GameObject* object, bool) {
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
    removeGizmoNodes();
    m_modified = false;
}
bool ObjectGroupSelection::dropHidden(uint32_t) {
    return false;
}
void ObjectGroupSelection::update(float) {
    placeGizmo(false);
}
bool ObjectGroupSelection::anyCanMirror() const {
    return std::any_of(m_members.begin(), m_members.end(),
                       [](const q::GameObject* m) { return m->canMirror(); });
}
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
    auto* item = new HelpMenuItem;
    if (!item->initWithTarget(nullptr, nullptr)) {
        delete item;
        return nullptr;
    }
    item->autorelease();
    return item;
}
HelpMenuItem::~HelpMenuItem() = default;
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
