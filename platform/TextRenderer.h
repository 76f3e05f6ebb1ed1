#pragma once

#include <cstdint>
#include <string>

namespace platform {

struct TextSize {
    int32_t width = 0;
    int32_t height = 0;
};

// A rectangle in bitmap pixels: left and top inside, right and bottom outside.
struct TextRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

enum class TextAlign : int32_t { Left = 0, Centre = 1, Right = 2 };

// An 8-bit coverage bitmap, top row first, `width` bytes a row; 0 is black (no glyph).
struct CoverageBitmap {
    uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

// Renders text in one face at one pixel size. Lines break at "\n" and "\r\n" and, with a width
// limit > 0, between words when a word would cross the limit; a single word wider than the limit
// stays whole and widens the line. A line is as high as the scaled face's ascender plus descender.
class TextRenderer {
public:
    // The height used for a pixel size of 0 or less.
    static constexpr int32_t kDefaultPixelSize = 11;

    virtual ~TextRenderer() = default;

    // Selects the face read from fontFile when it is not empty, else the face called faceName, at
    // pixelSize pixels of em height. When that face cannot be made, the default face is selected at
    // the same size and the result is false. Asking again for the same face and size changes nothing
    // and gives the earlier result.
    virtual bool setFont(const std::string& faceName, const std::string& fontFile, int32_t pixelSize) = 0;

    // The widest line and lines × line height; (0, 0) for a null text or a length of 0 or less.
    virtual TextSize measureText(const char16_t* text, int32_t length, int32_t widthLimit) = 0;

    // Draws the text, broken into lines as measureText breaks it at widthLimit, as antialiased
    // coverage: the lines run down from rect.top and each is aligned between rect.left and
    // rect.right. Drawing is clipped to the bitmap, and to rect as well when clip is set. Glyphs that
    // overlap keep the higher coverage. The result is the height of the text, 0 when there is none.
    virtual int32_t drawText(const char16_t* text, int32_t length, int32_t widthLimit, const TextRect& rect,
                             TextAlign align, bool clip, const CoverageBitmap& bitmap) = 0;
};

} // namespace platform
