#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

// The columns and rows of a drawn bitmap that hold any ink (a non-zero coverage or alpha byte).
struct Ink {
    int left = -1, right = -1, top = -1, bottom = -1; // inclusive; -1 when nothing was drawn
};

// pixels: rows top first, `stride` bytes a pixel; the ink byte is at `channel` within each pixel.
inline Ink inkBounds(const uint8_t* pixels, int width, int height, int stride = 1, int channel = 0) {
    Ink ink;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (pixels[(size_t(y) * width + x) * stride + channel] == 0)
                continue;
            ink.left = ink.left < 0 ? x : std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = ink.top < 0 ? y : ink.top;
            ink.bottom = y;
        }
    return ink;
}
