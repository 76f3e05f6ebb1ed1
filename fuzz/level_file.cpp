// The level reader on arbitrary bytes, compressed or not, through the level container: first in
// validate-only mode, then a full load into a headless world with the marker and joint classes
// installed.
// Whatever the bytes, the read stays inside them, ends, and leaves a world that can be saved,
// cleared and destroyed.
#include "game/elements/markers/EndPoint.h"
#include "game/objects/base/ByteBuffer.h"
#include "game/objects/joints/JointKinds.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool installed = (q::registerMarkerClasses(), q::registerJointClasses(), true);
    (void)installed;
    // A heap copy of exactly the input, so that AddressSanitizer sees a read past it.
    std::unique_ptr<uint8_t[]> content(new uint8_t[size ? size : 1]);
    std::copy(data, data + size, content.get());
    NullWorldRenderer renderer;
    World world(nullptr, &renderer, nullptr);
    ByteBuffer validate(content.get(), size);
    world.m_level->load(validate, true);
    ByteBuffer bytes(content.get(), size);
    if (world.m_level->load(bytes, false) == 0 && world.m_physicsWorld) {
        ByteBuffer saved;
        LevelFile::save(world.m_levelObjects, saved, true);
    }
    world.clearObjects(false);
    return 0;
}
