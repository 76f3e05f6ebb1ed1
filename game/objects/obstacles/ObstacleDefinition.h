#pragma once

#include "engine/core/math/Point.h"
#include "services/util/XmlAttributes.h"

#include <cstdint>
#include <functional>
#include <string>

class RandomGenerator;

namespace engine {
class Sprite;
}

namespace q {

// The obstacle's own flag word (beside the level object's).
namespace ObstacleFlag {
inline constexpr uint32_t Deadly = 0x1;
inline constexpr uint32_t Explosive = 0x2;
inline constexpr uint32_t Emitter = 0x4;
inline constexpr uint32_t Sticky = 0x8;
inline constexpr uint32_t Destroyable = 0x10;
inline constexpr uint32_t Mirrored = 0x20;
inline constexpr uint32_t Reflective = 0x40;
inline constexpr uint32_t SoundEnabled = 0x80;
inline constexpr uint32_t Cleared100 = 0x100;
// The motor's anchor body is dynamic (when the obstacle is not frozen).
inline constexpr uint32_t MotorAnchorDynamic = 0x100;
inline constexpr uint32_t AngularMotor = 0x200;
// Flags a new obstacle starts with.
inline constexpr uint32_t Initial = Reflective | SoundEnabled;
} // namespace ObstacleFlag

// An obstacle's turning motor, drawn from its definition's ranges.
struct ObstacleMotorSettings {
    float maxTorque = 0.0f;
    float speed = 0.0f;
    int32_t autoAim = 0;
    // Stored squared.
    float autoAimStartDistanceSquared = 0.0f;
    float autoAimForwardingFactor = 0.0f;
};

// What an obstacle takes from its definition element of "obstacles.xml".
struct ObstacleSettings {
    uint32_t flags = 0;
    float stickyForce = 0.0f;
    int32_t materialType = 0;
    float health = 100.0f;
    std::string sound;
    float minRotation = 0.0f;
    float deadDelay = 0.0f;
    float damage = 100.0f;
    ObstacleMotorSettings motor;
    // Metres (the file gives design points at 128 to the metre).
    float emitterSpawnDistance = 0.0f;
    float emitterRayCastDistance = 0.0f;
    bool emitterSettingsRead = false;
};

// Stores the "rest" element of obstacles.xml's root as obstacleDefinitionsRoot; without one it is
// left null and a line is logged.
void storeObstacleDefinitionsRoot();

// The "collision" attribute, else "gfx" without its last four characters (its extension). A "gfx"
// shorter than that is logged and used whole; no "gfx" either gives the empty name.
std::string obstacleCollisionName(const XmlNode* definition);

// The design-point distance of the file in metres.
inline float emitterDistance(float points) {
    return points * 0.5f / 64.0f;
}

// Sets the flags and values of the definition. `objectFlags` is the level object's flag word (its
// dynamic bit follows "dynamic"); the explosive bit follows `explosionForce` (> 0), which the
// explosive component has read. The motor's two values are drawn from the generator, the torque
// first. A null definition is logged and leaves everything as it was.
void loadObstacleDefinition(const XmlNode* definition, float explosionForce, RandomGenerator& random,
                            ObstacleSettings& settings, uint32_t& objectFlags);

// The emitter distances, the sound and the motor bit for an obstacle whose definition was not
// loaded; `spawnDistanceDefault` stands in for a missing "emitterObjectSpawnDistance" (points).
void readEmitterSettings(const XmlNode* definition, float spawnDistanceDefault, ObstacleSettings& settings);

// The anchor point of a collision body, mirrored or not; the physics shape cache installs it
// (without one: the centre).
using AnchorLookup = std::function<engine::Point(const std::string& collisionName, bool mirrored)>;
void setObstacleAnchorLookup(AnchorLookup lookup);

// Flips the sprite to the mirrored bit and sets its anchor from the collision body.
void applyObstacleMirror(engine::Sprite* sprite, const XmlNode* definition, uint32_t obstacleFlags);
// Inverts the mirrored bit and updates the sprite.
void toggleObstacleMirror(engine::Sprite* sprite, const XmlNode* definition, uint32_t& obstacleFlags);

} // namespace q
