#pragma once

// The checkpoints strip at the bottom of the editing screen: a distance bar that stands for the
// level from its left to its right border, a marker per checkpoint on it, a marker for the view with
// the view's distance, and a back and a forward button. While editing the buttons move the view to
// the previous or next checkpoint, during a test play they restart the play there; touching or
// dragging on the bar moves the view to that place of the level.

#include "editor/model/EditorStandIns.h"

#include "engine/core/math/Point.h"
#include "engine/scene/menus/MenuItem.h"

#include <array>
#include <cstdint>
#include <string>

class EditorController;

namespace engine {
class LabelBMFont;
class Menu;
class Touch;
} // namespace engine

// The strip's size and place in a window W points wide, for control scale s and side panel width
// P: the bar is the smaller of a third of the window and what the panels and buttons leave (none
// when they leave nothing).
struct CheckpointStripGeometry {
    float buttonSize = 0.0f; // B = 33 s
    float barWidth = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    // The strip's x when nothing pushes it aside: centred.
    float homeX = 0.0f;

    static CheckpointStripGeometry make(float windowWidth, float controlScale, float panelWidth);
};

// The level along the bar, in metres: it starts half a window (W / 128 m) left of the first border
// and is `length` long up to the same place before the second border. A level whose borders stand
// at one x (or in the wrong order) has no length: everything then sits at the bar's start.
struct CheckpointStripScale {
    float start = 0.0f;
    float length = 0.0f;
    float halfView = 0.0f;

    static CheckpointStripScale make(float firstBorderX, float secondBorderX, float windowWidth);
    // The bar fraction of a checkpoint at x metres; 0 before the start, not capped at the end.
    float checkpointFraction(float x) const;
    // Metres from the start to a view whose left edge is at x points; 0 before the start.
    float viewDistance(float viewLeftPoints) const;
    // The view's bar fraction, within 0 to 1.
    float viewFraction(float viewLeftPoints) const;
    // The camera's x in points that puts the view's centre at the bar fraction.
    float cameraTargetX(float fraction) const;
};

// The view marker's text for a view `distance` metres from the level's start.
std::string checkpointStripDistanceText(float distance);
// The view label's anchor x after the view moved to the bar fraction: it changes sides above 0.6 and
// below 0.4, and keeps its side in between.
float checkpointStripLabelAnchorX(float fraction, float anchorX);
// The bar fraction of a touch at x over a bar from `left` that is `width` wide: 0 left of it, 1 right
// of it; 0 for a bar of no width.
float checkpointStripBarFraction(float x, float left, float width);
// Where the strip heads: its home, or beside a left panel that stands out past it.
float checkpointStripTargetX(float homeX, float leftPanelRight);
// One frame's step of the strip from x towards the target: a quarter of the way, the rest once
// within a point.
float checkpointStripStepX(float x, float target);

class EditorCheckpointsStrip : public EditorCheckpointsLayer {
public:
    static constexpr int32_t kMarkerCount = 35;
    // The scene's child that holds the left panels, and their tags.
    static constexpr int32_t kEditorLayerTag = 7;
    static constexpr int32_t kCataloguePanelTag = 601;
    static constexpr int32_t kPropertyPanelTag = 602;

    // Null when the strip cannot be built.
    static EditorCheckpointsStrip* create(EditorController* controller);
    ~EditorCheckpointsStrip() override;

    bool init() override;
    void update(float dt) override;

    void forwardPressed(engine::Object* sender);
    void backPressed(engine::Object* sender);

    bool onTouchBegan(engine::Touch* touch, void* event) override;
    void onTouchMoved(engine::Touch* touch, void* event) override;
    void onTouchEnded(engine::Touch* touch, void* event) override;
    void onTouchCancelled(engine::Touch* touch, void* event) override;

    // Whether the world point lies on the bar.
    bool barHit(const engine::Point& point);
    // The bar fraction of a world point.
    float barFraction(const engine::Point& point);
    // The camera heads for the place of the level at the bar fraction.
    void jumpToFraction(float fraction);

    // The level along the bar as the world has it now.
    CheckpointStripScale levelScale() const;

    const CheckpointStripGeometry& geometry() const { return m_geometry; }
    engine::Node* bar() const { return m_bar; }
    engine::Node* marker(int32_t index) const { return m_markers[static_cast<size_t>(index)]; }
    engine::Node* viewMarker() const { return m_viewMarker; }
    engine::LabelBMFont* distanceLabel() const { return m_label; }
    bool isDragging() const { return m_dragging; }
    float targetX() const { return m_targetX; }

private:
    // One of the two buttons: the icon on the editor's button, pressed a little smaller.
    engine::Menu* makeButton(const char* icon, engine::MenuSelector selector, float anchorX);
    void step(bool forward, engine::Object* sender);
    // The right edge of the editor layer's left panel that stands out furthest, 0 when none.
    float leftPanelRight() const;

    EditorController* m_controller = nullptr;
    CheckpointStripGeometry m_geometry;
    engine::Menu* m_forwardMenu = nullptr;
    engine::Menu* m_backMenu = nullptr;
    bool m_dragging = false;
    engine::Node* m_bar = nullptr;
    std::array<engine::Node*, kMarkerCount> m_markers{}; // retained
    engine::Node* m_viewMarker = nullptr;                // retained
    engine::LabelBMFont* m_label = nullptr;
    float m_targetX = 0.0f;
};

// The editor scene builds this strip as its child 37 from now on.
void installCheckpointsStrip();
