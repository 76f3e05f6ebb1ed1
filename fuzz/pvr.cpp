// The PVR container reader (version 2 and 3 headers, level split) and the PVRTC 4-bit decoder on
// arbitrary bytes; no GL is involved.
#include "engine/scene/textures/Image.h"
#include "engine/scene/textures/TexturePVR.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Image::setMaxSide(2048); // the largest level the reader accepts, as under GL
    engine::TexturePVR::disableUnsupportedPVRFormats(false, true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto* pvr = new engine::TexturePVR();
    bool parsed = pvr->unpackV2(data, size);
    if (!parsed) {
        pvr->release();
        pvr = new engine::TexturePVR();
        parsed = pvr->unpackV3(data, size);
    }
    if (parsed) {
        const engine::PVRPixelFormatInfo* info = pvr->getFormatInfo();
        uint32_t width = pvr->getWidth(), height = pvr->getHeight();
        for (uint32_t i = 0; i < pvr->getNumberOfMipmaps(); ++i) {
            const engine::PVRMipmap& level = pvr->getMipmap(i);
            // Every level lies inside the input.
            if (level.address < data || level.address + level.length > data + size)
                __builtin_trap();
            if (info->internalFormat == 0x8C00 || info->internalFormat == 0x8C02) {
                size_t length = 0;
                auto rgba = engine::transcodePVRTC4(info->internalFormat, width, height, level.address,
                                                    level.length, &length);
                if (rgba && length != size_t(width) * height * 4)
                    __builtin_trap();
            } else if (!info->compressed) {
                // What the upload would read.
                volatile unsigned sum = 0;
                uint64_t bytes = (uint64_t(width) * height * info->bitsPerPixel + 7) / 8;
                for (uint64_t b = 0; b < bytes; b += 97)
                    sum = sum + level.address[b];
                if (bytes > level.length)
                    __builtin_trap();
            }
            width = width > 1 ? width / 2 : 1;
            height = height > 1 ? height / 2 : 1;
        }
    }
    pvr->release();
    return 0;
}
