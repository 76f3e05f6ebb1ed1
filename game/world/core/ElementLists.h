#pragma once

#include "game/world/core/World.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

// The operations every element list of the world shares (lasers, portals, magnets, fans, force
// objects, gravity changers, time scapes and the like: TypedObjectLists, all of a type in the order
// of addition and the ones active this tick), and the hooks by which each element family has the
// world run them. The families live above the world and install their hooks at start-up; the world
// runs the installed hooks from its tick, its reset, its removal of an object and the editor's
// duplication, in the order of their `order`.
namespace ElementLists {

using KeepSet = ::KeepSet;

// Where the elements of a list sleep: in their layer's trees (elements without a body in play,
// kept by the layer keep set) or in the world's trees (elements with a physics body, kept by the
// physics keep set).
enum class Sleep { InLayer, InWorld };

// One tick of the list: each active element, in order, that the keep set no longer holds leaves the
// active vector and is put to sleep; each other one runs `step`, unless the world's time stands
// still and the list does not run then.
// The step is the caller's own callable, called directly: a tick runs it for every element of the
// list.
template <typename Step>
void tick(World& world, TypedObjectLists& lists, const KeepSet& keep, Sleep sleep, bool runsWhileTimeStopped,
          Step&& step) {
    // A step may change the active vector (an element removed by what it set off): the vector is
    // walked by index and the survivors are kept in place, in their order.
    ObjectList& active = lists.active;
    size_t count = 0;
    for (size_t i = 0; i < active.size(); ++i) {
        q::GameObject* object = active[i];
        if (!keep.contains(object)) {
            if (sleep == Sleep::InLayer) {
                world.deactivateLayerObject(object, false);
            } else {
                world.deactivateObject(object);
            }
            continue;
        }
        active[count++] = object;
        if (runsWhileTimeStopped || !world.m_timeStopped) {
            step(object);
        }
    }
    active.resize(std::min(count, active.size()));
}
// The start of an attempt: the active vector is emptied; every element is reset (with the
// checkpoint-restart flag) and put to sleep (switched off, filed in the dormant tree), to be woken by
// the camera's activation.
void reset(World& world, TypedObjectLists& lists, bool checkpointRestart, Sleep sleep);
// The visibility mask: every element shown or hidden.
void setVisible(const TypedObjectLists& lists, bool visible);
// The object's place in the list's two vectors, or -1.
int32_t indexOf(const ObjectList& list, const q::GameObject* object);
// The copy at the source's index in a duplication's parallel lists; null when the object is not among
// the sources.
q::GameObject* copyOf(const ObjectList& sources, const ObjectList& copies, const q::GameObject* object);

// What one element family has the world do with its list.
struct Hooks {
    // The place in the tick: lower first. The families' places: portals 10, gravity changers 20,
    // time scapes 30, magnets 40, force objects 50, blow vacuums 60, lasers 70, object emitters 80,
    // linkers 90, items 95, the links of checkpoints and their starts 100. Each family has a place
    // of its own: installing at a taken place replaces the hooks there.
    int32_t order = 0;
    // Once per tick after the level logic's step, with the tick's keep sets.
    std::function<void(World&, const KeepSet& physicsKeep, const KeepSet& layerKeep)> tick;
    // From World::reset, after the level logic's restart.
    std::function<void(World&, uint32_t resetFlags, bool checkpointRestart)> reset;
    // For every object the world removes, before it goes: the list forgets a removed element and
    // every element its links to the object.
    std::function<void(World&, q::GameObject* removed)> objectRemoved;
    // For every object the world adds, once it is filed by type: a list may link it (portals pair).
    std::function<void(World&, q::GameObject* added)> objectAdded;
    // Before the last tick of a frame (the elements keep their state for the display), and after the
    // frame's ticks (their displays placed between the kept and the current state by the weights).
    std::function<void(World&)> snapshot;
    std::function<void(World&, float alpha, float oneMinusAlpha)> interpolate;
    // After the editor duplicated objects (parallel lists): links to a source are moved to its copy.
    std::function<void(World&, const ObjectList& sources, const ObjectList& copies)> remap;
};

// Stops or restarts the world's time (World::setTimeStopped, which the simulation above the
// families defines; it installs this at every reset). Without it elements cannot switch time.
inline std::function<void(World&, bool on)> setTimeStopped;

// Installs the hooks in their place; hooks of an order already installed are replaced.
void install(const Hooks& hooks);
// Forgets every installed hook (tests).
void clear();
const std::vector<Hooks>& installed();

// The world's runs of the installed hooks.
void runTick(World& world, const KeepSet& physicsKeep, const KeepSet& layerKeep);
void runReset(World& world, uint32_t resetFlags, bool checkpointRestart);
void runObjectRemoved(World& world, q::GameObject* removed);
void runObjectAdded(World& world, q::GameObject* added);
void runSnapshot(World& world);
void runInterpolate(World& world, float alpha, float oneMinusAlpha);
void runRemap(World& world, const ObjectList& sources, const ObjectList& copies);

} // namespace ElementLists
