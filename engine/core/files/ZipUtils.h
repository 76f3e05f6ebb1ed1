#pragma once

#include <string>

namespace engine {

// Inflated data never grows past this many bytes unless the caller gives its own
// cap: enough for the largest texture with all its mipmap levels.
constexpr unsigned long kInflateLimit = 128ul << 20;

// Inflation of zlib and gzip data, and the CCZ texture container. Every result
// buffer is new (delete[] by the caller); every inflation fails once its output
// would pass `outCap` bytes.
class ZipUtils {
public:
    // Inflates a zlib or gzip stream (the header tells which), starting with a
    // buffer of `outLengthHint` bytes and doubling it. Returns zlib's code: Z_OK
    // with the buffer and its length, Z_DATA_ERROR for a damaged or cut stream,
    // Z_BUF_ERROR when the output would pass the cap.
    static int inflateMemoryWithHint(const unsigned char* in, unsigned long inLength, unsigned char** out,
                                     unsigned long* outLength, unsigned long outLengthHint,
                                     unsigned long outCap = kInflateLimit);
    // The inflated length, or 0 with a null buffer on any failure.
    static unsigned long inflateMemory(const unsigned char* in, unsigned long inLength, unsigned char** out,
                                       unsigned long outCap = kInflateLimit);
    // A gzip file by full path: the inflated length, or -1 with a null buffer.
    static long inflateGZipFile(const std::string& path, unsigned char** out,
                                unsigned long outCap = kInflateLimit);
    // A CCZ file by resource name: the payload length, or -1 with a null buffer.
    // Only the plain form ("CCZ!", version 0 to 2, zlib) is read; the encrypted
    // form is refused.
    static long inflateCCZFile(const std::string& filename, unsigned char** out,
                               unsigned long outCap = kInflateLimit);
};

} // namespace engine
