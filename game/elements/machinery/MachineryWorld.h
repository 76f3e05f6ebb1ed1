#pragma once

#include "game/objects/core/GameObject.h"

#include <vector>

class World;

namespace q {

// The level machinery's part of the world's passes (game/world/sim calls these).

// From World::reset, once the camera stands at its start: the keyframe camera path is built anew and
// the camera height taken at the camera's x.
void restartMachinery(World& world);
// In the tick's activation pass: every linker applies its link to the bodies.
void applyLinkers(World& world);
// Every displayed frame, after the nodes were placed: the linkers' rule on the display nodes.
void applyLinkersToNodes(World& world);
// After objects were duplicated (sources[i] to copies[i]): references among the copies of the
// level logic and of the world's element lists (the emitters and linkers among them) name the
// copies instead of the sources.
void remapMachineryReferences(World& world, const std::vector<GameObject*>& sources,
                              const std::vector<GameObject*>& copies);

// Installs the keyframe camera, object emitter and linker classes in the object factory, the
// emitters' and linkers' element-list operations (tick, reset, removal, duplication), the world's
// clearing hook for the emitters' copies, the linkers' offset capture after a level was read,
// and the emitters as the triggers' judges of which objects they spawned.
void registerMachineryClasses();

} // namespace q
