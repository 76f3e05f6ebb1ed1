#include "game/elements/machinery/MachineryWorld.h"

#include "game/elements/machinery/KeyframeCamera.h"
#include "game/elements/machinery/LinkerObject.h"
#include "game/elements/machinery/ObjectEmitter.h"
#include "game/logic/SignalNetwork.h"
#include "game/logic/Trigger.h"
#include "game/logic/TriggerArea.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/world/core/ElementLists.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/World.h"

#include <algorithm>

namespace q {

namespace {

template <typename T> void forEach(const ObjectList& list, auto&& action) {
    // A copy: an action may remove objects from the world's lists.
    const ObjectList objects = list;
    for (GameObject* object : objects) {
        if (auto* typed = dynamic_cast<T*>(object)) {
            action(*typed);
        }
    }
}

bool spawnedBy(const GameObject* emitter, const GameObject* object) {
    const auto* typed = dynamic_cast<const ObjectEmitter*>(emitter);
    return typed && typed->hasEmitted(object);
}

void clearing(World& world, bool all) {
    forEach<ObjectEmitter>(world.m_objectEmitters.all, [all](ObjectEmitter& emitter) {
        emitter.clearInstances();
        if (!all) {
            emitter.destroyBody();
        }
    });
}

// The emitters: stepped while the keep window holds them (riding on, even while time stands
// still; the emission waits for time itself), reset and put to sleep in their layer with the
// attempt; a removed object is no longer a template, member or copy, and a duplicated emitter's
// references to sources go to their copies.
ElementLists::Hooks objectEmitterHooks() {
    ElementLists::Hooks hooks;
    hooks.order = 80;
    hooks.tick = [](World& world, const ElementLists::KeepSet&, const ElementLists::KeepSet& layerKeep) {
        ElementLists::tick(world, world.m_objectEmitters, layerKeep, ElementLists::Sleep::InLayer, true,
                           [&world](GameObject* object) {
                               if (auto* emitter = objectAs<ObjectEmitter>(object)) {
                                   emitter->step(world);
                               }
                           });
    };
    hooks.reset = [](World& world, uint32_t, bool checkpointRestart) {
        ElementLists::reset(world, world.m_objectEmitters, checkpointRestart, ElementLists::Sleep::InLayer);
    };
    hooks.objectRemoved = [](World& world, GameObject* removed) {
        std::erase(world.m_objectEmitters.all, removed);
        std::erase(world.m_objectEmitters.active, removed);
        forEach<ObjectEmitter>(world.m_objectEmitters.all,
                               [removed](ObjectEmitter& emitter) { emitter.objectRemoved(removed); });
    };
    hooks.remap = [](World&, const ObjectList& sources, const ObjectList& copies) {
        forEach<ObjectEmitter>(copies,
                               [&](ObjectEmitter& emitter) { emitter.remapReferences(sources, copies); });
    };
    return hooks;
}

// The linkers: reset with the attempt (they stay awake: the activation pass applies every one); a
// removed object empties the ends that held it; a duplicated linker's ends go to the copies.
ElementLists::Hooks linkerHooks() {
    ElementLists::Hooks hooks;
    hooks.order = 90;
    hooks.reset = [](World& world, uint32_t, bool) {
        forEach<LinkerObject>(world.m_linkers.all, [](LinkerObject& linker) {
            linker.retieAvatarEnds();
            linker.reset();
        });
    };
    hooks.objectRemoved = [](World& world, GameObject* removed) {
        std::erase(world.m_linkers.all, removed);
        std::erase(world.m_linkers.active, removed);
        // A player's avatar goes with every attempt: its end waits for the player's next one.
        forEach<LinkerObject>(world.m_linkers.all, [removed](LinkerObject& linker) {
            for (int32_t end : {0, 1}) {
                if (linker.linkedObject(end) == removed) {
                    linker.endObjectLeft(end);
                }
            }
        });
    };
    hooks.remap = [](World&, const ObjectList& sources, const ObjectList& copies) {
        forEach<LinkerObject>(copies, [&](LinkerObject& linker) {
            for (int32_t end : {0, 1}) {
                if (GameObject* target = ElementLists::copyOf(sources, copies, linker.linkedObject(end))) {
                    linker.setLinkedObject(end, target);
                }
            }
        });
    };
    return hooks;
}

} // namespace

void restartMachinery(World& world) {
    KeyframeCameraPath& path = world.keyframeCameraPath();
    path.rebuild(world.m_keyframeCameras.all);
    world.m_cameraHeight = world.m_screenWall ? path.heightAt(world.m_screenWall->position().x) : 0.0f;
}

void applyLinkers(World& world) {
    for (GameObject* object : world.m_linkers.all) {
        if (auto* linker = dynamic_cast<LinkerObject*>(object)) {
            linker->applyLink();
        }
    }
}

void applyLinkersToNodes(World& world) {
    for (GameObject* object : world.m_linkers.all) {
        if (auto* linker = dynamic_cast<LinkerObject*>(object)) {
            linker->applyLinkToNodes();
        }
    }
}

void remapMachineryReferences(World& world, const std::vector<GameObject*>& sources,
                              const std::vector<GameObject*>& copies) {
    if (auto* network = dynamic_cast<SignalSystem::SignalNetwork*>(world.m_logic.get())) {
        network->relink(sources, copies);
    }
    world.remapObjectReferences(sources, copies);
}

void registerMachineryClasses() {
    registerObjectCreator(ObjectType::KeyframeCamera,
                          [](World* world, int32_t) { return new KeyframeCamera(world); });
    registerObjectCreator(ObjectType::ObjectEmitter,
                          [](World* world, int32_t) { return new ObjectEmitter(world); });
    registerObjectCreator(ObjectType::LinkerObject,
                          [](World* world, int32_t) { return new LinkerObject(world); });
    World::setMachineryClearing(&clearing);
    ElementLists::install(objectEmitterHooks());
    ElementLists::install(linkerHooks());
    LevelFile::afterLoadHooks().captureLinkerOffsets = [](World& world) {
        captureLinkerOffsets(world.m_linkers.all);
    };
    SignalSystem::Trigger::hasEmitted = &spawnedBy;
    SignalSystem::TriggerArea::spawnedBy = &spawnedBy;
}

} // namespace q
