/*
 * Turns hard contacts into sound events by keeping heap records of them. The list m_impacts owns
 * the records and sets the playing order, while m_pairs holds the same pointers grouped by object
 * pair for the distance search, so a record has to enter and leave both together. Registering only
 * stores; a later playImpactSounds call picks the event, and the played record stays for a while
 * to absorb further contacts at its spot. Records point at objects they don't own, so forgetObject
 * must run while those objects still exist.
 */
#include "game/world/sound/ImpactSounds.h"

#include "services/gamedata/GameData.h"

#include <algorithm>
#include <functional>

using platform::AudioResult;
using platform::EventHandle;
using platform::EventMode;
using Kind = ImpactObject::Kind;

namespace {

// Compared with a strict greater-than: a record last refreshed at tick 100 survives tick 110 and
// is dropped at 111.
constexpr int32_t kForgetAfterTicks = 10;
constexpr float kMergeDistanceSquared = 0.04f; // 0.2 m

platform::EventSystem* eventSystem() {
    return GameData::instance()->eventSystem;
}

} // namespace

ImpactSounds::ImpactSounds() {
    m_impacts.reserve(128);
}

ImpactSounds::~ImpactSounds() {
    reset();
}

// Frees the records without touching the objects they point at, so unlike removePlayed it needs
// none of them alive.
void ImpactSounds::reset() {
    for (ImpactRecord* record : m_impacts) {
        delete record;
    }
    m_impacts.clear();
    m_pairs.clear();
    m_lastImpactTick = -10000;
}

void ImpactSounds::registerImpact(ImpactObject* objectA, ImpactObject* objectB, float x, float y,
                                  float impulse, int32_t tick) {
    // The negated comparison also turns away a NaN impulse, which a plain "less than" would let
    // through.
    if (!(impulse >= kMinimumImpulse) || !m_group || !objectA || !objectB) {
        return;
    }
    // Puts the pair in address order before the key is built, so that A hitting B and B hitting A
    // find the same entry. std::less gives a total order even for unrelated pointers, which the
    // bare operator doesn't promise.
    if (std::less<ImpactObject*>()(objectB, objectA)) {
        std::swap(objectA, objectB);
    }
    PairKey key{objectA->serialNumber(), objectB->serialNumber()};
    auto pair = m_pairs.find(key);
    if (pair != m_pairs.end()) {
        ImpactRecord* nearest = nullptr;
        float nearestDistance = 1e38f;
        for (ImpactRecord* record : pair->second) {
            // Unplayed records don't absorb a contact, so two contacts at one point before the
            // next playImpactSounds become two records and both are handled.
            if (!record->played) {
                continue;
            }
            float dx = record->x - x;
            float dy = record->y - y;
            float distance = dx * dx + dy * dy;
            if (distance < nearestDistance) {
                nearestDistance = distance;
                nearest = record;
            }
        }
        // Squared distances are compared, which saves the root. An offset of 0.1 and 0.1 gives
        // 0.02 and refreshes the old record; 0.2 and 0.1 gives 0.05 and makes a new one. A refresh
        // changes the tick but leaves the record's point and impulse as they were.
        if (nearest && nearestDistance < kMergeDistanceSquared) {
            nearest->tick = tick;
        } else {
            auto* record = new ImpactRecord{objectA, objectB, impulse, x, y, tick, false};
            m_impacts.push_back(record);
            pair->second.push_back(record);
        }
    } else {
        auto* record = new ImpactRecord{objectA, objectB, impulse, x, y, tick, false};
        m_impacts.push_back(record);
        m_pairs[key].reserve(8);
        m_pairs[key].push_back(record);
    }
    // Also reached when the contact merely refreshed a record.
    m_lastImpactTick = tick;
}

// Takes a record out of both containers and frees it; forgetObject uses it for unplayed records
// too. The key is rebuilt from the serial numbers, so both objects must still be alive and their
// numbers unchanged since registration.
void ImpactSounds::removePlayed(size_t index) {
    ImpactRecord* record = m_impacts[index];
    m_impacts.erase(m_impacts.begin() + static_cast<std::ptrdiff_t>(index));
    PairKey key{record->objectA->serialNumber(), record->objectB->serialNumber()};
    auto pair = m_pairs.find(key);
    if (pair != m_pairs.end()) {
        auto& list = pair->second;
        list.erase(std::remove(list.begin(), list.end(), record), list.end());
        // Dropping the emptied list keeps pairCount equal to the number of pairs that still have
        // records.
        if (list.empty()) {
            m_pairs.erase(pair);
        }
    }
    delete record;
}

void ImpactSounds::forgetObject(const ImpactObject* object) {
    // Runs backwards because removePlayed shifts the later records down, which leaves the indices
    // still to be visited valid.
    for (size_t i = m_impacts.size(); i-- > 0;) {
        if (m_impacts[i]->objectA == object || m_impacts[i]->objectB == object) {
            removePlayed(i);
        }
    }
}

void ImpactSounds::playImpactSounds(int32_t tick) {
    for (size_t i = 0; i < m_impacts.size();) {
        ImpactRecord& record = *m_impacts[i];
        if (record.played) {
            if (tick - record.tick > kForgetAfterTicks) {
                removePlayed(i);
                // The next record has moved into slot i, so the index must not advance.
                continue;
            }
        } else {
            // Marked even if no event suits the pair or starting one fails, so a record gets one
            // attempt.
            record.played = true;
            sound(record);
        }
        ++i;
    }
}

void ImpactSounds::sound(ImpactRecord& record) {
    ImpactObject* a = record.objectA;
    ImpactObject* b = record.objectB;
    Kind kindA = a->impactKind();
    Kind kindB = b->impactKind();
    if (kindA != Kind::Avatar && kindB != Kind::Avatar) {
        // Without an avatar, full volume needs an impulse of 710; 360 gives 0.5, and the minimum
        // of 20 about 0.014.
        float volume = std::clamp((record.impulse - 10.0f) / 700.0f, 0.0f, 1.0f);
        if (kindA == Kind::Obstacle && kindB == Kind::Obstacle) {
            int32_t m1 = a->soundMaterial();
            int32_t m2 = b->soundMaterial();
            // With two non-zero materials, 4 wins over 3, and pairs made up of 1 and 2 alone stay
            // silent.
            if (m1 != 0 && m2 != 0) {
                if (m1 == 4 || m2 == 4) {
                    playImpactEvent(kMaterial4, record, -12.0f, volume);
                } else if (m1 == 3 || m2 == 3) {
                    playImpactEvent(kStone, record, 0.0f, volume);
                }
                return;
            }
            // The obstacle with a material decides; the other one (material 0) gives the size.
            const ImpactObject& deciding = m1 != 0 ? *a : *b;
            // If both materials are 0, B decides with material 0 and A gives the size.
            const ImpactObject& other = m1 != 0 ? *b : *a;
            materialSound(deciding.soundMaterial(), record, other.boundingRadius(), volume);
        } else if (kindA == Kind::Obstacle && kindB == Kind::Edge) {
            materialSound(a->soundMaterial(), record, a->boundingRadius(), volume);
        } else if (kindA == Kind::Edge && kindB == Kind::Obstacle) {
            materialSound(b->soundMaterial(), record, b->boundingRadius(), volume);
        }
        return;
    }
    if (kindA == Kind::Avatar && kindB == Kind::Avatar) {
        return;
    }
    const ImpactObject& avatar = kindA == Kind::Avatar ? *a : *b;
    const ImpactObject& other = kindA == Kind::Avatar ? *b : *a;
    int32_t material;
    if (other.impactKind() == Kind::Obstacle) {
        material = other.soundMaterial();
    } else if (other.impactKind() == Kind::Edge) {
        material = 0;
    } else {
        return;
    }
    // Avatar hits reach full volume sooner, at an impulse of 410; 210 gives 0.5.
    float volume = std::clamp((record.impulse - 10.0f) / 400.0f, 0.0f, 1.0f);
    bool formOne = avatar.formId() == 1;
    float pitch = formOne ? -6.0f : 0.0f;
    switch (material) {
    case 0:
    case 1:
        playBounceSound(avatar,
                        material == 0 ? (formOne ? kMaterial0Sized : kAvatarMaterial0)
                                      : (formOne ? kMaterial1Sized : kAvatarMaterial1),
                        record, volume, pitch);
        // A volume above 0.1 means an impulse above 50. Only materials 0 and 1, which include
        // edges, ask for the effect.
        if (volume > 0.1f && m_hitEffect) {
            m_hitEffect(record.x, record.y);
        }
        break;
    case 2:
        playBounceSound(avatar, formOne ? kMaterial2Sized : kAvatarMaterial2, record, volume, pitch);
        break;
    case 3:
        playImpactEvent(kStone, record, 0.0f, volume);
        break;
    case 4:
        playBounceSound(avatar, kMaterial4, record, volume, -12.0f);
        break;
    default:
        break;
    }
}

void ImpactSounds::materialSound(int32_t material, const ImpactRecord& record, float radius, float volume) {
    switch (material) {
    case 0:
        playSizedImpactEvent(kMaterial0Sized, record, radius, volume);
        break;
    case 1:
        playSizedImpactEvent(kMaterial1Sized, record, radius, volume);
        break;
    case 2:
        playSizedImpactEvent(kMaterial2Sized, record, radius, volume);
        break;
    case 3:
        playImpactEvent(kStone, record, 0.0f, volume);
        break;
    case 4:
        playImpactEvent(kMaterial4, record, -12.0f, volume);
        break;
    default:
        break;
    }
}

// The template of the event takes the volume (parameter 0) and the place; the instance inherits
// them and gets parameter 0 again. Not started yet.
EventHandle ImpactSounds::startAt(int32_t eventIndex, const ImpactRecord& record, float volume) {
    // An empty handle stands for each failure here, and the callers test it before starting
    // anything. The template must be set before the second fetch, since the instance takes its
    // place from it.
    platform::EventSystem* system = eventSystem();
    if (!system || !m_group) {
        return {};
    }
    EventHandle info;
    if (system->getEventByIndex(m_group, eventIndex, EventMode::InfoOnly, &info) != AudioResult::Ok) {
        return {};
    }
    platform::AudioVector position{record.x, record.y, 0.0f};
    platform::AudioVector still;
    system->setParameterByIndex(info, 0, volume);
    system->set3DAttributes(info, &position, &still);
    EventHandle event;
    if (system->getEventByIndex(m_group, eventIndex, EventMode::Default, &event) != AudioResult::Ok) {
        return {};
    }
    system->setParameterByIndex(event, 0, volume);
    return event;
}

void ImpactSounds::playImpactEvent(int32_t eventIndex, const ImpactRecord& record, float pitch,
                                   float volume) {
    EventHandle event = startAt(eventIndex, record, volume);
    if (event) {
        eventSystem()->start(event);
        eventSystem()->setPitch(event, pitch, platform::PitchUnits::Semitones);
    }
}

void ImpactSounds::playSizedImpactEvent(int32_t eventIndex, const ImpactRecord& record, float radius,
                                        float volume) {
    EventHandle event = startAt(eventIndex, record, volume);
    if (event) {
        // Parameter 1 carries the size as half the radius: a radius of 3 gives 1.5. It is set
        // before the start, and the pitch is a fixed 6 semitones down.
        eventSystem()->setParameterByIndex(event, 1, radius * 0.5f);
        eventSystem()->start(event);
        eventSystem()->setPitch(event, -6.0f, platform::PitchUnits::Semitones);
    }
}

void ImpactSounds::playBounceSound(const ImpactObject& avatar, int32_t eventIndex, const ImpactRecord& record,
                                   float volume, float pitch) {
    EventHandle event = startAt(eventIndex, record, volume);
    if (!event) {
        return;
    }
    platform::EventSystem* system = eventSystem();
    int32_t bounce = avatar.bounceLevel();
    // The given pitch and the two bounce parameters apply only above bounce level 0. Level 1 gives
    // a "bouncyness" of 0.25, and from level 4 on it stays at 1.
    if (bounce > 0) {
        system->setParameter(event, "bouncy", volume);
        system->setParameter(event, "bouncyness", std::min(static_cast<float>(bounce) * 0.25f, 1.0f));
        system->start(event);
        system->setPitch(event, pitch, platform::PitchUnits::Semitones);
    } else {
        system->start(event);
    }
}

void ImpactSounds::playFeedbackSound(int32_t material, float x, float y, float radius) {
    // This record exists just for the call and enters neither container. Its object pointers stay
    // null, which works because materialSound and what it calls read only the point.
    ImpactRecord record;
    record.x = x;
    record.y = y;
    materialSound(material, record, radius, 1.0f);
}
