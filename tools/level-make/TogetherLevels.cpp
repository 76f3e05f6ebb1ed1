#include "tools/level-make/TogetherLevels.h"

#include "game/elements/markers/Checkpoint.h"
#include "game/elements/markers/EndPoint.h"
#include "game/elements/obstacles/Obstacle.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "services/bytes/ByteBuffer.h"
#include "tools/level-make/LevelMissions.h"
#include "tools/level-make/Sky.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace together {

struct TogetherLevel {
    int32_t number;
    const char* name;
    int32_t mode; // 1 multiplayer, 2 co-op
    int32_t timeOfDay;
    std::vector<float> checkpoints; // x of each, the first the start, the last the end
};

const TogetherLevel togetherLevels[] = {
    {201, "SKY RACE", 1, 0, {16.0f, 70.0f, 140.0f}},
    {101, "TWO WINGS", 2, 0, {16.0f, 60.0f, 120.0f}},
};

constexpr int32_t kStoneSlab = 1;

template <typename T> T* place(World& world, T* object, float x, float y) {
    object->setPlacementAll(q::Position{x, y, 0.0f}, 0.0f, 1.0f, 1.0f);
    world.addObject(object, true, true);
    return object;
}

bool writeTogetherLevel(const TogetherLevel& level, const std::filesystem::path& folder, bool compress) {
    NullWorldRenderer renderer;
    auto* info = new LevelInfo(timeOfDayFrom(level.timeOfDay));
    // The checkpoints made while the mode is set get their starts; the level's settings keep it.
    info->setMode(gameModeFrom(level.mode));
    info->setMissions(missionsOfLevel(level.number));
    World world(nullptr, &renderer, info);
    world.m_random.seed(1);
    world.m_level->setName(level.name);
    const float first = level.checkpoints.front();
    const float last = level.checkpoints.back();
    place(world, new q::LevelBorderMarker(&world), first - 16.0f, 5.0f);
    for (size_t i = 0; i < level.checkpoints.size(); ++i) {
        const float x = level.checkpoints[i];
        auto* checkpoint = place(world, new q::Checkpoint(&world), x, 2.0f);
        const bool end = i + 1 == level.checkpoints.size();
        if (end) {
            // The end has no starts (taken away while it is still a middle checkpoint).
            checkpoint->setMultiplayerStarts(false);
        }
        checkpoint->role = i == 0 ? q::Checkpoint::Start : (end ? q::Checkpoint::End : q::Checkpoint::Middle);
        checkpoint->spawnX = x;
        checkpoint->spawnY = 1.25f;
        // Players 2 to 4 start 4 m apart behind the checkpoint: the camera starts behind the last
        // of them, which gives the players ahead a few seconds before it reaches them.
        for (size_t slot = 0; slot < checkpoint->multiplayerStarts.size(); ++slot) {
            q::MultiplayerStart* start = checkpoint->multiplayerStarts[slot];
            if (!start) {
                continue;
            }
            const float startX = x - 4.0f * static_cast<float>(slot + 1);
            start->setPlacementAll(q::Position{startX, 2.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
            start->spawnX = startX;
            start->spawnY = 1.25f;
        }
    }
    place(world, new q::EndPoint(&world), last, 5.0f);
    // A ground of slabs under the whole run.
    for (float x = first - 14.5f; x < last + 6.0f; x += 3.0f) {
        place(world, new q::Obstacle(&world, kStoneSlab, q::Position{x, -0.25f, 0.0f}), x, -0.25f);
    }
    place(world, new q::LevelBorderMarker(&world), last + 10.0f, 5.0f);
    addSky(world, level.timeOfDay, first - 16.0f, last + 10.0f);

    ByteBuffer bytes;
    if (LevelFile::save(world, world.m_levelObjects, bytes, compress) != 0) {
        std::fprintf(stderr, "level-make: level %d could not be written\n", level.number);
        return false;
    }
    const auto path = folder / ("level" + std::to_string(level.number) + ".dat");
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "level-make: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace together

bool writeTogetherLevels(const std::filesystem::path& folder, bool compress) {
    for (const together::TogetherLevel& level : together::togetherLevels) {
        if (!together::writeTogetherLevel(level, folder, compress)) {
            return false;
        }
    }
    return true;
}
