// The inflation wrapper on arbitrary bytes: zlib or gzip streams from memory, growing the buffer from
// a small first guess, and a gzip file. A small output cap makes the cap's path reachable.
#include "engine/core/files/ZipUtils.h"
#include "fuzz/FuzzTempFolder.h"

#include <cstddef>
#include <cstdint>
#include <zlib.h>

namespace {

constexpr unsigned long kCap = 1ul << 20;

// Reads every output byte, so that the sanitiser sees a buffer shorter than its reported length.
void touch(const unsigned char* buffer, unsigned long length) {
    volatile unsigned sum = 0;
    for (unsigned long i = 0; i < length; ++i)
        sum = sum + buffer[i];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    unsigned char* out = nullptr;
    unsigned long length = 0;
    if (engine::ZipUtils::inflateMemoryWithHint(data, size, &out, &length, 16, kCap) == Z_OK) {
        if (!out || length > kCap)
            __builtin_trap();
        touch(out, length);
    }
    delete[] out;

    long fileLength =
        engine::ZipUtils::inflateGZipFile(FuzzTempFolder::write("data.gz", data, size), &out, kCap);
    if (fileLength >= 0) {
        if (!out || static_cast<unsigned long>(fileLength) > kCap)
            __builtin_trap();
        touch(out, static_cast<unsigned long>(fileLength));
    } else if (out) {
        __builtin_trap();
    }
    delete[] out;
    return 0;
}
