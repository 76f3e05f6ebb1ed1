/*
 * Turns an obstacle's element of obstacles.xml into its ObstacleSettings and the level object's
 * flag word, and keeps the obstacle's sprite in step with the mirrored bit.
 * storeObstacleDefinitionsRoot finds the element that holds the definitions. An obstacle then goes
 * through loadObstacleDefinition for the full set of values, or readEmitterSettings for the few
 * needed without it. The mirror functions flip the sprite and ask the installed anchor lookup,
 * shared by all obstacles, for the anchor of the body that obstacleCollisionName names.
 */
#include "game/objects/obstacles/ObstacleDefinition.h"

#include "engine/core/base/EngineLog.h"
#include "engine/scene/sprites/Sprite.h"
#include "game/objects/core/GameObject.h"
#include "services/bytes/RandomGenerator.h"
#include "services/gamedata/GameData.h"
#include "services/gamedata/XmlElements.h"

#include <cstring>

extern XmlNode* obstacleDefinitionsRoot;

namespace q {

namespace {

AnchorLookup s_anchorLookup;

void setBit(uint32_t& flags, uint32_t bit, bool on) {
    flags = on ? (flags | bit) : (flags & ~bit);
}

bool flag(const XmlNode* node, const char* name) {
    // Any non-zero integer is on, and a missing attribute is off.
    return xmlIntAttribute(node, name, 0) != 0;
}

} // namespace

void storeObstacleDefinitionsRoot() {
    // Called for its effect alone: it creates GameData when there is none yet, before the document
    // is read below.
    GameData::instance();
    obstacleDefinitionsRoot = firstChildElement(rootElement(&obstaclesDocument), "rest");
    if (!obstacleDefinitionsRoot) {
        engine::engineLog("obstacles.xml has no \"rest\": there are no obstacle definitions.");
    }
}

std::string obstacleCollisionName(const XmlNode* definition) {
    if (const char* collision = xmlTextAttribute(definition, "collision")) {
        return collision;
    }
    const char* gfx = xmlTextAttribute(definition, "gfx");
    if (!gfx) {
        engine::engineLog("An obstacle definition has neither \"collision\" nor \"gfx\".");
        return std::string();
    }
    const size_t length = std::strlen(gfx);
    if (length < 4) {
        engine::engineLog("Obstacle graphic \"%s\" has no extension; it names its collision body whole.",
                          gfx);
        return gfx;
    }
    // "crate.png" has 9 characters and gives "crate". The cut is a fixed four characters, so
    // "a.jpeg" gives "a." and a name of exactly four gives the empty string.
    return std::string(gfx, length - 4);
}

void loadObstacleDefinition(const XmlNode* definition, float explosionForce, RandomGenerator& random,
                            ObstacleSettings& settings, uint32_t& objectFlags) {
    if (!definition) {
        engine::engineLog("An obstacle has no definition; it keeps its settings.");
        return;
    }
    uint32_t& flags = settings.flags;
    // Loading always leaves the obstacle unmirrored, so a mirrored state has to be set after this
    // call.
    flags &= ~ObstacleFlag::Mirrored;
    setBit(objectFlags, ObjectFlag::Dynamic, flag(definition, "dynamic"));
    // These two bits do not depend on the definition: the bullet bit is always cleared and the
    // gravity bit always set.
    objectFlags &= ~ObjectFlag::Bullet;
    objectFlags |= ObjectFlag::Gravity;
    setBit(flags, ObstacleFlag::Sticky, flag(definition, "sticky"));
    setBit(flags, ObstacleFlag::Emitter, flag(definition, "emitter"));
    setBit(flags, ObstacleFlag::Destroyable, flag(definition, "destroyable"));
    setBit(flags, ObstacleFlag::Deadly, flag(definition, "deadly"));
    // MotorAnchorDynamic has the same value, 0x100, so this clears that bit as well.
    flags &= ~ObstacleFlag::Cleared100;
    settings.stickyForce = xmlFloatAttribute(definition, "stickyForce", 0.0f);
    setBit(flags, ObstacleFlag::Explosive, explosionForce > 0.0f);
    settings.materialType = xmlIntAttribute(definition, "materialType", 0);
    settings.health = xmlFloatAttribute(definition, "health", 100.0f);
    settings.sound = xmlTextAttributeOr(definition, "sound", "");
    settings.minRotation = xmlFloatAttribute(definition, "minRotation", 0.0f);
    settings.deadDelay = static_cast<float>(xmlIntAttribute(definition, "deadDelay", 0));
    settings.damage = static_cast<float>(xmlIntAttribute(definition, "damage", 100));
    if (const XmlNode* motor = firstChildElement(definition, "angularMotor")) {
        flags |= ObstacleFlag::AngularMotor;
        const float minTorque = xmlFloatAttribute(motor, "minMaxTorque", 0.0f);
        const float maxTorque = xmlFloatAttribute(motor, "maxMaxTorque", 0.0f);
        // A range of 2 to 6 and a draw of 0.25 give 2 + 0.25 * 4 = 3. The generator advances
        // twice, and only for a definition with a motor, so swapping the draws or adding one
        // changes every later result.
        settings.motor.maxTorque = minTorque + random.nextUnit() * (maxTorque - minTorque);
        const float minSpeed = xmlFloatAttribute(motor, "minSpeed", 0.0f);
        const float maxSpeed = xmlFloatAttribute(motor, "maxSpeed", 0.0f);
        settings.motor.speed = minSpeed + random.nextUnit() * (maxSpeed - minSpeed);
        settings.motor.autoAim = xmlIntAttribute(motor, "autoAim", 0);
        float start = xmlFloatAttribute(motor, "autoAimStartDistance", 0.0f);
        // A distance of 0, given or missing, becomes 10000, stored as 100000000 after squaring.
        // The square lets a distance be compared without taking a root.
        if (start == 0.0f) {
            start = 10000.0f;
        }
        settings.motor.autoAimStartDistanceSquared = start * start;
        settings.motor.autoAimForwardingFactor = xmlFloatAttribute(motor, "autoAimForwardingFactor", 0.0f);
    }
    // 256 points become 256 * 0.5 / 64 = 2 metres.
    settings.emitterSpawnDistance =
        emitterDistance(xmlFloatAttribute(definition, "emitterObjectSpawnDistance", 0.0f));
    settings.emitterRayCastDistance =
        emitterDistance(xmlFloatAttribute(definition, "emitterRayCastDistance", 0.0f));
}

void readEmitterSettings(const XmlNode* definition, float spawnDistanceDefault, ObstacleSettings& settings) {
    settings.emitterSpawnDistance =
        emitterDistance(xmlFloatAttribute(definition, "emitterObjectSpawnDistance", spawnDistanceDefault));
    settings.emitterRayCastDistance =
        emitterDistance(xmlFloatAttribute(definition, "emitterRayCastDistance", 0.0f));
    // Set only here; loadObstacleDefinition reads the same distances and leaves this as it was.
    settings.emitterSettingsRead = true;
    settings.sound = xmlTextAttributeOr(definition, "sound", "");
    // Only the bit is set. The motor's torque and speed are not drawn here, so the generator is
    // not needed.
    if (firstChildElement(definition, "angularMotor")) {
        settings.flags |= ObstacleFlag::AngularMotor;
    }
}

void setObstacleAnchorLookup(AnchorLookup lookup) {
    s_anchorLookup = std::move(lookup);
}

void applyObstacleMirror(engine::Sprite* sprite, const XmlNode* definition, uint32_t obstacleFlags) {
    if (!sprite) {
        return;
    }
    const bool mirrored = (obstacleFlags & ObstacleFlag::Mirrored) != 0;
    sprite->setFlipX(mirrored);
    // The anchor depends on the mirrored bit too, so the flip and the anchor are set together.
    sprite->setAnchorPoint(s_anchorLookup ? s_anchorLookup(obstacleCollisionName(definition), mirrored)
                                          : engine::Point{0.5f, 0.5f});
}

void toggleObstacleMirror(engine::Sprite* sprite, const XmlNode* definition, uint32_t& obstacleFlags) {
    // The bit changes even without a sprite; applyObstacleMirror then returns without doing
    // anything.
    obstacleFlags ^= ObstacleFlag::Mirrored;
    applyObstacleMirror(sprite, definition, obstacleFlags);
}

} // namespace q
