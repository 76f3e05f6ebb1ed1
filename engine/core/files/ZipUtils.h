#pragma once

#include "engine/core/files/Data.h"

#include <optional>
#include <string>

namespace engine {

// Inflated data never grows past this many bytes unless the caller gives its own
// cap: enough for the largest texture with all its mipmap levels.
constexpr unsigned long kInflateLimit = 128ul << 20;

// Inflation of zlib and gzip data, and the CCZ texture container. Every
// inflation fails once its output would pass `outCap` bytes.
class ZipUtils {
public:
    // Inflates a zlib or gzip stream (the header tells which), starting with a
    // buffer of `outLengthHint` bytes and doubling it. Returns zlib's code: Z_OK
    // with the bytes in `out`, Z_DATA_ERROR for a damaged or cut stream,
    // Z_BUF_ERROR when the output would pass the cap; `out` is empty on failure.
    static int inflateMemoryWithHint(const unsigned char* in, unsigned long inLength, Data* out,
                                     unsigned long outLengthHint, unsigned long outCap = kInflateLimit);
    // The inflated bytes; no value on any failure.
    static std::optional<Data> inflateMemory(const unsigned char* in, unsigned long inLength,
                                             unsigned long outCap = kInflateLimit);
    // A gzip file by full path: the inflated bytes; no value on any failure.
    static std::optional<Data> inflateGZipFile(const std::string& path, unsigned long outCap = kInflateLimit);
    // A CCZ file by resource name: the payload; no value on any failure. Only the
    // plain form ("CCZ!", version 0 to 2, zlib) is read; the encrypted form is
    // refused.
    static std::optional<Data> inflateCCZFile(const std::string& filename,
                                              unsigned long outCap = kInflateLimit);
};

} // namespace engine
