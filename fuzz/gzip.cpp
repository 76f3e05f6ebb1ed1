// The inflation wrapper on arbitrary bytes: zlib or gzip streams from memory, growing the buffer from
// a small first guess, and a gzip file. A small output cap makes the cap's path reachable.
#include "engine/core/files/ZipUtils.h"
#include "fuzz/FuzzTempFolder.h"

#include <cstddef>
#include <cstdint>
#include <zlib.h>

namespace {

constexpr unsigned long kInflateCap = 1ul << 20;

// Reads every output byte, so that the sanitiser sees a buffer shorter than its reported length.
void touch(const unsigned char* buffer, unsigned long length) {
    volatile unsigned sum = 0;
    for (unsigned long i = 0; i < length; ++i)
        sum = sum + buffer[i];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::Data out;
    if (engine::ZipUtils::inflateMemoryWithHint(data, size, &out, 16, kInflateCap) == Z_OK) {
        if (out.size() > kInflateCap)
            __builtin_trap();
        touch(out.data(), out.size());
    }

    const std::optional<engine::Data> file =
        engine::ZipUtils::inflateGZipFile(FuzzTempFolder::write("data.gz", data, size), kInflateCap);
    if (file) {
        if (file->size() > kInflateCap)
            __builtin_trap();
        touch(file->data(), file->size());
    }
    return 0;
}
