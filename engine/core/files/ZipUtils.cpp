/*
 * Unpacks zlib and gzip data from memory, gzip files and CCZ files, each into one buffer whose
 * result may not exceed outCap bytes. The memory and gzip readers do not know the final size, so
 * they grow the buffer up to one byte past the cap; the CCZ reader allocates once from the length
 * in the header. Data is handed out only after the stream has ended without an error.
 */
#include "engine/core/files/ZipUtils.h"

#include "engine/core/files/ByteCursor.h"
#include "engine/core/files/FileUtils.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <span>
#include <utility>
#include <vector>

namespace engine {

namespace {

// Starting sizes only; the loops below grow the buffer when the output needs more.
constexpr unsigned long kMemoryHint = 256 * 1024;
constexpr unsigned long kGzipChunk = 512 * 1024;

// Room for one byte more than the cap, so that an overrun shows; zlib and the
// gzip reader take lengths as int.
unsigned long bufferLimit(unsigned long outCap) {
    // A cap of 100 gives 101. Taking the minimum first keeps the sum from passing INT_MAX.
    return std::min<unsigned long>(outCap, INT_MAX - 1) + 1;
}

} // namespace

int ZipUtils::inflateMemoryWithHint(const unsigned char* in, unsigned long inLength, Data* out,
                                    unsigned long outLengthHint, unsigned long outCap) {
    *out = Data();
    // avail_in is a uInt, so a longer input would be cut by the cast below.
    if (inLength > UINT_MAX)
        return Z_BUF_ERROR;
    const unsigned long limit = bufferLimit(outCap);
    std::vector<uint8_t> buffer;
    // At least one byte, since doubling a size of 0 would never grow the buffer.
    if (!resizeBytes(buffer, std::clamp<unsigned long>(outLengthHint, 1, limit)))
        return Z_MEM_ERROR;

    z_stream stream{};
    stream.next_in = const_cast<Bytef*>(in);
    stream.avail_in = static_cast<uInt>(inLength);
    stream.next_out = buffer.data();
    stream.avail_out = static_cast<uInt>(buffer.size());
    int err = inflateInit2(&stream, 15 + 32); // zlib or gzip header
    if (err != Z_OK)
        return err;
    for (;;) {
        err = inflate(&stream, Z_NO_FLUSH);
        if (err == Z_STREAM_END)
            break;
        // No preset dictionary is supplied here, so a stream that asks for one cannot be read.
        if (err == Z_NEED_DICT)
            err = Z_DATA_ERROR;
        // Z_BUF_ERROR only means that no progress was possible; more room may cure it, so it is
        // sorted out below.
        if (err != Z_OK && err != Z_BUF_ERROR)
            break;
        // Checked before the input, because zlib may still hold output when all input has been
        // taken.
        if (stream.avail_out == 0) {
            const unsigned long size = buffer.size();
            if (size >= limit) {
                err = Z_BUF_ERROR; // more output than the cap allows
                break;
            }
            if (!resizeBytes(buffer, std::min(size * 2, limit))) {
                err = Z_MEM_ERROR;
                break;
            }
            // Resizing may move the buffer, so the output pointer is set again, just past the
            // bytes already written.
            stream.next_out = buffer.data() + size;
            stream.avail_out = static_cast<uInt>(buffer.size() - size);
        } else if (stream.avail_in == 0 || err == Z_BUF_ERROR) {
            err = Z_DATA_ERROR; // the input ended inside the stream
            break;
        }
    }
    const unsigned long produced = buffer.size() - stream.avail_out;
    inflateEnd(&stream);
    // A stream can end exactly in the extra byte: with a cap of 100 and 101 bytes produced it did
    // finish, yet it is refused.
    if (err != Z_STREAM_END || produced > outCap)
        return err == Z_STREAM_END ? Z_BUF_ERROR : err;
    buffer.resize(produced);
    *out = Data(std::move(buffer));
    return Z_OK;
}

std::optional<Data> ZipUtils::inflateMemory(const unsigned char* in, unsigned long inLength,
                                            unsigned long outCap) {
    Data out;
    if (inflateMemoryWithHint(in, inLength, &out, kMemoryHint, outCap) != Z_OK)
        return std::nullopt;
    return out;
}

std::optional<Data> ZipUtils::inflateGZipFile(const std::string& path, unsigned long outCap) {
    // gzread passes a file without a gzip header through unchanged, so plain files are read as
    // well.
    gzFile file = gzopen(FileUtils::systemPath(path).c_str(), "rb");
    if (!file)
        return std::nullopt;
    const unsigned long limit = bufferLimit(outCap);
    unsigned long chunk = kGzipChunk;
    unsigned long total = 0;
    std::vector<uint8_t> buffer;
    bool ok = resizeBytes(buffer, std::min(chunk, limit));
    while (ok) {
        const unsigned long room = buffer.size() - total;
        int read = gzread(file, buffer.data() + total, static_cast<unsigned>(room));
        if (read < 0) {
            ok = false;
            break;
        }
        total += static_cast<unsigned long>(read);
        if (static_cast<unsigned long>(read) < room)
            break; // the end of the data
        if (buffer.size() >= limit) {
            ok = false; // more output than the cap allows
            break;
        }
        // The step doubles each time: the buffer goes from 512 KiB to 1.5 MiB, then 3.5 MiB, until
        // the limit stops it.
        chunk *= 2;
        ok = resizeBytes(buffer, std::min(buffer.size() + chunk, limit));
    }
    // A cut or damaged stream ends the reads early without a negative count.
    int errnum = Z_OK;
    // Has to come before gzclose, which frees the state that holds the error.
    gzerror(file, &errnum);
    gzclose(file);
    if (!ok || errnum != Z_OK || total > outCap)
        return std::nullopt;
    buffer.resize(total);
    return Data(std::move(buffer));
}

std::optional<Data> ZipUtils::inflateCCZFile(const std::string& filename, unsigned long outCap) {
    const std::optional<Data> file = FileUtils::instance()->getFileData(filename, "rb");
    // Header: signature, compression type (0 = zlib), version, reserved, then the
    // payload length; all big-endian. "CCZp" (encrypted) is not read.
    ByteCursor cursor(file ? file->data() : nullptr, file ? file->size() : 0);
    // The reads follow the header's layout, so their order matters; the results are judged
    // together afterwards.
    const bool hasSignature = cursor.expect("CCZ!");
    const uint16_t compression = cursor.u16be();
    const uint16_t version = cursor.u16be();
    cursor.u32be(); // reserved
    const uint32_t length = cursor.u32be();
    std::span<const unsigned char> payload = cursor.bytes(cursor.remaining());
    if (!file || cursor.failed() || !hasSignature || compression != 0 || version > 2)
        return std::nullopt;
    std::vector<uint8_t> buffer;
    // The length comes from the file, so it is held against the cap before any memory is
    // requested.
    if (length > outCap || !resizeBytes(buffer, length))
        return std::nullopt;
    uLongf inflated = length;
    // uncompress stores the real size in inflated. A header that says 100 over a stream of 90
    // bytes is refused, and so is a longer stream, which does not fit.
    if (uncompress(buffer.data(), &inflated, payload.data(), payload.size()) != Z_OK || inflated != length)
        return std::nullopt;
    return Data(std::move(buffer));
}

} // namespace engine
