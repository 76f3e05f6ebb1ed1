#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tools {

// Extra transparent pixels around every glyph image, in the order of the ".fnt" "padding" key.
struct FontPadding {
    int top = 0;
    int right = 0;
    int bottom = 0;
    int left = 0;
};

struct BakeOptions {
    std::string fontPath;
    int pixelSize = 0;
    std::vector<uint32_t> codes; // sorted, no duplicates
    FontPadding padding;
    int spacing = 1;                     // empty pixels between glyph images on the page
    std::optional<std::string> faceName; // replaces the face's family name in the "info" line
};

// One "char" line. x, y, width and height are the glyph image's rect on the page, padding included;
// xoffset is measured from the pen, yoffset from the top of the line.
struct BakedGlyph {
    uint32_t code = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int xoffset = 0;
    int yoffset = 0;
    int xadvance = 0;
};

struct BakedKerning {
    uint32_t first = 0;
    uint32_t second = 0;
    int amount = 0;
};

struct BakedFont {
    std::string face;
    int size = 0;
    int lineHeight = 0;
    int base = 0;
    FontPadding padding;
    int spacing = 0;
    int pageWidth = 0;
    int pageHeight = 0;
    std::vector<BakedGlyph> glyphs;     // by code
    std::vector<BakedKerning> kernings; // by first, then second; non-zero amounts only
    std::vector<uint32_t> missing;      // asked-for codes the face has no glyph for
    std::vector<uint8_t> pixels;        // RGBA rows of the page, top row first, white with coverage in alpha
};

} // namespace tools
