// The CCZ container reader on arbitrary bytes (read from a file, as textures are): the header's
// fields, the payload length it claims and the zlib stream behind it. A small output cap makes the
// cap's path reachable.
#include "engine/core/files/FileUtils.h"
#include "engine/core/files/ZipUtils.h"
#include "fuzz/FuzzTempFolder.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr unsigned long kCczCap = 1ul << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = FuzzTempFolder::write("data.ccz", data, size);
    engine::FileUtils::instance()->purgeCachedEntries();
    const std::optional<engine::Data> out = engine::ZipUtils::inflateCCZFile(path, kCczCap);
    if (out) {
        // The payload has the length the header gives (big-endian at byte 12).
        unsigned long claimed = (unsigned long)data[12] << 24 | data[13] << 16 | data[14] << 8 | data[15];
        if (out->size() != claimed || claimed > kCczCap)
            __builtin_trap();
        volatile unsigned sum = 0;
        for (size_t i = 0; i < out->size(); ++i)
            sum = sum + out->data()[i];
    }
    return 0;
}
