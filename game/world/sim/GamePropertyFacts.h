#pragma once

#include "game/objects/applicable/ApplicableProperties.h"

namespace q {

// The game's answers to what the applicable-property rules ask of an object beyond its type and
// kind: the state its own class keeps (switches and modes of obstacles, fillers, joints, logic
// objects), the value sources of the object's world's signal network and the running level's mode.
// The object families never include one another, so the answers are gathered here, above them.
class GamePropertyFacts : public PropertyFacts {
public:
    bool driven(const GameObject& object, int32_t propertyId) const override;
    float value(const GameObject& object, int32_t propertyId) const override;
    GameMode levelMode(const GameObject& object) const override;
    int32_t obstacleDefinitionId(const GameObject& object) const override;
    uint32_t obstacleFlags(const GameObject& object) const override;
    bool backgroundHasOpacity(const GameObject& object) const override;
    bool backgroundHasChildren(const GameObject& object) const override;
    bool isAngularForce(const GameObject& object) const override;
    bool jointConnected(const GameObject& object) const override;
    std::vector<SoundParameter> soundParameters(const GameObject& object) const override;
};

// Installs the process's one source of property facts (kept for the life of the process).
void installPropertyFacts();

} // namespace q
