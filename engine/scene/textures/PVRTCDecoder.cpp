/*
 * Turns 4-bit PVRTC1 blocks into RGBA bytes on the CPU. A first pass walks the grid in row-major
 * order, fetches each block through blockIndex and unpacks its two colours, so that neighbours can
 * later be found by plain indexing. A second pass blends the colours of four blocks per pixel and
 * mixes the two results by the weight from the pixel's own block. There is no shared state;
 * everything lives in the call.
 */
#include "engine/scene/textures/PVRTCDecoder.h"

#include <algorithm>
#include <vector>

namespace engine {

namespace {

struct Colour {
    int c[4]; // R, G, B, A
};

// Clearing the lowest set bit leaves zero only for a power of two: 8 & 7 is 0, but 12 & 11 is 8.
// Zero is refused explicitly because it would pass that test.
bool isPowerOfTwo(uint32_t v) {
    return v != 0 && (v & (v - 1)) == 0;
}

// Repeating the top bits makes both ends of the range exact: 0 stays 0 and 31 becomes 248 | 7 =
// 255. The two helpers below do the same towards 5 bits, so 4-bit 8 becomes 17.
int widen5(int v) {
    return (v << 3) | (v >> 2);
}

int widen4to5(int v) {
    return (v << 1) | (v >> 3);
}

int widen3to5(int v) {
    return (v << 2) | (v >> 1);
}

// The largest 3-bit alpha gives 7 -> 14 -> 238, so only the opaque colour form reaches 255.
int alpha8(int a3) {
    int a4 = a3 << 1;
    return (a4 << 4) | a4;
}

// Bit 0 of the word belongs to the modulation mode, so blue starts at bit 1 and has one bit less
// here than in colourB.
Colour colourA(uint32_t word) {
    uint32_t c = word & 0xFFFF;
    if (c & 0x8000)
        return {{widen5((c >> 10) & 31), widen5((c >> 5) & 31), widen5(widen4to5((c >> 1) & 15)), 255}};
    return {{widen5(widen4to5((c >> 8) & 15)), widen5(widen4to5((c >> 4) & 15)),
             widen5(widen3to5((c >> 1) & 7)), alpha8((c >> 12) & 7)}};
}

Colour colourB(uint32_t word) {
    uint32_t c = word >> 16;
    if (c & 0x8000)
        return {{widen5((c >> 10) & 31), widen5((c >> 5) & 31), widen5(c & 31), 255}};
    return {{widen5(widen4to5((c >> 8) & 15)), widen5(widen4to5((c >> 4) & 15)), widen5(widen4to5(c & 15)),
             alpha8((c >> 12) & 7)}};
}

// Built byte by byte, so neither the host's byte order nor the alignment of p matters. The casts
// come before the shifts to keep a high top byte out of the sign bit of an int.
uint32_t readWord(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// One block, unpacked, in row-major block order.
struct Block {
    Colour a;
    Colour b;
    uint32_t modulation;
    bool punchThrough;
};

} // namespace

size_t PVRTCDecoder::levelSize(uint32_t width, uint32_t height) {
    if (width == 0 || height == 0)
        return 0;
    // A 4 x 16 level counts as 2 x 4 blocks and so takes 64 bytes.
    size_t blocksX = std::max<uint32_t>(width / 4, 2);
    size_t blocksY = std::max<uint32_t>(height / 4, 2);
    return blocksX * blocksY * 8;
}

uint32_t PVRTCDecoder::blockIndex(uint32_t x, uint32_t y, uint32_t blocksX, uint32_t blocksY) {
    uint32_t minimum = std::min(blocksX, blocksY);
    uint32_t index = 0;
    uint32_t shift = 0;
    // Only the bits that both sides have are interleaved, y in the even places and x in the odd
    // ones. In an 8 x 2 grid, block (5, 1) gives 3 from the low bits, then 5 >> 1 = 2 is placed
    // above them: 2 << 2 | 3 = 11.
    for (uint32_t bit = 1; bit < minimum; bit <<= 1, ++shift) {
        if (y & bit)
            index |= 1u << (2 * shift);
        if (x & bit)
            index |= 1u << (2 * shift + 1);
    }
    // The larger side's remaining bits follow the interleaved ones.
    uint32_t rest = (blocksX > blocksY ? x : y) >> shift;
    return index | (rest << (2 * shift));
}

bool PVRTCDecoder::decode4bpp(const unsigned char* data, size_t length, uint32_t width, uint32_t height,
                              bool withAlpha, unsigned char* out) {
    if (!data || !out || !isPowerOfTwo(width) || !isPowerOfTwo(height) || length < levelSize(width, height))
        return false;
    const uint32_t blocksX = std::max<uint32_t>(width / 4, 2);
    const uint32_t blocksY = std::max<uint32_t>(height / 4, 2);
    const uint32_t paddedW = blocksX * 4;
    const uint32_t paddedH = blocksY * 4;

    std::vector<Block> blocks(size_t(blocksX) * blocksY);
    for (uint32_t by = 0; by < blocksY; ++by) {
        for (uint32_t bx = 0; bx < blocksX; ++bx) {
            const unsigned char* p = data + size_t(blockIndex(bx, by, blocksX, blocksY)) * 8;
            uint32_t colour = readWord(p + 4);
            blocks[size_t(by) * blocksX + bx] = {colourA(colour), colourB(colour), readWord(p),
                                                 (colour & 1) != 0};
        }
    }

    static const int standardWeights[4] = {0, 3, 5, 8};
    static const int punchThroughWeights[4] = {0, 4, 4, 8};

    // Blend positions relative to the block centres: pixel x lies between the centres of blocks
    // x0 and x0 + 1, fx quarters of the way from x0 (the wrap adds one whole texture width).
    std::vector<uint32_t> x0(width), x1(width);
    std::vector<int> fx(width);
    for (uint32_t x = 0; x < width; ++x) {
        // Adding the padded width before taking off 2 keeps the unsigned value from wrapping below
        // zero at x = 0 or 1. With a width of 8, x = 0 gives 6: block 1, two quarters of the way
        // to block 0.
        uint32_t shifted = x + paddedW - 2;
        x0[x] = (shifted / 4) % blocksX;
        x1[x] = (x0[x] + 1) % blocksX;
        fx[x] = int(shifted % 4);
    }

    for (uint32_t y = 0; y < height; ++y) {
        uint32_t shifted = y + paddedH - 2;
        uint32_t y0 = (shifted / 4) % blocksY;
        uint32_t y1 = (y0 + 1) % blocksY;
        int fy = int(shifted % 4);
        const Block* row0 = &blocks[size_t(y0) * blocksX];
        const Block* row1 = &blocks[size_t(y1) * blocksX];
        const Block* own = &blocks[size_t(y / 4) * blocksX];
        unsigned char* pixel = out + size_t(y) * width * 4;
        for (uint32_t x = 0; x < width; ++x, pixel += 4) {
            const Block& p = row0[x0[x]];
            const Block& q = row0[x1[x]];
            const Block& r = row1[x0[x]];
            const Block& s = row1[x1[x]];
            const int wp = (4 - fx[x]) * (4 - fy), wq = fx[x] * (4 - fy), wr = (4 - fx[x]) * fy,
                      ws = fx[x] * fy;
            const Block& block = own[x / 4];
            unsigned code = (block.modulation >> (2 * ((y % 4) * 4 + x % 4))) & 3;
            int w = block.punchThrough ? punchThroughWeights[code] : standardWeights[code];
            int channels[4];
            for (int c = 0; c < 4; ++c) {
                // The four weights add up to 16, so a blend of values up to 255 stays within 255
                // and needs no clamp before it is stored as a byte.
                int a = (p.a.c[c] * wp + q.a.c[c] * wq + r.a.c[c] * wr + s.a.c[c] * ws + 8) >> 4;
                int b = (p.b.c[c] * wp + q.b.c[c] * wq + r.b.c[c] * wr + s.b.c[c] * ws + 8) >> 4;
                channels[c] = (a * (8 - w) + b * w + 4) >> 3;
            }
            if (block.punchThrough && code == 2)
                channels[3] = 0;
            if (!withAlpha)
                channels[3] = 255;
            for (int c = 0; c < 4; ++c)
                pixel[c] = static_cast<unsigned char>(channels[c]);
        }
    }
    return true;
}

} // namespace engine
