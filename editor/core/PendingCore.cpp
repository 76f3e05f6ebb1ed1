// Link-only stand-ins for the picking and the selection while they are built beside the
// controller; this file goes when they arrive.
#include "editor/core/EditorPicking.h"
#include "editor/core/ObjectGroupSelection.h"

#include <algorithm>

// The selection's dropHidden reads a negative answer as no category, so with -1 for every type it
// keeps grouped objects only.
int32_t objectCategoryBit(int32_t) {
    return -1;
}
const char* iconCategoryKey(int32_t) {
    return "UNKNOWN";
}

EditorPicking::EditorPicking(World* world, ObjectGroupSelection* selection)
    : m_world(world), m_selection(selection) {}
EditorPicking::~EditorPicking() = default;
// Identity mapping: no camera offset or zoom enters, so the level point equals the screen point
// given.
engine::Point EditorPicking::screenToLevel(const engine::Point& screen) const {
    return screen;
}
// Hits nothing, and leaves both containers passed in as they were.
q::GameObject* EditorPicking::pickAt(const engine::Point&, std::set<q::GameObject*>*,
                                     std::vector<q::GameObject*>*) {
    return nullptr;
}
void EditorPicking::pickInRect(const engine::Point&, const engine::Point&) {}
void EditorPicking::applyAreaSelection(bool) {}
void EditorPicking::toggleObjectsInSelection(std::set<q::GameObject*>) {}
void EditorPicking::toggleObjectInSelection(q::GameObject*, bool) {}
void EditorPicking::setHoveredObject(q::GameObject* object) {
    m_hovered = object;
}
void EditorPicking::clearHoveredObject() {
    m_hovered = nullptr;
}
bool EditorPicking::isNearGizmo(const engine::Point&) const {
    return false;
}
void EditorPicking::pulseHighlights() {}
void EditorPicking::collectObjectsNearCamera() {}
void EditorPicking::blinkNearObjects() {}
// Resets what a touch gathered. The pick mode, snap state, active layer and masks are settings and
// survive it.
void EditorPicking::clearTouchState() {
    m_nearCamera.clear();
    m_highlight.clear();
    m_hovered = nullptr;
}
void EditorPicking::setPickMode(int32_t mode) {
    m_pickMode = mode;
}
void EditorPicking::setSnapState(int32_t state) {
    m_snapState = state;
}
void EditorPicking::setActiveLayer(int32_t index) {
    m_activeLayer = index;
}
// The second argument has no effect, so this ends in the same state as setActiveLayer.
void EditorPicking::changeActiveLayer(int32_t newIndex, int32_t) {
    m_activeLayer = newIndex;
}
void EditorPicking::applyActiveLayer() {}
void EditorPicking::updateLayerFading() {}
int32_t EditorPicking::activeLayerKey() const {
    return 0;
}
// Indices outside 0 to 31 count as visible. The range tests must come before the shift, because
// shifting by a negative or too large amount is undefined. With layer bits 101 in binary, layers 0
// and 2 are visible, layer 1 is not, and layer 40 is.
bool EditorPicking::isLayerVisible(int32_t index) const {
    return index < 0 || index >= 32 || (m_layerBits >> index) & 1u;
}
void EditorPicking::setLayerVisible(int32_t, bool) {}
void EditorPicking::applyLayerVisibility() {}
void EditorPicking::showBackgroundLayerNodes() {}
void EditorPicking::setVisibilityMask(uint32_t mask) {
    m_visibilityMask = mask;
}
void EditorPicking::setSelectableMask(uint32_t mask) {
    m_selectableMask = mask;
}
void EditorPicking::applyCategoryVisibility(q::GameObject*) {}
// The state is stored only when it is to be remembered; a call with remember false changes
// nothing.
void EditorPicking::setSeeThrough(bool on, bool remember) {
    if (remember) {
        m_seeThrough = on;
    }
}

// The group flag is ignored: just this object is appended, unless it is already in the list.
void ObjectGroupSelection::selectObject(q::GameObject* object, bool) {
    if (!isSelected(object)) {
        m_members.push_back(object);
    }
}
// The remaining members keep their order, and an object that is not selected leaves the list
// unchanged because the erased range is empty.
void ObjectGroupSelection::removeObject(q::GameObject* object) {
    m_members.erase(std::remove(m_members.begin(), m_members.end(), object), m_members.end());
}
void ObjectGroupSelection::deselectAll() {
    m_members.clear();
}
bool ObjectGroupSelection::isSelected(const q::GameObject* object) const {
    return std::find(m_members.begin(), m_members.end(), object) != m_members.end();
}
int32_t ObjectGroupSelection::dropMembers(const std::function<bool(const q::GameObject*)>& allowed) {
    const auto before = m_members.size();
    // The kept members move forward in order and the refused tail is cut off. The size was taken
    // beforehand, so five members with two refused return 2.
    m_members.erase(std::remove_if(m_members.begin(), m_members.end(), [&](auto* o) { return !allowed(o); }),
                    m_members.end());
    return static_cast<int32_t>(before - m_members.size());
}

