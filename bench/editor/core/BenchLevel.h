#pragma once

// The editor benchmarks' level: static boxes of the picking's four kinds at random places over the
// level's length, in rows up to its height, built the same on every run.
#include "game/objects/core/ObjectTypes.h"
#include "game/world/core/World.h"
#include "tools/common/AllocationCounter.h"
#include "tools/common/StandInWorld.h"

#include <cstdint>
#include <vector>

namespace editor_bench {

// A small generator of its own, so that every run builds the same level.
struct BenchRandom {
    uint32_t state = 12345u;
    float next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f;
    }
};

// Adds `count` boxes to the world; with wideEveryThird every third is a long slab. The objects, in the
// order added.
inline std::vector<q::GameObject*> fillLevel(World& world, BenchRandom& random, int count, float length,
                                             float height, bool wideEveryThird) {
    const int32_t types[4] = {q::ObjectType::Obstacle, q::ObjectType::Item, q::ObjectType::Trigger,
                              q::ObjectType::BlackFiller};
    std::vector<q::GameObject*> objects;
    objects.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const float x = random.next() * length;
        const float y = random.next() * height;
        const int32_t type = types[i % 4];
        tools::StandInBody* object =
            wideEveryThird && i % 3 == 0
                ? new tools::StandInBody(type, b2_staticBody, 0.2f + random.next() * 2.0f,
                                         0.2f + random.next())
                : new tools::StandInBody(type, b2_staticBody, 0.3f + random.next() * 0.5f,
                                         0.3f + random.next() * 0.5f);
        object->setPlacementAll(q::Position{x, y, 0.0f}, 0.0f, 1.0f, 1.0f);
        object->createBody(q::Position{x, y, 0.0f}, 0.0f);
        world.addObject(object, true, false);
        objects.push_back(object);
    }
    return objects;
}

// Heap allocations so far: operator new and malloc, through which the physics world takes its memory.
inline long allocationsSoFar() {
    return tools::heapAllocations() + tools::mallocCalls();
}

} // namespace editor_bench
