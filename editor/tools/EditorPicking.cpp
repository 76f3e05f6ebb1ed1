/*
 * Finds the objects under a touch or inside a rectangle, feeds them to the selection, and keeps
 * the active layer, the opacities and the category masks in step with it. Screen points go through
 * the active layer's node into metres, and a temporary physics body then collects the bodies
 * around them. Because only the active layer's bodies are enabled, the active layer also decides
 * what can be found. The opacity of an object is shared by layer fading, highlight pulses, the
 * near-camera blink and the see-through view, so the one that wrote last wins.
 */
#include "editor/tools/EditorPicking.h"

#include "editor/tools/ObjectGroupSelection.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/node/LayerColor.h"
#include "game/objects/core/GameObject.h"
#include "game/objects/core/ObjectTypes.h"
#include "game/player/Avatar.h"
#include "game/world/core/LinkRegistry.h"
#include "game/world/core/ObjectGroup.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/physics/PhysicsQueries.h"
#include "platform/Clock.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

using q::GameObject;
namespace ObjectType = q::ObjectType;

namespace {

// By type id - 1, for type ids 1 to 36.
constexpr int32_t kCategoryBits[36] = {
    2,                                       // 1 items
    1,                                       // 2 obstacles
    -1,                                      // 3 edges
    -1,                                      // 4 backgrounds
    32,                                      // 5 particle effects
    -1,                                      // 6 plain objects
    64,                                      // 7 checkpoints
    -1,                                      // 8 end point
    64,                                      // 9 level border markers
    1,                                       // 10 black fillers
    8,                                       // 11 triggers
    8,                                       // 12 events
    8,                                       // 13 value sources
    16,                                      // 14 connection lines
    -1,                                      // 15 eyes
    4,                                       // 16 joints
    64,                                      // 17 multiplayer starts
    8,                                       // 18 filters
    -1,                                      // 19 portals
    64,                                      // 20 keyframe cameras
    64,                                      // 21 toners
    64,                                      // 22 magnets
    64,                                      // 23 blow vacuums
    -1,  -1, -1, -1, -1, -1, -1, -1, -1, -1, // 24 to 33
    128,                                     // 34 labels
    64,                                      // 35 force objects
    64,                                      // 36 linker objects
};

// Entry n names the category whose bit is 1 << n: entry 0 goes with the obstacles' bit 1, entry 4
// with the connection lines' bit 16.
const char* const kCategoryKeys[8] = {"OBSTACLES", "OBJCAT_0",  "OBJCAT_13", "OBJCAT_12",
                                      "LINES",     "OBJCAT_20", "OTHERS",    "OBJCAT_24"};

// Layer nodes measure in points and the physics world in metres: 640 points are 10 metres.
constexpr float kPointsPerMetre = 64.0f;
constexpr float kPi = 3.14159265f;
// In metres, which is 6.4 points in the active layer's space.
constexpr float kPickRadius = 0.1f;
constexpr float kNearCameraRadius = 7.5f;
// In milliseconds, like now().
constexpr double kBlinkLength = 500.0;
constexpr float kGizmoReach = 45.0f;
constexpr int32_t kSeeThroughWorldLayer = 10;
// 128 + 1: labels, obstacles and black fillers stay visible.
constexpr uint32_t kSeeThroughMask = 129;
// The trigger kind of the button trigger, whose visibility is its own.
constexpr int32_t kButtonTrigger = 1;
constexpr int32_t kNeutralPlayer = 4;

// The editing visibility mask while the see-through view shows.
uint32_t g_savedVisibilityMask = 0xffff;

// Objects of these types are never picked, whether by a touch, a rectangle or the near-camera
// search.
bool isSkippedType(int32_t type) {
    return type == ObjectType::Base || type == ObjectType::Edge;
}

// Needs an avatar that is bound to a player; one without a player is not neutral.
bool isNeutralAvatar(GameObject* object) {
    const q::Avatar* avatar = q::objectAs<q::Avatar>(object);
    return avatar && avatar->player && avatar->player->index == kNeutralPlayer;
}

// Raises the link registry's follow-while-selected flag for as long as it lives.
class FollowWhileSelected {
public:
    explicit FollowWhileSelected(World* world) : m_links(world ? world->m_links : nullptr) {
        if (m_links) {
            m_links->moveSelectedFollowers = true;
        }
    }
    // Lowers the flag to false instead of restoring an earlier value, so two of these must not
    // overlap on one world.
    ~FollowWhileSelected() {
        if (m_links) {
            m_links->moveSelectedFollowers = false;
        }
    }
    // A copy would lower the flag when it dies, while the original still needs it.
    FollowWhileSelected(const FollowWhileSelected&) = delete;
    FollowWhileSelected& operator=(const FollowWhileSelected&) = delete;

private:
    LinkRegistry* m_links;
};

// Falls with the square root of the distance in layers: 0 gives 1.0, 1 gives 180 / 255 or about
// 0.71, and 4 gives 105 / 255 or about 0.41.
float fadeOpacity(int32_t distance) {
    return (255.0f - 75.0f * std::sqrt(static_cast<float>(distance))) / 255.0f;
}

} // namespace

// Returns -1 for a type without a category. Callers must test for a negative value before masking,
// since -1 as unsigned has every bit set.
int32_t objectCategoryBit(int32_t typeId) {
    if (typeId < 1 || typeId > 36) {
        return -1;
    }
    return kCategoryBits[typeId - 1];
}

const char* iconCategoryKey(int32_t n) {
    return n >= 0 && n < 8 ? kCategoryKeys[n] : "UNKNOWN";
}

// The selection gets a pointer back to this object, which the destructor clears again, so the
// selection must outlive this object.
EditorPicking::EditorPicking(World* world, ObjectGroupSelection* selection)
    : m_world(world), m_selection(selection), m_query(std::make_unique<ObjectCollectorQuery>()) {
    if (m_selection) {
        m_selection->attachPicking(this);
    }
}

EditorPicking::~EditorPicking() {
    if (m_selection) {
        m_selection->attachPicking(nullptr);
    }
    // The see-through layer was retained when it was made, so it is released here even when the
    // render layer is already gone.
    if (m_seeThroughLayer) {
        if (m_world && m_world->renderLayer()) {
            m_world->renderLayer()->releaseFromCamera(m_seeThroughLayer);
            m_world->renderLayer()->removeNode(m_seeThroughLayer);
        }
        m_seeThroughLayer->release();
        m_seeThroughLayer = nullptr;
    }
}

// The saved mask is held at file level, so it is shared by all instances and survives the one that
// saved it.
uint32_t EditorPicking::savedVisibilityMask() {
    return g_savedVisibilityMask;
}

// Time in milliseconds. The hook replaces the clock, and with it the timing of the pulse and the
// blink.
double EditorPicking::now() const {
    if (hooks.nowMs) {
        return hooks.nowMs();
    }
    return static_cast<double>(platform::nowNanoseconds()) / 1.0e6;
}

// ---- layer records ----

const std::vector<EditorPicking::LayerRef>& EditorPicking::layerRecords() const {
    // Each call refills the same vector, so a returned reference shows the newest contents and a
    // pointer into it lasts only until the next call. Functions that call other layer lookups or
    // hooks while walking the records take a copy.
    m_records.clear();
    if (!m_world) {
        return m_records;
    }
    for (auto& [value, record] : m_world->m_layers) {
        m_records.push_back(LayerRef{value, &record});
    }
    // The map is ordered by layer value; the records go by drawing order, then by value.
    std::sort(m_records.begin(), m_records.end(), [](const LayerRef& a, const LayerRef& b) {
        return a.record->index != b.record->index ? a.record->index < b.record->index : a.value < b.value;
    });
    return m_records;
}

int32_t EditorPicking::layerRecordCount() const {
    return m_world ? static_cast<int32_t>(m_world->m_layers.size()) : 0;
}

// Gives one object the opacity that updateLayerFading would give its whole layer. With 4 records
// and active index 0, the last record has distance 0 and opacity 1.0, the one before it distance 1
// and about 0.71.
float EditorPicking::layerFadingOpacity(const GameObject* object) const {
    const std::vector<LayerRef>& records = layerRecords();
    const int32_t n = static_cast<int32_t>(records.size());
    for (int32_t i = 0; i < n; ++i) {
        const LayerRef& record = records[static_cast<size_t>(i)];
        if (record.value != object->layer()) {
            continue;
        }
        const ObjectList& listed = record.record->objects;
        // An object that names the layer but is not in its list is not faded.
        if (std::find(listed.begin(), listed.end(), object) == listed.end()) {
            return 1.0f;
        }
        return fadeOpacity(std::abs(m_activeLayer + i - n + 1));
    }
    return 1.0f;
}

// Two tests must pass: the category bit is in the visibility mask, or the type has no category,
// and the object is not among its group's hidden members.
bool EditorPicking::isShownWhileEditing(const GameObject* object) const {
    const int32_t bit = objectCategoryBit(object->typeId());
    if (bit >= 0 && (static_cast<uint32_t>(bit) & m_visibilityMask) == 0) {
        return false;
    }
    q::ObjectGroup* group = m_world && m_world->m_groups ? m_world->m_groups->findGroupOf(object) : nullptr;
    if (!group) {
        return true;
    }
    const std::vector<GameObject*>& hidden = group->hidden();
    return std::find(hidden.begin(), hidden.end(), object) == hidden.end();
}

// Layer indices run against the drawing order: with 4 records, index 0 is position 3 and index 3
// is position 0. An index outside the records gives -1.
int32_t EditorPicking::layerValueOf(int32_t index) const {
    const std::vector<LayerRef>& records = layerRecords();
    const int32_t position = static_cast<int32_t>(records.size()) - 1 - index;
    if (index < 0 || position < 0) {
        return -1;
    }
    return records[static_cast<size_t>(position)].value;
}

// Null when the active index has no record. The pointer leads into the shared vector and lasts
// only until layerRecords runs again.
const EditorPicking::LayerRef* EditorPicking::activeRecord() const {
    const std::vector<LayerRef>& records = layerRecords();
    const int32_t position = static_cast<int32_t>(records.size()) - 1 - m_activeLayer;
    if (m_activeLayer < 0 || position < 0) {
        return nullptr;
    }
    return &records[static_cast<size_t>(position)];
}

// Falls back to layer value 0 when there is no active record.
int32_t EditorPicking::activeLayerKey() const {
    const LayerRef* record = activeRecord();
    return record ? record->value : 0;
}

engine::Node* EditorPicking::layerNode(int32_t layerValue) const {
    const WorldRenderer* renderer = m_world ? m_world->renderLayer() : nullptr;
    return renderer ? renderer->worldLayerNode(layerValue) : nullptr;
}

// ---- picking ----

float EditorPicking::activeParallax() const {
    const LayerRef* active = activeRecord();
    // Without a record the layer counts as moving at the full rate of the camera.
    return active && active->record ? active->record->factor.x : 1.0f;
}

// Undoes the active layer node's transform, so the same touch gives another level point when
// another layer is active. Without a node the screen point itself is scaled to metres.
engine::Point EditorPicking::screenToLevel(const engine::Point& screen) const {
    engine::Node* node = layerNode(activeLayerKey());
    const engine::Point local = node ? node->convertToNodeSpace(screen) : screen;
    return engine::Point(local.x / kPointsPerMetre, local.y / kPointsPerMetre);
}

// Leaves the bodies found around the shape in m_query->bodies. The list is emptied first, so a
// missing or locked world gives no hits instead of those of the previous probe.
void EditorPicking::probe(const b2Vec2& at, const b2Shape& shape) {
    m_query->clear();
    b2World* physics = m_world ? m_world->m_physicsWorld : nullptr;
    // Box2D does not allow bodies to be created or destroyed during a step.
    if (!physics || physics->IsLocked()) {
        return;
    }
    b2BodyDef def;
    def.type = b2_staticBody;
    def.position = at;
    // Switched off, the probe gets no broad-phase proxy: the query finds the world's bodies
    // around it all the same, and nothing of the probe stays in the broad phase's move buffer,
    // which no step empties while the world stands still for editing.
    def.enabled = false;
    b2Body* body = physics->CreateBody(&def);
    b2FixtureDef fixture;
    fixture.shape = &shape;
    fixture.friction = 0.2f;
    fixture.filter.categoryBits = 1;
    fixture.filter.maskBits = 0xffff;
    body->CreateFixture(&fixture);
    b2AABB box;
    // The box comes straight from the shape at the body's transform, so it needs no broad-phase
    // proxy.
    body->GetFixtureList()->GetShape()->ComputeAABB(&box, body->GetTransform(), 0);
    m_query->referenceBody = body;
    physics->QueryAABB(m_query.get(), box);
    // Cleared before the body is destroyed, so the query keeps no dangling pointer.
    m_query->referenceBody = nullptr;
    physics->DestroyBody(body);
}

// Returns the object nearest to the touch, and can also fill a set, a list sorted by distance, or
// both. Both are added to without being cleared, so the caller passes them empty if it wants only
// this touch.
GameObject* EditorPicking::pickAt(const engine::Point& screen, std::set<GameObject*>* hitSet,
                                  std::vector<GameObject*>* hitList) {
    const engine::Point p = screenToLevel(screen);
    b2CircleShape circle;
    circle.m_radius = kPickRadius;
    probe(b2Vec2(p.x, p.y), circle);

    m_hits.clear();
    GameObject* best = nullptr;
    float bestDistance = 0.0f;
    GameObject* lastCheckpoint =
        m_world && !m_world->checkpoints().list().empty() ? m_world->checkpoints().list().back() : nullptr;
    for (b2Body* body : m_query->bodies) {
        GameObject* object = q::objectOfBody(body);
        if (!object) {
            continue;
        }
        // Visibility counts only for objects with a sprite; those without one can still be picked.
        if (object->sprite() && !object->isVisible()) {
            continue;
        }
        const int32_t type = object->typeId();
        if (isSkippedType(type)) {
            continue;
        }
        // Measured to the object's own body when it has one, so an object hit through another of
        // its bodies still has a single distance.
        const b2Vec2 at = object->body() ? object->body()->GetPosition() : body->GetPosition();
        const float dx = p.x - at.x;
        const float dy = p.y - at.y;
        // The squared distance orders the hits just as well and saves the root.
        const float distance = dx * dx + dy * dy;
        if (!best || distance < bestDistance) {
            best = object;
            bestDistance = distance;
        } else if (distance == bestDistance && best->boundingRadius() > object->boundingRadius()) {
            // At equal distance the smaller object wins, since a larger one around it would
            // otherwise hide it from touches.
            best = object;
        }
        // The last checkpoint stands for the level's end in what the touch found.
        GameObject* found = object;
        if (type == ObjectType::Checkpoint && object == lastCheckpoint && m_world->checkpoints().endPoint()) {
            // Only the set and the list get the end point; the returned object stays the
            // checkpoint.
            found = m_world->checkpoints().endPoint();
        }
        if (hitSet) {
            hitSet->insert(found);
        }
        m_hits.push_back(Hit{found, distance, static_cast<int32_t>(m_hits.size())});
    }
    if (hitList) {
        // Equal distances keep the order of finding, which std::sort would not preserve without
        // the second test.
        std::sort(m_hits.begin(), m_hits.end(), [](const Hit& a, const Hit& b) {
            return a.distance != b.distance ? a.distance < b.distance : a.order < b.order;
        });
        for (const Hit& hit : m_hits) {
            hitList->push_back(hit.object);
        }
    }
    return best;
}

// Replaces the highlight with the selectable objects in the rectangle between two screen corners.
// It selects nothing itself; applyAreaSelection does that from the highlight.
void EditorPicking::pickInRect(const engine::Point& first, const engine::Point& second) {
    const engine::Point a = screenToLevel(first);
    const engine::Point b = screenToLevel(second);
    b2PolygonShape box;
    // The corners may come in any order: the box is the same for either sign of its extents.
    box.SetAsBox(std::fabs(b.x - a.x) / 2.0f, std::fabs(b.y - a.y) / 2.0f);
    box.m_radius = 0.01f;
    probe(b2Vec2((a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f), box);

    const uint32_t selectable = m_selectableMask;
    auto taken = [selectable](GameObject* object) {
        const int32_t type = object->typeId();
        if (isSkippedType(type) || type == ObjectType::PropertyLine) {
            return false;
        }
        // Among the avatars only the neutral player's can be taken by an area.
        if (type == ObjectType::Avatar && !isNeutralAvatar(object)) {
            return false;
        }
        const int32_t bit = objectCategoryBit(type);
        // A type without a category passes whatever the mask.
        return bit < 0 || (static_cast<uint32_t>(bit) & selectable) != 0;
    };
    std::set<GameObject*> highlight;
    for (b2Body* body : m_query->bodies) {
        GameObject* object = q::objectOfBody(body);
        if (!object) {
            continue;
        }
        // One member inside the rectangle brings in its whole group, even members outside the
        // rectangle, but each must pass the type and mask tests itself.
        q::ObjectGroup* group = m_world->m_groups ? m_world->m_groups->findGroupOf(object) : nullptr;
        if (group) {
            for (GameObject* member : group->members()) {
                if (member && taken(member)) {
                    highlight.insert(member);
                }
            }
        } else if (taken(object)) {
            highlight.insert(object);
        }
    }
    for (GameObject* object : m_highlight) {
        if (!highlight.count(object)) {
            // The pulse may have left the object half transparent, and it is no longer in the set
            // that the pulse updates.
            object->setOpacity(1.0f);
        }
    }
    m_highlight.swap(highlight);
}

// When additive, objects that were selected already are toggled off; otherwise the selection is
// emptied first and everything highlighted ends up selected.
void EditorPicking::applyAreaSelection(bool additive) {
    if (!additive && m_selection) {
        m_selection->deselectAll();
    }
    toggleObjectsInSelection(m_highlight);
    m_highlight.clear();
    // Emptying the selection does not change the pick mode by itself, so the mode is set back to 0
    // here.
    if (!m_selection || m_selection->empty()) {
        setPickMode(0);
    }
}

// The set is taken by value, so changes to m_highlight during the work do not disturb the walk.
void EditorPicking::toggleObjectsInSelection(std::set<GameObject*> objects) {
    if (!m_selection) {
        return;
    }
    // Walked in the order the objects were made, so that the members' order does not follow
    // their addresses.
    std::vector<GameObject*> ordered(objects.begin(), objects.end());
    std::sort(ordered.begin(), ordered.end(),
              [](const GameObject* a, const GameObject* b) { return a->serial() < b->serial(); });
    {
        FollowWhileSelected follow(m_world);
        std::vector<GameObject*> remaining;
        // Removals are finished before anything is added. Selecting takes the whole group, so in a
        // single pass the next member of a new group would be found selected and be removed again.
        for (GameObject* object : ordered) {
            if (m_selection->isSelected(object)) {
                m_selection->removeObject(object);
            } else {
                remaining.push_back(object);
            }
        }
        for (GameObject* object : remaining) {
            // A group's icon stands for the group, so its first member is selected in its place.
            if (object->typeId() == ObjectType::GroupIcon) {
                q::ObjectGroup* group =
                    m_world && m_world->m_groups ? m_world->m_groups->findGroupOf(object) : nullptr;
                if (group && !group->members().empty()) {
                    object = group->members().front();
                }
            }
            // An earlier object of this loop may have brought this one in with its group.
            if (!m_selection->isSelected(object)) {
                m_selection->selectObject(object, true);
            }
        }
    }
    // The follow flag is down again by now, so what a mode change sets off runs without it.
    setPickMode(m_selection->empty() ? 0 : 1);
}

// Toggles a single object. A group's icon is exchanged for the first member and forces the whole
// group, whatever the caller asked for.
void EditorPicking::toggleObjectInSelection(GameObject* object, bool wholeGroup) {
    if (!object || !m_selection) {
        return;
    }
    if (object->typeId() == ObjectType::GroupIcon) {
        q::ObjectGroup* group =
            m_world && m_world->m_groups ? m_world->m_groups->findGroupOf(object) : nullptr;
        if (group && !group->members().empty()) {
            object = group->members().front();
        }
        wholeGroup = true;
    }
    {
        FollowWhileSelected follow(m_world);
        // Ends any pulse or fade at full opacity before the object changes state.
        object->setOpacity(1.0f);
        if (m_selection->isSelected(object)) {
            m_selection->removeObject(object);
        } else {
            m_selection->selectObject(object, wholeGroup);
        }
    }
    setPickMode(m_selection->empty() ? 0 : 1);
}

// The hovered object is kept in m_highlight as well, which makes it pulse. Changing it takes the
// old one out and restores its opacity; passing null only takes the old one out.
void EditorPicking::setHoveredObject(GameObject* object) {
    if (m_hovered && m_hovered != object) {
        m_highlight.erase(m_hovered);
        m_hovered->setOpacity(1.0f);
    }
    if (object) {
        m_highlight.insert(object);
    }
    m_hovered = object;
}

void EditorPicking::clearHoveredObject() {
    if (m_hovered) {
        m_highlight.erase(m_hovered);
        m_hovered->setOpacity(1.0f);
    }
    m_hovered = nullptr;
}

// The point must be in the same coordinates as the gizmo's position. Without a selection the
// distance is measured from (0, 0).
bool EditorPicking::isNearGizmo(const engine::Point& point) const {
    const float gx = m_selection ? m_selection->gizmoX() : 0.0f;
    const float gy = m_selection ? m_selection->gizmoY() : 0.0f;
    const float dx = point.x - gx;
    const float dy = point.y - gy;
    return std::sqrt(dx * dx + dy * dy) < kGizmoReach;
}

void EditorPicking::pulseHighlights() {
    const double t = now();
    // Swings between 0.2 and 1.0. The sine runs on t / 100, so one pulse takes about 628 ms.
    const float opacity = static_cast<float>(0.2 + 0.8 * (std::sin(t / 100.0) + 1.0) / 2.0);
    for (GameObject* object : m_highlight) {
        object->setOpacity(opacity);
    }
}

// Collects the active layer's objects near the view and starts their blink. The previous objects
// get full opacity back first, because blinkNearObjects will no longer reach them.
void EditorPicking::collectObjectsNearCamera() {
    for (GameObject* object : m_nearCamera) {
        object->setOpacity(1.0f);
    }
    m_nearCamera.clear();
    m_blinkStart = now();

    const LayerRef* active = activeRecord();
    if (!active) {
        return;
    }
    const int32_t layerValue = active->value;
    const float parallax = active->record->factor.x;
    const float viewX = hooks.viewX ? hooks.viewX() : 0.0f;
    // Shifted by the radius, so the circle begins at the view's left edge. With viewX 640 and
    // parallax 0.5 the edge is at 5 m, the centre at 12.5 m and the far side at 20 m.
    const b2Vec2 centre(viewX * parallax / kPointsPerMetre + kNearCameraRadius, 5.0f);
    b2CircleShape circle;
    circle.m_radius = kNearCameraRadius;
    probe(centre, circle);
    for (b2Body* body : m_query->bodies) {
        GameObject* object = q::objectOfBody(body);
        if (object && object->layer() == layerValue && !isSkippedType(object->typeId())) {
            m_nearCamera.insert(object);
        }
    }
}

// Plays one dip over 500 ms: opacity 1.0 at the start, 0.2 at 250 ms and 1.0 again at the end. A
// start of -1 means that no blink is running.
void EditorPicking::blinkNearObjects() {
    if (m_blinkStart == -1.0) {
        return;
    }
    // The clamp holds a late frame at the end of the dip, so a second one never begins.
    const double t = std::clamp((now() - m_blinkStart) / kBlinkLength, 0.0, 1.0);
    const float v = 0.2f + 0.8f * (std::cos(2.0f * kPi * static_cast<float>(t)) + 1.0f) / 2.0f;
    for (GameObject* object : m_nearCamera) {
        object->setOpacity(v);
    }
    if (v == 1.0f) {
        m_blinkStart = -1.0;
    }
}

// Forgets the objects without touching them, so their opacities stay as they are and pointers to
// destroyed objects are not followed.
void EditorPicking::clearTouchState() {
    m_nearCamera.clear();
    m_highlight.clear();
    m_hovered = nullptr;
}

// Mode 0 means no selection, so entering it deselects everything. The hook runs only on a real
// change, and after the deselection.
void EditorPicking::setPickMode(int32_t mode) {
    if (mode == m_pickMode) {
        return;
    }
    // Stored before the deselection, so a nested call with the same mode returns at once.
    m_pickMode = mode;
    if (mode == 0 && m_selection) {
        m_selection->deselectAll();
    }
    if (hooks.pickModeChanged) {
        hooks.pickModeChanged(mode);
    }
}

// Unlike the pick mode, this notifies the hook even when the state is unchanged.
void EditorPicking::setSnapState(int32_t state) {
    m_snapState = state;
    if (hooks.snapStateChanged) {
        hooks.snapStateChanged(state);
    }
}

// ---- the active layer ----

void EditorPicking::setBodiesEnabled(WorldLayer& record, bool enabled, bool resetOpacity) {
    // Box2D does not allow a body to be switched on or off during a step; the opacities are reset
    // regardless.
    const bool canSwitch = m_world && m_world->m_physicsWorld && !m_world->m_physicsWorld->IsLocked();
    for (GameObject* object : record.objects) {
        if (canSwitch && object->body()) {
            object->body()->SetEnabled(enabled);
        }
        if (resetOpacity) {
            object->setOpacity(1.0f);
        }
    }
}

// Makes the layer at this index active. Asking for the index that is active already does nothing;
// applyActiveLayer is the call that refreshes the bodies without a change of index.
void EditorPicking::setActiveLayer(int32_t index) {
    const int32_t old = m_activeLayer;
    m_activeLayer = index;
    if (index == old) {
        return;
    }
    if (hooks.activeLayerChanged) {
        hooks.activeLayerChanged();
    }
    // The order matters: disabled bodies are not found by a query, so the new layer's must be on
    // before the near-camera search. Fading comes last because the search resets opacities to 1.
    changeActiveLayer(index, old);
    collectObjectsNearCamera();
    updateLayerFading();
}

// Touches only the two layers involved: the old one's bodies go off and its objects back to full
// opacity, the new one's bodies go on. An index without a record is skipped.
void EditorPicking::changeActiveLayer(int32_t newIndex, int32_t oldIndex) {
    const std::vector<LayerRef> records = layerRecords();
    const int32_t n = static_cast<int32_t>(records.size());
    auto recordOf = [&](int32_t index) -> const LayerRef* {
        const int32_t position = n - 1 - index;
        return index >= 0 && position >= 0 ? &records[static_cast<size_t>(position)] : nullptr;
    };
    if (const LayerRef* old = recordOf(oldIndex)) {
        setBodiesEnabled(*old->record, false, true);
    }
    const LayerRef* now = recordOf(newIndex);
    if (now) {
        setBodiesEnabled(*now->record, true, false);
    }
    if (hooks.showLinesOfLayer) {
        hooks.showLinesOfLayer(now ? now->value : 0);
    }
}

// Goes through every layer, so it also sets right bodies that were made or replaced since the last
// change of layer. Opacities are reset in the inactive layers only, and fading is not applied
// again.
void EditorPicking::applyActiveLayer() {
    // A copy, because activeRecord refills the shared vector.
    const std::vector<LayerRef> records = layerRecords();
    const LayerRef* active = activeRecord();
    const int32_t activeValue = active ? active->value : 0;
    const bool hasActive = active != nullptr;
    for (const LayerRef& record : records) {
        if (hasActive && record.value == activeValue) {
            setBodiesEnabled(*record.record, true, false);
        } else {
            setBodiesEnabled(*record.record, false, true);
        }
    }
    if (hooks.showLinesOfLayer) {
        hooks.showLinesOfLayer(activeValue);
    }
}

// Writes over the opacity of every object listed in a layer, including a running pulse or blink,
// until those write again.
void EditorPicking::updateLayerFading() {
    const std::vector<LayerRef>& records = layerRecords();
    const int32_t n = static_cast<int32_t>(records.size());
    for (int32_t i = 0; i < n; ++i) {
        const float opacity = fadeOpacity(std::abs(m_activeLayer - (n - 1 - i)));
        for (GameObject* object : records[static_cast<size_t>(i)].record->objects) {
            object->setOpacity(opacity);
        }
    }
}

// ---- layer visibility ----

bool EditorPicking::isLayerVisible(int32_t index) const {
    // An index without a record gives false below, whatever its bit says.
    const int32_t value = layerValueOf(index);
    if (index < 0 || layerRecordCount() - index - 1 < 0) {
        return false;
    }
    // The node's own state is the answer when there is one; the stored bit only stands in for a
    // missing node.
    if (engine::Node* node = layerNode(value)) {
        return node->isVisible();
    }
    return index < 32 && (m_layerBits & (1u << index)) != 0;
}

// The bit is stored even when no node exists, so applyLayerVisibility can apply it later. Indices
// from 32 up have no bit and change only the node.
void EditorPicking::setLayerVisible(int32_t index, bool visible) {
    if (index >= 0 && index < 32) {
        if (visible) {
            m_layerBits |= 1u << index;
        } else {
            m_layerBits &= ~(1u << index);
        }
    }
    if (index >= 0 && layerRecordCount() - index - 1 >= 0) {
        if (engine::Node* node = layerNode(layerValueOf(index))) {
            node->setVisible(visible);
        }
    }
}

void EditorPicking::applyLayerVisibility() {
    const std::vector<LayerRef> records = layerRecords();
    const int32_t n = static_cast<int32_t>(records.size());
    // Starts at 1, so the first record in drawing order, which has the highest index, is left
    // alone. With 4 records, positions 1, 2 and 3 take bits 2, 1 and 0.
    for (int32_t i = 1; i < n; ++i) {
        const int32_t bit = n - 1 - i;
        if (engine::Node* node = layerNode(records[static_cast<size_t>(i)].value)) {
            node->setVisible(bit < 32 && (m_layerBits & (1u << bit)) != 0);
        }
    }
}

void EditorPicking::showBackgroundLayerNodes() {
    const std::vector<LayerRef> records = layerRecords();
    // Skips the same first record as applyLayerVisibility. The stored bits stay untouched, so that
    // function can bring the chosen visibility back.
    for (size_t i = 1; i < records.size(); ++i) {
        if (engine::Node* node = layerNode(records[i].value)) {
            node->setVisible(true);
        }
    }
}

// ---- category masks ----

void EditorPicking::dropDisallowedMembers(uint32_t mask) {
    // Leaves early so that an empty selection does not set the pick mode to 0 on every mask
    // change.
    if (!m_selection || m_selection->empty()) {
        return;
    }
    // A selection that loses its last member this way has pushed its uncommitted move itself.
    if (m_selection->dropHidden(mask) && m_selection->hasUncommittedMove()) {
        if (hooks.pushUndoSnapshot) {
            hooks.pushUndoSnapshot();
        }
        // The snapshot has recorded the move, so the flag is cleared to keep it from being pushed
        // a second time.
        m_selection->setModified(false);
    }
    if (m_selection->empty()) {
        setPickMode(0);
    }
}

// Hides or shows the categories in the world, then takes members that the mask no longer allows
// out of the selection.
void EditorPicking::setVisibilityMask(uint32_t mask) {
    m_visibilityMask = mask;
    if (m_world) {
        m_world->applyVisibilityMask(static_cast<int32_t>(mask));
    }
    dropDisallowedMembers(mask);
}

// Affects only what can be selected; the objects stay as visible as they were.
void EditorPicking::setSelectableMask(uint32_t mask) {
    m_selectableMask = mask;
    dropDisallowedMembers(mask);
}

// Sets one object's visibility from the mask that is in force: the play mask during test play,
// otherwise the editing mask.
void EditorPicking::applyCategoryVisibility(GameObject* object) {
    if (!object || !m_world) {
        return;
    }
    // Without a mode hook the editing mask is used.
    const bool playing = hooks.mode && hooks.mode() == EditorMode::TestPlay;
    const uint32_t mask = playing ? m_playVisibilityMask : m_visibilityMask;
    const int32_t bit = objectCategoryBit(object->typeId());
    if (bit < 0) {
        return;
    }
    if (object->typeId() == ObjectType::Trigger && object->kind() == kButtonTrigger) {
        // The button trigger keeps the visibility it has, whatever the mask says.
        return;
    }
    object->setVisible((mask & static_cast<uint32_t>(bit)) != 0);
}

// ---- the see-through view ----

void EditorPicking::setSeeThrough(bool on, bool remember) {
    // With remember false the view changes but m_seeThrough keeps its earlier value.
    if (remember) {
        m_seeThrough = on;
    }
    if (on) {
        // Shown already (asked again, as after a level was replaced): the mask kept is the one
        // from before the view, and the colour layer is in the render layer.
        const bool showing = m_seeThroughLayer != nullptr;
        if (!showing) {
            const engine::Size window = engine::Director::instance()->getWindowSize();
            m_seeThroughLayer = engine::LayerColor::createWithSize(engine::Color4B{255, 255, 255, 255},
                                                                   window.width * 2.0f, window.height * 2.0f);
            // Keeps the layer alive apart from the render layer; the release on switching off or
            // in the destructor matches it.
            m_seeThroughLayer->retain();
            m_seeThroughLayer->setIgnoreAnchorForPosition(false);
            m_seeThroughLayer->setAnchorPoint(engine::Point(0.5f, 0.5f));
            m_seeThroughLayer->setPosition(engine::Point(window.width / 2.0f, window.height / 2.0f));
            // Must come before the mask is replaced below, or the editing mask would be lost.
            g_savedVisibilityMask = m_visibilityMask;
        }
        setVisibilityMask(kSeeThroughMask);
        const int32_t count = layerRecordCount();
        if (m_world) {
            for (GameObject* object : m_world->m_levelObjects) {
                // Objects whose layer value equals the number of records disappear, and all others
                // become half transparent.
                object->setOpacity(object->layer() == count ? 0.0f : 0.5f);
            }
            if (!showing && m_world->renderLayer()) {
                m_world->renderLayer()->addNode(m_seeThroughLayer, kSeeThroughWorldLayer, 0, -1);
                // Kept with the view wherever the camera goes: centred on the view's corner, twice
                // the window covers the view.
                m_world->renderLayer()->anchorToCamera(m_seeThroughLayer);
            }
        }
    } else {
        if (m_seeThroughLayer) {
            if (m_world && m_world->renderLayer()) {
                m_world->renderLayer()->releaseFromCamera(m_seeThroughLayer);
                m_world->renderLayer()->removeNode(m_seeThroughLayer);
            }
            m_seeThroughLayer->release();
            m_seeThroughLayer = nullptr;
        }
        // Runs even if the view was not showing; the mask is then the one saved last, or 0xffff if
        // none was saved.
        setVisibilityMask(g_savedVisibilityMask);
        if (m_world) {
            for (GameObject* object : m_world->m_levelObjects) {
                object->setOpacity(1.0f);
            }
        }
        // The loop above put every object at full opacity, so the distance fading has to be
        // applied again after it.
        updateLayerFading();
    }
    if (hooks.refreshIconPanel) {
        hooks.refreshIconPanel();
    }
}
