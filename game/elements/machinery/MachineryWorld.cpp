#include "game/elements/machinery/MachineryWorld.h"

#include "game/elements/machinery/KeyframeCamera.h"
#include "game/elements/machinery/LinkerObject.h"
#include "game/elements/machinery/ObjectEmitter.h"
#include "game/logic/SignalNetwork.h"
#include "game/logic/Trigger.h"
#include "game/logic/TriggerArea.h"
#include "game/objects/core/ObjectFactory.h"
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

void objectRemoved(World& world, GameObject* object) {
    forEach<ObjectEmitter>(world.m_objectEmitters.all, [object](ObjectEmitter& emitter) {
        if (&emitter != object) {
            emitter.objectRemoved(object);
        }
    });
    forEach<LinkerObject>(world.m_linkers.all, [object](LinkerObject& linker) {
        for (int32_t end : {0, 1}) {
            if (linker.linkedObject(end) == object) {
                linker.setLinkedObject(end, nullptr);
            }
        }
    });
}

void clearing(World& world, bool all) {
    forEach<ObjectEmitter>(world.m_objectEmitters.all, [all](ObjectEmitter& emitter) {
        emitter.clearInstances();
        if (!all) {
            emitter.destroyBody();
        }
    });
}

} // namespace

void restartMachinery(World& world) {
    forEach<ObjectEmitter>(world.m_objectEmitters.all, [&world](ObjectEmitter& emitter) {
        emitter.reset();
        world.deactivateLayerObject(&emitter, true);
    });
    forEach<LinkerObject>(world.m_linkers.all, [](LinkerObject& linker) { linker.reset(); });
    world.m_keyframeCameraPath.rebuild(world.m_keyframeCameras.all);
    world.m_cameraHeight =
        world.m_screenWall ? world.m_keyframeCameraPath.heightAt(world.m_screenWall->position().x) : 0.0f;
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

void stepObjectEmitters(World& world, const std::vector<const GameObject*>& layerKeep) {
    ObjectList& active = world.m_objectEmitters.active;
    // By index: an emission may remove objects, never an emitter of this list.
    size_t kept = 0;
    for (size_t i = 0; i < active.size(); ++i) {
        GameObject* object = active[i];
        if (!std::binary_search(layerKeep.begin(), layerKeep.end(), object)) {
            world.deactivateLayerObject(object, false);
            continue;
        }
        active[kept++] = object;
        if (auto* emitter = dynamic_cast<ObjectEmitter*>(object)) {
            emitter->step(world);
        }
    }
    active.resize(kept);
}

void remapMachineryReferences(World& world, const std::vector<GameObject*>& sources,
                              const std::vector<GameObject*>& copies) {
    if (auto* network = dynamic_cast<SignalSystem::SignalNetwork*>(world.m_logic.get())) {
        network->relink(sources, copies);
    }
    auto copyOf = [&](GameObject* object) -> GameObject* {
        for (size_t i = 0; i < sources.size() && i < copies.size(); ++i) {
            if (sources[i] == object) {
                return copies[i];
            }
        }
        return nullptr;
    };
    for (GameObject* copy : copies) {
        if (auto* emitter = dynamic_cast<ObjectEmitter*>(copy)) {
            emitter->remapReferences(sources, copies);
        } else if (auto* linker = dynamic_cast<LinkerObject*>(copy)) {
            for (int32_t end : {0, 1}) {
                if (GameObject* target = copyOf(linker->linkedObject(end))) {
                    linker->setLinkedObject(end, target);
                }
            }
        }
    }
}

void registerMachineryClasses() {
    registerObjectCreator(ObjectType::KeyframeCamera, [](int32_t) { return new KeyframeCamera(); });
    registerObjectCreator(ObjectType::ObjectEmitter, [](int32_t) { return new ObjectEmitter(); });
    registerObjectCreator(ObjectType::LinkerObject, [](int32_t) { return new LinkerObject(); });
    World::machineryObjectRemoved = &objectRemoved;
    World::machineryClearing = &clearing;
    LevelFile::afterLoadHooks().captureLinkerOffsets = [](World& world) {
        captureLinkerOffsets(world.m_linkers.all);
    };
    SignalSystem::Trigger::hasEmitted = &spawnedBy;
    SignalSystem::TriggerArea::spawnedBy = &spawnedBy;
}

} // namespace q
