// The level reader on arbitrary bytes, chunked (compressed or not) or in the older three-letter
// format, through the level container, with the sample data's definitions loaded as the game loads
// them (obstacles, shape lists, items, gameplay) and every class the launch registers, the real
// avatars among them: first in validate-only mode, then a full load into a headless world. Whatever
// the bytes, the read stays inside them and ends; a level that was read can be saved, started (reset)
// and run for two seconds of play with input drawn from the bytes, and the world can be cleared and
// destroyed.
#include "FuzzGameData.h"

#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "platform/Clock.h"
#include "services/bytes/ByteBuffer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    loadSampleDefinitions();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A heap copy of exactly the input, so that AddressSanitizer sees a read past it.
    std::unique_ptr<uint8_t[]> content(new uint8_t[size ? size : 1]);
    std::copy(data, data + size, content.get());
    NullWorldRenderer renderer;
    platform::FakeClock clock;
    World world(nullptr, &renderer, nullptr);
    world.setStepClock(&clock);
    ByteBuffer validate(content.get(), size);
    world.m_level->load(validate, true);
    ByteBuffer bytes(content.get(), size);
    if (world.m_level->load(bytes, false) == 0 && world.m_physicsWorld) {
        ByteBuffer saved;
        LevelFile::save(world, world.m_levelObjects, saved, true);
        playSeededTicks(world, data, size, 120);
    }
    world.clearObjects(false);
    return 0;
}
