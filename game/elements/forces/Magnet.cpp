/*
 * Turns nearby pushable objects towards a centre by depositing forces on them, and drives a
 * particle effect and a looping sound alongside. The placing constructor, clone() and readRecord()
 * each set the fields first, then build body, icon and effect, and take the placement from the
 * body last. In play, reset() measures the offset to a linked object, setActive() obtains the
 * sound event, and step() first rides, then pulls, then passes distances to the sound.
 * m_placementPosition is the shared centre of the pull and the sound, and m_loopSound.serial being
 * 0 means that no event is held.
 */
#include "game/elements/forces/Magnet.h"

#include "game/elements/effects/ParticleEffect.h"
#include "game/elements/forces/Forces.h"
#include "game/objects/core/CheckedRead.h"
#include "game/objects/properties/PropertyDefinitions.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldServices.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/GameData.h"
#include "services/gamedata/GameDocuments.h"
#include "services/gamedata/XmlElements.h"

#include <algorithm>
#include <cmath>

namespace q {

namespace {

constexpr int32_t kLoopSoundEvent = 60;

XmlNode* magnetDefinition() {
    return firstChildElement(firstChildElement(rootElement(&gameplayDocument), "general"), "magnet");
}

} // namespace

// The placing constructor delegates here, so m_enabled and m_showEffect already hold their
// property defaults when its createEffect() reads them.
Magnet::Magnet(World* world) : RidingElement(world) {
    setZOrderImpl(301);
    strength = propertyDefaultValue(174);
    radius = propertyDefaultValue(175);
    m_enabled = propertyDefaultValue(173) != 0.0f;
    m_showEffect = propertyDefaultValue(202) != 0.0f;
}

Magnet::Magnet(World* world, const Position& position) : Magnet(world) {
    createBody(position, 0.0f);
    createIcon(xmlTextAttributeOr(magnetDefinition(), "gfx", ""));
    createEffect();
    storePlacementFromBody();
}

// The immediate drop also clears the event's callback, which holds this object as its user pointer
// and must not outlive it.
Magnet::~Magnet() {
    dropLoopSound(true);
    removeElementEffect(world(), m_effect);
}

// The switches are copied before createEffect(), which reads both of them. The copy rides the same
// linked object, but the offset is not copied: reset() measures it.
GameObject* Magnet::clone() const {
    auto* copy = new Magnet(world());
    copy->copyFrom(*this);
    copy->strength = strength;
    copy->radius = radius;
    copy->m_enabled = m_enabled;
    copy->m_showEffect = m_showEffect;
    copy->setLinkedObject(m_linked);
    copy->createBody(position(), angle());
    copy->createIcon(xmlTextAttributeOr(magnetDefinition(), "gfx", ""));
    copy->createEffect();
    copy->storePlacementFromBody();
    return copy;
}

std::string Magnet::markerShape() const {
    return xmlTextAttributeOr(magnetDefinition(), "collision", "");
}

// Switching to the present state returns early, so a repeated switch on does not start the sound
// again.
void Magnet::setEnabled(bool on) {
    if (on == m_enabled) {
        return;
    }
    m_enabled = on;
    if (m_effect) {
        m_effect->setEmitting(on);
    }
    // A magnet that holds no event stays silent here; setActive() is what fetches the first one.
    if (m_loopSound.serial != 0) {
        if (platform::EventSystem* system = GameData::instance()->eventSystem) {
            // The stop is not immediate and the handle is kept, so a later switch on can try to
            // start the same event again.
            if (!on) {
                system->stop(m_loopSound, false);
            } else if (system->start(m_loopSound) != platform::AudioResult::Ok) {
                // The sound faded out after the last switch off and its event was let go: a new one
                // takes its place.
                m_loopSound = {};
                createLoopSound();
                if (m_loopSound.serial != 0) {
                    system->start(m_loopSound);
                }
            }
        }
    }
}

void Magnet::setLinkedObject(GameObject* object) {
    m_linked = object;
}

void Magnet::setShowEffect(bool on) {
    m_showEffect = on;
    if (on) {
        if (!m_effect) {
            createEffect();
        }
    } else {
        removeElementEffect(world(), m_effect);
    }
}

// Does nothing when an effect exists, so repeated calls cannot make a second one. A magnet that is
// off still gets its effect, just not emitting, and setEnabled() turns the emission on later.
void Magnet::createEffect() {
    if (!m_showEffect || m_effect) {
        return;
    }
    m_effect = makeElementEffect(world(), "magnet_effect", position(), angle() + 1.5707964f, layer());
    if (m_effect) {
        m_effect->setEmitting(m_enabled);
    }
}

// Riding comes through here on each tick, so the centre used by the pull and by the sound's 3D
// position moves along with the effect.
void Magnet::setPosition(const Position& position) {
    GameObject::setPosition(position);
    if (m_effect) {
        m_effect->setPosition(position);
    }
    m_placementPosition = position;
    moveLayerProxy(*this);
}

// While the level is being edited no sound is fetched or started. In play the event is created
// even for a magnet that is off, because setEnabled() can start the sound only if a handle is
// already held.
void Magnet::setActive(bool active) {
    GameObject::setActive(active);
    if (isEditing(world())) {
        return;
    }
    if (active && m_loopSound.serial == 0) {
        createLoopSound();
    }
    if (m_loopSound.serial == 0) {
        return;
    }
    if (active && m_enabled) {
        if (platform::EventSystem* system = GameData::instance()->eventSystem) {
            system->start(m_loopSound);
        }
        updateLoopSound(0.0f, 0.0f);
    } else {
        // A non-immediate drop keeps the handle, so the next activation or switch on can reuse it.
        dropLoopSound(false);
    }
}

void Magnet::setVisible(bool visible) {
    GameObject::setVisible(visible);
    const World* world = this->world();
    if (visible) {
        const bool otherLayer = WorldServices::editedLayer && WorldServices::editedLayer() != layer();
        // Outside an editor world, showing the magnet activates it. In an editor world that
        // happens only while editing and on the edited layer.
        if (!(world && world->m_editor && (!isEditing(world) || otherLayer))) {
            setActive(true);
        }
    } else if (isEditing(world)) {
        setActive(false);
    }
}

// The handle is compared because the callback may report an event that has since been replaced;
// the current one must then stay.
void Magnet::releaseSoundEvent(void* event) {
    if (event && *static_cast<platform::EventHandle*>(event) == m_loopSound) {
        m_loopSound = {};
    }
}

void Magnet::reset() {
    returnHome();
    GameObject::reset();
    // The offset runs from the linked object to the magnet: with the magnet at (5, 2) and the
    // object at (3, 1) it is (2, 1). step() hands it to ridingPosition().
    if (m_linked) {
        const Position at = m_linked->position();
        m_linkOffset[0] = m_placementPosition.x - at.x;
        m_linkOffset[1] = m_placementPosition.y - at.y;
    }
    dropLoopSound(true);
}

void Magnet::storePlacementFromBody() {
    RidingElement::storePlacementFromBody();
    if (m_effect) {
        m_effect->setPlacementAll(position(), angle(), currentScale().x, currentScale().y);
    }
}

// Riding comes before the enabled check, so a magnet that is off keeps following its object and
// pulls from the right place once switched on.
void Magnet::step() {
    if (m_linked) {
        setPosition(ridingPosition(*m_linked, m_linkOffset[0], m_linkOffset[1], m_ridingTurn));
    }
    if (!m_enabled) {
        return;
    }
    World* world = this->world();
    // A circle without size (or a damaged value) pulls nothing: k = w / radius has no meaning.
    if (!world || !(radius > 0.0f) || !isFiniteFloat(radius) || !isFiniteFloat(strength)) {
        updateLoopSound(0.0f, 0.0f);
        return;
    }
    const Position centre = m_placementPosition;
    b2CircleShape circle;
    circle.m_radius = radius;
    float nearestAvatar = 1e38f;
    float nearestOther = 1e38f;
    for (const FoundPushable& found : collectPushable(
             *world, circle, b2Transform(b2Vec2(centre.x, centre.y), keptRotation(angle(), m_pushTurn)))) {
        const float dx = centre.x - found.at.x;
        const float dy = centre.y - found.at.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        // Distance from the centre to the object's edge, held at 0 when the object overlaps the
        // centre, so the force never exceeds the strength.
        const float w = std::max(length - found.object->boundingRadius(), 0.0f);
        if (found.type == ObjectType::Avatar) {
            nearestAvatar = std::min(nearestAvatar, w);
        } else {
            nearestOther = std::min(nearestOther, w);
        }
        const float k = w / radius;
        // An object at the very centre has no direction to be pulled in: it is left where it is.
        if (k >= 1.0f || !(length > 0.0f)) {
            continue;
        }
        // Dividing by length makes (dx, dy) a unit direction. With strength 100, radius 4 and an
        // object of bounding radius 1 at distance 3: w = 2, k = 0.5, pull = 16.67, and the force
        // is 50.
        const float pull = (1.0f - k) * strength / length;
        depositForce(found, b2Vec2(pull * dx, pull * dy), 0.0f);
    }
    // Gives 1 up to a distance of 0.15 and falls linearly from there: with radius 4, a distance of
    // 2.15 gives 0.5. The starting value 1e38, left when nothing was found, clamps to 0.
    auto nearness = [this](float distance) {
        return std::clamp(1.0f - (distance - 0.15f) / radius, 0.0f, 1.0f);
    };
    updateLoopSound(nearness(nearestOther), nearness(nearestAvatar));
}

void Magnet::createLoopSound() {
    GameData* data = GameData::instance();
    if (!data->eventProject || !data->eventSystem) {
        return;
    }
    platform::EventHandle event;
    if (data->eventProject->getEventByProjectID(kLoopSoundEvent, platform::EventMode::Default, &event) !=
        platform::AudioResult::Ok) {
        return;
    }
    // The handle must be stored before updateLoopSound(), which sends nothing without one. The
    // event is only prepared here; starting it is left to the callers.
    m_loopSound = event;
    data->eventSystem->setCallback(
        event,
        [](platform::EventHandle stolen, int32_t type, void* self) {
            if (type == platform::EventCallbackStolen) {
                static_cast<Magnet*>(self)->releaseSoundEvent(&stolen);
            }
        },
        this);
    updateLoopSound(0.0f, 0.0f);
    data->eventSystem->setPitch(m_loopSound, 0.0f, platform::PitchUnits::Semitones);
}

void Magnet::updateLoopSound(float nearOthers, float nearAvatars) {
    // The values are stored even when there is no sound to receive them, so soundParameters()
    // stays current. The strength counts by size, not sign: 125 and -125 both give 0.5, and 250 or
    // more gives 1.
    m_soundParameters = {nearOthers, std::min(std::fabs(strength / 250.0f), 1.0f), nearAvatars};
    platform::EventSystem* system = GameData::instance()->eventSystem;
    if (m_loopSound.serial == 0 || !system) {
        return;
    }
    for (int32_t i = 0; i < 3; ++i) {
        system->setParameterByIndex(m_loopSound, i, m_soundParameters[static_cast<size_t>(i)]);
    }
    const platform::AudioVector where{m_placementPosition.x, m_placementPosition.y, 0.0f};
    const platform::AudioVector still{0.0f, 0.0f, 0.0f};
    system->set3DAttributes(m_loopSound, &where, &still);
}

// Immediate also detaches the callback and forgets the handle, so the next activation fetches a
// new event; otherwise the sound is stopped but stays attached.
void Magnet::dropLoopSound(bool immediate) {
    if (m_loopSound.serial == 0) {
        return;
    }
    if (platform::EventSystem* system = GameData::instance()->eventSystem) {
        system->stop(m_loopSound, immediate);
        if (immediate) {
            system->setCallback(m_loopSound, nullptr, nullptr);
        }
    }
    if (immediate) {
        m_loopSound = {};
    }
}

// The order of the fields is the file format and must match readRecord(); a change here needs a
// new version there.
int32_t Magnet::writeRecord(ByteBuffer& buffer, const SaveMap& saveMap) const {
    buffer.appendFloat(strength);
    buffer.appendFloat(radius);
    buffer.appendByte(m_enabled ? 1 : 0);
    buffer.appendByte(m_showEffect ? 1 : 0);
    buffer.appendShort(indexOfObject(m_linked, saveMap));
    return 0;
}

int32_t Magnet::readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                           const ObjectSet&) {
    if (version < 3 || version > 5) {
        return 1;
    }
    // Version 5 carries no position, so the placement already set on the object is used. Version 3
    // has no effect byte and keeps the constructor's default.
    Position at = placementPosition();
    if (version < 5) {
        at.x = CheckedRead::coordinate(buffer);
        at.y = CheckedRead::coordinate(buffer);
        at.z = 0.0f;
    }
    strength = CheckedRead::value(buffer);
    radius = CheckedRead::inRange(buffer, 0.0f, CheckedRead::largestCoordinate);
    m_enabled = buffer.readByte() != 0;
    if (version >= 4) {
        m_showEffect = buffer.readByte() != 0;
    }
    const int16_t linked = buffer.readShort();
    GameObject* object = nullptr;
    // Checked before anything is built, so a damaged record creates no body, icon or effect.
    if (buffer.failed() || !objectOfIndex(linked, objects, object)) {
        return 1;
    }
    setLinkedObject(object);
    createBody(at, 0.0f);
    createIcon(xmlTextAttributeOr(magnetDefinition(), "gfx", ""));
    createEffect();
    storePlacementFromBody();
    return 0;
}

} // namespace q
