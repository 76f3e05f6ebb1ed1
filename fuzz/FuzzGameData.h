#pragma once

// The sample data's definitions, loaded as the launch and the splash's preload load them, for the
// targets that run levels: the game's classes, every definition file through the game data
// (gameplay, obstacles, items, ...), the shape lists in the shape cache and the obstacles' anchors.
// Also input drawn from a seed for the players, written into the input table as the input layer
// would.
#include "engine/core/files/FileUtils.h"
#include "game/objects/obstacles/ObstacleDefinition.h"
#include "game/world/core/World.h"
#include "game/world/physics/ShapeCache.h"
#include "game/world/sim/GameRegistration.h"
#include "game/world/sim/InputRecorder.h"
#include "services/bytes/RandomGenerator.h"
#include "services/gamedata/GameData.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Once per process. Without the sample data (not built) the game data stays empty and the levels
// run without definitions.
inline void loadSampleDefinitions() {
#ifdef QUILLOW_SAMPLE_DATA
    engine::FileUtils::instance()->setSearchPaths({std::string(QUILLOW_SAMPLE_DATA) + "/"});
#endif
    q::registerGameLibraries();
    if (!GameData::instance()->load())
        return;
    checkEdgeIds();
    ShapeCache& shapes = ShapeCache::instance();
    shapes.clear();
    const struct {
        const char* file;
        const char* prefix;
    } lists[] = {{"collisionmodels.plist", ""},
                 {"common.plist", ""},
                 {"tools.plist", ""},
                 {"collisionmodels-dawn.plist", "dawn-"},
                 {"collisionmodels-day.plist", "day-"},
                 {"collisionmodels-dusk.plist", "dusk-"},
                 {"collisionmodels-night.plist", "night-"}};
    for (const auto& list : lists)
        shapes.loadBodies(list.file, list.prefix);
    q::storeObstacleDefinitionsRoot();
    q::setObstacleAnchorLookup([](const std::string& name, bool mirrored) {
        return ShapeCache::instance().anchorPoint(name, mirrored);
    });
}

// A seed taken from the input's bytes, so that each input plays the same way every time.
inline uint32_t seedOf(const uint8_t* data, size_t size) {
    uint32_t seed = 2166136261u;
    for (size_t i = 0; i < size; ++i)
        seed = (seed ^ data[i]) * 16777619u;
    return seed;
}

// One frame of live input for every player: now and then a held slot of a group flips, a pulse
// comes, or the group's analogue slot flips between released and half pressed.
inline void drawInputs(RandomGenerator& random, InputRecorder& recorder, int32_t players) {
    for (int32_t i = 0; i < players; ++i) {
        for (int32_t group = 0; group < InputRecorder::frameValues; ++group) {
            float& held = recorder.input(3 * group, i);
            if (random.nextInt(24) == 0)
                held = held > 0.0f ? 0.0f : 1.0f;
            if (random.nextInt(90) == 0)
                recorder.input(3 * group + 1, i) = 1.0f;
            float& analogue = recorder.input(3 * group + 2, i);
            if (random.nextInt(60) == 0)
                analogue = analogue > 0.0f ? 0.0f : 0.5f;
        }
    }
}

// A new attempt of the loaded world, played for `ticks` frames of input drawn from the input's bytes.
inline void playSeededTicks(World& world, const uint8_t* data, size_t size, int32_t ticks) {
    world.reset(ResetNewAttempt);
    world.setState(PlayState::Playing);
    RandomGenerator input(seedOf(data, size));
    for (int32_t tick = 0; tick < ticks; ++tick) {
        drawInputs(input, world.inputRecorder(), static_cast<int32_t>(world.m_activePlayers.size()));
        world.update(1.0f / 60.0f);
    }
}
