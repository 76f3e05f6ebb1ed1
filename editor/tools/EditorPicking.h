#pragma once

#include "engine/core/math/Point.h"
#include "game/world/core/WorldServices.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

class ObjectCollectorQuery;
class ObjectGroupSelection;
class World;
struct WorldLayer;
struct b2Vec2;
class b2Body;
class b2Shape;

namespace engine {
class LayerColor;
class Node;
} // namespace engine

namespace q {
class GameObject;
}

// The object category bit of a type id (1 to 36; obstacles 1, items 2, joints 4, logic 8, lines 16,
// particle effects 32, markers and level elements 64, labels 128), -1 for none.
int32_t objectCategoryBit(int32_t typeId);
// The key of category bit 1 << n ("OBSTACLES", "OBJCAT_0", ...), "UNKNOWN" outside 0 to 7.
const char* iconCategoryKey(int32_t n);

// What the editor picks, shows and fades: screen points to level points of the edited layer, the
// objects under a touch or a rectangle, the hovered and highlighted objects, the objects near the
// camera that blink when the layer changes, which layer is edited and how the others fade, which
// layers and object categories are shown or may be picked, and the see-through view. The editor's
// controller owns one and forwards its own calls to it.
class EditorPicking {
public:
    // What the picking asks of the editor's other parts; each may be missing.
    struct Hooks {
        // The edited layer changed: the catalogue and the layer label follow.
        std::function<void()> activeLayerChanged;
        // The pick mode became 1 (the selection is active) or 0: the property panel shows the
        // selection, and with 1 the editing screen keeps the selection in view.
        std::function<void(int32_t pickMode)> pickModeChanged;
        // The connection lines shown are those of this layer value.
        std::function<void(int32_t layerValue)> showLinesOfLayer;
        // The icon visibility panel refreshes its toggles.
        std::function<void()> refreshIconPanel;
        // The selection lost members with a move no snapshot holds: push one.
        std::function<void()> pushUndoSnapshot;
        // The editor's mode (a test play puts the play mask on new objects).
        std::function<EditorMode()> mode;
        // The editor camera's x in points.
        std::function<float()> viewX;
        // The time in milliseconds (seconds × 1000 + microseconds / 1000).
        std::function<double()> nowMs;
        // The snap state changed (-1 snapping not offered, 0 off, 1 on): the snap toggle follows.
        std::function<void(int32_t snapState)> snapStateChanged;
    };

    EditorPicking(World* world, ObjectGroupSelection* selection);
    ~EditorPicking();
    EditorPicking(const EditorPicking&) = delete;
    EditorPicking& operator=(const EditorPicking&) = delete;

    Hooks hooks;

    engine::Point screenToLevel(const engine::Point& screen) const;
    // The horizontal parallax factor of the edited layer, 1 without one.
    float activeParallax() const;
    q::GameObject* pickAt(const engine::Point& screen, std::set<q::GameObject*>* hitSet,
                          std::vector<q::GameObject*>* hitList);
    void pickInRect(const engine::Point& first, const engine::Point& second);
    void applyAreaSelection(bool additive);
    void toggleObjectsInSelection(std::set<q::GameObject*> objects);
    void toggleObjectInSelection(q::GameObject* object, bool wholeGroup);
    void setHoveredObject(q::GameObject* object);
    void clearHoveredObject();
    bool isNearGizmo(const engine::Point& point) const;
    void pulseHighlights();
    void collectObjectsNearCamera();
    void blinkNearObjects();
    // Empties the near-camera and highlight sets and forgets the hovered object, leaving opacities
    // as they are.
    void clearTouchState();

    int32_t pickMode() const { return m_pickMode; }
    void setPickMode(int32_t mode);
    int32_t snapState() const { return m_snapState; }
    void setSnapState(int32_t state);

    int32_t activeLayer() const { return m_activeLayer; }
    void setActiveLayer(int32_t index);
    void changeActiveLayer(int32_t newIndex, int32_t oldIndex);
    void applyActiveLayer();
    void updateLayerFading();
    int32_t activeLayerKey() const;

    uint32_t layerVisibilityBits() const { return m_layerBits; }
    void setLayerVisibilityBits(uint32_t bits) { m_layerBits = bits; }
    bool isLayerVisible(int32_t index) const;
    void setLayerVisible(int32_t index, bool visible);
    void applyLayerVisibility();
    void showBackgroundLayerNodes();

    uint32_t visibilityMask() const { return m_visibilityMask; }
    void setVisibilityMask(uint32_t mask);
    uint32_t selectableMask() const { return m_selectableMask; }
    void setSelectableMask(uint32_t mask);
    uint32_t playVisibilityMask() const { return m_playVisibilityMask; }
    void setPlayVisibilityMask(uint32_t mask) { m_playVisibilityMask = mask; }
    void applyCategoryVisibility(q::GameObject* object);

    bool seeThroughFlag() const { return m_seeThrough; }
    void setSeeThrough(bool on, bool remember);
    // The white layer behind the level while the see-through view shows, else null.
    engine::LayerColor* seeThroughLayer() const { return m_seeThroughLayer; }

    const std::set<q::GameObject*>& highlightSet() const { return m_highlight; }
    const std::set<q::GameObject*>& nearCameraSet() const { return m_nearCamera; }
    q::GameObject* hoveredObject() const { return m_hovered; }
    // The number of layer records and the layer value of editor layer k (-1 when there is none).
    int32_t layerRecordCount() const;
    // The opacity the layer fading gives the object: by the distance of its layer record from the
    // edited layer; 1 when no record of its layer value lists it.
    float layerFadingOpacity(const q::GameObject* object) const;
    // Whether the object counts as shown while editing: its category (when it has one) under the
    // editing visibility mask, and not hidden in its group.
    bool isShownWhileEditing(const q::GameObject* object) const;
    // The selection is going away.
    void forgetSelection(const ObjectGroupSelection* selection) {
        if (m_selection == selection) {
            m_selection = nullptr;
        }
    }
    int32_t layerValueOf(int32_t index) const;
    // The display node of a layer value in the world's render layer, or null (no render layer, or
    // none for that value).
    engine::Node* layerNode(int32_t layerValue) const;
    // The editing visibility mask kept while the see-through view shows (one slot for the whole
    // run of the program).
    static uint32_t savedVisibilityMask();

private:
    // One layer record: the world's layer value and its record.
    struct LayerRef {
        int32_t value = 0;
        WorldLayer* record = nullptr;
    };
    // The world's layer records in their order: the first drawn furthest back, the gameplay layer
    // last; editor layer k is record count - 1 - k. Rebuilt on every call into a kept list.
    const std::vector<LayerRef>& layerRecords() const;
    const LayerRef* activeRecord() const;
    // Runs the collector query with a probe body of one fixture of the shape at the point; the
    // probe joins no broad phase (it is made switched off), so a probe leaves nothing behind.
    void probe(const b2Vec2& at, const b2Shape& shape);
    double now() const;
    void setBodiesEnabled(WorldLayer& record, bool enabled, bool resetOpacity);
    void dropDisallowedMembers(uint32_t mask);

    World* m_world = nullptr;
    ObjectGroupSelection* m_selection = nullptr;
    int32_t m_pickMode = 0;
    int32_t m_snapState = -1;
    int32_t m_activeLayer = 0;
    uint32_t m_layerBits = 0xffff;
    double m_blinkStart = -1.0;
    std::set<q::GameObject*> m_nearCamera;
    std::set<q::GameObject*> m_highlight;
    q::GameObject* m_hovered = nullptr;
    uint32_t m_visibilityMask = 0xffff;
    uint32_t m_selectableMask = 0xffff;
    uint32_t m_playVisibilityMask = 131;
    bool m_seeThrough = false;
    engine::LayerColor* m_seeThroughLayer = nullptr;
    // Kept between picks so that a pick allocates nothing once they have grown.
    std::unique_ptr<ObjectCollectorQuery> m_query;
    struct Hit {
        q::GameObject* object = nullptr;
        float distance = 0.0f;
        int32_t order = 0;
    };
    std::vector<Hit> m_hits;
    mutable std::vector<LayerRef> m_records;
};
