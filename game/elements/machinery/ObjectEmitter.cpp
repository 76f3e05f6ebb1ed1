/*
 * Clones a set of template objects at intervals and gives the copies a random push, spin and
 * scale. step moves the emitter along with its linked object, carries template settings over to
 * the copies and calls emit once the game clock reaches nextEmissionTick. emit stores each batch
 * as one group in the ring m_instances, and the batch that held the slot before is removed from
 * the world. Such a removal calls back into objectRemoved, so the ring, the template and m_leaving
 * must be consistent whenever an object is taken out. reset starts an attempt: it measures the
 * offset to the linked object and rewinds the ring and the emission clock.
 */
#include "game/elements/machinery/ObjectEmitter.h"

#include "engine/scene/primitives/RectanglePrimitive.h"
#include "engine/scene/sprites/Sprite.h"
#include "game/elements/machinery/MachineryWorld.h"
#include "game/logic/ConnectionLines.h"
#include "game/logic/LogicDefaults.h"
#include "game/logic/ObjectReference.h"
#include "game/logic/SignalNetwork.h"
#include "game/logic/TriggerArea.h"
#include "game/logic/TriggerButton.h"
#include "game/objects/core/CheckedRead.h"
#include "game/objects/properties/PropertyDefinitions.h"
#include "game/world/core/Joint.h"
#include "game/world/core/ObjectGroup.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/GameDocuments.h"
#include "services/gamedata/XmlElements.h"

#include <algorithm>
#include <cmath>

namespace q {

namespace {

constexpr int32_t kOnProperty = 190;
constexpr int32_t kSpeedProperty = 191;
constexpr int32_t kSpeedVariationProperty = 192;
constexpr int32_t kSpinProperty = 193;
constexpr int32_t kSpinVariationProperty = 194;
constexpr int32_t kLinkedProperty = 195;
constexpr int32_t kTemplateProperty = 196;
constexpr int32_t kIntervalProperty = 197;
constexpr int32_t kIntervalRandomProperty = 198;
constexpr int32_t kWidthProperty = 199;
constexpr int32_t kHeightProperty = 200;
constexpr int32_t kInstanceCountProperty = 201;
constexpr int32_t kScaleVariationProperty = 204;
constexpr int32_t kCopySettingsProperty = 208;
constexpr int32_t kSpreadProperty = 354;
// Stored ahead of the connections, so that readConnections is told their layout when the record is
// read back.
constexpr int32_t kConnectionVersion = 42;
// Without a range in the property definitions, the most instance sets a record may ask for.
constexpr int32_t kInstanceLimit = 1000;
// Added to the emitter's angle when launching, so an emitter at angle 0 sends its copies along
// positive y instead of along x.
constexpr float kQuarterTurn = 1.5707964f;
constexpr uint32_t kSourceAlpha = 0x0302;
constexpr uint32_t kOneMinusSourceAlpha = 0x0303;

WorldRenderer* renderLayer(const World* world) {
    return world ? world->m_renderLayer : nullptr;
}

bool editorWorld(const World* world) {
    return world && world->m_editor;
}

// The game clock: ticks of the attempt less those spent with time stopped.
int32_t gameClock(const World& world) {
    // At tick 500 with 120 ticks stopped the clock reads 380, so a waiting emission is delayed by
    // as long as time stood still.
    return world.m_tick - world.m_stoppedTicks;
}

// Objects the emission pushes: those whose body the world indexes by its bounds.
bool takesPush(const GameObject* object) {
    return isIndexedByBodyBounds(object);
}

// The copy obstacle's body takes the source body's friction, restitution and dampings.
void followBodySettings(const GameObject& source, GameObject& copy) {
    const b2Body* from = source.body();
    b2Body* to = copy.body();
    // Without a fixture on the source there is no friction or restitution to take, and the
    // dampings are then left alone as well.
    if (!from || !to || !from->GetFixtureList()) {
        return;
    }
    if (to->IsEnabled()) {
        // The source's first fixture stands for the whole body: every fixture of the copy takes
        // its values.
        const b2Fixture* model = from->GetFixtureList();
        for (b2Fixture* fixture = to->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
            if (fixture->GetRestitution() != model->GetRestitution()) {
                fixture->SetRestitution(model->GetRestitution());
            }
            // Box2D mixes friction when a contact is created, so a contact that already exists
            // goes on with its old value.
            if (fixture->GetFriction() != model->GetFriction()) {
                fixture->SetFriction(model->GetFriction());
            }
        }
        if (to->GetAngularDamping() != from->GetAngularDamping()) {
            to->SetAngularDamping(from->GetAngularDamping());
        }
        if (to->GetLinearDamping() != from->GetLinearDamping()) {
            to->SetLinearDamping(from->GetLinearDamping());
        }
    }
}

} // namespace

// Takes the settings from the property defaults and makes no body; build does that once the
// placement is known.
ObjectEmitter::ObjectEmitter(World* world)
    : MarkerObject(world), SignalDispatcher(this), m_templateGroup(std::make_unique<ObjectGroup>()) {
    m_definition =
        firstChildElement(firstChildElement(rootElement(&toolsDocument), "general"), "object_emitter");
    m_zOrder = 301;
    emitterOn = propertyDefaultValue(kOnProperty) != 0.0f;
    launchSpeed = propertyDefaultValue(kSpeedProperty);
    launchSpeedVariation = propertyDefaultValue(kSpeedVariationProperty);
    launchSpin = propertyDefaultValue(kSpinProperty);
    launchSpinVariation = propertyDefaultValue(kSpinVariationProperty);
    intervalBase = SignalSystem::defaultInt(kIntervalProperty);
    // Kept at 0 or above, because step casts it to unsigned and a negative value would become a
    // huge range.
    intervalRandom = std::max(SignalSystem::defaultInt(kIntervalRandomProperty), 0);
    scaleVariation = propertyDefaultValue(kScaleVariationProperty);
    copyTemplateSettings = propertyDefaultValue(kCopySettingsProperty) != 0.0f;
    spreadAngle = propertyDefaultValue(kSpreadProperty);
    // Also gives the ring its first slots, so its length is at least 1 from construction on.
    setInstanceCount(SignalSystem::defaultInt(kInstanceCountProperty));
}

ObjectEmitter::ObjectEmitter(World* world, const Position& position) : ObjectEmitter(world) {
    build(position, 0.0f);
}

ObjectEmitter::~ObjectEmitter() {
    if (m_areaNode) {
        if (WorldRenderer* renderer = renderLayer(world())) {
            renderer->removeGroupedNode(m_areaNode);
        }
        // Gives back the reference taken by retain in createAreaNode.
        m_areaNode->release();
        m_areaNode = nullptr;
    }
    // Taking copies out of the world calls back into this emitter, so it happens here, while the
    // template group and the ring still exist.
    clearInstances();
    SignalDispatcher::disconnectAll();
}

std::string ObjectEmitter::markerShape() const {
    return xmlTextAttributeOr(m_definition, "collision", "");
}

void ObjectEmitter::build(const Position& position, float angle) {
    createBody(position, angle);
    createIcon(xmlTextAttributeOr(m_definition, "gfx", ""));
    createAreaNode();
    storePlacementFromBody();
}

// Copies settings and references but not the emitted sets, the ring position or the emission
// clock, so the copy starts with an empty ring.
GameObject* ObjectEmitter::clone() const {
    auto* copy = new ObjectEmitter(world());
    copy->copyFrom(*this);
    copy->emitterOn = emitterOn;
    copy->intervalBase = intervalBase;
    copy->intervalRandom = intervalRandom;
    copy->launchSpeed = launchSpeed;
    copy->launchSpeedVariation = launchSpeedVariation;
    copy->launchSpin = launchSpin;
    copy->launchSpinVariation = launchSpinVariation;
    copy->spreadAngle = spreadAngle;
    copy->scaleVariation = scaleVariation;
    copy->areaWidth = areaWidth;
    copy->areaHeight = areaHeight;
    copy->copyTemplateSettings = copyTemplateSettings;
    // Comes after the area size is set, because the editor rectangle made in build is sized from
    // it.
    copy->build(m_placementPosition, m_placementAngle);
    copy->setInstanceCount(instanceCount());
    copy->setLinkedObject(m_linkedObject);
    // setTemplate starts a new group, so it has to precede the members. Passing false keeps the
    // world's groups out of it, and the list below comes from this emitter alone.
    copy->setTemplate(m_templateObject, false);
    for (GameObject* member : m_templateGroup->members()) {
        copy->addTemplateMember(member);
    }
    return copy;
}

void ObjectEmitter::createAreaNode() {
    // The rectangle exists in editor worlds only, and a second build keeps the one already made.
    if (m_areaNode || !editorWorld(world())) {
        return;
    }
    m_areaNode = engine::ui::RectanglePrimitive::create(
        engine::Color4B{0, 0, 255, 255}, areaWidth * pointsPerMetre, areaHeight * pointsPerMetre);
    if (!m_areaNode) {
        return;
    }
    // Keeps the node alive for m_areaNode independently of the renderer's hold on it; the
    // destructor releases it.
    m_areaNode->retain();
    m_areaNode->setAnchorPoint(engine::Point(0.5f, 0.5f));
    m_areaNode->setOpacity(100);
    updateAreaNode();
    if (WorldRenderer* renderer = renderLayer(world())) {
        renderer->addGroupedNode(m_areaNode, layer(), zOrder(), 0, kSourceAlpha, kOneMinusSourceAlpha);
    }
}

void ObjectEmitter::updateAreaNode() {
    if (!m_areaNode) {
        return;
    }
    const Position at = nodePosition();
    m_areaNode->setContentSize(engine::Size(areaWidth * pointsPerMetre, areaHeight * pointsPerMetre));
    m_areaNode->setPosition(engine::Point(at.x * pointsPerMetre, at.y * pointsPerMetre));
    // The sign is reversed and radians become degrees, so a node angle of a quarter turn is set as
    // -90.
    m_areaNode->setRotation(-nodeAngle() * radiansToDegrees);
}

void ObjectEmitter::setPosition(const Position& position) {
    GameObject::setPosition(position);
    // emit spawns from the placement, not from the body, so a move has to update it too. Otherwise
    // an emitter riding on a linked object would go on spawning at its old place.
    m_placementPosition = m_editorPosition = position;
    updateAreaNode();
}

void ObjectEmitter::setAngle(float angle) {
    GameObject::setAngle(angle);
    // The launch direction is taken from the placement angle, so it must follow each turn as the
    // position does.
    m_placementAngle = m_editorAngle = angle;
    updateAreaNode();
}

float ObjectEmitter::scale() const {
    // The longer side decides: an area of 30 by 15 has scale 2.
    return std::max(areaWidth, areaHeight) / 15.0f;
}

// The upper bound is raised to at least 0, because std::clamp requires that its low bound does not
// exceed the high one.
void ObjectEmitter::limitArea() {
    // A handle dragged past the middle leaves an empty area rather than a mirrored one.
    areaWidth = std::clamp(areaWidth, 0.0f, std::max(propertyMaxValue(kWidthProperty), 0.0f));
    areaHeight = std::clamp(areaHeight, 0.0f, std::max(propertyMaxValue(kHeightProperty), 0.0f));
    updateAreaNode();
}

void ObjectEmitter::setScale(float s) {
    const float current = scale();
    if (!(current > 0.0f) || !isFiniteFloat(s)) {
        return; // an area without size has nothing to scale
    }
    // Both sides use the factor from the scale read beforehand. An area of 30 by 15 has scale 2,
    // so asking for 3 multiplies by 1.5 and gives 45 by 22.5 before the limits apply.
    areaWidth *= s / current;
    areaHeight *= s / current;
    limitArea();
}

void ObjectEmitter::resizeBy(float dx, float dy) {
    // The area is centred on the emitter, so moving one edge by dx changes the full width by twice
    // that. The drag arrives in points and is turned into metres.
    const float x = dx * 2.0f / pointsPerMetre;
    const float y = dy * 2.0f / pointsPerMetre;
    // Turning the drag by the negative angle brings it into the emitter's own axes. On an emitter
    // turned a quarter turn, a drag along y changes the width.
    const float a = -angle();
    areaWidth += std::cos(a) * x - std::sin(a) * y;
    areaHeight += std::sin(a) * x + std::cos(a) * y;
    limitArea();
}

void ObjectEmitter::setVisible(bool visible) {
    if (engine::Sprite* icon = sprite()) {
        icon->setVisible(visible);
    }
    if (m_areaNode) {
        m_areaNode->setOpacity(visible ? 100 : 0);
    }
    const bool otherLayer = WorldServices::editedLayer && WorldServices::editedLayer() != layer();
    // When the emitter is shown in the editor during play, or while another layer is edited, the
    // body's enabled state is left as it is. Hiding always disables the body.
    const bool keepBody = visible && editorWorld(world()) && (WorldServices::editorPlays() || otherLayer);
    if (m_body && !keepBody) {
        m_body->SetEnabled(visible);
    }
    refreshTemplateVisibility();
}

void ObjectEmitter::refreshTemplateVisibility() {
    // Depends on the editing state and not on the visible argument: in play the templates stay
    // hidden and only their copies are seen.
    const bool shown = isEditing(world());
    for (GameObject* member : m_templateGroup->members()) {
        member->setVisible(shown);
    }
}

const std::vector<GameObject*>& ObjectEmitter::templateMembers() const {
    return m_templateGroup->members();
}

void ObjectEmitter::addTemplateMember(GameObject* object) {
    if (object) {
        m_templateGroup->addObject(object);
    }
}

void ObjectEmitter::setTemplate(GameObject* object, bool wholeGroup) {
    if (m_templateObject) {
        SignalSystem::ConnectionLines::removeLine(this, m_templateObject, kTemplateProperty);
    }
    // A fresh group drops all earlier members, also when object is null, so clearing the template
    // empties the whole set.
    m_templateGroup = std::make_unique<ObjectGroup>();
    m_templateObject = object;
    if (!object) {
        return;
    }
    World* world = this->world();
    ObjectGroup* group =
        wholeGroup && world && world->m_groups ? world->m_groups->findGroupOf(object) : nullptr;
    if (group) {
        for (GameObject* member : group->members()) {
            // Other emitters in the group are left out, so that the template set does not bring in
            // objects that emit themselves.
            if (member->typeId() != ObjectType::ObjectEmitter) {
                m_templateGroup->addObject(member);
            }
        }
    } else {
        m_templateGroup->addObject(object);
    }
    SignalSystem::ConnectionLines::createForProperty(this, object, kTemplateProperty);
}

// Only the reference and its line change here. The offset used by step is measured in reset, so a
// new link needs a reset before it is followed correctly.
void ObjectEmitter::setLinkedObject(GameObject* object) {
    if (m_linkedObject) {
        SignalSystem::ConnectionLines::removeLine(this, m_linkedObject, kLinkedProperty);
    }
    m_linkedObject = object;
    if (object) {
        SignalSystem::ConnectionLines::createForProperty(this, object, kLinkedProperty);
    }
}

void ObjectEmitter::removeInstanceSet(std::unique_ptr<ObjectGroup>& set) {
    // Out of the slot first: each removal comes back here through the world's removal hook. The
    // set stays listed as leaving while its members go, so that a member another one takes with it
    // (a portal's partner) is dropped from it before the walk reaches it.
    std::unique_ptr<ObjectGroup> gone = std::move(set);
    if (!gone) {
        return;
    }
    World* world = this->world();
    m_leaving.push_back(gone.get());
    // The member is unlisted before the world removes it, and the list is looked at afresh each
    // round, because one removal may take further members with it.
    while (!gone->members().empty()) {
        GameObject* object = gone->members().front();
        gone->removeObject(object);
        if (world && object) {
            world->removeObject(object, true);
        }
    }
    // Has to happen before gone is destroyed at the end of the function, or objectRemoved would
    // later reach a deleted group.
    std::erase(m_leaving, gone.get());
}

void ObjectEmitter::setInstanceCount(int32_t count) {
    // A count from a record or a damaged definition file stays inside the property's range, and
    // at least one set is kept: the ring is taken modulo its length.
    const XmlNode* definition = propertyDefinition(kInstanceCountProperty);
    int32_t upper = kInstanceLimit;
    if (definition && definition->first_attribute("max")) {
        upper = SignalSystem::truncatedInt(xmlFloatAttribute(definition, "max", 1.0f));
        // The minimum is applied before the maximum, and the floor of 1 last. With a range of 1 to
        // 20, a count of 50 becomes 20 and 0 becomes 1; a maximum of 0 still gives 1.
        count = std::max(count, SignalSystem::truncatedInt(xmlFloatAttribute(definition, "min", 1.0f)));
    }
    count = std::max(std::min(count, upper), 1);
    const auto n = static_cast<size_t>(count);
    if (n >= m_instances.size()) {
        m_instances.resize(n);
    } else {
        while (m_instances.size() > n) {
            // The slot due to be overwritten next goes first, so shrinking drops the oldest set
            // and keeps the newer ones.
            const auto slot = static_cast<size_t>(nextInstance) % m_instances.size();
            removeInstanceSet(m_instances[slot]);
            m_instances.erase(m_instances.begin() + static_cast<std::ptrdiff_t>(slot));
            // After the erase the same index names the following set. With 4 sets and slot 2
            // erased the next is 2 again; with slot 3 erased it wraps to 0.
            nextInstance = static_cast<int32_t>(m_instances.empty() ? 0 : slot % m_instances.size());
        }
    }
    // Brings the index back inside the ring, whose length is at least 1 at this point.
    nextInstance = static_cast<int32_t>(static_cast<size_t>(std::max(nextInstance, 0)) % m_instances.size());
}

// The slots become empty but the ring keeps its length, so later emissions can fill them again.
void ObjectEmitter::clearInstances() {
    for (std::unique_ptr<ObjectGroup>& set : m_instances) {
        removeInstanceSet(set);
    }
}

// Returns a copy of the list, empty for a slot that is out of range or unfilled, so the caller's
// list does not change when members leave.
std::vector<GameObject*> ObjectEmitter::instance(int32_t slot) const {
    if (slot < 0 || static_cast<size_t>(slot) >= m_instances.size() ||
        !m_instances[static_cast<size_t>(slot)]) {
        return {};
    }
    return m_instances[static_cast<size_t>(slot)]->members();
}

bool ObjectEmitter::hasEmitted(const GameObject* object) const {
    // Only sets still in the ring count. A set being removed has already left its slot, so its
    // members no longer pass as emitted by this emitter.
    return std::any_of(
        m_instances.begin(), m_instances.end(),
        [object](const std::unique_ptr<ObjectGroup>& set) { return set && set->contains(object); });
}

void ObjectEmitter::objectRemoved(const GameObject* object) {
    auto* gone = const_cast<GameObject*>(object);
    if (object == m_templateObject) {
        // Losing the template object clears the whole template group, and step emits nothing until
        // a new template is set.
        setTemplate(nullptr, true);
    }
    if (object == m_linkedObject) {
        setLinkedObject(nullptr);
    }
    m_templateGroup->removeObject(gone);
    for (std::unique_ptr<ObjectGroup>& set : m_instances) {
        if (set) {
            set->removeObject(gone);
        }
    }
    // Sets in the middle of removeInstanceSet are no longer in the ring, so they have to be purged
    // here separately.
    for (ObjectGroup* set : m_leaving) {
        set->removeObject(gone);
    }
}

void ObjectEmitter::remapReferences(const std::vector<GameObject*>& sources,
                                    const std::vector<GameObject*>& copies) {
    auto copyOf = [&](const GameObject* object) -> GameObject* {
        // The two lists are paired by index, and the search stops at the shorter one. Null means
        // the object was not duplicated.
        for (size_t i = 0; i < sources.size() && i < copies.size(); ++i) {
            if (sources[i] == object) {
                return copies[i];
            }
        }
        return nullptr;
    };
    if (GameObject* linked = copyOf(m_linkedObject)) {
        setLinkedObject(linked);
    }
    // Taken by value, because setTemplate below replaces the group, and a reference into it would
    // be left dangling.
    const std::vector<GameObject*> members = m_templateGroup->members();
    if (GameObject* templ = copyOf(m_templateObject)) {
        setTemplate(templ, false);
    }
    for (GameObject* member : members) {
        GameObject* copy = copyOf(member);
        // A member that was not duplicated stays in the set as itself.
        addTemplateMember(copy ? copy : member);
    }
}

void ObjectEmitter::reset() {
    MarkerObject::reset();
    m_placementPosition = m_editorPosition = position();
    m_placementAngle = m_editorAngle = angle();
    updateAreaNode();
    if (m_linkedObject) {
        // The offset is kept along the world's axes as the two stand now; step turns it by the
        // linked object's rotation since its placement.
        linkAngle = angle() - m_linkedObject->angle();
        const Position own = position();
        const Position other = m_linkedObject->position();
        linkOffset = Position{own.x - other.x, own.y - other.y, own.z - other.z};
    }
    World* world = this->world();
    if (world && !isEditing(world)) {
        // Switched off with its body there (the world may have parked it as a dormant object):
        // the copies are made from it and take its settings.
        for (GameObject* member : m_templateGroup->members()) {
            world->dropDormantProxy(member);
            member->unparkBody();
            member->setActive(false);
        }
    }
    refreshTemplateVisibility();
    nextInstance = 0;
    // Tick 0 is already due, so an emitter that is on and has a template emits at its first step
    // while time runs.
    nextEmissionTick = 0;
}

void ObjectEmitter::followSettings() {
    const std::vector<GameObject*>& sources = m_templateGroup->members();
    if (!copyTemplateSettings || sources.empty()) {
        return;
    }
    for (const std::unique_ptr<ObjectGroup>& set : m_instances) {
        // Sources and copies are matched by index. Once a set has lost a member the indices no
        // longer correspond, so it is skipped entirely.
        if (!set || set->members().size() != sources.size()) {
            continue;
        }
        for (size_t i = 0; i < sources.size(); ++i) {
            GameObject* copy = set->members()[i];
            if (sources[i]->typeId() != ObjectType::Obstacle || copy->typeId() != ObjectType::Obstacle) {
                continue;
            }
            // An installed hook replaces the plain copying of body settings rather than adding to
            // it.
            if (followTemplateSettings) {
                followTemplateSettings(*sources[i], *copy);
            } else {
                followBodySettings(*sources[i], *copy);
            }
        }
    }
}

void ObjectEmitter::step(World& world) {
    if (m_linkedObject) {
        // The linked object's rotation since its placement turns the offset.
        const float d = m_linkedObject->angle() - m_linkedObject->placementAngle();
        const Position at = m_linkedObject->position();
        const float c = std::cos(d);
        const float s = std::sin(d);
        // An offset of (2, 0) with the linked object turned a quarter turn places the emitter at
        // (at.x, at.y + 2). The overridden setPosition moves the placement as well, so the
        // emission below starts from the new spot.
        setPosition(Position{at.x + linkOffset.x * c - linkOffset.y * s,
                             at.y + linkOffset.x * s + linkOffset.y * c, at.z});
        setAngle(m_linkedObject->angle() + linkAngle);
    }
    // Runs before the emission test, so copies follow their templates even while the emitter is
    // off or time is stopped.
    followSettings();
    if (emitterOn && m_templateObject && !world.m_timeStopped && gameClock(world) >= nextEmissionTick) {
        emit(world);
        // Counted from the present clock and not from the tick that was due, so a late emitter
        // does not catch up with a burst. The added 1 gives the generator a bound of 1 when
        // intervalRandom is 0.
        nextEmissionTick =
            gameClock(world) + intervalBase +
            static_cast<int32_t>(world.m_random.nextInt(static_cast<uint32_t>(intervalRandom) + 1u));
    }
}

void ObjectEmitter::emit(World& world) {
    // The signal goes out before any copy exists, and also when the template group turns out to be
    // empty.
    send(0, 0);
    // Joints, force objects and linkers among the copies read it while they are made.
    const bool wasDuplicating = world.duplicating();
    // The former value is restored on both ways out, so an emission inside another duplication
    // does not switch the flag off too early.
    world.setDuplicating(true);
    RandomGenerator& random = world.m_random;
    const float a0 = m_placementAngle;
    const Position p = m_placementPosition;
    // A draw of 0 gives the angle less the spread, 0.5 the emitter's own direction and 1 the angle
    // plus the spread.
    const float a = a0 - spreadAngle + 2.0f * spreadAngle * random.nextUnit() + kQuarterTurn;
    // A speed of 10 with a variation of 2 lies between 8 and 12. A variation larger than the speed
    // can give a negative value, which launches backwards.
    const float v = launchSpeed - launchSpeedVariation + 2.0f * launchSpeedVariation * random.nextUnit();
    const b2Vec2 push(std::cos(a) * v, std::sin(a) * v);
    // The corner of the area turned with the emitter, spread component by component: the spawn
    // points fill the axis-aligned box that corner spans.
    const float t = a0 + kQuarterTurn;
    const float kx = std::cos(t) * (-areaWidth / 2.0f) - std::sin(t) * (-areaHeight / 2.0f);
    const float ky = std::sin(t) * (-areaWidth / 2.0f) + std::cos(t) * (-areaHeight / 2.0f);
    // The draws share the world's generator, so their order is part of the result: exchanging two
    // of them changes the spawn points for the same generator state.
    const float u3 = random.nextUnit();
    const float u4 = random.nextUnit();
    // A draw of 0 gives the corner itself, 0.5 the emitter's position and 1 the opposite corner.
    const Position spawn{p.x + kx * (1.0f - 2.0f * u4), p.y + ky * (1.0f - 2.0f * u3), 0.0f};
    if (!m_templateObject || m_templateGroup->members().empty()) {
        world.setDuplicating(wasDuplicating);
        return;
    }

    std::vector<GameObject*> sources;
    std::vector<GameObject*> copies;
    // Members keep their arrangement relative to the template object, which itself lands on the
    // spawn point.
    const Position origin = m_templateObject->position();
    for (GameObject* member : m_templateGroup->members()) {
        // An emitter is never copied: a copy would emit in its turn (a level naming an emitter,
        // or the emitter itself, as the template would fill the world without end).
        if (member->typeId() == ObjectType::ObjectEmitter) {
            continue;
        }
        GameObject* copy = member->clone();
        // A member that yields no clone is left out of both lists, so sources[i] and copies[i]
        // still belong together.
        if (!copy) {
            continue;
        }
        world.addObject(copy, false, true);
        const Position from = member->position();
        // With the spawn at (10, 5), the template at (2, 2) and a member at (3, 2), the copy goes
        // to (11, 5).
        const Position at{spawn.x + from.x - origin.x, spawn.y + from.y - origin.y, 0.0f};
        copy->setPosition(at);
        if (copy->body()) {
            copy->storePlacementFromBody();
        } else {
            // A copy without a body has nothing to read a placement from, so it is set directly,
            // with angle 0 and its present scale.
            copy->setPlacementAll(at, 0.0f, copy->scale(), copy->scale());
        }
        copy->storePreviousTransform();
        sources.push_back(member);
        copies.push_back(copy);
    }
    // Waits until all copies exist, because a member may refer to one that comes later in the
    // list.
    remapMachineryReferences(world, sources, copies);

    auto set = std::make_unique<ObjectGroup>();
    for (GameObject* copy : copies) {
        if (takesPush(copy)) {
            copy->setDynamic(true);
            const bool areaTrigger = copy->typeId() == ObjectType::Trigger && copy->kind() == 0;
            if (copy->typeId() == ObjectType::Obstacle || areaTrigger) {
                const float size = copy->scale();
                // The variation is cut to the room on each side. Size 1 with limits 0.5 and 1.2
                // and a variation of 0.4 gives 0.4 down and 0.2 up, so the result lies between 0.6
                // and 1.2.
                const float down = std::min(size - copy->minScale(), scaleVariation);
                const float up = std::min(copy->maxScale() - size, scaleVariation);
                const float chosen = size - down + (up + down) * random.nextUnit();
                // The clamp covers rounding, and a template whose own size lies outside its
                // limits.
                copy->setScale(std::clamp(chosen, copy->minScale(), copy->maxScale()));
            }
            // With a spin of 3 and a variation of 1, a draw of 0 gives -4 and a draw of 2 gives
            // -2, so a positive launchSpin turns in the negative direction.
            const float spin =
                -(launchSpin + launchSpinVariation) + random.nextFloat(2.0f * launchSpinVariation);
            if (auto* area = dynamic_cast<SignalSystem::TriggerArea*>(copy)) {
                // The motion is added to the copy's pending values rather than applied to its
                // body, because the copy is deactivated just below.
                area->m_pendingForce += push;
                area->m_pendingTorque += spin;
            } else if (auto* button = dynamic_cast<SignalSystem::TriggerButton*>(copy)) {
                button->m_pendingForce += push;
                button->m_pendingTorque += spin;
            } else if (givePendingMotion) {
                givePendingMotion(*copy, push, spin);
            }
            world.deactivateObject(copy);
        } else {
            if (auto* joint = dynamic_cast<Joint*>(copy)) {
                joint->setAnchorDynamic(true);
                // The references were remapped above, so the physics joint is made again from what
                // the copy now refers to.
                joint->rebuildPhysicsJoints();
            }
            world.deactivateLayerObject(copy, false);
        }
        // Added in the order of the copies, which follows the template members; followSettings
        // relies on that to pair them.
        set->addObject(copy);
    }
    // The modulo below needs a ring that is not empty.
    if (m_instances.empty()) {
        setInstanceCount(1);
    }
    const auto slot = static_cast<size_t>(nextInstance) % m_instances.size();
    // The former set in this slot leaves only after the new copies are complete. With 3 slots,
    // filling slot 2 sets nextInstance back to 0.
    removeInstanceSet(m_instances[slot]);
    m_instances[slot] = std::move(set);
    nextInstance = static_cast<int32_t>((slot + 1) % m_instances.size());
    world.setDuplicating(wasDuplicating);
}

int32_t ObjectEmitter::writeRecord(ByteBuffer& buffer, const SaveMap& saveMap) const {
    // Null and objects that are not being saved both become -1.
    auto indexOf = [&saveMap](const GameObject* object) -> int16_t {
        auto it = object ? saveMap.find(object) : saveMap.end();
        return static_cast<int16_t>(it != saveMap.end() ? it->second : -1);
    };
    // The fields from here on follow the order in which readRecord takes a version 6 record, so
    // both have to change together.
    buffer.appendFloat(launchSpeed);
    buffer.appendFloat(launchSpeedVariation);
    buffer.appendFloat(launchSpin);
    buffer.appendFloat(launchSpinVariation);
    buffer.appendInt(intervalBase);
    buffer.appendInt(intervalRandom);
    buffer.appendFloat(areaWidth);
    buffer.appendFloat(areaHeight);
    buffer.appendByte(emitterOn ? 1 : 0);
    buffer.appendInt(instanceCount());
    buffer.appendFloat(spreadAngle);
    buffer.appendFloat(scaleVariation);
    buffer.appendByte(copyTemplateSettings ? 1 : 0);
    buffer.appendShort(indexOf(m_templateObject));
    SignalSystem::writeObjectList(buffer, saveMap, m_templateGroup->members());
    buffer.appendShort(indexOf(m_linkedObject));
    buffer.appendInt(kConnectionVersion);
    return writeConnections(buffer, saveMap);
}

int32_t ObjectEmitter::readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                                  const ObjectSet&) {
    if (version < 3 || version > 6) {
        return 1;
    }
    // Values are held in locals until the buffer and all references have been checked, so damage
    // found up to then leaves the emitter unchanged.
    Position at = m_placementPosition;
    float turn = m_placementAngle;
    // Only version 3 carries its own position and angle; later versions use the placement the
    // object already has.
    if (version == 3) {
        at.x = CheckedRead::coordinate(buffer);
        at.y = CheckedRead::coordinate(buffer);
        turn = CheckedRead::value(buffer);
        at.z = 0.0f;
    }
    const float speed = CheckedRead::value(buffer);
    const float speedVariation = CheckedRead::value(buffer);
    const float spin = CheckedRead::value(buffer);
    const float spinVariation = CheckedRead::value(buffer);
    // Both parts bounded, so that the next emission's tick cannot overflow.
    const int32_t interval = CheckedRead::interval(buffer);
    const int32_t intervalExtra = CheckedRead::tickOffset(buffer);
    const float width = CheckedRead::coordinate(buffer);
    const float height = CheckedRead::coordinate(buffer);
    const bool on = buffer.readByte() != 0;
    const int32_t count = buffer.readInt();
    const float spread = CheckedRead::value(buffer);
    const float scaleRange = CheckedRead::value(buffer);
    const bool follow = buffer.readByte() != 0;
    const SignalSystem::ObjectReference templ = SignalSystem::lookUpObject(objects, buffer.readShort());
    std::vector<GameObject*> members;
    bool damaged = templ.damaged;
    if (version >= 6) {
        const int16_t size = buffer.readShort();
        // Each index takes two bytes, so a list of 300 needs 600 remaining. A size the buffer
        // cannot hold is refused before the loop starts.
        if (size < 0 || static_cast<size_t>(size) * 2 > buffer.remaining()) {
            return 1;
        }
        for (int16_t i = 0; i < size; ++i) {
            const int16_t index = buffer.readShort();
            // A negative index stands for no object and is skipped, without counting as damage.
            if (index < 0) {
                continue;
            }
            const SignalSystem::ObjectReference member = SignalSystem::lookUpObject(objects, index);
            // Damage is only noted here, and one check after the last field decides for the whole
            // record.
            damaged = damaged || member.damaged;
            members.push_back(member.object);
        }
    }
    const SignalSystem::ObjectReference linked = SignalSystem::lookUpObject(objects, buffer.readShort());
    damaged = damaged || linked.damaged;
    // Versions 3 and 4 imply their connection layout; from version 5 on the record states it.
    int32_t connectionVersion = version == 3 ? 3 : 4;
    if (version >= 5) {
        connectionVersion = buffer.readInt();
    }
    if (buffer.failed() || damaged) {
        return 1;
    }
    launchSpeed = speed;
    launchSpeedVariation = speedVariation;
    launchSpin = spin;
    launchSpinVariation = spinVariation;
    intervalBase = interval;
    // A negative random part would ask the generator for a draw below 0.
    intervalRandom = std::max(intervalExtra, 0);
    areaWidth = width;
    areaHeight = height;
    emitterOn = on;
    setInstanceCount(count);
    spreadAngle = spread;
    scaleVariation = scaleRange;
    copyTemplateSettings = follow;
    // Before version 6 the template stands for its whole object group.
    setTemplate(templ.object, version < 6);
    // Comes after setTemplate, which starts a new group and would drop members added earlier.
    for (GameObject* member : members) {
        addTemplateMember(member);
    }
    setLinkedObject(linked.object);
    static const SignalSystem::ReceiverMap noReceivers;
    const World* world = this->world();
    // A world without a signal network still reads its connections, with an empty receiver map in
    // place of the network's.
    const auto* network =
        world ? dynamic_cast<const SignalSystem::SignalNetwork*>(world->m_logic.get()) : nullptr;
    // A failure at this point also returns 1, but the settings and references above have already
    // been taken over.
    if (readConnections(connectionVersion, buffer, objects, network ? network->receiverOf : noReceivers) !=
            0 ||
        buffer.failed()) {
        return 1;
    }
    if (version == 3) {
        // Has to precede build, which makes the body at the stored placement.
        setPlacementAll(at, turn, m_placementScale.x, m_placementScale.y);
    }
    destroyBody();
    destroyNode();
    build(m_placementPosition, m_placementAngle);
    return 0;
}

} // namespace q
