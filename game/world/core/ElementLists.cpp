/*
 * Keeps the element families' hooks in one list sorted by order and runs each kind of hook by
 * walking that list from the lowest order up. The run functions iterate the list itself, so a hook
 * must not call install or clear during a run: that would invalidate the iteration. The other
 * functions work on the element lists the caller passes in and keep no state.
 */
#include "game/world/core/ElementLists.h"

#include <algorithm>

namespace ElementLists {

namespace {

std::vector<Hooks>& hooks() {
    // Made at first use, so a family can install its hooks before this file's other statics would
    // be ready.
    static std::vector<Hooks> list;
    return list;
}

} // namespace

void reset(World& world, TypedObjectLists& lists, bool checkpointRestart, Sleep sleep) {
    lists.active.clear();
    for (q::GameObject* object : lists.all) {
        object->resetAtRestart(checkpointRestart);
        if (sleep == Sleep::InLayer) {
            world.deactivateLayerObject(object, true);
        } else {
            world.tagBody(object);
            world.deactivateObject(object);
        }
    }
}

void setVisible(const TypedObjectLists& lists, bool visible) {
    for (q::GameObject* object : lists.all) {
        object->setVisible(visible);
    }
}

int32_t indexOf(const ObjectList& list, const q::GameObject* object) {
    auto it = std::find(list.begin(), list.end(), object);
    return it == list.end() ? -1 : static_cast<int32_t>(it - list.begin());
}

q::GameObject* copyOf(const ObjectList& sources, const ObjectList& copies, const q::GameObject* object) {
    const int32_t index = indexOf(sources, object);
    // The index is checked for -1 before the cast, which would turn it into a huge size; a copies
    // list shorter than the sources also gives null.
    if (index < 0 || static_cast<size_t>(index) >= copies.size()) {
        return nullptr;
    }
    return copies[static_cast<size_t>(index)];
}

void install(const Hooks& added) {
    std::vector<Hooks>& list = hooks();
    std::erase_if(list, [&added](const Hooks& h) { return h.order == added.order; });
    // The erase above leaves no equal order. With 10, 40 and 70 installed, a new 50 goes before
    // 70, while a new 40 takes the old one's place.
    auto at = std::upper_bound(list.begin(), list.end(), added.order,
                               [](int32_t order, const Hooks& h) { return order < h.order; });
    list.insert(at, added);
}

void clear() {
    hooks().clear();
}

const std::vector<Hooks>& installed() {
    return hooks();
}

void runTick(World& world, const KeepSet& physicsKeep, const KeepSet& layerKeep) {
    for (const Hooks& h : hooks()) {
        // A family may leave hooks unset, and calling an empty std::function throws.
        if (h.tick) {
            h.tick(world, physicsKeep, layerKeep);
        }
    }
}

void runReset(World& world, uint32_t resetFlags, bool checkpointRestart) {
    for (const Hooks& h : hooks()) {
        if (h.reset) {
            h.reset(world, resetFlags, checkpointRestart);
        }
    }
}

void runObjectRemoved(World& world, q::GameObject* removed) {
    for (const Hooks& h : hooks()) {
        if (h.objectRemoved) {
            h.objectRemoved(world, removed);
        }
    }
}

void runObjectAdded(World& world, q::GameObject* added) {
    for (const Hooks& h : hooks()) {
        if (h.objectAdded) {
            h.objectAdded(world, added);
        }
    }
}

void runSnapshot(World& world) {
    for (const Hooks& h : hooks()) {
        if (h.snapshot) {
            h.snapshot(world);
        }
    }
}

void runInterpolate(World& world, float alpha, float oneMinusAlpha) {
    for (const Hooks& h : hooks()) {
        if (h.interpolate) {
            h.interpolate(world, alpha, oneMinusAlpha);
        }
    }
}

void runRemap(World& world, const ObjectList& sources, const ObjectList& copies) {
    for (const Hooks& h : hooks()) {
        if (h.remap) {
            h.remap(world, sources, copies);
        }
    }
}

} // namespace ElementLists
