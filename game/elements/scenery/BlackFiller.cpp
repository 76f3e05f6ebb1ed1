/*
 * Shows a rectangle or disc in a colour mixed from two colour ids, with its own opacity and blend
 * factors. buildShape makes the node and registers it with the renderer, grouped when the filler
 * is free and as a node of its own when another object owns it. m_standaloneNode remembers which,
 * so that removeShape and updateRenderRegistration undo the right registration. Size, colour and
 * blending are changed on the live node, while another shape kind needs a new one. The body and
 * the icon are separate from the shape and serve the editor.
 */
#include "game/elements/scenery/BlackFiller.h"

#include "engine/scene/primitives/EllipsePrimitive.h"
#include "engine/scene/primitives/RectanglePrimitive.h"
#include "engine/scene/sprites/Sprite.h"
#include "game/elements/scenery/SceneryContext.h"
#include "game/objects/core/CheckedRead.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/physics/ShapeCache.h"
#include "services/bytes/ByteBuffer.h"
#include "services/util/GameTables.h"

#include <algorithm>
#include <cmath>

namespace q {

// Makes no shape yet; readRecord builds it once the kind, size and colours are known.
BlackFiller::BlackFiller(World* world) : GameObject(world) {
    m_zOrder = kFrontOrder;
    lookUpDefinition();
}

BlackFiller::BlackFiller(World* world, const Position& position, int32_t layer, bool circle, bool inFront,
                         bool isLevelObject)
    : GameObject(world), m_shapeKind(circle ? Circle : Rectangle), m_width(circle ? 2.0f : 4.0f),
      m_height(circle ? 2.0f : 4.0f), m_isLevelObject(isLevelObject), m_inFront(inFront) {
    m_layer = layer;
    m_zOrder = inFront ? kFrontOrder : kBackOrder;
    lookUpDefinition();
    // The placement is set first because buildShape places the node from position(), and the body
    // comes before the icon, which is not made without one.
    setPlacementAll(position, 0.0f, 1.0f, 1.0f);
    createBody(position, 0.0f);
    createEditorIcon();
    buildShape();
    storePlacementFromBody();
}

// Copies the settings but not the node: the copy builds and retains its own. The owner is not
// copied either, and body and icon are left to clone().
BlackFiller::BlackFiller(const BlackFiller& other) : GameObject(other.world()) {
    copyFrom(other);
    m_shapeKind = other.m_shapeKind;
    m_width = other.m_width;
    m_height = other.m_height;
    m_colorId1 = other.m_colorId1;
    m_colorId2 = other.m_colorId2;
    m_colorMix = other.m_colorMix;
    m_fillOpacity = other.m_fillOpacity;
    m_blendMode = other.m_blendMode;
    m_customBlend = other.m_customBlend;
    m_customSource = other.m_customSource;
    m_customDestination = other.m_customDestination;
    m_isLevelObject = other.m_isLevelObject;
    m_inFront = other.m_inFront;
    lookUpDefinition();
    buildShape();
}

BlackFiller::~BlackFiller() {
    removeShape();
    destroyBody();
    destroyNode();
}

GameObject* BlackFiller::clone() const {
    auto* copy = new BlackFiller(*this);
    copy->createBody(position(), angle());
    copy->createEditorIcon();
    return copy;
}

void BlackFiller::lookUpDefinition() {
    m_definition = scenery::toolDefinition(m_shapeKind == Circle ? "filler_circle" : "filler_rectangle");
}

Color3B BlackFiller::mixedColour() const {
    const Color3B c1 = scenery::colourOfId(m_definition, m_colorId1, false, Color3B{});
    const Color3B c2 = scenery::colourOfId(m_definition, m_colorId2, false, Color3B{});
    // A mix of 0 gives the first colour and 1 the second. Channels of 200 and 100 with a mix of
    // 0.25 give 200 * 0.75 + 100 * 0.25 = 175.
    auto mix = [this](uint8_t a, uint8_t b) {
        const float value = static_cast<float>(a) * (1.0f - m_colorMix) + static_cast<float>(b) * m_colorMix;
        // A mix outside 0..1 (a record's) must not convert an out-of-range float.
        return static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f));
    };
    return Color3B{mix(c1.r, c2.r), mix(c1.g, c2.g), mix(c1.b, c2.b)};
}

// Custom factors override the preset, which stays stored and applies again once custom blending is
// switched off.
uint32_t BlackFiller::blendSource() const {
    return m_customBlend ? glBlendFactorFromValue(m_customSource) : blendFuncForMode(m_blendMode).source;
}

uint32_t BlackFiller::blendDestination() const {
    return m_customBlend ? glBlendFactorFromValue(m_customDestination)
                         : blendFuncForMode(m_blendMode).destination;
}

// Can be called again at any time, since the old node is removed first. If no node can be created,
// m_shapeNode stays null, which the other methods test for.
void BlackFiller::buildShape() {
    removeShape();
    const Color3B c = mixedColour();
    const engine::Color4B colour{c.r, c.g, c.b, 255};
    if (m_shapeKind == Circle) {
        // The disc's diameter is the diagonal of the width by height box, so the circle passes
        // through its corners: 2 by 2 metres gives √8, about 2.83 metres.
        m_shapeNode = engine::ui::EllipsePrimitive::create(
            colour, std::sqrt(m_width * m_width + m_height * m_height) * pointsPerMetre);
    } else {
        m_shapeNode = engine::ui::RectanglePrimitive::create(colour, m_width * pointsPerMetre,
                                                             m_height * pointsPerMetre);
    }
    if (!m_shapeNode) {
        return;
    }
    // The filler holds its own reference, so the node outlives leaving the renderer; removeShape
    // gives the reference back.
    m_shapeNode->retain();
    m_shapeNode->setAnchorPoint(engine::Point(0.5f, 0.5f));
    m_shapeNode->setOpacity(scenery::opacityByte(m_fillOpacity));
    placeShape(position(), angle());
    m_zOrder = m_inFront ? kFrontOrder : kBackOrder;
    const uint32_t source = blendSource();
    const uint32_t destination = blendDestination();
    WorldRenderer* renderer = scenery::renderLayer(world());
    // A grouped node hands its blend factors to the renderer along with the registration. An owned
    // one carries them itself, has its own buffer and is tagged with the owner instead of the
    // filler.
    if (!m_owner) {
        if (renderer) {
            renderer->addGroupedNode(m_shapeNode, m_layer, m_zOrder, scenery::renderTagOf(this), source,
                                     destination);
        }
        m_standaloneNode = false;
    } else {
        m_shapeNode->setBlendFunc(source, destination);
        if (renderer) {
            renderer->addNode(m_shapeNode, m_layer, m_zOrder, scenery::renderTagOf(m_owner));
        }
        m_shapeNode->createOwnBuffer();
        m_standaloneNode = true;
    }
}

void BlackFiller::removeShape() {
    if (!m_shapeNode) {
        return;
    }
    if (WorldRenderer* renderer = scenery::renderLayer(world())) {
        // The node must leave by the way it entered, so this flag has to describe the present
        // registration and not the one wanted next.
        if (m_standaloneNode) {
            renderer->removeNode(m_shapeNode);
        } else {
            renderer->removeGroupedNode(m_shapeNode);
        }
    }
    // Detached before the release, which may destroy the node; the null pointer then marks that
    // there is no shape.
    m_shapeNode->removeFromParent();
    m_shapeNode->release();
    m_shapeNode = nullptr;
}

// Brings the live node in line with the present owner, order and blending without building it
// anew. If the node already has the right kind of registration, it is only moved or updated;
// otherwise it leaves the old one, changes its buffer and enters the new one.
void BlackFiller::updateRenderRegistration() {
    if (!m_shapeNode) {
        return;
    }
    m_zOrder = m_inFront ? kFrontOrder : kBackOrder;
    const uint32_t source = blendSource();
    const uint32_t destination = blendDestination();
    WorldRenderer* renderer = scenery::renderLayer(world());
    if (m_owner) {
        m_shapeNode->setBlendFunc(source, destination);
        if (m_standaloneNode) {
            if (renderer) {
                renderer->moveNode(m_shapeNode, m_zOrder, m_layer, scenery::renderTagOf(m_owner));
            }
        } else {
            if (renderer) {
                renderer->removeGroupedNode(m_shapeNode);
            }
            // The own buffer is made after the node has left the group and before it is added
            // alone.
            m_shapeNode->createOwnBuffer();
            if (renderer) {
                renderer->addNode(m_shapeNode, m_layer, m_zOrder, scenery::renderTagOf(m_owner));
            }
        }
        m_standaloneNode = true;
        return;
    }
    if (m_standaloneNode) {
        if (renderer) {
            renderer->removeNode(m_shapeNode);
        }
        // The reverse change: the own buffer goes before the node joins the group.
        m_shapeNode->releaseOwnBuffer();
        if (renderer) {
            renderer->addGroupedNode(m_shapeNode, m_layer, m_zOrder, scenery::renderTagOf(this), source,
                                     destination);
        }
    } else if (renderer) {
        renderer->updateGroupedNode(m_shapeNode, m_layer, m_zOrder, scenery::renderTagOf(this), false, source,
                                    destination);
    }
    // Set last, because the branches above need to know the registration the node had before.
    m_standaloneNode = false;
}

void BlackFiller::createEditorIcon() {
    // Needs the body and the definition, so createBody and lookUpDefinition must have run before.
    if (!scenery::inEditor(world()) || !m_isLevelObject || !m_body || !m_definition) {
        return;
    }
    setSprite(scenery::placedIconSprite(m_definition, m_body));
    if (!m_sprite) {
        return;
    }
    if (WorldRenderer* renderer = scenery::renderLayer(world())) {
        renderer->addSprite(m_sprite, m_layer, 0, scenery::renderTagOf(this), false);
    }
}

void BlackFiller::createBody(const Position& position, float angle) {
    // Stored even when no body is made, as happens in play and for fillers that are not level
    // objects.
    m_placementPosition = position;
    m_placementAngle = angle;
    if (!scenery::editing(world()) || !m_isLevelObject) {
        return;
    }
    destroyBody();
    m_body = scenery::makeStaticBody(this, position, angle);
    if (!m_body) {
        return;
    }
    // The collision shape is attached at scale 1 whatever the width and height are, so resizing
    // the filler needs no new body.
    ShapeCache::instance().attachFixtures(m_body, xmlTextAttributeOr(m_definition, "collision", ""), false,
                                          1.0f);
    storePlacementFromBody();
    computeBoundingRadius();
}

void BlackFiller::placeShape(const Position& position, float angle) {
    if (!m_shapeNode) {
        return;
    }
    // Metres become points, and radians become degrees of the opposite sign: a quarter turn of π/2
    // is set as -90.
    m_shapeNode->setPosition(engine::Point(position.x * pointsPerMetre, position.y * pointsPerMetre));
    m_shapeNode->setRotation(-angle * radiansToDegrees);
}

void BlackFiller::setPosition(const Position& position) {
    GameObject::setPosition(position);
    // The placement follows the position here only when there is no body.
    if (!m_body) {
        m_placementPosition = position;
    }
    placeShape(position, angle());
}

void BlackFiller::setAngle(float angle) {
    GameObject::setAngle(angle);
    if (!m_body) {
        m_placementAngle = angle;
    }
    placeShape(position(), angle);
}

// The shape is a node apart from the base class's sprite, so these moves too have to be passed on
// to it.
void BlackFiller::setNodePosition(const Position& position) {
    GameObject::setNodePosition(position);
    placeShape(position, angle());
}

void BlackFiller::setNodeAngle(float angle) {
    GameObject::setNodeAngle(angle);
    placeShape(position(), angle);
}

void BlackFiller::setPlacement(const Position& position, float angle) {
    GameObject::setPlacement(position, angle);
    placeShape(position, angle);
}

// Derived from the longer side. A new rectangle 4 metres wide gives 4 / 12 and a new circle 2
// metres wide gives 2 / 6, so both start at one third.
float BlackFiller::scale() const {
    return std::max(m_width, m_height) / (m_shapeKind == Circle ? 6.0f : 12.0f);
}

void BlackFiller::setScale(float s) {
    const float current = scale();
    // Written as a negation so that a NaN size is refused along with zero, which would divide by
    // zero below.
    if (!(current > 0.0f) || !std::isfinite(s)) {
        return;
    }
    // Both sides grow by the same factor, which keeps their proportion and makes scale() return s.
    // A rectangle of 4 by 2 has scale 1/3; setting 0.5 multiplies by 1.5 and gives 6 by 3, and 6 /
    // 12 is 0.5.
    m_width *= s / current;
    m_height *= s / current;
    m_currentScale = Scale{s, s};
    resizeShape();
}

void BlackFiller::resizeShape() {
    if (!m_shapeNode) {
        return;
    }
    if (m_shapeKind == Circle) {
        // The disc's content is the square inside it: side d / √2.
        const float side =
            std::sqrt(m_width * m_width + m_height * m_height) * pointsPerMetre / std::sqrt(2.0f);
        m_shapeNode->setContentSize(engine::Size(side, side));
    } else {
        m_shapeNode->setContentSize(engine::Size(m_width * pointsPerMetre, m_height * pointsPerMetre));
    }
    notifyNodeMoved();
}

// The corner at half the width and half the height, turned by the angle and added to the centre,
// in points. For 4 by 2 metres turned by a quarter, the offset (2, 1) becomes (-1, 2).
engine::Point BlackFiller::sizeHandlePoint() const {
    const float a = angle();
    const float hx = m_width * 0.5f * pointsPerMetre;
    const float hy = m_height * 0.5f * pointsPerMetre;
    const engine::Point base =
        m_shapeNode ? m_shapeNode->getPosition()
                    : engine::Point(position().x * pointsPerMetre, position().y * pointsPerMetre);
    return engine::Point(base.x + hx * std::cos(a) - hy * std::sin(a),
                         base.y + hx * std::sin(a) + hy * std::cos(a));
}

// Turns a drag in points back by the filler's angle, so that it counts along the filler's own
// sides. It is doubled because the shape grows about its centre: dragging 1 metre along the width
// adds 2 metres, and the corner moves by the 1 metre dragged.
void BlackFiller::resizeBy(float dx, float dy) {
    const float a = -angle();
    const float x = 2.0f * dx / pointsPerMetre;
    const float y = 2.0f * dy / pointsPerMetre;
    m_width += x * std::cos(a) - y * std::sin(a);
    m_height += x * std::sin(a) + y * std::cos(a);
    resizeShape();
}

void BlackFiller::setVisible(bool visible) {
    if (!scenery::inEditor(world())) {
        // Outside the editor a call to show the filler does nothing, so it does not undo an
        // earlier hiding.
        if (!visible) {
            GameObject::setVisible(false);
            destroyBody();
        }
        return;
    }
    if (visible) {
        // While the editor plays, the base class's part stays hidden and only the shape is shown.
        GameObject::setVisible(!scenery::editorPlaying(world()));
        if (m_shapeNode) {
            m_shapeNode->setOpacity(scenery::opacityByte(m_fillOpacity));
            m_shapeNode->setVisible(true);
        }
        // Hiding during editor play destroys the body, so a filler shown again while editing
        // without one is reset.
        if (scenery::editing(world()) && !m_body) {
            reset();
        }
        return;
    }
    GameObject::setVisible(false);
    if (m_shapeNode) {
        m_shapeNode->setOpacity(0);
        m_shapeNode->setVisible(false);
    }
    if (scenery::editorPlaying(world())) {
        destroyBody();
    }
}

// Scales only the displayed opacity; m_fillOpacity, the saved value, changes through
// setEditorOpacity.
void BlackFiller::setOpacity(float factor) {
    GameObject::setOpacity(factor);
    if (m_shapeNode) {
        m_shapeNode->setOpacity(scenery::opacityByte(factor * m_fillOpacity));
    }
}

void BlackFiller::setEditorOpacity(float value) {
    m_fillOpacity = value;
    if (m_shapeNode) {
        m_shapeNode->setOpacity(scenery::opacityByte(value));
    }
}

void BlackFiller::reset() {
    GameObject::reset();
    placeShape(position(), angle());
}

void BlackFiller::setShapeKind(int32_t kind) {
    if (kind == m_shapeKind) {
        return;
    }
    removeShape();
    // Any value other than Circle counts as a rectangle. Width and height are kept, so a rectangle
    // of 4 by 4 becomes a disc about 5.66 metres across.
    m_shapeKind = kind == Circle ? Circle : Rectangle;
    lookUpDefinition();
    buildShape();
}

void BlackFiller::setColorId1(int32_t id) {
    m_colorId1 = id;
    if (m_shapeNode) {
        const Color3B c = mixedColour();
        m_shapeNode->setColor(engine::Color3B{c.r, c.g, c.b});
    }
}

void BlackFiller::setColorId2(int32_t id) {
    m_colorId2 = id;
    // Setting the first id to itself stores nothing new but mixes the colours again and recolours
    // the node; setColorMix uses the same way.
    setColorId1(m_colorId1);
}

void BlackFiller::setColorMix(float t) {
    m_colorMix = t;
    setColorId1(m_colorId1);
}

void BlackFiller::setBlendMode(int32_t mode) {
    m_blendMode = mode;
    updateRenderRegistration();
}

void BlackFiller::setCustomBlend(bool custom, int32_t source, int32_t destination) {
    m_customBlend = custom;
    m_customSource = source;
    m_customDestination = destination;
    updateRenderRegistration();
}

void BlackFiller::setInFront(bool inFront) {
    m_inFront = inFront;
    updateRenderRegistration();
}

// The pointer is kept and used again for the render tag, so it must stay valid until another owner
// or null is set. Null returns the node to the group.
void BlackFiller::setOwner(GameObject* owner) {
    m_owner = owner;
    updateRenderRegistration();
}

// Writes the version 9 layout in the order readRecord expects. Position and angle are not part of
// it.
int32_t BlackFiller::writeRecord(ByteBuffer& buffer, const SaveMap&) const {
    buffer.appendByte(static_cast<uint8_t>(m_shapeKind));
    buffer.appendByte(m_inFront ? 1 : 0);
    buffer.appendFloat(m_width);
    buffer.appendFloat(m_height);
    buffer.appendFloat(m_fillOpacity);
    buffer.appendInt(m_colorId1);
    buffer.appendInt(m_blendMode);
    buffer.appendByte(m_customBlend ? 1 : 0);
    buffer.appendInt(m_customSource);
    buffer.appendInt(m_customDestination);
    buffer.appendInt(m_colorId2);
    buffer.appendFloat(m_colorMix);
    return 0;
}

int32_t BlackFiller::readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable&, const ObjectSet&) {
    if (version < 6 || version > 9) {
        return 1;
    }
    Position at = m_placementPosition;
    float angle = m_placementAngle;
    // Only version 6 holds a transform; later records use the placement already set on the object.
    if (version == 6) {
        const ByteBuffer::Point point = CheckedRead::point(buffer);
        at = Position{point.x, point.y, 0.0f};
        angle = CheckedRead::value(buffer);
    }
    int32_t kind = Rectangle;
    bool inFront = true;
    // The kind exists from version 8 on and the front flag from version 9; older records are
    // rectangles.
    if (version >= 8) {
        kind = buffer.readByte() == Circle ? Circle : Rectangle;
    }
    if (version == 9) {
        inFront = buffer.readByte() != 0;
    }
    const float width = CheckedRead::inRange(buffer, 0.0f, CheckedRead::largestCoordinate);
    const float height = CheckedRead::inRange(buffer, 0.0f, CheckedRead::largestCoordinate);
    const float opacity = CheckedRead::value(buffer);
    const int32_t colour1 = buffer.readInt();
    const int32_t preset = buffer.readInt();
    const bool custom = buffer.readByte() != 0;
    const int32_t source = buffer.readInt();
    const int32_t destination = buffer.readInt();
    const int32_t colour2 = buffer.readInt();
    const float mix = CheckedRead::value(buffer);
    // One check covers all the reads above. Nothing has been assigned yet, so a failed record
    // leaves the filler unchanged.
    if (buffer.failed()) {
        return 1;
    }
    setPlacementAll(at, angle, m_currentScale.x, m_currentScale.x);
    m_shapeKind = kind;
    m_width = width;
    m_height = height;
    m_fillOpacity = opacity;
    m_colorId1 = colour1;
    m_blendMode = preset;
    m_customBlend = custom;
    m_customSource = source;
    m_customDestination = destination;
    m_colorId2 = colour2;
    m_colorMix = mix;
    // Older records derive the flag: in front only with preset 0, no custom blending and layer 0.
    // A version 8 record with preset 1 therefore goes to the back. The layer must be set before
    // the record is read.
    m_inFront = version == 9 ? inFront : (preset == 0 && !custom && m_layer == 0);
    // The order is needed: the kind selects the definition, the definition names the body's
    // collision shape, and the icon requires the body.
    lookUpDefinition();
    createBody(m_placementPosition, m_placementAngle);
    createEditorIcon();
    buildShape();
    storePlacementFromBody();
    return 0;
}

} // namespace q
