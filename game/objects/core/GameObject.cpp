/*
 * Keeps an object's body, sprite and stored transforms in step. Moves go through moveBody, which
 * changes the live body or, while the body is parked, the remembered transform; the sprite is then
 * placed in points and the host told. The placement is what reset and restoreFromPlacement build
 * from, while the previous transform is only a record of where the body was. The flag word decides
 * body type and collision filter, so a change to it has to be pushed to an existing body. The
 * record functions read fields in exactly the order they are written.
 */
#include "game/objects/core/GameObject.h"

#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "game/objects/core/CheckedRead.h"
#include "game/objects/core/ObjectHost.h"
#include "services/bytes/ByteBuffer.h"

#include <algorithm>
#include <cmath>

namespace q {

namespace {

// Box2D destroys the body's fixtures and attached joints along with it, so pointers to those are
// dead afterwards. The world must not be in the middle of a step: it is locked during contact
// callbacks.
void destroyBodyThroughHost(b2Body* body) {
    // Through the Box2D world that made it: a body is never deleted on its own.
    if (b2World* world = body->GetWorld()) {
        world->DestroyBody(body);
    }
}

} // namespace

// Takes over a body that already exists: its transform becomes both the placement and the previous
// transform, and its user data is pointed at this object so that objectOfBody can find it. The
// radius is measured last, from the fixtures the body has at this moment; fixtures added later
// need a new measurement.
GameObject::GameObject(b2Body* body) {
    setDefaults();
    m_serial = s_serialCounter++;
    if (body) {
        m_body = body;
        m_placementAngle = m_previousAngle = body->GetAngle();
        const b2Vec2& p = body->GetPosition();
        m_placementPosition = m_previousPosition = Position{p.x, p.y, 0.0f};
        body->GetUserData().pointer = reinterpret_cast<uintptr_t>(this);
        computeBaseBoundingRadius();
    }
}

GameObject::~GameObject() {
    if (m_body) {
        destroyBodyThroughHost(m_body);
        m_body = nullptr;
    }
    if (m_sprite) {
        if (ObjectHost* host = ObjectHost::current()) {
            host->removeSprite(m_sprite);
        }
        m_sprite->release();
        m_sprite = nullptr;
    }
}

// On a fresh flag word of 0 this gives 0x1E2: gravity and the four CollideWith bits. The cleared
// 0x215 is Bullet, Dynamic, Sensor and RoundCollision; bits outside both masks keep their value.
void GameObject::setDefaults() {
    m_flags = (m_flags | ObjectFlag::Defaults) & ~uint32_t{0x215};
}

// The target must not hold a body or sprite of its own: both pointers are overwritten below
// without being released. Clone meets this by copying into a newly made object.
void GameObject::copyFrom(const GameObject& other) {
    m_world = other.m_world;
    m_boundingRadius = other.m_boundingRadius;
    m_tag = other.m_tag;
    m_frozen = other.m_frozen;
    m_placementAngle = other.m_placementAngle;
    m_placementPosition = other.m_placementPosition;
    m_placementScale = other.m_placementScale;
    m_editorAngle = other.m_editorAngle;
    m_editorPosition = other.m_editorPosition;
    m_currentScale = other.m_currentScale;
    m_previousAngle = other.m_previousAngle;
    m_previousPosition = other.m_previousPosition;
    m_previousScale = other.m_previousScale;
    m_flags = other.m_flags;
    std::copy(std::begin(other.m_bodyParams), std::end(other.m_bodyParams), m_bodyParams);
    m_layer = other.m_layer;
    m_zOrder = other.m_zOrder;
    // Detached: a copy has no body and no sprite until its class builds them.
    m_body = nullptr;
    m_sprite = nullptr;
    m_dormantProxy = m_activeProxy = -1;
    m_frozen = true;
    m_serial = s_serialCounter++;
}

// The caller owns the result. It is a plain GameObject whatever the source's class, so a class
// with state or behaviour of its own needs its own override.
GameObject* GameObject::clone() const {
    auto* copy = new GameObject();
    copy->copyFrom(*this);
    return copy;
}

void GameObject::createBody(const Position&, float) {}

// Clearing the parked flag even when there is no body makes position() and angle() fall back to
// the placement.
void GameObject::destroyBody() {
    m_bodyParked = false;
    if (m_body) {
        destroyBodyThroughHost(m_body);
        m_body = nullptr;
    }
}

// The host takes the sprite out while this object's reference still holds it; after the release
// the sprite may be gone.
void GameObject::destroyNode() {
    if (m_sprite) {
        if (ObjectHost* host = ObjectHost::current()) {
            host->removeSprite(m_sprite);
        }
        m_sprite->release();
        m_sprite = nullptr;
    }
}

void GameObject::setSprite(engine::Sprite* sprite) {
    // Retained before the old sprite is dropped: when the same sprite is set again, destroyNode
    // could otherwise release its last reference. Null just removes the current sprite.
    if (sprite) {
        sprite->retain();
    }
    destroyNode();
    m_sprite = sprite;
}

engine::Sprite* GameObject::makeBodyIcon(const std::string& frameName, const engine::Point& anchor) {
    // Looking up the frame only when there is a body means a null sprite covers both failures, and
    // m_body can be used freely further down.
    engine::SpriteFrame* frame =
        m_body ? engine::SpriteFrameCache::instance()->findFrame(frameName) : nullptr;
    engine::Sprite* sprite = frame ? engine::Sprite::createWithFrame(frame) : nullptr;
    if (!sprite) {
        return nullptr;
    }
    setSprite(sprite);
    const b2Vec2& p = m_body->GetPosition();
    sprite->setPositionXY(p.x * pointsPerMetre, p.y * pointsPerMetre);
    sprite->setRotation(m_body->GetAngle() * radiansToDegrees * -1.0f);
    sprite->setAnchorPoint(anchor);
    return sprite;
}

// Three sources in order: the live body, the remembered transform of a parked one, then the
// placement. The depth is 0 in the first two cases; only the placement carries its own z.
Position GameObject::position() const {
    if (!m_body) {
        return m_bodyParked ? Position{m_parkedPosition.x, m_parkedPosition.y, 0.0f} : m_placementPosition;
    }
    const b2Vec2& p = m_body->GetPosition();
    return Position{p.x, p.y, 0.0f};
}

float GameObject::angle() const {
    if (m_body) {
        return m_body->GetAngle();
    }
    return m_bodyParked ? m_parkedAngle : m_placementAngle;
}

// Does nothing for an object with neither a live nor a parked body, so callers can use it without
// testing. A parked move takes effect when unparkBody builds the body there.
void GameObject::moveBody(const b2Vec2& position, float angle) {
    if (m_body) {
        m_body->SetTransform(position, angle);
    } else if (m_bodyParked) {
        m_parkedPosition = position;
        m_parkedAngle = angle;
    }
}

// With no live body this answers the parked fields whether or not they are current, so callers
// test m_body and m_bodyParked first.
b2Vec2 GameObject::bodyPosition() const {
    return m_body ? m_body->GetPosition() : m_parkedPosition;
}

float GameObject::bodyAngle() const {
    return m_body ? m_body->GetAngle() : m_parkedAngle;
}

// Moves the object for now only: the placement is untouched, so reset() brings it back. A position
// of 2 metres puts the sprite at 128 points.
void GameObject::setPosition(const Position& position) {
    if (m_body || m_bodyParked) {
        moveBody(b2Vec2(position.x, position.y), bodyAngle());
    }
    if (m_sprite) {
        m_sprite->setPositionXY(position.x * pointsPerMetre, position.y * pointsPerMetre);
    }
    notifyNodeMoved();
}

void GameObject::setAngle(float angle) {
    if (m_body || m_bodyParked) {
        moveBody(bodyPosition(), angle);
    }
    if (m_sprite) {
        m_sprite->setRotation(angle * radiansToDegrees * -1.0f);
    }
    notifyNodeMoved();
}

Position GameObject::nodePosition() const {
    if (!m_sprite) {
        return position();
    }
    return displayPosition();
}

// Undoes the sign and unit change made when the sprite was turned: a quarter turn
// counter-clockwise is stored as -90 degrees and read back as about 1.5708.
float GameObject::nodeAngle() const {
    if (!m_sprite) {
        return angle();
    }
    return -m_sprite->getRotation() * degreesToRadians;
}

// Moves the picture alone; body and placement stay where they are, so nodePosition() and
// position() can differ afterwards.
void GameObject::setNodePosition(const Position& position) {
    if (m_sprite) {
        m_sprite->setPositionXY(position.x * pointsPerMetre, position.y * pointsPerMetre);
    }
    notifyNodeMoved();
}

void GameObject::setNodeAngle(float angle) {
    if (m_sprite) {
        m_sprite->setRotation(angle * radiansToDegrees * -1.0f);
    }
    notifyNodeMoved();
}

void GameObject::setPlacementPosition(const Position& position) {
    if (m_body || m_bodyParked) {
        moveBody(b2Vec2(position.x, position.y), bodyAngle());
    }
    m_editorPosition = m_placementPosition = position;
}

void GameObject::setPlacementAngle(float angle) {
    if (m_body || m_bodyParked) {
        moveBody(bodyPosition(), angle);
    }
    m_editorAngle = m_placementAngle = angle;
}

// The sprite is scaled evenly by x; y is only kept in the two scale members.
void GameObject::setPlacementScale(float x, float y) {
    if (m_sprite) {
        m_sprite->setScale(x);
    }
    m_currentScale = m_placementScale = Scale{x, y};
}

// Unlike setTransform, which makes the same move, this also records it as the placement and the
// editor's placement, so reset() returns here.
void GameObject::setPlacement(const Position& position, float angle) {
    moveBody(b2Vec2(position.x, position.y), angle);
    m_editorPosition = m_placementPosition = position;
    m_editorAngle = m_placementAngle = angle;
    syncNodeTransform(position, angle);
}

void GameObject::setTransform(const Position& position, float angle) {
    moveBody(b2Vec2(position.x, position.y), angle);
    syncNodeTransform(position, angle);
}

void GameObject::setScale(float scale) {
    m_currentScale = Scale{scale, scale};
    if (m_sprite) {
        m_sprite->setScale(scale);
    }
}

void GameObject::setActive(bool active) {
    if (m_body) {
        m_body->SetEnabled(active);
    }
}

bool GameObject::isActive() const {
    return m_body && m_body->IsEnabled();
}

void GameObject::setDynamic(bool dynamic) {
    if (dynamic) {
        m_flags |= ObjectFlag::Dynamic;
    } else {
        m_flags &= ~ObjectFlag::Dynamic;
    }
    // The flag is set first because makeCollisionFilter derives the category from it. A frozen
    // object stays static and turns dynamic only once setFrozen(false) sees the flag.
    if (m_body) {
        m_body->SetType(dynamic && !m_frozen ? b2_dynamicBody : b2_staticBody);
        applyCollisionFilter(makeCollisionFilter());
    }
}

// Measures from the body's origin, not its centre of mass, and stores the result as well as
// returning it. Without a body the radius becomes 0.
float GameObject::computeBaseBoundingRadius() {
    if (m_bodyParked) {
        return m_boundingRadius; // measured on the body before it was parked
    }
    float radius = 0.0f;
    if (m_body) {
        for (b2Fixture* fixture = m_body->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
            const b2Shape* shape = fixture->GetShape();
            switch (shape->GetType()) {
            case b2Shape::e_circle: {
                auto* circle = static_cast<const b2CircleShape*>(shape);
                // Offset plus radius: a circle of radius 1 centred at (3, 4) reaches 6.
                radius = std::max(radius, circle->m_p.Length() + circle->m_radius);
                break;
            }
            case b2Shape::e_polygon: {
                auto* polygon = static_cast<const b2PolygonShape*>(shape);
                float farthest = 0.0f;
                for (int32 i = 0; i < polygon->m_count; ++i) {
                    // Squared lengths are enough to find the farthest corner, so one square root
                    // per polygon does: (3, 4) gives 25, then 5.
                    farthest = std::max(farthest, polygon->m_vertices[i].LengthSquared());
                }
                radius = std::max(radius, std::sqrt(farthest));
                break;
            }
            case b2Shape::e_edge:
                radius = shape->m_radius;
                break;
            default:
                break; // chains are skipped
            }
        }
    }
    m_boundingRadius = radius;
    return radius;
}

float GameObject::computeBoundingRadius() {
    return computeBaseBoundingRadius();
}

void GameObject::setVisible(bool visible) {
    if (m_sprite) {
        m_sprite->setVisible(visible);
    }
}

bool GameObject::isVisible() const {
    return m_sprite && m_sprite->isVisible();
}

void GameObject::setOpacity(float opacity) {
    if (m_sprite) {
        // The cast cuts off the fraction, so 0.5 is stored as 127 and opacity() then answers about
        // 0.498. The input is expected within 0 to 1.
        m_sprite->setOpacity(static_cast<uint8_t>(opacity * 255.0f));
    }
}

float GameObject::opacity() const {
    return m_sprite ? m_sprite->getOpacity() / 255.0f : 1.0f;
}

// The state is remembered without a body too, since setDynamic consults it later. Turning a body
// static makes Box2D zero its velocities, so unfreezing starts from rest; an object without the
// Dynamic flag stays static.
void GameObject::setFrozen(bool frozen) {
    m_frozen = frozen;
    if (!m_body) {
        return;
    }
    if (frozen) {
        m_body->SetType(b2_staticBody);
    } else if (m_flags & ObjectFlag::Dynamic) {
        m_body->SetType(b2_dynamicBody);
    }
}

void GameObject::reset() {
    // A parked body is made anew at the placement like a destroyed one.
    m_bodyParked = false;
    m_currentScale = m_placementScale;
    m_dormantProxy = m_activeProxy = -1;
    m_frozen = true;
    // A missing body is built through the class's createBody; an existing one is moved back and
    // keeps its fixtures.
    if (!m_body) {
        createBody(m_placementPosition, m_placementAngle);
    } else {
        m_body->SetTransform(b2Vec2(m_placementPosition.x, m_placementPosition.y), m_placementAngle);
        // Put to sleep (which zeroes the velocities, force and torque), then woken again. Box2D
        // does neither to a static body, whose motion is zero anyway.
        m_body->SetAwake(false);
        m_body->SetLinearVelocity(b2Vec2_zero);
        m_body->SetAngularVelocity(0.0f);
        m_body->SetAwake(true);
        // The previous transform follows the jump, so no movement is left between it and the
        // current one.
        m_previousAngle = m_body->GetAngle();
        const b2Vec2& p = m_body->GetPosition();
        m_previousPosition = Position{p.x, p.y, 0.0f};
    }
    syncNodeTransform(m_placementPosition, m_placementAngle);
}

// Makes the present state the one reset() returns to, scale included. The editor's own placement
// is left alone.
void GameObject::storePlacementFromBody() {
    if (!m_body && !m_bodyParked) {
        return;
    }
    const b2Vec2 p = bodyPosition();
    m_previousPosition = m_placementPosition = Position{p.x, p.y, 0.0f};
    m_previousAngle = m_placementAngle = bodyAngle();
    m_placementScale = m_currentScale;
    syncNodeTransform(m_placementPosition, m_placementAngle);
}

// Only records: body, sprite and current scale stay as they are until reset() or
// restoreFromPlacement() applies the placement.
void GameObject::setPlacementAll(const Position& position, float angle, float scaleX, float scaleY) {
    m_previousPosition = m_placementPosition = position;
    m_previousAngle = m_placementAngle = angle;
    m_placementScale = Scale{scaleX, scaleY};
}

void GameObject::storePreviousTransform() {
    if (m_body || m_bodyParked) {
        const b2Vec2 p = bodyPosition();
        m_previousPosition = Position{p.x, p.y, 0.0f};
        m_previousAngle = bodyAngle();
    }
}

void GameObject::setLayer(int32_t layer, bool moveInWorld) {
    if (moveInWorld) {
        // The host is called while m_layer still holds the old layer; the new one is stored
        // afterwards, with or without a host.
        if (ObjectHost* host = ObjectHost::current()) {
            host->moveObjectToLayer(this, layer);
        }
    }
    m_layer = layer;
}

void GameObject::toggleMirror() {
    if (m_sprite) {
        m_sprite->setFlipX(!m_sprite->isFlipX());
    }
}

// Default flags 0x1E2 give category 0x0002 and mask 0xD01F. Adding Dynamic changes the category to
// 0x0004, and Category8 takes precedence over Dynamic. Category40 is added on top of whichever was
// chosen.
b2Filter GameObject::makeCollisionFilter() const {
    b2Filter filter;
    uint16_t category = 0x0002;
    if (m_flags & ObjectFlag::Category8) {
        category = 0x0008;
    } else if (m_flags & ObjectFlag::Dynamic) {
        category = 0x0004;
    }
    if (m_flags & ObjectFlag::Category40) {
        category |= 0x0040;
    }
    // A sensor keeps just these high bits: bit 0x0001 and the CollideWith bits are withheld
    // whatever the flags say.
    uint16_t mask = 0xD000;
    if (!(m_flags & ObjectFlag::Sensor)) {
        mask = 0xD001;
        if (m_flags & ObjectFlag::CollideWith0)
            mask |= 0x0002;
        if (m_flags & ObjectFlag::CollideWith1)
            mask |= 0x0004;
        if (m_flags & ObjectFlag::CollideWith2)
            mask |= 0x0008;
        if (m_flags & ObjectFlag::CollideWith3)
            mask |= 0x0010;
        if (m_flags & ObjectFlag::Mask20)
            mask |= 0x0020;
    }
    filter.categoryBits = category;
    filter.maskBits = mask;
    filter.groupIndex = 0;
    return filter;
}

void GameObject::applyCollisionFilter(const b2Filter& filter) {
    if (!m_body) {
        return;
    }
    const bool sensor = (m_flags & ObjectFlag::Sensor) != 0;
    for (b2Fixture* fixture = m_body->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
        // The low ten bits are replaced and the rest kept: a fixture at 0x0402 given category
        // 0x0004 ends at 0x0404.
        b2Filter next = fixture->GetFilterData();
        // Category bits from 0x0400 up that a class put on a fixture survive every re-filtering.
        next.categoryBits = static_cast<uint16>((next.categoryBits & 0xFC00) | filter.categoryBits);
        next.maskBits = filter.maskBits;
        fixture->SetFilterData(next); // re-filters
        // A fixture carrying a category bit of 0x2000 or higher keeps its own sensor setting,
        // whatever the object's Sensor flag says. Comparing first avoids waking the body for
        // nothing.
        if (next.categoryBits < 0x2000 && fixture->IsSensor() != sensor) {
            fixture->SetSensor(sensor); // wakes the body
        }
    }
}

int32_t GameObject::writeRecord(ByteBuffer&, const SaveMap&) const {
    return 1;
}

int32_t GameObject::readRecord(int32_t, ByteBuffer&, const ObjectTable&, const ObjectSet&) {
    return 1;
}

void GameObject::rebuildBody() {
    if (m_bodyParked) {
        return;
    }
    // Position, angle and velocities are read before destroyBody; afterwards position() would
    // answer the placement instead of where the body stood. An object that had no body gets one at
    // its placement, at rest.
    const Position p = position();
    const float a = angle();
    b2Vec2 linear = b2Vec2_zero;
    float angular = 0.0f;
    b2BodyType type = b2_staticBody;
    if (m_body) {
        linear = m_body->GetLinearVelocity();
        angular = m_body->GetAngularVelocity();
    }
    destroyBody();
    createBody(p, a);
    if (!m_body) {
        return;
    }
    // The new body's type counts, not the old one's, as createBody may have built it from changed
    // flags. A body that is now static gets no velocity back.
    type = m_body->GetType();
    if (type != b2_staticBody) {
        m_body->SetLinearVelocity(linear);
        m_body->SetAngularVelocity(angular);
    }
}

// Velocities are not among the things remembered, so a body that was moving does not get its
// motion back from unparkBody.
void GameObject::parkBody() {
    if (!m_body) {
        return;
    }
    const b2Vec2 p = m_body->GetPosition();
    const float a = m_body->GetAngle();
    // The tag is asked for while the body still exists, because a class's tag() receives that
    // body.
    const int32_t bodyTag = tag(m_body);
    destroyBody();
    // Set only after destroyBody, which clears this flag.
    m_bodyParked = true;
    m_parkedPosition = p;
    m_parkedAngle = a;
    m_parkedTag = bodyTag;
}

bool GameObject::unparkBody() {
    if (!m_bodyParked) {
        return false;
    }
    // Cleared before the body is built, so that a radius measured during createBody comes from the
    // new fixtures and not from the value kept while parked.
    m_bodyParked = false;
    createBody(Position{m_parkedPosition.x, m_parkedPosition.y, 0.0f}, m_parkedAngle);
    if (m_body) {
        setTag(m_body, m_parkedTag);
    }
    // True says that the object had been parked, even if its createBody made no body.
    return true;
}

// Calls createBody without looking at m_body, where reset() would move an existing body instead.
// The previous transform is not touched here.
void GameObject::restoreFromPlacement() {
    m_bodyParked = false;
    m_currentScale = m_placementScale;
    createBody(m_placementPosition, m_placementAngle);
    syncNodeTransform(m_placementPosition, m_placementAngle);
}

void GameObject::syncNodeTransform(const Position& position, float angle) {
    if (m_sprite) {
        m_sprite->setPositionXY(position.x * pointsPerMetre, position.y * pointsPerMetre);
        m_sprite->setRotation(angle * radiansToDegrees * -1.0f);
    }
    // The render layer culls a node by the bounds it last refreshed: a move it is not told of
    // leaves the node drawn, or culled, where it was.
    notifyNodeMoved();
}

void GameObject::notifyNodeMoved() {
    if (m_sprite) {
        if (ObjectHost* host = ObjectHost::current()) {
            host->spriteMoved(m_sprite);
        }
    }
}

void GameObject::setZOrderImpl(int32_t z) {
    m_zOrder = z;
    if (!m_sprite) {
        return;
    }
    ObjectHost* host = ObjectHost::current();
    // A sprite already in a parent is reordered by the host, which also gets the layer and render
    // tag. Without a parent or host only the sprite's own z is set; m_zOrder is stored in each
    // case.
    if (m_sprite->getParent() && host) {
        host->reorderSprite(m_sprite, z, m_layer, host->renderTagOf(this));
    } else {
        m_sprite->setZOrder(z);
    }
}

// 0.015625 is 1/64, the inverse of pointsPerMetre: 128 points give 2 metres. Without a sprite this
// answers the origin, whereas nodePosition() falls back to the body or placement.
Position GameObject::displayPosition() const {
    if (!m_sprite) {
        return Position{};
    }
    const auto& p = m_sprite->getPosition();
    return Position{p.x * 0.015625f, p.y * 0.015625f, 0.0f};
}

// Position and angle come from the placement but the scale from the current one, and only its x.
// The layer is cut to one byte, so just 0 to 255 comes back unchanged.
void GameObject::writeCommon(ByteBuffer& buffer) const {
    buffer.appendUInt(m_flags);
    buffer.appendFloat(m_placementPosition.x);
    buffer.appendFloat(m_placementPosition.y);
    buffer.appendFloat(m_currentScale.x);
    buffer.appendFloat(m_placementAngle);
    buffer.appendByte(static_cast<uint8_t>(m_layer));
}

int32_t GameObject::readCommon(int32_t version, ByteBuffer& buffer) {
    if (version == 4 || version == 5) {
        m_flags = buffer.readUInt();
        m_placementPosition.x = CheckedRead::coordinate(buffer);
        m_placementPosition.y = CheckedRead::coordinate(buffer);
        m_currentScale.x = CheckedRead::scale(buffer);
        m_placementAngle = CheckedRead::value(buffer);
        // On failure the members already hold the bounded values that were read, and the layer
        // byte is left unread; the caller has to give up the record.
        if (buffer.failed()) {
            return 1;
        }
    } else if (version != 2 && version != 3) {
        return 1;
    }
    setLayer(buffer.readByte(), false);
    return 0;
}

void GameObject::writeBodyParams(ByteBuffer& buffer) const {
    for (float value : m_bodyParams) {
        buffer.appendFloat(value);
    }
}

void GameObject::readBodyParams(ByteBuffer& buffer) {
    // Density, then friction, restitution, linear and angular damping: none below 0.
    m_bodyParams[0] = CheckedRead::density(buffer);
    // The loop bound matches the five floats writeBodyParams puts out; index 0 is read apart
    // because density has a smallest non-zero value.
    for (int i = 1; i < 5; ++i) {
        m_bodyParams[i] = CheckedRead::nonNegative(buffer);
    }
}

int32_t GameObject::readBodyFlagsAndParams(ByteBuffer& buffer) {
    // File order, not bit order: Dynamic, Gravity, Sensor, Category8, CollideWith1 to
    // CollideWith3, then CollideWith0. Reordering the list would assign the bytes to the wrong
    // flags.
    for (uint32_t bit : {0x4u, 0x2u, 0x10u, 0x8u, 0x40u, 0x80u, 0x100u, 0x20u}) {
        readFlagBit(buffer, m_flags, bit);
    }
    readBodyParams(buffer);
    // Bullet and RoundCollision come after the parameters, which makes 8 + 20 + 2 = 30 bytes in
    // all. The result is 0 even when a parameter was out of range; that shows only in the buffer's
    // failed mark.
    readFlagBit(buffer, m_flags, 0x1);
    readFlagBit(buffer, m_flags, 0x200);
    return 0;
}

void readFlagBit(ByteBuffer& buffer, uint32_t& flags, uint32_t bit) {
    if (buffer.readByte() != 0) {
        flags |= bit;
    } else {
        flags &= ~bit;
    }
}

} // namespace q
