/*
 * Connects the lower libraries' hooks to the simulation. Each hook is a lambda that captures
 * nothing and gets its world, body or shape name from the caller, so assigning it again merely
 * replaces it with an equal one.
 */
#include "game/world/sim/WorldSimulationSetup.h"

#include "game/elements/markers/MarkerObject.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldServices.h"
#include "game/world/physics/ShapeCache.h"

void registerWorldSimulation() {
    LevelFile::afterLoadHooks().addMissingMarkers = [](World& world) { world.addMissingMarkers(); };
    // In play the avatars come along to the checkpoint; while the editor edits, as it is set to.
    WorldServices::checkpointAdded = [](World& world, q::GameObject* checkpoint) {
        // Outside editing the left side is true and the setting isn't consulted. While editing, an
        // unset moveAvatarsWithCheckpoint counts as false.
        const bool moveAvatars = !q::isEditing(&world) || (WorldServices::moveAvatarsWithCheckpoint &&
                                                           WorldServices::moveAvatarsWithCheckpoint());
        world.activateCheckpoint(checkpoint, moveAvatars);
    };
    registerShapeServices();
}

void registerShapeServices() {
    // The cache is fetched inside the lambda, at the call and not at registration.
    WorldServices::attachShape = [](b2Body* body, const std::string& shape) {
        ShapeCache::instance().attachFixtures(body, shape, false, 1.0f);
    };
    WorldServices::shapeAnchor = [](const std::string& shape) {
        return ShapeCache::instance().anchorPoint(shape, false);
    };
}
