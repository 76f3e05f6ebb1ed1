/*
 * Runs a rectangular sensor that sends a signal when an object it accepts touches it.
 * handleContact() drops contacts while the trigger is disabled or the world's time is stopped,
 * fires() judges the other object by mask, target list and emitter, and fire() sends output 0. The
 * box takes its size from width and height, so a change of size destroys the body and makes a new
 * one at the same transform. The rectangle shown while editing copies the body's transform and has
 * to be placed again after the body moves. start() notes the enabled state that a restart later
 * restores.
 */
#include "game/logic/TriggerArea.h"
#include "game/objects/core/BoxHandle.h"

#include "engine/scene/primitives/LayerColorWithBorder.h"
#include "engine/scene/sprites/Sprite.h"
#include "game/logic/ConnectionLines.h"
#include "game/logic/LogicDefaults.h"
#include "game/logic/ObjectReference.h"
#include "game/objects/core/CheckedRead.h"
#include "game/objects/core/PolygonCheck.h"
#include "game/objects/properties/PropertyDefinitions.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/core/WorldServices.h"
#include "game/world/physics/ShapeCache.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/GameData.h"
#include "services/gamedata/GameDocuments.h"
#include "services/gamedata/XmlElements.h"

#include <algorithm>
#include <cmath>

namespace q::SignalSystem {

namespace {

// The editor property of the target list.
constexpr int32_t targetListProperty = 40;
// The collision category of the sensor box.
constexpr uint16 SensorBoxCategory = 0x4000;

} // namespace

// Changes only a dynamic body whose mass is zero, so a body with dense fixtures keeps what Box2D
// computed. Call it after fixtures are added or the type is set, since either can replace the mass
// data. Null is accepted.
void keepUnitMass(b2Body* body) {
    if (body && body->GetType() == b2_dynamicBody && body->GetMass() <= 0.0f) {
        b2MassData data;
        data.mass = 1.0f;
        data.center = b2Vec2(0.0f, 0.0f);
        // With zero inertia Box2D also keeps the inverse inertia at zero, so a torque does not
        // turn such a body.
        data.I = 0.0f;
        body->SetMassData(&data);
    }
}

TriggerArea::TriggerArea() : Trigger(0) {
    setZOrder(100);
    loadDefaults();
    GameData::instance();
    if (const XmlNode* triggers = firstChildElement(rootElement(&toolsDocument), "triggers")) {
        definition = firstChildElement(triggers, "area");
    }
}

TriggerArea::~TriggerArea() {
    removeBorder();
}

// Does nothing without a border, so the destructor and each rebuild can call it alike. The node
// leaves the render layer before the reference taken in createEditorVisuals() is given back;
// without a world only that reference is dropped.
void TriggerArea::removeBorder() {
    if (!border) {
        return;
    }
    if (World* world = this->world(); world && world->m_renderLayer) {
        world->m_renderLayer->removeNode(border);
    }
    border->release();
    border = nullptr;
}

// Needs the body, whose transform places the rectangle. The icon is made once and kept, while the
// rectangle is replaced on each call because it gets its size at creation.
void TriggerArea::createEditorVisuals() {
    World* world = this->world();
    if (!world || !world->m_editor || !m_body) {
        return;
    }
    if (!m_sprite) {
        createEditorIcon();
    }
    removeBorder();
    border =
        engine::ui::LayerColorWithBorder::create(engine::Color4B{0, 255, 0, 150}, width * pointsPerMetre,
                                                 height * pointsPerMetre, engine::Color4B{0, 255, 0, 255});
    if (!border) {
        return;
    }
    border->retain();
    // With a centred anchor that counts for the position, the rectangle's middle lies on the
    // body's origin, around which the sensor box is centred too.
    border->setAnchorPoint(engine::Point(0.5f, 0.5f));
    border->setIgnoreAnchorForPosition(false);
    placeBorder();
    border->setBlendFunc(engine::BlendFunc{0x0302, 0x0303});
    border->setVisible(isVisible());
    if (world->m_renderLayer) {
        world->m_renderLayer->addNode(border, layer(), zOrder(), 0);
    }
}

// The body's angle is in radians and the node's rotation in degrees running the other way, hence
// the factor -1: a body angle of pi / 2 becomes a rotation of -90.
void TriggerArea::placeBorder() {
    if (border && m_body) {
        const b2Vec2& p = m_body->GetPosition();
        border->setPositionXY(p.x * pointsPerMetre, p.y * pointsPerMetre);
        border->setRotation(m_body->GetAngle() * radiansToDegrees * -1.0f);
    }
}

void TriggerArea::setPosition(const Position& position) {
    Trigger::setPosition(position);
    placeBorder();
}

void TriggerArea::setAngle(float angle) {
    Trigger::setAngle(angle);
    placeBorder();
}

void TriggerArea::setOpacity(float opacity) {
    GameObject::setOpacity(opacity);
    if (border) {
        // Clamped before the cast so that the result fits a byte. Half opacity gives 75, and full
        // opacity gives the 150 the fill was created with.
        border->setOpacity(static_cast<uint8_t>(std::clamp(opacity, 0.0f, 1.0f) * 150.0f));
    }
}

void TriggerArea::interpolateDisplay(float fraction) {
    Trigger::interpolateDisplay(fraction);
    // The base call has already moved the icon, so copying from it keeps both in step within the
    // frame.
    if (border && m_sprite) {
        border->setPosition(m_sprite->getPosition());
        border->setRotation(m_sprite->getRotation());
    }
}

void TriggerArea::setVisible(bool visible) {
    GameObject::setVisible(visible);
    if (border) {
        border->setVisible(visible);
    }
    activateForVisibility(visible);
}

void TriggerArea::loadDefaults() {
    m_flags = (m_flags & ~(ObjectFlag::Dynamic | ObjectFlag::Bullet)) | ObjectFlag::Gravity;
    // Each property adds one bit: values 1, 0 and 1 give 1 + 0 + 4 = 5, which is avatars plus
    // static obstacles and edges.
    triggerMask = static_cast<uint8_t>(static_cast<int32_t>(propertyDefaultValue(37)) +
                                       2 * static_cast<int32_t>(propertyDefaultValue(38)) +
                                       4 * static_cast<int32_t>(propertyDefaultValue(39)));
    fireOnce = propertyDefaultValue(121) != 0.0f;
    savedEnabled = enabled;
    fired = false;
    m_bodyParams[3] = 0.0f;
    m_bodyParams[4] = 0.0f;
    m_pendingForce = b2Vec2(0.0f, 0.0f);
    m_pendingTorque = 0.0f;
}

float TriggerArea::scale() const {
    return std::max(width, height) / 12.0f;
}

engine::Point TriggerArea::scalerHandlePosition() const {
    return boxCornerPoint(position(), angle(), width, height);
}

void TriggerArea::resizeByDrag(float dx, float dy) {
    // A box thinner than a centimetre makes no sensor.
    growBoxByDrag(dx, dy, angle(), width, height, 0.01f);
    // Position and angle are copied before destroyBody() so that the new body can take over the
    // old one's transform.
    const Position p = position();
    const float angleNow = angle();
    destroyBody();
    createBody(p, angleNow);
}

// Both sides get the same factor, so the proportions stay. A box of 4 by 2 has scale 4 / 12;
// setting 0.5 multiplies by 1.5 and gives 6 by 3, whose larger side is 12 * 0.5.
void TriggerArea::setScale(float s) {
    const float current = scale();
    // A size that is no number or none at all gives no factor to scale by.
    if (s == current || !std::isfinite(s) || !(current > 0.0f)) {
        return;
    }
    width *= s / current;
    height *= s / current;
    m_currentScale = Scale{s, s};
    const Position p = position();
    const float a = angle();
    destroyBody();
    createBody(p, a);
}

void TriggerArea::disconnectAll() {
    SignalDispatcher::disconnectAll();
    for (GameObject* target : targets) {
        ConnectionLines::removeLine(this, target, targetListProperty);
    }
}

GameObject* TriggerArea::clone() const {
    auto* copy = new TriggerArea();
    copy->copyFrom(*this);
    copy->width = width;
    copy->height = height;
    copy->triggerMask = triggerMask;
    copy->fireOnce = fireOnce;
    copy->definition = definition;
    copy->resetAtCheckpoint = resetAtCheckpoint;
    copy->copyConnections(*this);
    for (GameObject* target : targets) {
        copy->addTarget(target);
    }
    // The body comes last because createBody() reads the size and definition copied above.
    copy->createBody(position(), angle());
    return copy;
}

void TriggerArea::createBody(const Position& position, float angle) {
    World* world = this->world();
    b2World* physics = world ? world->m_physicsWorld : nullptr;
    if (!physics) {
        Trigger::createBody(position, angle);
        return;
    }
    b2BodyDef def;
    // A frozen dynamic trigger gets a static body, though its Dynamic flag stays set.
    def.type = isDynamic() && !frozen() ? b2_dynamicBody : b2_staticBody;
    def.position = b2Vec2(position.x, position.y);
    def.angle = angle;
    def.bullet = (m_flags & ObjectFlag::Bullet) != 0;
    def.linearDamping = m_bodyParams[3] * 60.0f;
    def.angularDamping = m_bodyParams[4] * 60.0f;
    // The cast to GameObject comes before the conversion to an integer: with several base classes
    // the addresses can differ, and whoever reads the pointer back as a GameObject needs that one.
    def.userData.pointer = reinterpret_cast<uintptr_t>(static_cast<GameObject*>(this));
    m_body = physics->CreateBody(&def);
    world->tagBody(this);
    if (world->levelBeingEdited()) {
        if (const char* collision = xmlTextAttribute(definition, "collision")) {
            ShapeCache::instance().attachFixtures(m_body, collision, false, 1.0f);
        }
    }
    const float hx = width / 2.0f;
    const float hy = height / 2.0f;
    // The corners lie half a side from the origin: 4 by 2 gives x of -2 and 2 and y of -1 and 1.
    // If the check refuses them, the body still exists but has no sensor box.
    const b2Vec2 corners[4] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
    // A size from a damaged level or a drag past the corner would give Box2D a box it cannot take.
    if (isUsablePolygon(corners, 4)) {
        b2PolygonShape box;
        box.SetAsBox(hx, hy);
        box.m_radius = 0.01f;
        b2FixtureDef fixture;
        fixture.shape = &box;
        fixture.friction = 0.2f;
        fixture.restitution = 0.0f;
        fixture.density = 0.0f;
        fixture.filter.categoryBits = SensorBoxCategory;
        fixture.filter.maskBits = 0xFFFF;
        fixture.filter.groupIndex = 0;
        m_body->CreateFixture(&fixture);
    }
    // Runs after both kinds of fixture are attached, so the picking shapes become sensors as well
    // and the trigger pushes nothing away.
    for (b2Fixture* f = m_body->GetFixtureList(); f; f = f->GetNext()) {
        f->SetSensor(true);
    }
    keepUnitMass(m_body);
    const b2Vec2& p = m_body->GetPosition();
    // Placement and previous transform both start at the body's own, so the first interpolated
    // frame does not slide in from an older place.
    m_placementPosition = m_previousPosition = Position{p.x, p.y, 0.0f};
    m_placementAngle = m_previousAngle = m_body->GetAngle();
    computeBoundingRadius();
    if (world->levelBeingEdited()) {
        createEditorVisuals();
    }
}

void TriggerArea::applyCollisionFilter(const b2Filter& filter) {
    if (!m_body) {
        return;
    }
    for (b2Fixture* fixture = m_body->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
        if (fixture->GetFilterData().categoryBits == SensorBoxCategory) {
            continue;
        }
        b2Filter next = fixture->GetFilterData();
        // The upper six category bits stay with the fixture and the object's filter supplies the
        // rest: 0x2001 with a filter category of 0x0004 becomes 0x2004.
        next.categoryBits = static_cast<uint16>((next.categoryBits & 0xFC00) | filter.categoryBits);
        next.maskBits = filter.maskBits;
        fixture->SetFilterData(next);
    }
}

// An avatar is decided by bit 0 alone and does not reach the target list. An obstacle or edge that
// the mask leaves out goes on to the list, so with mask 2 a static obstacle still fires when it is
// listed. The emitter test is left for objects outside the level's index.
bool TriggerArea::fires(const GameObject* other) const {
    if (!other) {
        return false;
    }
    if (isPlayerAvatar(other)) {
        return (triggerMask & 1) != 0;
    }
    if (other->typeId() == ObjectType::Obstacle) {
        if (other->isDynamic() ? (triggerMask & 2) : (triggerMask & 4)) {
            return true;
        }
    } else if (other->typeId() == ObjectType::Edge && (triggerMask & 4)) {
        return true;
    }
    if (listContains(targets, other)) {
        return true;
    }
    const World* world = this->world();
    if (world && world->m_levelObjectIndex.count(other)) {
        return false;
    }
    // Spawned during play: it counts when a listed emitter spawned it.
    if (!spawnedBy) {
        return false;
    }
    return std::any_of(targets.begin(), targets.end(), [other](const GameObject* target) {
        return target->typeId() == ObjectType::ObjectEmitter && spawnedBy(target, other);
    });
}

// A contact that arrives while the trigger is disabled or time is stopped is dropped, not kept for
// later.
void TriggerArea::handleContact(GameObject* other, void*) {
    const World* world = this->world();
    if (!enabled || (world && world->m_timeStopped)) {
        return;
    }
    if (fires(other)) {
        fire();
    }
}

void TriggerArea::fire() {
    // Disabling comes before sending, so nothing the signal does to this trigger is overwritten
    // here afterwards.
    if (fireOnce) {
        setEnabled(false);
        fired = true;
    }
    send(0, 0);
}

void TriggerArea::resetAtRestart(bool checkpointRestart) {
    reset();
    m_pendingForce = b2Vec2(0.0f, 0.0f);
    m_pendingTorque = 0.0f;
    // Only a trigger that switched itself off by firing gets savedEnabled back. Without re-arming,
    // fired stays set, so a later restart that does re-arm still knows to restore it.
    if (rearms(checkpointRestart)) {
        if (fired) {
            setEnabled(savedEnabled);
        }
        fired = false;
    }
}

void TriggerArea::update() {
    if (!m_body || !m_body->IsEnabled()) {
        return;
    }
    if (isDynamic()) {
        // The mass has to be in place before gravity is multiplied by it: at zero mass the gravity
        // force would be zero.
        keepUnitMass(m_body);
        const World* world = this->world();
        const b2Vec2 gravity = world ? world->m_gravity : b2Vec2(0.0f, 0.0f);
        m_body->ApplyForce(m_pendingForce + m_body->GetMass() * gravity, m_body->GetPosition(), true);
        m_body->ApplyTorque(m_pendingTorque, true);
    }
    // Cleared for static triggers too, so that a force deposited for this tick does not act again
    // in a later one.
    m_pendingForce = b2Vec2(0.0f, 0.0f);
    m_pendingTorque = 0.0f;
}

void TriggerArea::addTarget(GameObject* object) {
    if (object && !listContains(targets, object)) {
        targets.push_back(object);
        ConnectionLines::createForProperty(object, this, targetListProperty);
    }
}

void TriggerArea::removeTarget(GameObject* object) {
    auto it = std::find(targets.begin(), targets.end(), object);
    if (it != targets.end()) {
        ConnectionLines::removeLine(this, object, targetListProperty);
        targets.erase(it);
    }
}

int32_t TriggerArea::writeSignalRecord(ByteBuffer& buffer, const SaveMap& saveMap) const {
    // The order of the fields below is the file format and has to match readSignalRecord().
    const int32_t result = Trigger::writeSignalRecord(buffer, saveMap);
    buffer.appendFloat(width);
    buffer.appendFloat(height);
    buffer.appendByte(fireOnce ? 1 : 0);
    writeBodyParams(buffer);
    buffer.appendByte(triggerMask);
    writeObjectList(buffer, saveMap, targets);
    return result;
}

int32_t TriggerArea::readSignalRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                                      const ReceiverMap& receivers) {
    if (version < 18 || Trigger::readSignalRecord(version, buffer, objects, receivers) != 0) {
        return 1;
    }
    Position position = this->position();
    float angle = this->angle();
    // From version 26 on, the position and angle in use are those the object has after the base
    // record was read.
    if (version < 26) {
        const ByteBuffer::Point at = CheckedRead::point(buffer);
        position = Position{at.x, at.y, 0.0f};
        angle = CheckedRead::value(buffer);
    }
    width = CheckedRead::inRange(buffer, 0.0f, CheckedRead::largestCoordinate);
    height = CheckedRead::inRange(buffer, 0.0f, CheckedRead::largestCoordinate);
    fireOnce = buffer.readByte() != 0;
    if (version < 26) {
        readBodyFlagsAndParams(buffer);
    } else {
        readBodyParams(buffer);
    }
    triggerMask = buffer.readByte();
    // The cast keeps large counts positive: a short read as -25536 stands for 40000.
    const auto count = static_cast<uint16_t>(buffer.readShort());
    for (uint16_t i = 0; i < count && !buffer.failed(); ++i) {
        // An index that names no object lists nothing; the rest of the record still counts.
        const ObjectReference target = lookUpObject(objects, buffer.readShort());
        // Checked before the target is added, so an index from a failed read lists nothing.
        if (buffer.failed()) {
            return 1;
        }
        addTarget(target.object);
    }
    if (buffer.failed()) {
        return 1;
    }
    // Made only after the whole record was read, since the box needs the size and the body
    // parameters.
    createBody(position, angle);
    storePlacementFromBody();
    return 0;
}

} // namespace q::SignalSystem
