/*
 * Checks how PVR containers of versions 2 and 3 are split into mipmap levels, and which damaged or
 * unsupported ones are refused. The bytes come from fixture files, from altered copies of them, or
 * from v2Container, and go through unpackV2 and unpackV3. Where parsing succeeds, the tests walk
 * the levels and compare lengths and addresses, which point into the input bytes, so those bytes
 * must outlive any use of the levels. The set of usable formats is static state, so the fixture
 * resets it before and after each test.
 */
#include "engine/scene/textures/TexturePVR.h"

#include "engine/core/files/ByteWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace engine;

namespace {

// A file that cannot be opened gives an empty vector and no error, so checking empty() first tells
// a missing fixture from a parsing failure.
std::vector<unsigned char> readFixture(const std::string& name) {
    std::ifstream in(std::string(QUILLOW_FIXTURES) + "/pvr/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes the low byte first, whatever the host's byte order: 70000 becomes 0x70, 0x11, 0x01, 0x00.
// The vector must already reach offset + 4, as nothing is appended.
void put32(std::vector<unsigned char>& bytes, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<unsigned char>(value >> (8 * i));
}

// Parses with version 2 first, then version 3, as a file load does.
bool parse(TexturePVR* pvr, const std::vector<unsigned char>& bytes) {
    // Version 3 runs only when version 2 has refused, and on the same object, so a refused version
    // 2 attempt must leave nothing behind that would spoil the second one.
    return pvr->unpackV2(bytes.data(), bytes.size()) || pvr->unpackV3(bytes.data(), bytes.size());
}

// A version 2 container: the 52-byte header, field by field, then the levels
// (each byte its level's index, so that a level split in the wrong place shows).
std::vector<unsigned char> v2Container(uint32_t width, uint32_t height, uint32_t pixelType,
                                       uint32_t bitsPerPixel, const std::vector<uint32_t>& levelLengths) {
    // The sum goes into the header, so the declared data length matches the bytes appended below
    // it.
    uint32_t dataLength = 0;
    for (uint32_t length : levelLengths)
        dataLength += length;
    ByteWriter w;
    // Eleven numbers, the 4-byte tag and the surface count make 13 fields of 4 bytes, which is the
    // 52 where level 0 starts.
    w.u32(52);                                 // header length
    w.u32(height);                             // height
    w.u32(width);                              // width
    // Needs at least one level: with none, the subtraction would wrap round to a huge count.
    w.u32(uint32_t(levelLengths.size() - 1));  // mipmap count below level 0
    w.u32(pixelType);                          // flags: the low byte is the pixel type
    w.u32(dataLength);                         // data length
    w.u32(bitsPerPixel);                       // bits per pixel
    w.u32(0x000000FF);                         // red mask
    w.u32(0x0000FF00);                         // green mask
    w.u32(0x00FF0000);                         // blue mask
    w.u32(pixelType == 0x13 ? 0 : 0xFF000000); // alpha mask (none for RGB565)
    w.text("PVR!");                            // tag
    w.u32(1);                                  // surface count
    for (size_t i = 0; i < levelLengths.size(); ++i)
        w.bytes(std::vector<unsigned char>(levelLengths[i], static_cast<unsigned char>(i)));
    return w.take();
}

class PVRParse : public ::testing::Test {
protected:
    // disableUnsupportedPVRFormats changes static state, which would otherwise carry over from one
    // test to the next.
    void SetUp() override { TexturePVR::resetPVRFormats(); }
    void TearDown() override { TexturePVR::resetPVRFormats(); }
};

TEST_F(PVRParse, HeadersSplitIntoLevels) {
    // The lengths follow from the sides: the 4 × 2 RGBA texture has 4 × 2 × 4 = 32 bytes, then 2 ×
    // 1 × 4 = 8. Its data starts at 64 because 12 bytes of metadata follow the 52-byte header.
    struct Case {
        const char* file;
        uint32_t width, height;
        TexturePixelFormat format;
        bool alpha, premultiplied, forcePremultiplied;
        size_t dataOffset; // where level 0 starts in the file
        std::vector<uint32_t> lengths;
    } cases[] = {
        {"v2-rgba8888-1level.pvr", 16, 16, TexturePixelFormat::RGBA8888, true, false, false, 52, {1024}},
        // down to the 1 × 1 level of 4 bytes
        {"v2-rgba8888-7levels.pvr",
         64,
         64,
         TexturePixelFormat::RGBA8888,
         true,
         false,
         false,
         52,
         {16384, 4096, 1024, 256, 64, 16, 4}},
        // every PVRTC level is at least 2 × 2 blocks
        {"v2-pvrtc4-8x8.pvr", 8, 8, TexturePixelFormat::PVRTC4, true, false, false, 52, {32, 32, 32, 32}},
        {"v2-dxt1-4x4.pvr", 4, 4, TexturePixelFormat::DXT1, false, false, false, 52, {8}},
        // v3 keeps the engine format at RGBA8888 and clamps DXT1 to 1 block
        {"v3-dxt1-4x4.pvr", 4, 4, TexturePixelFormat::RGBA8888, false, false, true, 52, {8}},
        {"v3-zero-mipmaps.pvr", 4, 4, TexturePixelFormat::RGBA8888, true, false, true, 52, {}},
        {"v3-rgba8888-meta.pvr", 4, 2, TexturePixelFormat::RGBA8888, true, true, true, 64, {32, 8}},
        {"v3-pvrtc4-16x8.pvr", 16, 8, TexturePixelFormat::RGBA8888, true, false, true, 52, {64}},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes = readFixture(c.file);
        ASSERT_FALSE(bytes.empty()) << c.file;
        auto* pvr = new TexturePVR();
        ASSERT_TRUE(parse(pvr, bytes)) << c.file;
        EXPECT_EQ(pvr->getWidth(), c.width) << c.file;
        EXPECT_EQ(pvr->getHeight(), c.height) << c.file;
        EXPECT_EQ(pvr->getFormat(), c.format) << c.file;
        EXPECT_EQ(pvr->hasAlpha(), c.alpha) << c.file;
        EXPECT_EQ(pvr->hasPremultipliedAlpha(), c.premultiplied) << c.file;
        EXPECT_EQ(pvr->isForcePremultipliedAlpha(), c.forcePremultiplied) << c.file;
        ASSERT_EQ(pvr->getNumberOfMipmaps(), c.lengths.size()) << c.file;
        // Runs along the file by the expected lengths, so a gap or an overlap between levels shows
        // as a wrong address.
        size_t offset = c.dataOffset;
        for (uint32_t i = 0; i < pvr->getNumberOfMipmaps(); ++i) {
            EXPECT_EQ(pvr->getMipmap(i).length, c.lengths[i]) << c.file << " level " << i;
            // Comparing pointers shows that the levels refer to the caller's buffer and are not
            // copies of it.
            EXPECT_EQ(pvr->getMipmap(i).address, bytes.data() + offset) << c.file << " level " << i;
            offset += c.lengths[i];
        }
        EXPECT_LE(offset, bytes.size()) << c.file;
        pvr->release();
    }
}

TEST_F(PVRParse, DamagedAndUnsupportedContainersFail) {
    const std::vector<unsigned char> v2 = readFixture("v2-rgba8888-1level.pvr");
    const std::vector<unsigned char> v3 = readFixture("v3-rgba8888-meta.pvr");
    ASSERT_FALSE(v2.empty());
    ASSERT_FALSE(v3.empty());
    // Takes the bytes by value, so the fixture's own vector stays whole for the later cases.
    auto cut = [](std::vector<unsigned char> bytes, size_t length) {
        bytes.resize(length);
        return bytes;
    };
    // Returns a changed copy, so calls can be nested to alter two fields, as the version 3 format
    // cases do at offsets 8 and 12.
    auto with = [](std::vector<unsigned char> bytes, size_t offset, uint32_t value) {
        put32(bytes, offset, value);
        return bytes;
    };
    // 1 × 1 RGBA levels in 17 × 16 bytes: more than the 16-level table holds.
    std::vector<unsigned char> manyLevels = cut(v2, 52 + 17 * 16);
    // Height, width and data length, at the offsets v2Container gives them. The data length
    // matches the 272 bytes kept, enough for 68 levels of 4 bytes, so the refusal cannot come from
    // missing pixels.
    put32(manyLevels, 4, 1);
    put32(manyLevels, 8, 1);
    put32(manyLevels, 20, 17 * 16);

    // Several cases sit just past a limit: 51 bytes is one short of a header, 64 + 32 ends exactly
    // after level 0, and 64 + 31 cuts its last byte. The metadata size 0xFFFFFFF0 added to 52 in
    // 32 bits would wrap to 36, so a simple sum could look as if it fitted.
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"empty", {}},
        {"shorter than a header", cut(v2, 51)},
        {"v2 pixels cut short", cut(v2, 52 + 100)},
        {"v2 unknown pixel type", with(v2, 16, 0x7F)},
        {"v2 ATC (no GL format here)", with(v2, 16, 0x1C)},
        {"v2 width 0", with(v2, 8, 0)},
        {"v2 wider than 65535", with(v2, 8, 70000)},
        {"v2 BGRA8888 without support", with(v2, 16, 0x1A)},
        {"v2 more than 16 levels", manyLevels},
        {"v3 bad version", with(v3, 0, 0x03525651)},
        {"v3 unknown format 11", with(with(v3, 8, 11), 12, 0)},
        {"v3 BGRA8888 without support", with(with(v3, 8, 0x61726762), 12, 0x08080808)},
        {"v3 metadata past the end", with(v3, 48, 0xFFFFFFF0)},
        {"v3 17 mipmaps", with(v3, 44, 17)},
        {"v3 second level missing", cut(v3, 64 + 32)},
        {"v3 first level cut", cut(v3, 64 + 31)},
        {"v3 height 0", with(v3, 24, 0)},
    };
    for (const Case& c : cases) {
        auto* pvr = new TexturePVR();
        // Both parsers have to refuse: a version 2 container turned down by its own parser must
        // not get through as version 3.
        EXPECT_FALSE(parse(pvr, c.bytes)) << c.what;
        pvr->release();
    }
    auto* pvr = new TexturePVR();
    // The length of 100 is enough for a header, so it is the null pointer that has to be refused.
    EXPECT_FALSE(pvr->unpackV2(nullptr, 100));
    EXPECT_FALSE(pvr->unpackV3(nullptr, 100));
    pvr->release();
}

// Uncompressed levels of a non-square texture take their real sides down to 1 × 1, so the chain is
// complete for mipmap filtering; PVRTC levels stay at least 2 × 2 blocks.
TEST_F(PVRParse, Version2LevelsOfANonSquareTextureTakeTheirRealSides) {
    // The lengths serve twice: v2Container builds the data from them, and the parser must find the
    // same ones from the sides and bits per pixel alone.
    struct Case {
        const char* what;
        uint32_t width, height, pixelType, bitsPerPixel;
        std::vector<uint32_t> lengths;
    } cases[] = {
        // 16×4, 8×2, 4×1, 2×1, 1×1 pixels of 4 bytes
        {"RGBA8888 16 × 4", 16, 4, 0x12, 32, {256, 64, 16, 8, 4}},
        // 4×16, 2×8, 1×4, 1×2, 1×1 pixels of 2 bytes
        {"RGB565 4 × 16", 4, 16, 0x13, 16, {128, 32, 8, 4, 2}},
        // 4×2 blocks of 8 bytes, then 2 × 2 blocks for every smaller level
        {"PVRTC 4-bit 16 × 8", 16, 8, 0x19, 4, {64, 32, 32, 32, 32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<unsigned char> bytes =
            v2Container(c.width, c.height, c.pixelType, c.bitsPerPixel, c.lengths);
        auto* pvr = new TexturePVR();
        ASSERT_TRUE(pvr->unpackV2(bytes.data(), bytes.size()));
        ASSERT_EQ(pvr->getNumberOfMipmaps(), c.lengths.size());
        size_t offset = 52;
        for (uint32_t i = 0; i < pvr->getNumberOfMipmaps(); ++i) {
            EXPECT_EQ(pvr->getMipmap(i).length, c.lengths[i]) << "level " << i;
            EXPECT_EQ(pvr->getMipmap(i).address, bytes.data() + offset) << "level " << i;
            EXPECT_EQ(pvr->getMipmap(i).address[0], i) << "level " << i;
            offset += c.lengths[i];
        }
        pvr->release();
    }
}

TEST_F(PVRParse, DisabledS3TCRefusesVersion2ButNotVersion3) {
    TexturePVR::disableUnsupportedPVRFormats(/*hasATC=*/false, /*hasS3TC=*/false);
    std::vector<unsigned char> v2 = readFixture("v2-dxt1-4x4.pvr");
    std::vector<unsigned char> v3 = readFixture("v3-dxt1-4x4.pvr");
    auto* pvr = new TexturePVR();
    // One object takes both attempts, so this also shows that version 3 can succeed after version
    // 2 has refused.
    EXPECT_FALSE(pvr->unpackV2(v2.data(), v2.size()));
    EXPECT_TRUE(pvr->unpackV3(v3.data(), v3.size()));
    pvr->release();

    // Clears the effect of the first call, so the result below depends on the second call's flags
    // alone. With S3TC allowed the same file parses, which ties the earlier refusal to that flag.
    TexturePVR::resetPVRFormats();
    TexturePVR::disableUnsupportedPVRFormats(/*hasATC=*/false, /*hasS3TC=*/true);
    pvr = new TexturePVR();
    EXPECT_TRUE(pvr->unpackV2(v2.data(), v2.size()));
    pvr->release();
}

} // namespace
