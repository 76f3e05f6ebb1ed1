/*
 * Ties five kinds of level element into the object factory and the world's element lists.
 * registerForceClasses registers a creator for each type and installs a set of hooks for each
 * family; the hooks are then called with a World for ticks, resets, removals and copies. They hold
 * no state of their own: at most they capture a pointer to the World member with the family's
 * lists. Removal hooks take the object out of its lists before they clear links to it.
 */
#include "game/elements/forces/ForcesRegistration.h"

#include "game/elements/forces/BlowVacuum.h"
#include "game/elements/forces/ForceObject.h"
#include "game/elements/forces/GravityChanger.h"
#include "game/elements/forces/Magnet.h"
#include "game/elements/forces/TimeScape.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/world/core/ElementLists.h"
#include "game/world/core/World.h"

#include <algorithm>

namespace q {

namespace {

using ElementLists::KeepSet;

// Only addresses are compared, so the object itself is not read; one that is in neither list
// changes nothing.
void forget(TypedObjectLists& lists, const GameObject* object) {
    std::erase(lists.all, object);
    std::erase(lists.active, object);
}

// The dynamic_cast skips null entries and objects of other types, so a mixed list such as a set of
// fresh copies can be passed. The action must not add to or remove from the list, which is being
// iterated.
template <typename T> void eachOf(const ObjectList& list, const auto& action) {
    for (GameObject* object : list) {
        if (auto* element = dynamic_cast<T*>(object)) {
            action(*element);
        }
    }
}

// The list operations of a family of layer elements (no body in play) with a link to one object.
template <typename T> ElementLists::Hooks layerElementHooks(int32_t order, TypedObjectLists World::*lists) {
    ElementLists::Hooks hooks;
    hooks.order = order;
    // The member pointer is captured by value, so the hook outlives this call and works on
    // whichever world it is handed.
    hooks.tick = [lists](World& world, const KeepSet&, const KeepSet& layerKeep) {
        // Without a body in play these elements go by the layer's keep set and the layer's sleep
        // mode; the physics keep set stays unused.
        ElementLists::tick(world, world.*lists, layerKeep, ElementLists::Sleep::InLayer, false,
                           [](GameObject* object) {
                               if (auto* element = objectAs<T>(object)) {
                                   element->step();
                               }
                           });
    };
    hooks.reset = [lists](World& world, uint32_t, bool checkpointRestart) {
        ElementLists::reset(world, world.*lists, checkpointRestart, ElementLists::Sleep::InLayer);
    };
    return hooks;
}

// Magnets and fans: a removed linked object is forgotten, and so is a removed effect; a copy's link
// to a source goes to that source's copy.
template <typename T> ElementLists::Hooks linkedElementHooks(int32_t order, TypedObjectLists World::*lists) {
    // Tick and reset are taken over from the layer family; only removal and copying are added.
    ElementLists::Hooks hooks = layerElementHooks<T>(order, lists);
    hooks.objectRemoved = [lists](World& world, GameObject* removed) {
        // Goes first, so that a removed magnet or fan is no longer in the list that the loop below
        // casts and calls.
        forget(world.*lists, removed);
        eachOf<T>((world.*lists).all, [removed](T& element) {
            if (element.linkedObject() == removed) {
                element.setLinkedObject(nullptr);
            }
            // Compares bare addresses without adjusting them, so a match relies on the GameObject
            // part lying at the very start of the effect.
            if (reinterpret_cast<const GameObject*>(element.effect()) == removed) {
                element.forgetEffect();
            }
        });
    };
    hooks.remap = [](World&, const ObjectList& sources, const ObjectList& copies) {
        eachOf<T>(copies, [&](T& element) {
            // When no copy is found the link stays as it is: a magnet copied together with its
            // linked obstacle turns to the new obstacle, one copied alone keeps the link it has.
            if (GameObject* copy = ElementLists::copyOf(sources, copies, element.linkedObject())) {
                element.setLinkedObject(copy);
            }
        });
    };
    return hooks;
}

ElementLists::Hooks forceObjectHooks() {
    // The shared tick stays in use; the reset is replaced below, because the targets must be
    // settled before it runs.
    ElementLists::Hooks hooks = layerElementHooks<ForceObject>(50, &World::m_forces);
    // Targets that were a player's avatar are aimed at that player's new avatar before the offsets
    // are taken.
    hooks.reset = [](World& world, uint32_t, bool checkpointRestart) {
        // Walks the whole list and not just the active part, so sleeping force objects are aimed
        // anew too.
        eachOf<ForceObject>(world.m_forces.all, [](ForceObject& force) { force.reaimAtPlayer(); });
        ElementLists::reset(world, world.m_forces, checkpointRestart, ElementLists::Sleep::InLayer);
    };
    hooks.objectRemoved = [](World& world, GameObject* removed) {
        forget(world.m_forces, removed);
        eachOf<ForceObject>(world.m_forces.all, [removed](ForceObject& force) {
            if (force.targetObject() == removed) {
                // Unlike setting a null target, this keeps the player's number when the target was
                // an avatar, which lets reaimAtPlayer find the new avatar at the next reset.
                force.forgetTarget();
            }
        });
    };
    hooks.remap = [](World&, const ObjectList& sources, const ObjectList& copies) {
        eachOf<ForceObject>(copies, [&](ForceObject& force) {
            if (GameObject* copy = ElementLists::copyOf(sources, copies, force.targetObject())) {
                force.setTargetObject(copy);
            }
        });
    };
    return hooks;
}

// The display of the active markers with bodies: their state kept before a frame's last tick, then
// placed between the kept and the current state.
void markerDisplayHooks(ElementLists::Hooks& hooks, TypedObjectLists World::*lists) {
    // Only active objects are snapshotted, and the same list is blended below, so the two hooks
    // have to be set as a pair.
    hooks.snapshot = [lists](World& world) {
        for (GameObject* object : (world.*lists).active) {
            object->storePreviousTransform();
        }
    };
    hooks.interpolate = [lists](World& world, float alpha, float oneMinusAlpha) {
        for (GameObject* object : (world.*lists).active) {
            object->blendDisplay(alpha, oneMinusAlpha);
        }
    };
}

ElementLists::Hooks gravityChangerHooks() {
    ElementLists::Hooks hooks;
    hooks.order = 20;
    hooks.tick = [](World& world, const KeepSet& physicsKeep, const KeepSet&) {
        // The manager is a temporary around the world: what must last between calls is kept in
        // World, so making one per call loses nothing.
        GravityChangerManager(world).tick(physicsKeep);
    };
    hooks.reset = [](World& world, uint32_t, bool checkpointRestart) {
        GravityChangerManager(world).reset(checkpointRestart);
    };
    hooks.objectRemoved = [](World& world, GameObject* removed) {
        forget(world.m_gravityChangers, removed);
        // Leaving the lists is not enough here, since the world may also name the removed object
        // as its initial or current changer.
        GravityChangerManager(world).objectRemoved(removed);
    };
    markerDisplayHooks(hooks, &World::m_gravityChangers);
    return hooks;
}

ElementLists::Hooks timeScapeHooks() {
    ElementLists::Hooks hooks;
    hooks.order = 30;
    hooks.tick = [](World& world, const KeepSet& physicsKeep, const KeepSet&) {
        TimeScapeManager(world).tick(physicsKeep);
    };
    hooks.reset = [](World& world, uint32_t flags, bool checkpointRestart) {
        // Time scapes are the one family here whose reset makes use of the flags.
        TimeScapeManager(world).reset(flags, checkpointRestart);
    };
    hooks.objectRemoved = [](World& world, GameObject* removed) { forget(world.m_timeScapes, removed); };
    markerDisplayHooks(hooks, &World::m_timeScapes);
    return hooks;
}

} // namespace

void registerForceClasses() {
    // The creators ignore their second argument and return a new object that knows only its world;
    // its placement has to be given afterwards.
    registerObjectCreator(ObjectType::Magnet, [](World* world, int32_t) { return new Magnet(world); });
    registerObjectCreator(ObjectType::BlowVacuum,
                          [](World* world, int32_t) { return new BlowVacuum(world); });
    registerObjectCreator(ObjectType::ForceObject,
                          [](World* world, int32_t) { return new ForceObject(world); });
    registerObjectCreator(ObjectType::GravityChanger,
                          [](World* world, int32_t) { return new GravityChanger(world); });
    registerObjectCreator(ObjectType::TimeScape, [](World* world, int32_t) { return new TimeScape(world); });
    // The order values rise with the sequence of these calls: gravity changers 20, time scapes 30,
    // magnets 40, force objects 50, fans 60.
    ElementLists::install(gravityChangerHooks());
    ElementLists::install(timeScapeHooks());
    ElementLists::install(linkedElementHooks<Magnet>(40, &World::m_magnets));
    ElementLists::install(forceObjectHooks());
    ElementLists::install(linkedElementHooks<BlowVacuum>(60, &World::m_blowVacuums));
}

} // namespace q
