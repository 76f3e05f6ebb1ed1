#include "engine/scene/textures/PVRTCDecoder.h"
#include "engine/scene/textures/TexturePVR.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace engine;

// Expected values below are worked out by hand from the rules in PVRTCDecoder.h:
//   5-bit v -> 8 bits: (v << 3) | (v >> 2);  4-bit -> 5 bits: (v << 1) | (v >> 3);
//   3-bit -> 5 bits: (v << 2) | (v >> 1);    3-bit alpha a -> 4 bits a << 1 -> 8 bits (x << 4) | x.

namespace {

using RGBA = std::array<int, 4>;

constexpr uint32_t kOpaqueA = 0x8000;
constexpr uint32_t kOpaqueB = 0x80000000;
constexpr uint32_t kRGB = 0x8C00;
constexpr uint32_t kRGBA = 0x8C02;

// Block words in block order (row-major); written out in Morton order.
struct Block {
    uint32_t modulation = 0;
    uint32_t colour = 0;
};

std::vector<unsigned char> encode(const std::vector<Block>& rowMajor, uint32_t blocksX, uint32_t blocksY) {
    std::vector<unsigned char> bytes(rowMajor.size() * 8);
    for (uint32_t by = 0; by < blocksY; ++by)
        for (uint32_t bx = 0; bx < blocksX; ++bx) {
            const Block& b = rowMajor[by * blocksX + bx];
            unsigned char* p = bytes.data() + PVRTCDecoder::blockIndex(bx, by, blocksX, blocksY) * 8;
            for (int i = 0; i < 4; ++i) {
                p[i] = static_cast<unsigned char>(b.modulation >> (8 * i));
                p[4 + i] = static_cast<unsigned char>(b.colour >> (8 * i));
            }
        }
    return bytes;
}

std::vector<unsigned char> decode(const std::vector<unsigned char>& bytes, uint32_t w, uint32_t h,
                                  uint32_t format = kRGBA) {
    size_t length = 0;
    std::unique_ptr<unsigned char[]> out = transcodePVRTC4(format, w, h, bytes.data(), bytes.size(), &length);
    if (!out)
        return {};
    EXPECT_EQ(length, size_t(w) * h * 4);
    return {out.get(), out.get() + length};
}

RGBA at(const std::vector<unsigned char>& rgba, uint32_t width, uint32_t x, uint32_t y) {
    const unsigned char* p = rgba.data() + (size_t(y) * width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

TEST(PVRTCDecoder, SingleColourBlocksDecodeToThatColour) {
    struct Case {
        const char* what;
        uint32_t colour;
        uint32_t modulation; // 0: every pixel colour A; 0xFFFFFFFF: every pixel colour B
        RGBA expected;
    } cases[] = {
        // opaque A: R5 31, G5 16, B4 5 -> B5 10
        {"opaque A", kOpaqueB | kOpaqueA | 31u << 10 | 16u << 5 | 5u << 1, 0, {255, 132, 82, 255}},
        // translucent A: A3 3, R4 15, G4 8 -> G5 17, B3 5 -> B5 22
        {"translucent A", kOpaqueB | 3u << 12 | 15u << 8 | 8u << 4 | 5u << 1, 0, {255, 140, 181, 102}},
        // opaque B: R5 0, G5 31, B5 10
        {"opaque B", kOpaqueB | (31u << 5 | 10u) << 16, 0xFFFFFFFF, {0, 255, 82, 255}},
        // translucent B: A3 7, R4 1 -> R5 2, G4 2 -> G5 4, B4 3 -> B5 6
        {"translucent B", (7u << 12 | 1u << 8 | 2u << 4 | 3u) << 16, 0xFFFFFFFF, {16, 33, 49, 238}},
    };
    for (const Case& c : cases) {
        // 8 × 8 (2 × 2 blocks) and 16 × 16 (4 × 4 blocks), every block alike
        for (uint32_t size : {8u, 16u}) {
            uint32_t blocks = size / 4;
            std::vector<Block> grid(blocks * blocks, Block{c.modulation, c.colour});
            std::vector<unsigned char> rgba = decode(encode(grid, blocks, blocks), size, size);
            ASSERT_EQ(rgba.size(), size_t(size) * size * 4) << c.what;
            for (uint32_t y = 0; y < size; ++y)
                for (uint32_t x = 0; x < size; ++x)
                    ASSERT_EQ(at(rgba, size, x, y), c.expected) << c.what << " at " << x << "," << y;
        }
    }
}

TEST(PVRTCDecoder, ModulationWeightsBlendColourAToColourB) {
    // A opaque black, B opaque white; pixel (x, y) of each block has code (x + y) % 4.
    uint32_t modulation = 0;
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            modulation |= ((x + y) % 4) << (2 * (y * 4 + x));
    const uint32_t blackWhite = kOpaqueB | 0x7FFF0000u | kOpaqueA;
    // Blocks (0, 0) and (1, 1) standard, (1, 0) and (0, 1) punch-through (colour bit 0).
    std::vector<Block> grid = {{modulation, blackWhite},
                               {modulation, blackWhite | 1},
                               {modulation, blackWhite | 1},
                               {modulation, blackWhite}};
    std::vector<unsigned char> rgba = decode(encode(grid, 2, 2), 8, 8);
    ASSERT_FALSE(rgba.empty());
    // standard:      w = 0, 3, 5, 8 eighths of B: (255 × w + 4) >> 3 = 0, 96, 159, 255
    // punch-through: w = 0, 4, 4, 8: 0, 128, 128 with alpha 0, 255
    const RGBA standard[4] = {{0, 0, 0, 255}, {96, 96, 96, 255}, {159, 159, 159, 255}, {255, 255, 255, 255}};
    const RGBA punch[4] = {{0, 0, 0, 255}, {128, 128, 128, 255}, {128, 128, 128, 0}, {255, 255, 255, 255}};
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) {
            bool punchThrough = ((x / 4) + (y / 4)) % 2 == 1;
            unsigned code = ((x % 4) + (y % 4)) % 4;
            EXPECT_EQ(at(rgba, 8, x, y), punchThrough ? punch[code] : standard[code]) << x << "," << y;
        }
}

TEST(PVRTCDecoder, ColoursBlendBilinearlyBetweenBlockCentres) {
    // 8 × 8: block (0, 0) has colour A opaque red (R5 31), the other three opaque black.
    const uint32_t black = kOpaqueB | kOpaqueA;
    std::vector<Block> grid = {{0, black | 31u << 10}, {0, black}, {0, black}, {0, black}};
    std::vector<unsigned char> rgba = decode(encode(grid, 2, 2), 8, 8);
    ASSERT_FALSE(rgba.empty());
    // Block centres sit at pixels 2 and 6; a pixel's weight for block (0, 0) is
    // (4 - dx) × (4 - dy) sixteenths, with dx, dy its distance in pixels (wrapping at 8).
    struct Case {
        uint32_t x, y;
        int red;
    } cases[] = {
        {2, 2, 255}, // the centre: 16/16
        {3, 2, 191}, // 12/16: (255 × 12 + 8) >> 4
        {1, 1, 143}, // 9/16
        {0, 0, 64},  // halfway to the wrapped neighbours: 4/16
        {5, 5, 16},  // 1/16
        {6, 6, 0},   // the centre of block (1, 1)
        {7, 2, 64},  // on the centre row, 3 pixels from the wrapped centre at 10: 4/16
    };
    for (const Case& c : cases)
        EXPECT_EQ(at(rgba, 8, c.x, c.y), (RGBA{c.red, 0, 0, 255})) << c.x << "," << c.y;
}

TEST(PVRTCDecoder, NonSquareTexturesUseTheirOwnBlockOrder) {
    // Morton order of a grid that is not square: the short side's bits interleave (y in the lower
    // bit), the long side's remaining bits follow.
    struct Index {
        uint32_t x, y, blocksX, blocksY, index;
    } indices[] = {
        {1, 0, 4, 2, 2}, {0, 1, 4, 2, 1}, {2, 0, 4, 2, 4}, {3, 1, 4, 2, 7},
        {1, 0, 2, 4, 2}, {0, 2, 2, 4, 4}, {1, 3, 2, 4, 7}, {3, 2, 4, 4, 14},
    };
    for (const Index& i : indices)
        EXPECT_EQ(PVRTCDecoder::blockIndex(i.x, i.y, i.blocksX, i.blocksY), i.index)
            << i.x << "," << i.y << " in " << i.blocksX << "x" << i.blocksY;

    // The fixture written by the generator script: 16 × 8, block (bx, by) opaque with
    // R5 = 4bx + 3, G5 = 8by + 5, B4 = 9 (-> B5 19 -> 156).
    std::ifstream in(std::string(QUILLOW_FIXTURES) + "/pvr/v3-pvrtc4-16x8.pvr", std::ios::binary);
    std::vector<unsigned char> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_EQ(file.size(), 52u + 64u);
    std::vector<unsigned char> level(file.begin() + 52, file.end());
    std::vector<unsigned char> wide = decode(level, 16, 8);
    ASSERT_FALSE(wide.empty());
    auto widen5 = [](int v) { return (v << 3) | (v >> 2); };
    for (uint32_t by = 0; by < 2; ++by)
        for (uint32_t bx = 0; bx < 4; ++bx)
            EXPECT_EQ(at(wide, 16, 4 * bx + 2, 4 * by + 2),
                      (RGBA{widen5(int(4 * bx + 3)), widen5(int(8 * by + 5)), 156, 255}))
                << bx << "," << by;

    // The tall counterpart, 8 × 16, written through the same order.
    std::vector<Block> tall;
    for (uint32_t by = 0; by < 4; ++by)
        for (uint32_t bx = 0; bx < 2; ++bx)
            tall.push_back({0, kOpaqueB | kOpaqueA | (8 * bx + 3) << 10 | (4 * by + 5) << 5});
    std::vector<unsigned char> rgba = decode(encode(tall, 2, 4), 8, 16);
    ASSERT_FALSE(rgba.empty());
    for (uint32_t by = 0; by < 4; ++by)
        for (uint32_t bx = 0; bx < 2; ++bx)
            EXPECT_EQ(at(rgba, 8, 4 * bx + 2, 4 * by + 2),
                      (RGBA{widen5(int(8 * bx + 3)), widen5(int(4 * by + 5)), 0, 255}))
                << bx << "," << by;
}

TEST(PVRTCDecoder, SmallLevelsCropAndBadInputFails) {
    // A 4 × 4 and a 1 × 2 level are stored as 2 × 2 blocks and cropped from the top left.
    const uint32_t colour = kOpaqueB | kOpaqueA | 31u << 5; // green
    std::vector<unsigned char> bytes = encode(std::vector<Block>(4, Block{0, colour}), 2, 2);
    for (auto [w, h] : {std::pair{4u, 4u}, std::pair{1u, 2u}, std::pair{1u, 1u}}) {
        std::vector<unsigned char> rgba = decode(bytes, w, h);
        ASSERT_EQ(rgba.size(), size_t(w) * h * 4);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                EXPECT_EQ(at(rgba, w, x, y), (RGBA{0, 255, 0, 255}));
    }
    // The RGB format ignores the data's alpha.
    const uint32_t translucent = kOpaqueB | 3u << 12 | 15u << 8;
    std::vector<unsigned char> clear = encode(std::vector<Block>(4, Block{0, translucent}), 2, 2);
    EXPECT_EQ(at(decode(clear, 8, 8, kRGB), 8, 3, 3)[3], 255);
    EXPECT_EQ(at(decode(clear, 8, 8, kRGBA), 8, 3, 3)[3], 102);

    size_t length = 99;
    EXPECT_EQ(transcodePVRTC4(kRGBA, 8, 8, bytes.data(), 31, &length), nullptr); // one byte short
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(transcodePVRTC4(kRGBA, 12, 8, bytes.data(), 1024, &length), nullptr); // not a power of two
    EXPECT_EQ(transcodePVRTC4(kRGBA, 0, 8, bytes.data(), 1024, &length), nullptr);
    EXPECT_EQ(PVRTCDecoder::levelSize(1, 1), 32u);
    EXPECT_EQ(PVRTCDecoder::levelSize(16, 8), 64u);
}

} // namespace
