// The layout reader on arbitrary bytes: the format decoder, then the whole reader with the shared
// loaders (nodes, sprites, labels, menus, particles, embedded documents named inside) in an empty
// data folder, with GL as the no-op table. A decoded document must also encode again.
#include "engine/core/base/PoolManager.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/textures/Image.h"
#include "engine/scene/textures/TextureCache.h"
#include "ui/reader/LayoutFileCache.h"
#include "ui/reader/LayoutFormat.h"
#include "ui/reader/LayoutLoaderRegistry.h"
#include "ui/reader/LayoutReader.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Image::setMaxSide(1024);
    engine::ui::LayoutReader::resolutionScale = 2.0f;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const unsigned char> bytes(data, size);
    engine::ui::LayoutReadResult result = engine::ui::readLayoutDocument(bytes);
    if (result.document) {
        // What was read is written again, and that reads back to the same bytes.
        const std::vector<unsigned char> written = engine::ui::writeLayoutDocument(*result.document);
        engine::ui::LayoutReadResult again = engine::ui::readLayoutDocument(written);
        if (!again.document || engine::ui::writeLayoutDocument(*again.document) != written)
            __builtin_trap();
    }
    // Without a director there is no action manager: timelines are built but do not run.
    auto* reader = new engine::ui::LayoutReader(engine::ui::LayoutLoaderRegistry::shared());
    reader->readDocument(bytes, nullptr, engine::Size(1136, 640));
    reader->release();
    engine::ui::clearLayoutFileCache();
    engine::SpriteFrameCache::destroyInstance();
    engine::TextureCache::destroyInstance();
    engine::PoolManager::instance()->pop();
    return 0;
}
