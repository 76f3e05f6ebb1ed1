// A downloaded or cached level thumbnail on arbitrary bytes, decoded into a texture as the cards of
// the community and the multiplayer lobby decode it, under limits drawn from the input's first
// four bytes (the byte limit, the longest side and the pixel budget, each from small to the
// cards' own) and once under the cards' own limits. A picture that comes back as a texture is a
// JPEG or PNG within every limit it was decoded under.
#include "menus/common/RemoteThumbnail.h"

#include "fuzz/FuzzScene.h"

#include "engine/core/base/EngineLog.h"
#include "engine/scene/textures/Image.h"
#include "engine/scene/textures/Texture2D.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

void decodeWithin(const unsigned char* bytes, size_t size, const RemoteThumbnail::Limits& limits) {
    const engine::Texture2D* texture = RemoteThumbnail::decode(bytes, size, limits);
    if (!texture)
        return;
    const engine::ImageType type = engine::Image::sniffType(bytes, size);
    const uint64_t wide = texture->getPixelsWide();
    const uint64_t high = texture->getPixelsHigh();
    if (size > limits.maxBytes || (type != engine::ImageType::Jpeg && type != engine::ImageType::Png) ||
        wide == 0 || high == 0 || wide > limits.maxSide || high > limits.maxSide ||
        wide * high > limits.pixelBudget)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::setEngineLogSink([](const char*) {});
    FuzzScene::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4)
        return 0;
    // A heap copy of exactly the picture, so that AddressSanitizer sees a read past it.
    const size_t length = size - 4;
    std::unique_ptr<unsigned char[]> picture(new unsigned char[length ? length : 1]);
    std::copy(data + 4, data + size, picture.get());
    RemoteThumbnail::Limits drawn;
    drawn.maxBytes = size_t{data[0]} * 2048 + 1;
    drawn.maxSide = uint32_t{data[1]} * 4 + 1;
    drawn.pixelBudget = uint64_t{data[2]} * uint64_t{data[3]} * 16 + 1;
    decodeWithin(picture.get(), length, drawn);
    decodeWithin(picture.get(), length, RemoteThumbnail::Limits{});
    // The frame drains the autorelease pool, which lets the textures go.
    FuzzScene::frame(1.0f / 60.0f);
    return 0;
}
