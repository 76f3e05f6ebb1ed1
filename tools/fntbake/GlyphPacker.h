#pragma once

#include <vector>

namespace tools {

// Places rectangles on the smallest power-of-two page, no taller than wide, by shelf packing:
// tallest first, left to right, a new shelf when a row is full, `spacing` empty pixels between
// rectangles and between shelves. Empty rectangles (zero width or height) stay at (0, 0).
class GlyphPacker {
public:
    struct Item {
        int width = 0;
        int height = 0;
        int x = 0; // set by pack
        int y = 0;
    };

    static constexpr int kMaxPageSide = 4096;

    // False when the items do not fit a kMaxPageSide square page.
    static bool pack(std::vector<Item>& items, int spacing, int& pageWidth, int& pageHeight);
};

} // namespace tools
