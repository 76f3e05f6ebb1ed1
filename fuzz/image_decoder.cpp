// One decoder of engine::Image on arbitrary bytes: the build compiles this file once per image
// format, naming the format in FUZZ_IMAGE_TYPE (Png, Jpeg or Tiff).
//
// The decoders run at their production limits (sides up to 65535, the default pixel budget), so
// the fuzzer sees what a shipped game would allocate; scripts/fuzz runs the target with
// -malloc_limit_mb=256, which an image inside the budget stays far below (64 MiB of RGBA plus
// the decoder's own buffers), and a header that slips past the budget trips.
#include "engine/core/base/EngineLog.h"
#include "engine/scene/textures/Image.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::setEngineLogSink([](const char*) {}); // decoder complaints would flood the output
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1u << 20)
        return 0;
    auto* image = new engine::Image();
    if (image->initWithImageData(data, static_cast<int>(size), engine::ImageType::FUZZ_IMAGE_TYPE, 0, 0, 8)) {
        // Every decoded byte must be readable and the size must match the flags.
        size_t expected = size_t(image->getWidth()) * image->getHeight() * (image->hasAlpha() ? 4 : 3);
        if (image->getDataLength() != expected)
            __builtin_trap();
        volatile unsigned sum = 0;
        for (size_t i = 0; i < image->getDataLength(); i += 61)
            sum = sum + image->getData()[i];
    }
    image->release();
    return 0;
}
