#pragma once

#include "game/objects/core/GameObject.h"

#include <vector>

class World;

namespace q {

// The level machinery's part of the world's passes (game/world/sim calls these).

// From World::reset, after the physics objects are back on their placements: the emitters and
// linkers are reset (the emitters filed asleep in their layer, their templates switched off), the
// keyframe camera path is built anew and the camera height taken at the camera's x.
void restartMachinery(World& world);
// In the tick's activation pass: every linker applies its link to the bodies.
void applyLinkers(World& world);
// After the level logic's step: every active emitter still inside the keep window steps; one that
// left it goes to sleep. layerKeep is sorted for look-up.
void stepObjectEmitters(World& world, const std::vector<const GameObject*>& layerKeep);
// Every displayed frame, after the nodes were placed: the linkers' rule on the display nodes.
void applyLinkersToNodes(World& world);
// After objects were duplicated (sources[i] to copies[i]): references among the copies of the
// level logic, the emitters and the linkers name the copies instead of the sources.
void remapMachineryReferences(World& world, const std::vector<GameObject*>& sources,
                              const std::vector<GameObject*>& copies);

// Installs the keyframe camera, object emitter and linker classes in the object factory, the
// world's removal and clearing hooks for them, the linkers' offset capture after a level was read,
// and the emitters as the triggers' judges of which objects they spawned.
void registerMachineryClasses();

} // namespace q
