#include "online/content/LevelBytesCheck.h"

#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "services/bytes/ByteBuffer.h"

bool levelReadsWhole(const uint8_t* bytes, size_t length) {
    if (!bytes || length == 0 || length > UINT32_MAX) {
        return false;
    }
    // The container's own check looks at the first chunk only: the whole level is read into a world
    // of its own, so that a record damaged further on is found before the bytes are kept or played.
    World* const current = World::instance();
    int32_t result = 1;
    {
        NullWorldRenderer renderer;
        World scratch(nullptr, &renderer, new LevelInfo());
        ByteBuffer buffer(bytes, length);
        result = scratch.m_level->load(buffer, true);
        if (result == 0) {
            ByteBuffer again(bytes, length);
            result = scratch.m_level->load(again, false);
        }
    }
    if (current) {
        current->makeCurrent();
    }
    return result == 0;
}
