#pragma once

#include "services/levels/GameMode.h"

#include <cstdint>
#include <set>
#include <vector>

namespace q {

class GameObject;

// What the applicability rules read beyond an object's type, kind, body and flag word: state that
// the object classes, the signal network and the world own. They install one source; without one
// nothing is driven, every property reads 0, no definition is known and the level is single player.
class PropertyFacts {
public:
    // One parameter of a sound event's sound definition, in definition order.
    struct SoundParameter {
        bool seek = false;     // the parameter element has a "seek" attribute
        bool velocity = false; // ... and a "velocity" attribute
    };

    virtual ~PropertyFacts() = default;
    // A value source of the signal network feeds that property of the object.
    virtual bool driven(const GameObject&, int32_t) const { return false; }
    // The object's value of an editable property (for a label, the filler switch 155 is its own
    // filler's).
    virtual float value(const GameObject&, int32_t) const { return 0.0f; }
    // The mode of the level the object belongs to.
    virtual GameMode levelMode(const GameObject&) const { return GameMode::SinglePlayer; }
    // The "id" of an obstacle's definition element; -1 without one.
    virtual int32_t obstacleDefinitionId(const GameObject&) const { return -1; }
    // The obstacle's own flag word, kept in its record.
    virtual uint32_t obstacleFlags(const GameObject&) const { return 0; }
    // A background's definition element has a non-zero "opacity" attribute / child elements.
    virtual bool backgroundHasOpacity(const GameObject&) const { return false; }
    virtual bool backgroundHasChildren(const GameObject&) const { return false; }
    // A force object that turns rather than pushes.
    virtual bool isAngularForce(const GameObject&) const { return false; }
    // Both connected objects of a joint are set.
    virtual bool jointConnected(const GameObject&) const { return false; }
    virtual std::vector<SoundParameter> soundParameters(const GameObject&) const { return {}; }
};

// Installs the source (borrowed; null for none).
void setPropertyFacts(const PropertyFacts* facts);

// Inserts into `ids` the editable properties that apply to the object in its current state; with
// includeAll also those that only matter in another state (a switched-off limit, a mode not
// chosen). Ids are only inserted, so one set can collect several objects.
void applicablePropertyIds(std::set<int32_t>& ids, const GameObject* object, bool includeAll);

} // namespace q
