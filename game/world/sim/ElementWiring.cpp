#include "game/world/sim/GameRegistration.h"

#include "game/elements/lasers/Laser.h"
#include "game/elements/lasers/LaserHooks.h"
#include "game/elements/machinery/ObjectEmitter.h"
#include "game/elements/obstacles/Obstacle.h"
#include "game/logic/ValueSourceMeasure.h"
#include "game/player/Avatar.h"
#include "game/player/Item.h"
#include "game/world/core/ElementLists.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/sim/LegacyMotorConversion.h"
#include "game/world/sim/WorldItems.h"
#include "services/util/XmlAttributes.h"

#include <algorithm>

namespace q {

// The element families sit side by side and never include one another; what one asks of another
// (the avatar of the obstacles, the lasers of the avatar, items and obstacles) is answered here.
void installElementWiring() {
    AvatarServices::obstacleTraits = [](const GameObject* object, AvatarServices::ObstacleTraits& traits) {
        const auto* obstacle = dynamic_cast<const Obstacle*>(object);
        if (!obstacle) {
            return false;
        }
        traits.sticky = obstacle->hasFlag(ObstacleFlag::Sticky);
        traits.deadly = obstacle->hasFlag(ObstacleFlag::Deadly);
        traits.minRotation = obstacle->breakablePart.minimumSpin;
        traits.deadDelay = static_cast<int32_t>(std::clamp(obstacle->breakablePart.delay, 0.0f, 1.0e6f));
        traits.damage = obstacle->breakablePart.damage;
        traits.definitionId = obstacle->definitionId();
        return traits.sticky || traits.deadly;
    };
    AvatarServices::collectItem = [](GameObject* object, Avatar& avatar) {
        if (auto* item = dynamic_cast<Item*>(object)) {
            item->collect(&avatar);
        }
    };

    // Items: an object the world lets go of is forgotten as an item's resting object, collector or
    // trail. (Their place is after the linkers': hooks of one place replace each other.)
    {
        ElementLists::Hooks items;
        items.order = 95;
        items.objectRemoved = [](World& world, GameObject* removed) {
            forgetItemReferencesTo(world, removed);
        };
        ElementLists::install(items);
    }

    // The level logic's object info: an avatar's size factor, and a point of an object's layer
    // in world space through the render layer.
    SignalSystem::ValueSourceObjectInfo::avatarSize = [](const GameObject& object) {
        const auto* avatar = dynamic_cast<const Avatar*>(&object);
        return avatar ? avatar->size() : object.scale();
    };
    SignalSystem::ValueSourceObjectInfo::layerToWorld = [](const GameObject& object, float x, float y) {
        const World* world = object.world();
        const WorldRenderer* renderer = world ? world->renderLayer() : nullptr;
        return renderer ? renderer->layerPointToWorld(object.layer(), x, y) : std::pair<float, float>{x, y};
    };

    LaserHooks::setAvatarForm = [](GameObject* object, bool cube) {
        if (auto* avatar = dynamic_cast<Avatar*>(object)) {
            avatar->setForm(cube ? 1 : 0);
        }
    };
    LaserHooks::damageAvatar = [](GameObject* object) {
        auto* avatar = dynamic_cast<Avatar*>(object);
        if (!avatar) {
            return 0.0f;
        }
        avatar->life -= 30.0f;
        avatar->cruise() = 0.0f;
        if (avatar->life <= 0.0f) {
            avatar->kill(2);
        }
        return avatar->life;
    };
    LaserHooks::hitItem = [](GameObject* object) {
        if (auto* item = dynamic_cast<Item*>(object)) {
            item->onLaserHit();
        }
    };
    LaserHooks::obstacleDestroyable = [](const GameObject* object) {
        const auto* obstacle = dynamic_cast<const Obstacle*>(object);
        return obstacle && obstacle->hasFlag(ObstacleFlag::Destroyable);
    };
    LaserHooks::obstacleReflective = [](const GameObject* object) {
        const auto* obstacle = dynamic_cast<const Obstacle*>(object);
        return obstacle && obstacle->hasFlag(ObstacleFlag::Reflective);
    };
    LaserHooks::damageObstacle = [](GameObject* object) {
        auto* obstacle = dynamic_cast<Obstacle*>(object);
        if (!obstacle || obstacle->exploded()) {
            return 0.0f;
        }
        obstacle->setHealth(obstacle->health() - 30.0f);
        if (obstacle->health() <= 0.0f) {
            obstacle->breakApart(0);
        }
        return obstacle->maxHealth() > 0.0f ? std::max(obstacle->health(), 0.0f) / obstacle->maxHealth()
                                            : 0.0f;
    };
    LaserHooks::emitterOffset = [](const GameObject* object, b2Vec2& offset) {
        const auto* obstacle = dynamic_cast<const Obstacle*>(object);
        if (!obstacle || !obstacle->definition ||
            (obstacle->definitionId() != 539 && obstacle->definitionId() != 540)) {
            return false;
        }
        // The definition gives the beam origin in metres.
        offset.Set(xmlFloatAttribute(obstacle->definition, "laserOffsetX", 0.0f),
                   xmlFloatAttribute(obstacle->definition, "laserOffsetY", 0.0f));
        return true;
    };

    // Old motor obstacles become a group of level objects when a level is read, but not while a
    // group file or template is merged into one.
    ObstacleHooks::convertLegacyMotor = [](Obstacle& obstacle) { convertLegacyMotor(obstacle); };
    ObstacleHooks::merging = [] { return LevelFile::sMergingObjects; };

    // The object emitter's copies: their push and spin, and the template obstacles' settings.
    ObjectEmitter::givePendingMotion = [](GameObject& copy, const b2Vec2& push, float spin) {
        // Items and avatars take the push in place of what was pending; the rest add it.
        const bool replaces = copy.typeId() == ObjectType::Item || copy.typeId() == ObjectType::Avatar;
        copy.setPendingForce(replaces ? push : copy.pendingForce() + push, copy.pendingTorque() + spin);
    };
    ObjectEmitter::followTemplateSettings = [](const GameObject& source, GameObject& copy) {
        const auto* from = dynamic_cast<const Obstacle*>(&source);
        auto* to = dynamic_cast<Obstacle*>(&copy);
        if (from && to) {
            to->followSettingsOf(*from);
        }
    };

    // The laser an emitter obstacle carries: it rides on the obstacle, and the turret's energy
    // switches it.
    ObstacleHooks::findAttachedLaser = [](const Obstacle& obstacle) -> GameObject* {
        World* world = obstacle.world();
        return world ? findLaserAttachedTo(*world, &obstacle) : nullptr;
    };
    ObstacleHooks::laserEnabled = [](GameObject* laser) {
        auto* beam = dynamic_cast<Laser*>(laser);
        return beam && beam->enabled;
    };
    ObstacleHooks::setLaserEnabled = [](GameObject* laser, bool on) {
        if (auto* beam = dynamic_cast<Laser*>(laser)) {
            beam->setEnabled(on);
        }
    };
    ObstacleHooks::laserFollow = [](GameObject* laser) {
        if (auto* beam = dynamic_cast<Laser*>(laser)) {
            beam->followAttachedObject();
            beam->traceBeam(false);
        }
    };
    ObstacleHooks::laserStorePlacement = [](GameObject* laser) { laser->storePlacementFromBody(); };
}

} // namespace q
