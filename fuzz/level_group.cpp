// The group and template readers on arbitrary bytes, as the editor meets them: a sample level is
// loaded first (the sample data's level 1, or the level QUILLOW_BASE_LEVEL names: the co-op and
// versus targets merge into those levels; with the definitions loaded as the game loads them), then
// the bytes are merged into it as a group file (at an offset, into a new group), as a background
// template and as a foreground template. Whatever the bytes, each read stays inside them and ends;
// the merged level can be saved, started (reset) and run for a second of play with input drawn from
// the bytes, and the world can be cleared and destroyed.
#include "FuzzGameData.h"

#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/ObjectGroup.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "platform/Clock.h"
#include "services/bytes/ByteBuffer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> g_baseLevel;

enum class Merge { Group, Background, Foreground };

void mergeInto(Merge merge, const uint8_t* data, size_t size) {
    NullWorldRenderer renderer;
    platform::FakeClock clock;
    World world(nullptr, &renderer, nullptr);
    world.setStepClock(&clock);
    ByteBuffer level(g_baseLevel.data(), g_baseLevel.size());
    if (g_baseLevel.empty() || world.m_level->load(level, false) != 0) {
        world.clearObjects(false);
        return;
    }
    // A heap copy of exactly the input, so that AddressSanitizer sees a read past it.
    std::unique_ptr<uint8_t[]> content(new uint8_t[size ? size : 1]);
    std::copy(data, data + size, content.get());
    ByteBuffer bytes(content.get(), size);
    int32_t result = 1;
    if (merge == Merge::Group) {
        result =
            LevelFile::loadGroup(world, q::Position{12.0f, 1.5f, 0.0f}, bytes, world.m_groups->createGroup());
    } else if (merge == Merge::Background) {
        result = LevelFile::loadBackgroundTemplate(world, bytes);
    } else {
        result = LevelFile::loadForegroundTemplate(world, bytes);
    }
    if (result == 0 && world.m_physicsWorld) {
        ByteBuffer saved;
        LevelFile::save(world, world.m_levelObjects, saved, true);
    }
    playSeededTicks(world, data, size, 60);
    world.clearObjects(false);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    loadSampleDefinitions();
#ifdef QUILLOW_SAMPLE_DATA
#ifndef QUILLOW_BASE_LEVEL
#define QUILLOW_BASE_LEVEL "level1.dat"
#endif
    std::ifstream in(std::string(QUILLOW_SAMPLE_DATA) + "/levels/" QUILLOW_BASE_LEVEL, std::ios::binary);
    g_baseLevel.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
#endif
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (Merge merge : {Merge::Group, Merge::Background, Merge::Foreground})
        mergeInto(merge, data, size);
    return 0;
}
