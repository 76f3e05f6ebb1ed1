/*
 * Shows one link of the level editor as a line whose two ends follow a source and a target object.
 * setUp() makes the Line node and hands it to the world's render layer; after that an end is
 * worked out from its object's position or from a free point, scaled from metres to points and
 * converted into the line's own layer. setUp() has to run first, because the end code writes into
 * m_line and converts into m_layer. A pulse is started and finished here and then handed on to the
 * successor lines, while its advance in between is driven from outside.
 */
#include "editor/lines/EditorPropertyLine.h"

#include "engine/scene/node/Node.h"
#include "engine/scene/sprites/Sprite.h"
#include "game/objects/properties/PropertyDefinitions.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/core/WorldServices.h"

using engine::Point;

namespace {

// A point (points) of one world layer in the node space of another, through the layers' nodes;
// unchanged while the layers have no nodes (headless worlds).
Point convertLayerPoint(World* world, const Point& point, int32_t fromLayer, int32_t toLayer) {
    if (fromLayer == toLayer || !world) {
        return point;
    }
    const WorldRenderer* renderer = world->renderLayer();
    engine::Node* from = renderer ? renderer->worldLayerNode(fromLayer) : nullptr;
    engine::Node* to = renderer ? renderer->worldLayerNode(toLayer) : nullptr;
    if (!from || !to) {
        return point;
    }
    return to->convertToNodeSpace(from->convertToWorldSpace(point));
}

// 0.4 of the display's width, bowed, for an end on an object that does not turn (its line then
// leaves from its side).
float sideOffset(const q::GameObject* object, float bow) {
    // The sign of the bow picks the side: a sprite 50 points wide gives +20 for a bow of 1 and -20
    // for a bow of -1. A null object, or one without a sprite, gives no offset.
    if (!object || object->canRotate() || !object->sprite()) {
        return 0.0f;
    }
    return 0.4f * object->sprite()->getBoundingBox().size.width * bow;
}

} // namespace

std::array<float, 4> EditorPropertyLine::colorForProperty(int32_t propertyId) {
    switch (q::propertyLineType(propertyId)) {
    case 0:
        return {0.05f, 0.67f, 1.0f, 1.0f};
    case 1:
        return {0.83f, 0.2f, 0.0f, 0.87f};
    default:
        return {0.0f, 0.69f, 0.0f, 0.31f};
    }
}

EditorPropertyLine* EditorPropertyLine::createForProperty(World* world, q::GameObject* source,
                                                          q::GameObject* target, int32_t propertyId) {
    if (!world || !world->m_editor) {
        return nullptr;
    }
    auto* line = new EditorPropertyLine(world, source, propertyId, target, kNoProperty);
    world->addObject(line, false, true);
    return line;
}

EditorPropertyLine::EditorPropertyLine(World* world, q::GameObject* sourceObject, int32_t sourcePropertyId,
                                       q::GameObject* targetObject, int32_t targetPropertyId)
    : EditorPropertyLine(world, sourceObject, sourcePropertyId, targetObject, targetPropertyId,
                         colorForProperty(sourcePropertyId)) {}

EditorPropertyLine::EditorPropertyLine(World* world, q::GameObject* sourceObject, int32_t sourcePropertyId,
                                       q::GameObject* targetObject, int32_t targetPropertyId,
                                       const std::array<float, 4>& color)
    : GameObject(world), source(sourceObject), sourceProperty(sourcePropertyId), target(targetObject),
      targetProperty(targetPropertyId) {
    setUp(color);
    updateStart();
    updateEnd();
}

EditorPropertyLine::EditorPropertyLine(World* world, q::GameObject* sourceObject, int32_t sourcePropertyId,
                                       const q::Position& point)
    : GameObject(world), source(sourceObject), sourceProperty(sourcePropertyId) {
    setUp(colorForProperty(sourcePropertyId));
    const Point at(point.x * q::pointsPerMetre, point.y * q::pointsPerMetre);
    // All four points start on the same spot, so the line has no length until an end is moved. The
    // point is only scaled, with no layer conversion, so it has to be given in the line's own
    // layer.
    m_line->start = at;
    m_line->end = at;
    m_line->startControl = at;
    m_line->endControl = at;
}

void EditorPropertyLine::setUp(const std::array<float, 4>& color) {
    // The source's layer wins when the ends lie on different layers, and toLinePoint() then brings
    // the target's position into it. With no object at all the line goes to layer 0.
    m_layer = source ? source->layer() : (target ? target->layer() : 0);
    m_zOrder = kDrawOrder;
    m_line = Line::create(color);
    if (m_line) {
        // This hold on the node lasts until the destructor's release(). Either branch leaves
        // m_line set, and the other methods use it without a check.
        m_line->retain();
    } else {
        m_line = new Line();
    }
    World* const world = this->world();
    if (world && world->renderLayer()) {
        world->renderLayer()->addNode(m_line, m_layer, kDrawOrder, -1);
    }
    // In a test play the lines show as the play's visibility mask says.
    if (world && world->m_editor && testPlayShowsLines) {
        if (const std::optional<bool> shown = testPlayShowsLines()) {
            setVisible(*shown);
        }
    }
}

EditorPropertyLine::~EditorPropertyLine() {
    World* const world = this->world();
    if (world && world->renderLayer()) {
        world->renderLayer()->removeNode(m_line);
    } else {
        m_line->removeFromParentWithCleanup(true);
    }
    m_line->release();
}

Point EditorPropertyLine::toLinePoint(const q::Position& point, int32_t fromLayer) const {
    return convertLayerPoint(world(), Point(point.x * q::pointsPerMetre, point.y * q::pointsPerMetre),
                             fromLayer, m_layer);
}

void EditorPropertyLine::markMoved() {
    World* const world = this->world();
    if (world && world->renderLayer()) {
        world->renderLayer()->unregisterNode(m_line);
    }
}

// The render layer hears of an end only when it moved: the lines are refreshed every frame.
void EditorPropertyLine::setStartPoint(const Point& at) {
    if (at.x != m_line->start.x || at.y != m_line->start.y) {
        m_line->start = at;
        markMoved();
    }
}

void EditorPropertyLine::setEndPoint(const Point& at) {
    if (at.x != m_line->end.x || at.y != m_line->end.y) {
        m_line->end = at;
        markMoved();
    }
}

void EditorPropertyLine::updateStart() {
    if (!source) {
        return;
    }
    // A property with input override 1 runs against its link: pulses flow from target to source,
    // and both bows change side. This comes before startOffset(), which reads startBow, and
    // callers run updateStart() before updateEnd(), which reads endBow.
    if (sourceProperty != kNoProperty && q::propertyInputOverride(sourceProperty) == 1) {
        m_line->setStartBow(-1.0f);
        m_line->setEndBow(1.0f);
        m_line->reversed = true;
    }
    Point at = toLinePoint(source->position(), source->layer());
    at.x += startOffset();
    setStartPoint(at);
}

void EditorPropertyLine::updateEnd() {
    if (!target) {
        return;
    }
    Point at = toLinePoint(target->position(), target->layer());
    at.x += endOffset();
    setEndPoint(at);
}

void EditorPropertyLine::updateStartFromPoint(const q::Position& point) {
    // Without the hook the point is taken to be in the line's own layer, so the conversion is a
    // plain scaling to points.
    const int32_t edited = WorldServices::editedLayer ? WorldServices::editedLayer() : m_layer;
    setStartPoint(toLinePoint(point, edited));
}

void EditorPropertyLine::updateEndFromPoint(const q::Position& point) {
    const int32_t edited = WorldServices::editedLayer ? WorldServices::editedLayer() : m_layer;
    setEndPoint(toLinePoint(point, edited));
}

float EditorPropertyLine::startOffset() const {
    return sideOffset(source, m_line->startBow);
}

float EditorPropertyLine::endOffset() const {
    return sideOffset(target, m_line->endBow);
}

void EditorPropertyLine::setVisible(bool visible) {
    // A missing end does not hide the line, so one still being dragged out can be seen. The ends
    // are asked at this moment only: hiding an object later has no effect until setVisible() runs
    // again.
    const bool shown = visible && !(source && !source->isVisible()) && !(target && !target->isVisible());
    m_line->setVisible(shown);
}

bool EditorPropertyLine::isVisible() const {
    return m_line->isVisible();
}

void EditorPropertyLine::reset() {
    GameObject::reset();
    updateStart();
    updateEnd();
    updateVisibility();
}

void EditorPropertyLine::startPulse() {
    // An off-screen line refuses the pulse, so its successors are not started through it and the
    // chain ends there. A running pulse is not restarted, so a second feeder cannot set it back.
    if (m_line->pulseRunning || !m_line->onScreen) {
        return;
    }
    pulseElapsed = 0.0f;
    pulseDuration = kPulseDuration;
    m_line->startPulse();
}

void EditorPropertyLine::finishPulse() {
    pulseElapsed = 0.0f;
    pulseDuration = kPulseDuration;
    if (m_line->pulseRunning) {
        m_line->finishPulse();
    }
    // startPulse() sets a successor going without finishing it, so a ring of lines does not
    // recurse here.
    for (EditorPropertyLine* next : successors) {
        next->startPulse();
    }
}
