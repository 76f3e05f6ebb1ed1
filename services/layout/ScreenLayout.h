#pragma once

#include "engine/core/math/Point.h"

#include <cstdint>
#include <functional>
#include <vector>

class b2Body;
class WorldRenderControl;

namespace engine {
class Node;
class Sprite;
} // namespace engine

// Placing and sizing nodes: the safe area of the view, the world's render scale, bounding boxes of
// bodies and node trees, and fitting nodes into widths. Nothing here keeps state.

// An axis-aligned box by its corners.
struct Bounds {
    float minX = 0.0f;
    float minY = 0.0f;
    float maxX = 0.0f;
    float maxY = 0.0f;
};

struct Circle {
    engine::Point centre;
    float radius = 0.0f;
};

// The view's design size in points; the margins keep a fraction (0 on the desktop) of a quarter
// of it free on each side.
float safeAreaLeft();
float safeAreaRight();
float safeAreaBottom();
float safeAreaTop();
float safeAreaWidth();
float safeAreaHeight();
float viewWidth();

// Sets both render-scale factors of the layer to min(design height of the resolution class / the
// frame's pixel height without the extra height, 1), writing a factor only when it changes.
void updateWorldRenderScale(WorldRenderControl& layer);

// The union of the broad-phase boxes of every fixture child; a body without fixtures gives
// min (100000, 100000) and max (-100000, -100000).
Bounds bodyBounds(const b2Body& body);
// The node's box in its parent's space (left out with childrenOnly) united with the trees of its
// children; from min (1e7, 1e7) and max (-1e7, -1e7).
Bounds nodeBounds(engine::Node* node, bool childrenOnly);
// The node's box and its descendants' in the space of `ancestor`'s parent: each box's corners are
// carried through the transforms from the node's parent up to and including the ancestor.
Bounds nodeTreeBoundsInAncestor(engine::Node* node, engine::Node* ancestor);
// The union of the layer's boxes of the node's children, from the same start as nodeBounds.
Bounds childrenBounds(engine::Node* node, WorldRenderControl& layer);
// A circle around every point (Ritter's method); no points give radius 0 at the origin.
Circle polygonBoundingCircle(const std::vector<engine::Point>& points);

// min(target width / node width, target height / node height) over the content sizes.
float fitScale(engine::Node* node, engine::Node* target);
// The scale that brings a node wider than maxWidth down to it; 1 when it fits or has no width.
float scaleToFitWidth(engine::Node* node, float maxWidth);
// Applies that scale to scale x (xOnly) or to both scales, only when the node is too wide.
void shrinkToWidth(engine::Node* node, bool xOnly, float maxWidth);

// Shows the frame of controller button `index` in the sprite; hides the sprite while no
// controller is connected.
void setControllerButtonIcon(engine::Sprite* sprite, int32_t index);
// Four mirrored player-slot frames, one per corner of the node, pulled in by the inset.
void addPlayerFrames(engine::Node* node, float inset);

// How many completed achievements have had their notification shown (0 until the online store
// installs its count).
void setShownAchievementCount(std::function<int32_t()> count);
// Shows that count on the node's child of tag 2 (hidden at 0) in a label of tag 555.
void refreshAchievementBadge(engine::Node* node);

// The editor's delete sprite, owned by the caller (one reference), at the given anchor (the editor
// passes the shape cache's anchor of the body "delete-off"); null while the frame
// "editor/delete-on.png" is not loaded.
engine::Sprite* createEditorDeleteSprite(const engine::Point& anchor);
