#include "engine/core/files/ZipUtils.h"

#include "engine/core/files/ByteCursor.h"
#include "engine/core/files/FileUtils.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <span>

namespace engine {

namespace {

constexpr unsigned long kMemoryHint = 256 * 1024;
constexpr unsigned long kGzipChunk = 512 * 1024;

// Room for one byte more than the cap, so that an overrun shows; zlib and the
// gzip reader take lengths as int.
unsigned long bufferLimit(unsigned long outCap) {
    return std::min<unsigned long>(outCap, INT_MAX - 1) + 1;
}

// A new block of `newSize` bytes holding the first `used` bytes of `old`, which
// is freed; null when the allocation fails.
unsigned char* resized(unsigned char* old, unsigned long used, unsigned long newSize) {
    auto* fresh = new (std::nothrow) unsigned char[newSize];
    if (fresh && used)
        std::memcpy(fresh, old, used);
    delete[] old;
    return fresh;
}

} // namespace

int ZipUtils::inflateMemoryWithHint(const unsigned char* in, unsigned long inLength, unsigned char** out,
                                    unsigned long* outLength, unsigned long outLengthHint,
                                    unsigned long outCap) {
    *out = nullptr;
    *outLength = 0;
    if (inLength > UINT_MAX)
        return Z_BUF_ERROR;
    const unsigned long limit = bufferLimit(outCap);
    unsigned long size = std::clamp<unsigned long>(outLengthHint, 1, limit);
    unsigned char* buffer = new (std::nothrow) unsigned char[size];
    if (!buffer)
        return Z_MEM_ERROR;

    z_stream stream{};
    stream.next_in = const_cast<Bytef*>(in);
    stream.avail_in = static_cast<uInt>(inLength);
    stream.next_out = buffer;
    stream.avail_out = static_cast<uInt>(size);
    int err = inflateInit2(&stream, 15 + 32); // zlib or gzip header
    if (err != Z_OK) {
        delete[] buffer;
        return err;
    }
    for (;;) {
        err = inflate(&stream, Z_NO_FLUSH);
        if (err == Z_STREAM_END)
            break;
        if (err == Z_NEED_DICT)
            err = Z_DATA_ERROR;
        if (err != Z_OK && err != Z_BUF_ERROR)
            break;
        if (stream.avail_out == 0) {
            if (size >= limit) {
                err = Z_BUF_ERROR; // more output than the cap allows
                break;
            }
            unsigned long newSize = std::min(size * 2, limit);
            buffer = resized(buffer, size, newSize);
            if (!buffer) {
                err = Z_MEM_ERROR;
                break;
            }
            stream.next_out = buffer + size;
            stream.avail_out = static_cast<uInt>(newSize - size);
            size = newSize;
        } else if (stream.avail_in == 0 || err == Z_BUF_ERROR) {
            err = Z_DATA_ERROR; // the input ended inside the stream
            break;
        }
    }
    const unsigned long produced = size - stream.avail_out;
    inflateEnd(&stream);
    if (err != Z_STREAM_END || produced > outCap) {
        delete[] buffer;
        return err == Z_STREAM_END ? Z_BUF_ERROR : err;
    }
    *out = buffer;
    *outLength = produced;
    return Z_OK;
}

unsigned long ZipUtils::inflateMemory(const unsigned char* in, unsigned long inLength, unsigned char** out,
                                      unsigned long outCap) {
    unsigned long length = 0;
    int err = inflateMemoryWithHint(in, inLength, out, &length, kMemoryHint, outCap);
    if (err != Z_OK || !*out) {
        delete[] * out;
        *out = nullptr;
        return 0;
    }
    return length;
}

long ZipUtils::inflateGZipFile(const std::string& path, unsigned char** out, unsigned long outCap) {
    *out = nullptr;
    gzFile file = gzopen(FileUtils::systemPath(path).c_str(), "rb");
    if (!file)
        return -1;
    const unsigned long limit = bufferLimit(outCap);
    unsigned long chunk = kGzipChunk;
    unsigned long size = std::min(chunk, limit);
    unsigned long total = 0;
    unsigned char* buffer = new (std::nothrow) unsigned char[size];
    bool ok = buffer != nullptr;
    while (ok) {
        const unsigned long room = size - total;
        int read = gzread(file, buffer + total, static_cast<unsigned>(room));
        if (read < 0) {
            ok = false;
            break;
        }
        total += static_cast<unsigned long>(read);
        if (static_cast<unsigned long>(read) < room)
            break; // the end of the data
        if (size >= limit) {
            ok = false; // more output than the cap allows
            break;
        }
        chunk *= 2;
        unsigned long newSize = std::min(size + chunk, limit);
        buffer = resized(buffer, total, newSize);
        ok = buffer != nullptr;
        size = newSize;
    }
    // A cut or damaged stream ends the reads early without a negative count.
    int errnum = Z_OK;
    gzerror(file, &errnum);
    gzclose(file);
    if (!ok || errnum != Z_OK || total > outCap) {
        delete[] buffer;
        return -1;
    }
    *out = buffer;
    return static_cast<long>(total);
}

long ZipUtils::inflateCCZFile(const std::string& filename, unsigned char** out, unsigned long outCap) {
    *out = nullptr;
    unsigned long fileLength = 0;
    unsigned char* data = FileUtils::instance()->getFileData(filename, "rb", &fileLength);
    long result = -1;
    // Header: signature, compression type (0 = zlib), version, reserved, then the
    // payload length; all big-endian. "CCZp" (encrypted) is not read.
    ByteCursor file(data, fileLength);
    const bool hasSignature = file.expect("CCZ!");
    const uint16_t compression = file.u16be();
    const uint16_t version = file.u16be();
    file.u32be(); // reserved
    const uint32_t length = file.u32be();
    std::span<const unsigned char> payload = file.bytes(file.remaining());
    if (!file.failed() && hasSignature && compression == 0 && version <= 2) {
        unsigned char* buffer = length <= outCap ? new (std::nothrow) unsigned char[length] : nullptr;
        uLongf inflated = length;
        if (buffer && uncompress(buffer, &inflated, payload.data(), payload.size()) == Z_OK &&
            inflated == length) {
            *out = buffer;
            result = static_cast<long>(length);
        } else {
            delete[] buffer;
        }
    }
    delete[] data;
    return result;
}

} // namespace engine
