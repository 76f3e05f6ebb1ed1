#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

// Software decoder for PVRTC1 4-bit-per-pixel data.
//
// The data are 8-byte blocks of 4 × 4 pixels, stored in Morton (twiddled) order of their block
// coordinates. Each block is two little-endian 32-bit words: first the modulation word (2 bits per
// pixel, pixel (x, y) of the block at bit 2 × (4y + x)), then the colour word:
//   bit 0       modulation mode: 0 standard, 1 punch-through
//   bits 1-15   colour A: bit 15 set = opaque R5 G5 B4, clear = translucent A3 R4 G4 B3
//   bits 16-31  colour B: bit 31 set = opaque R5 G5 B5, clear = translucent A3 R4 G4 B4
// Colours are widened to 5 bits per colour channel and 4 bits of alpha (a 3-bit alpha gains a zero
// low bit), then to 8 bits by repeating their top bits. Each block's colours sit at its centre
// pixel (4bx + 2, 4by + 2); a pixel's A and B are the bilinear blend, in sixteenths rounded to
// nearest, of the four block centres around it, wrapping at the texture's edges. The pixel's own
// block gives its modulation weight w, in eighths of B over A:
//   standard:      code 0, 1, 2, 3  ->  w = 0, 3, 5, 8
//   punch-through: code 0, 1, 2, 3  ->  w = 0, 4, 4 (and alpha 0), 8
// and each channel is (A × (8 − w) + B × w + 4) >> 3.
class PVRTCDecoder {
public:
    // Bytes of one level: at least 2 × 2 blocks of 8 bytes. 0 for a side of 0.
    static size_t levelSize(uint32_t width, uint32_t height);

    // Index of block (x, y) in a grid of blocksX × blocksY blocks (both powers of two).
    static uint32_t blockIndex(uint32_t x, uint32_t y, uint32_t blocksX, uint32_t blocksY);

    // Decodes width × height pixels (powers of two) into out (width × height × 4 bytes, RGBA, top row
    // first). Levels below 8 pixels on a side are decoded at the 2-block size and cropped. Without
    // alpha every pixel is opaque. False when a side is not a power of two or data is too short.
    static bool decode4bpp(const unsigned char* data, size_t length, uint32_t width, uint32_t height,
                           bool withAlpha, unsigned char* out);
};

} // namespace engine
