#pragma once
// The level of many objects that the editor must keep up with, built in a world of its own: the
// frame's seven objects (two borders, three checkpoints, the end point) and slabs and crates in
// columns from x = 10 m on. The editor's benchmarks build it at any size; level-make writes the
// editor tests' 5,000-object level with it.
#include "game/elements/markers/Checkpoint.h"
#include "game/elements/markers/EndPoint.h"
#include "game/elements/obstacles/Obstacle.h"
#include "game/world/core/World.h"

#include <cstdint>

namespace tools {

inline void placeCrateLevel(World& world, int32_t count, int32_t rows) {
    constexpr int32_t kStoneSlab = 1;
    constexpr int32_t kPineCrate = 2;
    auto placed = [&world](q::GameObject* object, float x, float y) {
        object->setPlacementAll(q::Position{x, y, 0.0f}, 0.0f, 1.0f, 1.0f);
        world.addObject(object, true, true);
        return object;
    };
    const int32_t columns = (count - 7 + rows - 1) / rows;
    const float length = 20.0f + static_cast<float>(columns) * 1.2f;
    placed(new q::LevelBorderMarker(&world), 0.0f, 5.0f);
    const float checkpoints[3] = {5.0f, length / 2.0f, length};
    const q::Checkpoint::Role roles[3] = {q::Checkpoint::Start, q::Checkpoint::Middle, q::Checkpoint::End};
    for (int32_t i = 0; i < 3; ++i) {
        auto* made = static_cast<q::Checkpoint*>(placed(new q::Checkpoint(&world), checkpoints[i], 2.0f));
        made->role = roles[i];
        made->spawnX = checkpoints[i];
        made->spawnY = 1.25f;
    }
    placed(new q::EndPoint(&world), length, 5.0f);
    placed(new q::LevelBorderMarker(&world), length + 10.0f, 5.0f);
    for (int32_t i = 0; i < count - 7; ++i) {
        const float x = 10.0f + static_cast<float>(i / rows) * 1.2f;
        const float y = 0.5f + static_cast<float>(i % rows) * 1.5f;
        placed(new q::Obstacle(&world, i % 3 == 0 ? kStoneSlab : kPineCrate, q::Position{x, y, 0.0f}), x, y);
    }
}

} // namespace tools
