/*
 * Compresses known bytes into zlib, gzip and CCZ streams and checks that ZipUtils gives back
 * exactly those bytes, or nothing at all when a stream is cut, damaged, mislabelled or larger than
 * its cap. pattern makes the payload, deflateBytes compresses it and ccz can put a container
 * header in front. Memory tests then go through inflated, while file tests write the stream into a
 * TempTree and inflate it by path. take turns either kind of result into a string, so one
 * comparison covers both success and failure.
 */
#include "tests/support/TempTree.h"

#include "engine/core/base/PoolManager.h"
#include "engine/core/files/FileUtils.h"
#include "engine/core/files/ZipUtils.h"

#include <gtest/gtest.h>
#include <zlib.h>

using namespace engine;

namespace {

using ZipBytes = std::string;

constexpr unsigned long kMiB = 1024 * 1024;

// Bytes that compress, but not to nothing.
ZipBytes pattern(size_t size) {
    // Seven is odd, so the low byte of i * 7 runs through 256 values before it repeats. The
    // shifted term changes that run every 2048 bytes: byte 0 is 0, while byte 2048 is 1.
    ZipBytes bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7) ^ (i >> 11));
    return bytes;
}

// A zlib stream, or a gzip one, of `count` copies of the bytes.
ZipBytes deflateBytes(const ZipBytes& bytes, bool gzip, int count = 1, int strategy = Z_DEFAULT_STRATEGY) {
    // Zeroed, because deflateInit2 reads the allocator fields and takes null to mean zlib's own
    // allocator.
    z_stream stream{};
    // Window bits of 15 ask for a zlib wrapper; adding 16 asks for a gzip header and trailer
    // instead.
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, gzip ? 15 + 16 : 15, 8, strategy), Z_OK);
    ZipBytes out;
    char chunk[65536];
    // Each pass feeds the same buffer again, so a huge stream needs only one copy of its input in
    // memory. The count must be at least 1, or the stream is never finished.
    for (int i = 0; i < count; ++i) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        stream.avail_in = static_cast<uInt>(bytes.size());
        const int flush = i + 1 == count ? Z_FINISH : Z_NO_FLUSH;
        int result;
        // A completely filled chunk may mean more output is waiting, so the unfinished passes go
        // on until deflate leaves room. The last pass goes on until deflate stops answering Z_OK,
        // which it does with Z_STREAM_END once the trailer is written.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(chunk);
            stream.avail_out = sizeof chunk;
            result = deflate(&stream, flush);
            out.append(chunk, sizeof chunk - stream.avail_out);
        } while (flush == Z_FINISH ? result == Z_OK : stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return out;
}

// 256 MiB of zeros, twice the default limit, as a gzip stream of a quarter megabyte.
const ZipBytes& bomb() {
    // Built on first use and then shared by the memory and file tests. One MiB of zeros is fed 256
    // times, and Z_RLE, which looks only for runs of one byte, suits such input.
    static const ZipBytes stream = deflateBytes(ZipBytes(kMiB, '\0'), true, 256, Z_RLE);
    return stream;
}

const unsigned char* zipBytesOf(const ZipBytes& bytes) {
    return reinterpret_cast<const unsigned char*>(bytes.data());
}

// The inflated bytes, or "" when nothing was inflated.
ZipBytes take(const std::optional<Data>& data) {
    // An empty result and a missing one both come out as "", so a caller that must tell them apart
    // also checks has_value.
    return data ? ZipBytes(reinterpret_cast<const char*>(data->data()), data->size()) : ZipBytes();
}

// Writes 0 to length when nothing was inflated, so length must not be null.
ZipBytes inflated(const ZipBytes& stream, unsigned long* length, unsigned long cap = kInflateLimit) {
    const std::optional<Data> out = ZipUtils::inflateMemory(zipBytesOf(stream), stream.size(), cap);
    *length = out ? out->size() : 0;
    return take(out);
}

TEST(ZipUtilsTest, MemoryStreamsInflateWhateverTheirHeader) {
    const ZipBytes data = pattern(kMiB);
    // The call is the same for both formats; the inflater has to recognise the wrapper from the
    // stream itself.
    for (bool gzip : {false, true}) {
        unsigned long length = 0;
        EXPECT_EQ(inflated(deflateBytes(data, gzip), &length), data) << "gzip " << gzip;
        EXPECT_EQ(length, 1048576u);
    }
}

TEST(ZipUtilsTest, CutOrDamagedStreamsFail) {
    const ZipBytes zlib = deflateBytes(pattern(kMiB), false);
    const ZipBytes gzip = deflateBytes(pattern(kMiB), true);
    ZipBytes flipped = zlib;
    // Inverts four bits of one byte in the middle and keeps the size, so only decoding or the
    // checksum can reveal the damage.
    flipped[zlib.size() / 2] ^= 0x55;
    const ZipBytes cases[] = {
        zlib.substr(0, zlib.size() / 2),
        zlib.substr(0, zlib.size() - 1), // the checksum is cut
        gzip.substr(0, gzip.size() / 2),
        gzip.substr(0, gzip.size() - 4), // the length trailer is cut
        flipped,
        "",
        "not a stream at all",
    };
    for (const ZipBytes& stream : cases) {
        // Each stream must yield no bytes at all, not the part that was decoded before the error.
        unsigned long length = 99;
        EXPECT_EQ(inflated(stream, &length), "");
        EXPECT_EQ(length, 0u) << stream.size();
    }
    // Starts with four bytes, so the check for emptiness proves that a failure clears what the
    // caller's buffer held before.
    Data out(std::vector<uint8_t>(4));
    EXPECT_EQ(ZipUtils::inflateMemoryWithHint(zipBytesOf(zlib), zlib.size() / 2, &out, 1024), Z_DATA_ERROR);
    EXPECT_TRUE(out.empty());
}

TEST(ZipUtilsTest, InflationStopsAtTheCap) {
    const ZipBytes data = pattern(kMiB);
    const ZipBytes stream = deflateBytes(data, false);
    unsigned long length = 0;
    // The cap is inclusive: 1048576 bytes pass with a cap of 1048576 and fail with 1048575,
    // without a shortened result.
    EXPECT_EQ(inflated(stream, &length, kMiB), data);
    EXPECT_EQ(inflated(stream, &length, kMiB - 1), "");

    Data out(std::vector<uint8_t>(4));
    // The result would be 1 MiB, far past the 4096-byte cap, and this has its own code,
    // Z_BUF_ERROR, where a cut stream gives Z_DATA_ERROR.
    EXPECT_EQ(ZipUtils::inflateMemoryWithHint(zipBytesOf(stream), stream.size(), &out, 1024, 4096),
              Z_BUF_ERROR);
    EXPECT_TRUE(out.empty());

    // A small stream that would inflate to 256 MiB fails at the default limit.
    EXPECT_EQ(inflated(bomb(), &length), "");
    EXPECT_EQ(length, 0u);
}

TEST(ZipUtilsTest, GzipFiles) {
    TempTree tree;
    const ZipBytes half = pattern(512 * 1024);
    const ZipBytes larger = pattern(kMiB + 3);
    const ZipBytes largerStream = deflateBytes(larger, true);
    // The reads flag separates a valid file with no content from a failure, since bytes is "" in
    // both cases.
    struct Case {
        std::string name;
        ZipBytes file;
        unsigned long cap;
        bool reads;
        ZipBytes bytes;
    };
    // The larger payload has 1048579 bytes, so a cap of kMiB + 3 just admits it and kMiB + 2 is
    // one byte short.
    const Case cases[] = {
        {"half.gz", deflateBytes(half, true), kInflateLimit, true, half}, // one full chunk, then nothing
        {"larger.gz", largerStream, kInflateLimit, true, larger},
        {"empty.gz", deflateBytes("", true), kInflateLimit, true, ""},
        {"exact-cap.gz", largerStream, kMiB + 3, true, larger},
        {"over-cap.gz", largerStream, kMiB + 2, false, ""},
        {"cut.gz", largerStream.substr(0, largerStream.size() / 2), kInflateLimit, false, ""},
        {"bomb.gz", bomb(), kInflateLimit, false, ""},
    };
    for (const Case& c : cases) {
        const std::optional<Data> out = ZipUtils::inflateGZipFile(tree.write(c.name, c.file), c.cap);
        EXPECT_EQ(out.has_value(), c.reads) << c.name;
        EXPECT_EQ(take(out), c.bytes) << c.name;
    }
    EXPECT_FALSE(ZipUtils::inflateGZipFile(tree.path("missing.gz")).has_value());
}

// A CCZ header (big-endian fields) followed by the stream.
ZipBytes ccz(const char* signature, unsigned type, unsigned version, unsigned long length,
             const ZipBytes& stream) {
    ZipBytes bytes(signature, 4);
    auto put = [&](unsigned long value, int size) {
        // Writes the highest byte first: 100000 is 0x000186A0, so four bytes come out as 00 01 86
        // A0.
        for (int i = size - 1; i >= 0; --i)
            bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    // With the signature the header takes 4 + 2 + 2 + 4 + 4 = 16 bytes, which is why the short
    // header case keeps 15.
    put(type, 2);
    put(version, 2);
    put(0, 4); // reserved
    put(length, 4);
    // The length is not checked against the stream, so a case can make the header lie.
    return bytes + stream;
}

TEST(ZipUtilsTest, CczContainers) {
    TempTree tree;
    const ZipBytes payload = pattern(100000);
    const ZipBytes stream = deflateBytes(payload, false);
    const unsigned long n = payload.size();
    ZipBytes damaged = stream;
    damaged[damaged.size() / 2] ^= 0x55;
    struct Case {
        std::string what;
        ZipBytes file;
        bool reads;
    };
    // The length in the header must match the inflated size exactly: one more or one less than
    // 100000 is refused, as is a claim of 4294967295 bytes.
    const Case cases[] = {
        {"version 2", ccz("CCZ!", 0, 2, n, stream), true},
        {"version 0", ccz("CCZ!", 0, 0, n, stream), true},
        {"version 3", ccz("CCZ!", 0, 3, n, stream), false},
        {"wrong signature", ccz("CCZx", 0, 2, n, stream), false},
        {"encrypted", ccz("CCZp", 0, 0, n, stream), false},
        {"not zlib", ccz("CCZ!", 1, 2, n, stream), false},
        {"header says more than the stream holds", ccz("CCZ!", 0, 2, n + 1, stream), false},
        {"header says less than the stream holds", ccz("CCZ!", 0, 2, n - 1, stream), false},
        {"header length past the limit", ccz("CCZ!", 0, 2, 0xFFFFFFFFul, stream), false},
        {"damaged stream", ccz("CCZ!", 0, 2, n, damaged), false},
        {"short header", ccz("CCZ!", 0, 2, n, "").substr(0, 15), false},
        {"empty file", "", false},
    };
    for (const Case& c : cases) {
        // Every case reuses the name x.ccz, so each read has to see the bytes just written and not
        // an earlier result.
        const std::optional<Data> out = ZipUtils::inflateCCZFile(tree.write("x.ccz", c.file));
        EXPECT_EQ(out.has_value(), c.reads) << c.what;
        EXPECT_EQ(take(out), c.reads ? payload : ZipBytes()) << c.what;
    }
    EXPECT_FALSE(ZipUtils::inflateCCZFile(tree.path("missing.ccz")).has_value());
    // Drops the shared file utilities and pools, so that nothing left by these reads reaches a
    // later test. Failed checks above do not skip this, since they are all EXPECT.
    FileUtils::purgeFileUtils();
    PoolManager::purge();
}

} // namespace
