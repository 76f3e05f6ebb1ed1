// The level reader on arbitrary bytes, chunked (compressed or not) or in the older three-letter
// format, through the level container: first in validate-only mode, then a full load into a
// headless world with the classes the launch registers installed (the level logic's triggers,
// events, filters and value sources, the scenery, the obstacles, the portals and the lasers among
// them, with no obstacle definitions or shapes loaded) and the real avatars, so that both readers
// get past their object lists. Whatever the bytes, the read stays inside them and ends; a level that
// was read can be saved, started (reset) and run for two seconds of play, and the world can be
// cleared and destroyed.
#include "game/elements/markers/EndPoint.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/sim/GameRegistration.h"
#include "platform/Clock.h"
#include "services/bytes/ByteBuffer.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

void installClasses() {
    q::registerGameLibraries();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool installed = (installClasses(), true);
    (void)installed;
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
        LevelFile::save(world.m_levelObjects, saved, true);
        world.reset(ResetNewAttempt);
        world.setState(3);
        for (int32_t tick = 0; tick < 120; ++tick) {
            world.update(1.0f / 60.0f);
        }
    }
    world.clearObjects(false);
    return 0;
}
