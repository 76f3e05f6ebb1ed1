/*
 * Draws one decorative graphic and keeps its sprite, its editor body and its level record in
 * agreement. loadGraphic chooses the frame and makes the sprite, createBody adds the body used
 * while editing, and placeSprite moves the node to the current transform. Most setters write
 * m_current or m_opacity and mark the object dirty; storePreviousTransform keeps the state before
 * a tick, and blendDisplay mixes both onto the sprite. Positions are held in metres and turned
 * into points only for display. Reading a record checks the fields first and then runs the same
 * building chain.
 */
#include "game/elements/scenery/Background.h"

#include "engine/scene/sprites/Sprite.h"
#include "game/elements/scenery/SceneryContext.h"
#include "game/objects/core/CheckedRead.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/physics/ShapeCache.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/GameData.h"
#include "services/user/DeviceProfile.h"

#include <algorithm>
#include <cmath>

namespace q {

namespace {

constexpr int32_t kGroundLayer = 10;
// Indexed by numberOf(TimeOfDay), so the order must match that enumeration.
constexpr const char* kTimeOfDayPrefixes[] = {"dawn-", "day-", "dusk-", "night-"};

std::string timeOfDayPrefix(const World* world) {
    const TimeOfDay time = scenery::timeOfDay(world);
    return isKnown(time) ? kTimeOfDayPrefixes[numberOf(time)] : "";
}

engine::Color3B engineColour(Color3B c) {
    return engine::Color3B{c.r, c.g, c.b};
}

} // namespace

Background::Background(World* world) : GameObject(world) {}

Background::Background(World* world, XmlNode* definition, const Position& position, float angle)
    : GameObject(world), m_definition(definition) {
    // The layer has to be known before loadGraphic, which uses it for the device rules, the anchor
    // and the renderer.
    const XmlNode* layer = layerElement();
    m_layer = layer ? xmlIntAttribute(layer, "id", 0) : 0;
    loadGraphic(false);
    if (m_layer != kGroundLayer) {
        createBody(position, angle);
    }
    setPlacementAll(position, angle, m_currentScale.x, m_currentScale.y);
    m_current.position = position;
    m_current.angle = angle;
    // With both states equal, the first blend does not slide the graphic in from the origin.
    m_previous = m_current;
    placeSprite();
}

Background::~Background() {
    destroyBody();
    destroyNode();
}

GameObject* Background::clone() const {
    auto* copy = new Background(world());
    copy->copyFrom(*this);
    copy->m_definition = m_definition;
    copy->m_graphicId = m_graphicId;
    copy->m_opacity = m_opacity;
    copy->m_previousOpacity = m_opacity;
    copy->m_colorId = m_colorId;
    copy->m_shownInPlay = m_shownInPlay;
    copy->m_current = m_current;
    // Takes the source's current state, not its previous one, so the copy starts at rest with
    // nothing to blend.
    copy->m_previous = m_current;
    copy->loadGraphic(isMirrored());
    copy->createBody(m_current.position, m_current.angle);
    copy->placeSprite();
    return copy;
}

// Null when the definition or either parent is missing.
XmlNode* Background::layerElement() const {
    // graphic → "graphics" → layer element
    XmlNode* graphics = m_definition ? m_definition->parent() : nullptr;
    return graphics ? graphics->parent() : nullptr;
}

// The sprite's flag decides while there is a sprite; otherwise the flag remembered by the last
// loadGraphic does.
bool Background::isMirrored() const {
    return m_sprite ? m_sprite->isFlipX() : m_mirrored;
}

std::string Background::bodyShapeName() const {
    return m_definition ? timeOfDayPrefix(world()) + scenery::shapeBaseName(m_definition)
                        : std::string("delete-off");
}

// Builds the sprite anew. The old node, the names and the missing flag are cleared first, so an
// early return leaves nothing of the previous graphic, and the mirroring is stored before any
// return so that it survives without a sprite. Scale, opacity, colour id and draw order must
// already be set, since the new sprite takes them from the members.
void Background::loadGraphic(bool flipX) {
    destroyNode();
    m_missing = false;
    m_frameName.clear();
    m_anchorShape.clear();
    m_mirrored = flipX;
    if (!m_definition) {
        // The editor shows what has gone missing; play shows nothing. Play makes no placeholder at
        // all rather than one at opacity 0: the opacity belongs to the record, which a level saved
        // after play gives back.
        m_missing = true;
        m_frameName = "editor/delete-on.png";
        m_anchorShape = "delete-off";
        if (!scenery::inEditor(world())) {
            setShownInPlay(m_shownInPlay);
            m_dirty = true;
            return;
        }
        setSprite(scenery::spriteOfFrame(m_frameName));
        if (m_sprite) {
            m_sprite->setAnchorPoint(ShapeCache::instance().anchorPoint(m_anchorShape, false));
        }
    } else {
        const int32_t performance = DeviceProfile::instance().performanceClass;
        const XmlNode* layer = layerElement();
        // A graphic left out for the device has no sprite, yet m_missing stays false, because the
        // data does contain it. With class 0, layer 8 is skipped at day but passes this test at
        // dusk.
        if (performance == 0 &&
            (m_layer == 9 || (m_layer == 8 && scenery::timeOfDay(world()) == TimeOfDay::Day))) {
            return;
        }
        // For classes 0 and 1, a layer element with id 1 is skipped and one with id 2 is kept.
        if (performance < 2 && (!xmlTextAttribute(layer, "id") || xmlIntAttribute(layer, "id", 0) < 2)) {
            return;
        }
        // The graphic's own folder wins; its anchor shape name then carries no time-of-day prefix.
        // Otherwise the folder comes from the theme, two levels above the layer element: a theme
        // folder "a" and a filename "b.png" give the frame "a/b.png".
        const char* ownFolder = xmlTextAttribute(m_definition, "folder");
        const XmlNode* layers = layer ? layer->parent() : nullptr;
        const XmlNode* theme = layers ? layers->parent() : nullptr;
        const std::string folder = ownFolder ? ownFolder : xmlTextAttributeOr(theme, "folder", "");
        m_frameName = folder + "/" + xmlTextAttributeOr(m_definition, "filename", "");
        m_anchorShape =
            (ownFolder ? std::string() : timeOfDayPrefix(world())) + scenery::shapeBaseName(m_definition);
        setSprite(scenery::spriteOfFrame(m_frameName));
        if (!m_sprite) {
            m_missing = true;
            return;
        }
        // Ground pieces are anchored at (0, 0), so their position marks a corner; makeSceneryPiece
        // needs this to treat x as the left edge. Other graphics take the anchor of their shape,
        // which depends on the mirroring.
        m_sprite->setAnchorPoint(m_layer == kGroundLayer
                                     ? engine::Point(0.0f, 0.0f)
                                     : ShapeCache::instance().anchorPoint(m_anchorShape, flipX));
        m_sprite->setColor(
            engineColour(scenery::colourOfId(m_definition, m_colorId, false, Color3B{255, 255, 255})));
        m_sprite->setOpacity(scenery::opacityByte(m_opacity));
        m_sprite->setFlipX(flipX);
    }
    if (m_sprite) {
        if (WorldRenderer* renderer = scenery::renderLayer(world())) {
            renderer->addSprite(m_sprite, m_layer, m_zOrder, scenery::renderTagOf(this), false);
        }
        m_sprite->setScale(m_current.scale.x);
    }
    setShownInPlay(m_shownInPlay);
    m_dirty = true;
}

void Background::placeSprite() {
    syncNodeTransform(m_current.position, m_current.angle);
    notifyNodeMoved();
}

// The transform is stored even when no body is made, because position() and angle() answer from
// m_current and not from a body.
void Background::createBody(const Position& position, float angle) {
    m_current.position = position;
    m_current.angle = angle;
    if (!scenery::editing(world()) || m_layer == kGroundLayer) {
        return;
    }
    destroyBody();
    m_body = scenery::makeStaticBody(this, position, angle);
    if (!m_body) {
        return;
    }
    // The fixtures are built for the present scale and mirroring, which is why setScale and
    // toggleMirror replace the whole body.
    ShapeCache::instance().attachFixtures(m_body, bodyShapeName(), isMirrored(), m_currentScale.x);
    storePlacementFromBody();
    computeBoundingRadius();
}

Position Background::position() const {
    return m_current.position;
}

float Background::angle() const {
    return m_current.angle;
}

// Besides the base class, m_current must be written, as position() reads nothing else. The dirty
// flag makes the next blendDisplay show the change; the setters below work the same way.
void Background::setPosition(const Position& position) {
    GameObject::setPosition(position);
    m_current.position = position;
    m_dirty = true;
}

void Background::setAngle(float angle) {
    GameObject::setAngle(angle);
    m_current.angle = angle;
    m_dirty = true;
}

// The placement is what reset() returns to. m_current follows it here, so the graphic moves now
// and not only at the next reset.
void Background::setPlacementPosition(const Position& position) {
    GameObject::setPlacementPosition(position);
    m_current.position = position;
    m_dirty = true;
}

void Background::setPlacementAngle(float angle) {
    GameObject::setPlacementAngle(angle);
    m_current.angle = angle;
    m_dirty = true;
}

void Background::setTransform(const Position& position, float angle) {
    GameObject::setTransform(position, angle);
    m_current.position = position;
    m_current.angle = angle;
    m_dirty = true;
}

void Background::setScale(float scale) {
    if (scale == m_current.scale.x || !m_sprite) {
        return;
    }
    // Both copies must agree: m_current.scale drives the display, m_currentScale the size of the
    // fixtures.
    m_current.scale = Scale{scale, scale};
    m_currentScale = m_current.scale;
    m_sprite->setScale(scale);
    if (m_body) {
        // Position and angle are read out before the body is destroyed, as the new one is made
        // from them.
        const b2Vec2 p = m_body->GetPosition();
        const float a = m_body->GetAngle();
        destroyBody();
        createBody(Position{p.x, p.y, 0.0f}, a);
    }
    m_dirty = true;
}

std::string Background::name() const {
    return m_definition ? xmlTextAttributeOr(m_definition, "filename", "") : "Missing object";
}

float Background::maxScale() const {
    return xmlFloatAttribute(m_definition, "maxScale", 1.0f);
}

// Changes only what is shown: an opacity of 0.8 with a factor of 0.5 appears as 0.4, while
// m_opacity, the value that is saved, stays 0.8. A later blend of a dirty graphic replaces the
// result with the stored opacity.
void Background::setOpacity(float factor) {
    if (m_sprite) {
        m_sprite->setOpacity(scenery::opacityByte(m_opacity * factor));
    }
}

// Unlike setOpacity, this changes the stored value that writeRecord saves.
void Background::setEditorOpacity(float value) {
    m_opacity = value;
    if (m_sprite) {
        m_sprite->setOpacity(scenery::opacityByte(value));
    }
    m_dirty = true;
}

void Background::setShownInPlay(bool shown) {
    m_shownInPlay = shown;
    // While editing, the flag is only recorded, so a graphic hidden in play can still be seen and
    // worked on.
    if (scenery::editing(world())) {
        return;
    }
    GameObject::setVisible(shown);
}

void Background::setColorId(int32_t id) {
    m_colorId = id;
    if (!m_sprite) {
        return;
    }
    // The first child element with this id gives the colour. If none has it, the id is kept but
    // the sprite retains its former colour.
    for (const XmlNode* child = m_definition ? m_definition->first_node() : nullptr; child;
         child = child->next_sibling()) {
        if (child->type() == rapidxml::node_element && scenery::hasId(child, id, false)) {
            m_sprite->setColor(engineColour(xmlColorAttributes(child)));
            return;
        }
    }
}

bool Background::hasOpacitySetting() const {
    return xmlIntAttribute(m_definition, "opacity", 0) != 0;
}

bool Background::hasColourVariants() const {
    return m_definition && m_definition->first_node();
}

void Background::reset() {
    GameObject::reset();
    m_previousOpacity = m_opacity;
    // The base class's reset does not reach m_current, which position() and angle() read, so the
    // placement is copied into it here.
    m_current.position = m_placementPosition;
    m_current.angle = m_placementAngle;
    setShownInPlay(m_shownInPlay);
    m_dirty = true;
}

// Has to run before a tick changes m_current, since blendDisplay mixes from this copy.
void Background::storePreviousTransform() {
    m_previous = m_current;
    m_previousOpacity = m_opacity;
}

void Background::toggleMirror() {
    if (!m_sprite) {
        return;
    }
    const bool flipped = !m_sprite->isFlipX();
    m_sprite->setFlipX(flipped);
    m_mirrored = flipped;
    // Ground pieces keep their corner anchor and have no body, so flipping the sprite is enough.
    if (m_layer == kGroundLayer) {
        return;
    }
    m_sprite->setAnchorPoint(ShapeCache::instance().anchorPoint(
        timeOfDayPrefix(world()) + scenery::shapeBaseName(m_definition), flipped));
    if (m_body) {
        const b2Vec2 p = m_body->GetPosition();
        const float a = m_body->GetAngle();
        destroyBody();
        createBody(Position{p.x, p.y, 0.0f}, a);
    }
}

// alpha is the share of the current state. With alpha 0.25, a previous x of 2 and a current x of
// 4, the sprite is drawn at 4 * 0.25 + 2 * 0.75 = 2.5 metres, converted to points.
void Background::blendDisplay(float alpha, float oneMinusAlpha) {
    if (!m_sprite || !m_dirty) {
        return;
    }
    const float opacity = m_opacity * alpha + m_previousOpacity * oneMinusAlpha;
    // Clamping comes before the conversion, because a float outside the integer's range must not
    // be converted. The fraction is cut off: 0.5 gives 127.
    const auto byte = static_cast<uint8_t>(static_cast<int32_t>(std::clamp(opacity, 0.0f, 1.0f) * 255.0f));
    if (byte != m_sprite->getOpacity()) {
        m_sprite->setOpacity(byte);
    }
    m_sprite->setScale(m_current.scale.x * alpha + m_previous.scale.x * oneMinusAlpha);
    const float x = m_current.position.x * alpha + m_previous.position.x * oneMinusAlpha;
    const float y = m_current.position.y * alpha + m_previous.position.y * oneMinusAlpha;
    m_sprite->setPositionXY(x * pointsPerMetre, y * pointsPerMetre);
    // The sprite's rotation is in degrees and has the opposite sign to the angle.
    m_sprite->setRotation(-(m_current.angle * alpha + m_previous.angle * oneMinusAlpha) * radiansToDegrees);
    notifyNodeMoved();
    // Stays dirty until a blend with alpha exactly 1 has shown the final state; otherwise the
    // graphic could stop at an in-between position.
    m_dirty = alpha != 1.0f;
}

// Writes the version 9 layout, so the order of fields must match readRecord. Position, angle and
// scale are not part of it.
int32_t Background::writeRecord(ByteBuffer& buffer, const SaveMap&) const {
    buffer.appendInt(m_definition ? xmlIntAttribute(m_definition, "id", 0) : m_graphicId);
    buffer.appendInt(m_zOrder);
    buffer.appendFloat(m_opacity);
    buffer.appendInt(m_colorId);
    buffer.appendByte(m_shownInPlay ? 1 : 0);
    buffer.appendByte(isMirrored() ? 1 : 0);
    return 0;
}

int32_t Background::readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable&, const ObjectSet&) {
    if (version < 7 || version > 9) {
        return 1;
    }
    // Everything is read into locals and checked once with failed(), so a short or bad record
    // leaves the object as it was.
    const int32_t id = buffer.readInt();
    Position at = m_placementPosition;
    float angle = m_placementAngle;
    float scale = m_currentScale.x;
    // Only version 7 carries a transform of its own; later versions use the placement and scale
    // the object already has.
    if (version == 7) {
        const ByteBuffer::Point point = CheckedRead::point(buffer);
        at = Position{point.x, point.y, 0.0f};
        angle = CheckedRead::value(buffer);
        scale = CheckedRead::scale(buffer);
    }
    const int32_t drawOrder = buffer.readInt();
    const float opacity = CheckedRead::value(buffer);
    const int32_t colourId = buffer.readInt();
    const bool shown = version == 9 ? buffer.readByte() != 0 : true;
    const bool mirrored = buffer.readByte() != 0;
    if (buffer.failed()) {
        return 1;
    }
    m_definition = GameData::instance()->findBackground(numberOf(scenery::timeOfDay(world())), id);
    // Kept apart from the definition, which may not be found, so that writeRecord can still give
    // the id back.
    m_graphicId = id;
    m_zOrder = std::clamp(drawOrder, 0, 2);
    m_opacity = m_previousOpacity = opacity;
    m_colorId = colourId;
    m_shownInPlay = shown;
    // Scale, opacity and draw order are set before loadGraphic and createBody, which read them.
    m_currentScale = Scale{scale, scale};
    m_current.scale = m_currentScale;
    setPlacementAll(at, angle, scale, scale);
    m_current.position = at;
    m_current.angle = angle;
    m_previous = m_current;
    loadGraphic(mirrored);
    createBody(m_placementPosition, m_placementAngle);
    placeSprite();
    setShownInPlay(m_shownInPlay);
    // A group or template the editor merges in tells of a graphic it cannot show: a sprite that is
    // the missing-object placeholder, or no sprite where the device class would have drawn one.
    if (version == 9 && scenery::inEditor(world()) && LevelFile::sMergingObjects) {
        const bool poorDevice = DeviceProfile::instance().performanceClass == 0;
        // The object is fully built by now, so returning 1 reports the graphic and does not undo
        // the read.
        if (m_sprite ? m_missing : !poorDevice) {
            return 1;
        }
    }
    return 0;
}

GameObject* Background::makeSceneryPiece(World& world, XmlNode* definition, float x, float& width) {
    auto* piece = new Background(&world, definition, Position{x, -1.0f, 0.0f}, 0.0f);
    width = 0.0f;
    if (engine::Sprite* sprite = piece->sprite()) {
        // Content size is in points, so it is scaled and then divided by pointsPerMetre. Without a
        // sprite the width stays 0, and a caller that lines up pieces by width does not advance.
        width = sprite->getContentSize().width * piece->m_current.scale.x / pointsPerMetre;
    }
    return piece;
}

} // namespace q
