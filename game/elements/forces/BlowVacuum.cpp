/*
 * Each tick, collects the pushable objects in a box ahead of the fan's mouth and deposits a force
 * along the fan's axis on those not behind it. The push works from the placement position and
 * angle, so setPosition() and setAngle() write these besides moving the particle effect. A fan is
 * built in a fixed order: settings, body, icon, effect, and at the end storePlacementFromBody(),
 * which hands the effect its placement. When the fan rides a linked object, reset() takes the
 * offset that step() then keeps, so reset() has to come first.
 */
#include "game/elements/forces/BlowVacuum.h"
#include "game/objects/core/BoxHandle.h"

#include "engine/core/math/FloatBits.h"
#include "engine/scene/particles/ParticleSystemQuad.h"
#include "game/elements/effects/ParticleEffect.h"
#include "game/objects/core/CheckedRead.h"
#include "game/objects/properties/PropertyDefinitions.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldServices.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/XmlElements.h"

#include <algorithm>
#include <cmath>

namespace q {

namespace {

// One element serves several uses: its attributes name the icon and the marker shape, and its
// child elements are the rows of the effect table read by tuningFor().
XmlNode* fanDefinition() {
    return forcesToolDefinition("blow_vacuum");
}

// A null row gives zeros throughout, as does a missing attribute; tuningFor() relies on this for a
// strength under the first row.
BlowVacuum::EffectTuning rowOf(const XmlNode* row) {
    BlowVacuum::EffectTuning t;
    if (row) {
        t.count = xmlFloatAttribute(row, "particlecount", 0.0f);
        t.life = xmlFloatAttribute(row, "particlelife", 0.0f);
        t.startSize = xmlFloatAttribute(row, "particlestartsize", 0.0f);
        t.endSize = xmlFloatAttribute(row, "particleendsize", 0.0f);
        t.speed = xmlFloatAttribute(row, "particlespeed", 0.0f);
    }
    return t;
}

} // namespace

BlowVacuum::BlowVacuum(World* world) : RidingElement(world) {
    setZOrderImpl(301);
    // Property ids pair with fields: 183 is the height and 185 the width here and in clampSizes(),
    // so a changed id has to change in both places.
    blowStrength = propertyDefaultValue(182);
    blowHeight = propertyDefaultValue(183);
    blowWidth = propertyDefaultValue(185);
    m_blowing = propertyDefaultValue(181) != 0.0f;
    m_effectVisible = propertyDefaultValue(264) != 0.0f;
}

BlowVacuum::BlowVacuum(World* world, const Position& position) : BlowVacuum(world) {
    createBody(position, 0.0f);
    createIcon(xmlTextAttributeOr(fanDefinition(), "gfx", ""));
    createEffect();
    storePlacementFromBody();
}

BlowVacuum::~BlowVacuum() {
    removeElementEffect(world(), m_effect);
}

GameObject* BlowVacuum::clone() const {
    // The copy takes its strength and switches before createEffect(), which tunes the particles
    // and decides on emission from them. The link offset is not copied here; reset() works it out
    // for the copy.
    auto* copy = new BlowVacuum(world());
    copy->copyFrom(*this);
    copy->blowStrength = blowStrength;
    copy->m_blowing = m_blowing;
    copy->blowWidth = blowWidth;
    copy->blowHeight = blowHeight;
    copy->m_effectVisible = m_effectVisible;
    copy->createBody(m_placementPosition, m_placementAngle);
    copy->createIcon(xmlTextAttributeOr(fanDefinition(), "gfx", ""));
    copy->createEffect();
    copy->setLinkedObject(m_linked);
    copy->storePlacementFromBody();
    return copy;
}

std::string BlowVacuum::markerShape() const {
    return xmlTextAttributeOr(fanDefinition(), "collision", "");
}

void BlowVacuum::createEffect() {
    // A fan has at most one effect, so a repeated call leaves the present one as it is.
    if (m_effect) {
        return;
    }
    m_effect = makeElementEffect(world(), "blow_effect", m_placementPosition, m_placementAngle, layer());
    if (!m_effect) {
        return;
    }
    m_effect->setEmitting(m_blowing && m_effectVisible);
    // The capacity is noted before tuneEffect() changes the total. It stays the upper limit for
    // later tunings, so a weak strength that lowers the count does not keep a stronger one from
    // raising it again. Without a particle system it is 0.
    m_effectCapacity = m_effect->particleSystem() ? m_effect->particleSystem()->getTotalParticles() : 0;
    tuneEffect();
}

// Rows must stand in ascending order of "value", because the search ends at the first row above
// the strength. With rows at 10 and 20, a strength of 15 gives t = 0.5, so counts of 10 and 30
// blend to 20. A strength of 5 finds no lower row and yields zeros; 25 finds no upper row and
// takes the row at 20 unblended.
BlowVacuum::EffectTuning BlowVacuum::tuningFor(const XmlNode* table, float strength) {
    const XmlNode* lower = nullptr;
    const XmlNode* upper = nullptr;
    for (const XmlNode* row = firstChildElement(table); row; row = nextSiblingElement(row)) {
        if (xmlFloatAttribute(row, "value", 0.0f) <= strength) {
            lower = row;
        } else {
            upper = row;
            break;
        }
    }
    if (!lower || !upper) {
        return rowOf(lower);
    }
    const float low = xmlFloatAttribute(lower, "value", 0.0f);
    const float high = xmlFloatAttribute(upper, "value", 0.0f);
    // The lower value is at most the strength and the upper one is above it, so the two differ and
    // the division has a positive divisor.
    const float t = std::clamp((strength - low) / (high - low), 0.0f, 1.0f);
    const EffectTuning a = rowOf(lower);
    const EffectTuning b = rowOf(upper);
    auto mix = [t](float from, float to) { return to * t + from * (1.0f - t); };
    return EffectTuning{mix(a.count, b.count), mix(a.life, b.life), mix(a.startSize, b.startSize),
                        mix(a.endSize, b.endSize), mix(a.speed, b.speed)};
}

void BlowVacuum::tuneEffect() {
    engine::ParticleSystemQuad* system = m_effect ? m_effect->particleSystem() : nullptr;
    if (!system) {
        return;
    }
    const EffectTuning t = tuningFor(fanDefinition(), blowStrength);
    // Fractions are dropped and the count is held to the capacity: with a capacity of 50, a table
    // count of 80.7 becomes 80 and then 50.
    const float count = std::clamp(std::trunc(t.count), 0.0f, static_cast<float>(m_effectCapacity));
    system->setTotalParticles(static_cast<uint32_t>(count));
    system->setLife(t.life);
    // The variances follow from the base values: as large as the life itself, half the start size,
    // a third of the end size and a quarter of the speed. A speed of 100 therefore gets a variance
    // of 25.
    system->setLifeVar(t.life);
    system->setStartSize(t.startSize);
    system->setStartSizeVar(t.startSize * 0.5f);
    system->setEndSize(t.endSize);
    system->setEndSizeVar(t.endSize / 3.0f);
    system->setSpeed(t.speed);
    system->setSpeedVar(t.speed * 0.25f);
}

void BlowVacuum::setEnabled(bool on) {
    m_blowing = on;
    if (m_effect) {
        // Particles need both switches on, while the push in step() asks for m_blowing alone.
        // Hiding the effect thus leaves the force working.
        m_effect->setEmitting(on && m_effectVisible);
    }
}

void BlowVacuum::setEffectVisible(bool on) {
    m_effectVisible = on;
    if (m_effect) {
        m_effect->setEmitting(m_blowing && on);
    }
}

void BlowVacuum::setLinkedObject(GameObject* object) {
    // Stores the pointer and nothing else; the offset and angle to the object are measured at the
    // next reset().
    m_linked = object;
}

void BlowVacuum::setPosition(const Position& position) {
    GameObject::setPosition(position);
    if (m_effect) {
        m_effect->setPosition(position);
    }
    // step() takes the stream's origin from here, so a fan that rides pushes from the place it
    // reached in the same tick.
    m_placementPosition = position;
    moveLayerProxy(*this);
}

void BlowVacuum::setAngle(float angle) {
    GameObject::setAngle(angle);
    if (m_effect) {
        m_effect->setAngle(angle);
    }
    m_placementAngle = angle;
}

float BlowVacuum::scale() const {
    // A fan whose longer side is 15 has scale 1. Width 30 and height 60 give 60 / 15 = 4.
    return std::max(blowWidth, blowHeight) / 15.0f;
}

void BlowVacuum::setScale(float s) {
    const float now = scale();
    // Rejects zero and non-numbers alike, since the present scale is the divisor below.
    if (!(now > 0.0f)) {
        return;
    }
    // Both sides change by the same factor: from scale 4 to 2, a stream of 30 by 60 becomes 15 by
    // 30. clampSizes() then limits each side by itself, so at a maximum the proportions can
    // change.
    blowWidth = blowWidth * s / now;
    blowHeight = blowHeight * s / now;
    clampSizes();
}

engine::Point BlowVacuum::scalerHandlePosition() const {
    return boxCornerPoint(position(), angle(), blowWidth, blowHeight);
}

void BlowVacuum::resizeByDrag(float dx, float dy) {
    growBoxByDrag(dx, dy, angle(), blowWidth, blowHeight, 0.0f);
    clampSizes();
}

void BlowVacuum::clampSizes() {
    const float maxHeight = propertyMaxValue(183);
    const float maxWidth = propertyMaxValue(185);
    // A maximum of zero or less means no limit. There is no lower bound here; step() skips a
    // stream without a positive size.
    if (maxHeight > 0.0f) {
        blowHeight = std::min(blowHeight, maxHeight);
    }
    if (maxWidth > 0.0f) {
        blowWidth = std::min(blowWidth, maxWidth);
    }
}

void BlowVacuum::setActive(bool active) {
    GameObject::setActive(active);
    if (m_effect) {
        m_effect->enabled = active;
        if (m_effect->particleSystem()) {
            m_effect->refreshEmission();
        }
    }
}

void BlowVacuum::setVisible(bool visible) {
    GameObject::setVisible(visible);
    if (!body()) {
        return;
    }
    // The body is enabled just while editing, and when an edited layer is known, just on that
    // layer. In play it stays disabled, so Box2D makes no contacts with it.
    const bool otherLayer = WorldServices::editedLayer && WorldServices::editedLayer() != layer();
    body()->SetEnabled(visible && isEditing(world()) && !otherLayer);
}

void BlowVacuum::reset() {
    // Going home comes first, so that the offset below is measured from the home placement and not
    // from where the last ride ended. A fan at (10, 5) with its object at (4, 5) keeps the offset
    // (6, 0).
    returnHome();
    GameObject::reset();
    if (m_linked) {
        const Position self = m_placementPosition;
        const Position at = m_linked->position();
        m_linkOffset = Position{self.x - at.x, self.y - at.y, self.z - at.z};
        m_linkAngle = m_placementAngle - m_linked->angle();
    }
}

void BlowVacuum::storePlacementFromBody() {
    // The base class has to update the placement first, because the effect is given those values.
    RidingElement::storePlacementFromBody();
    if (m_effect) {
        m_effect->setPlacementAll(m_placementPosition, m_placementAngle, currentScale().x, currentScale().y);
    }
}

void BlowVacuum::step() {
    // Riding comes before the blowing test, so a fan that is switched off still moves with its
    // object.
    if (m_linked) {
        setPosition(ridingPosition(*m_linked, m_linkOffset.x, m_linkOffset.y, m_ridingTurn));
        setAngle(m_linked->angle() + m_linkAngle);
    }
    World* world = this->world();
    // A stream without width or length pushes nothing (the falloffs would divide by zero).
    if (!m_blowing || !world || !(blowWidth > 0.0f) || !(blowHeight > 0.0f) || !isFiniteFloat(blowWidth) ||
        !isFiniteFloat(blowHeight) || !isFiniteFloat(blowStrength)) {
        return;
    }
    const b2Vec2 origin(m_placementPosition.x, m_placementPosition.y);
    if (!m_areaMade || !engine::sameBits(blowWidth, m_areaWidth) ||
        !engine::sameBits(blowHeight, m_areaHeight)) {
        // The box reaches from the mouth to blowHeight along local up, with half the width on each
        // side. It is rebuilt when a size changes; position and angle come in through the
        // transform at the query.
        m_area.SetAsBox(blowWidth / 2.0f, blowHeight / 2.0f, b2Vec2(0.0f, blowHeight / 2.0f), 0.0f);
        m_areaWidth = blowWidth;
        m_areaHeight = blowHeight;
        m_areaMade = true;
    }
    const b2Vec2 u = elementAxis(m_placementAngle, m_axisTurn);
    for (const FoundPushable& found :
         collectPushable(*world, m_area, b2Transform(origin, keptRotation(m_placementAngle, m_pushTurn)))) {
        const b2Vec2 v(found.at.x - origin.x, found.at.y - origin.y);
        const float dist = v.Length();
        // An object exactly at the mouth has no direction; its zero vector gives along = 0, so it
        // is kept and gets the full force.
        const b2Vec2 n = dist > 0.0f ? b2Vec2(v.x / dist, v.y / dist) : v;
        const float along = b2Dot(u, n);
        if (along < 0.0f) {
            continue; // behind the fan
        }
        const float r = found.object->boundingRadius();
        // Distances count to the near edge of the object's bounding circle, and one that reaches
        // the mouth or the axis counts as 0. Take height 10, width 4, strength 8 and an object of
        // radius 1 that is 6 ahead and 2 aside: axial 5 gives fa = 0.5, lateral 1 gives fl = 0.5,
        // and the force is 0.5 * 8 * 0.5 = 2.
        const float axial = std::max(along * dist - r, 0.0f);
        const float lateral = std::max((v - b2Dot(u, v) * u).Length() - r, 0.0f);
        const float fa = std::min(axial / blowHeight, 1.0f);
        const float fl = std::min(lateral / (blowWidth / 2.0f), 1.0f);
        depositForce(found, ((1.0f - fa) * blowStrength * (1.0f - fl)) * u, 0.0f);
    }
}

int32_t BlowVacuum::writeRecord(ByteBuffer& buffer, const SaveMap& saveMap) const {
    buffer.appendFloat(blowStrength);
    buffer.appendFloat(blowHeight);
    buffer.appendFloat(blowWidth);
    buffer.appendByte(m_blowing ? 1 : 0);
    buffer.appendByte(m_effectVisible ? 1 : 0);
    buffer.appendShort(indexOfObject(m_linked, saveMap));
    return 0;
}

int32_t BlowVacuum::readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                               const ObjectSet&) {
    if (version < 0 || version > 2) {
        return 1;
    }
    Position at = m_placementPosition;
    float angle = m_placementAngle;
    // Version 0 carries its own position and angle; later versions use the placement the object
    // already has.
    if (version == 0) {
        at.x = CheckedRead::coordinate(buffer);
        at.y = CheckedRead::coordinate(buffer);
        at.z = 0.0f;
        angle = CheckedRead::value(buffer);
    }
    blowStrength = CheckedRead::value(buffer);
    blowHeight = CheckedRead::inRange(buffer, 0.0f, CheckedRead::largestCoordinate);
    blowWidth = CheckedRead::inRange(buffer, 0.0f, CheckedRead::largestCoordinate);
    m_blowing = buffer.readByte() != 0;
    if (version >= 2) {
        m_effectVisible = buffer.readByte() != 0;
    }
    const int16_t linked = buffer.readShort();
    GameObject* object = nullptr;
    // Tested after the last read and before anything is built, so a refused record returns 1
    // without creating a body, icon or effect.
    if (buffer.failed() || !objectOfIndex(linked, objects, object)) {
        return 1;
    }
    setLinkedObject(object);
    createBody(at, angle);
    createIcon(xmlTextAttributeOr(fanDefinition(), "gfx", ""));
    createEffect();
    storePlacementFromBody();
    return 0;
}

} // namespace q
