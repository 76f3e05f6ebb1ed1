#pragma once

#include "platform/TextRenderer.h"

#include <algorithm>
#include <string>
#include <vector>

namespace platform {

// A text renderer for tests with fixed metrics: every character is charWidth wide and a text is one
// line of lineHeight, unless `measured` is set, which every measurement then returns. Drawing fills
// the layout rectangle (clipped to the bitmap, and to the rectangle when asked) with `coverage`.
// The calls are kept.
class FakeTextRenderer : public TextRenderer {
public:
    struct FontCall {
        std::string faceName;
        std::string fontFile;
        int32_t pixelSize = 0;
    };
    struct DrawCall {
        std::u16string text;
        int32_t widthLimit = 0;
        TextRect rect;
        TextAlign align = TextAlign::Left;
        bool clip = false;
        int32_t bitmapWidth = 0;
        int32_t bitmapHeight = 0;
    };

    bool setFont(const std::string& faceName, const std::string& fontFile, int32_t pixelSize) override {
        fontCalls.push_back({faceName, fontFile, pixelSize});
        return fontFound;
    }

    TextSize measureText(const char16_t* text, int32_t length, int32_t widthLimit) override {
        measureLimits.push_back(widthLimit);
        if (!text || length <= 0)
            return {};
        if (measured.width > 0 || measured.height > 0)
            return measured;
        return {length * charWidth, lineHeight};
    }

    int32_t drawText(const char16_t* text, int32_t length, int32_t widthLimit, const TextRect& rect,
                     TextAlign align, bool clip, const CoverageBitmap& bitmap) override {
        DrawCall call;
        if (text && length > 0)
            call.text.assign(text, size_t(length));
        call.widthLimit = widthLimit;
        call.rect = rect;
        call.align = align;
        call.clip = clip;
        call.bitmapWidth = bitmap.width;
        call.bitmapHeight = bitmap.height;
        draws.push_back(call);
        if (!text || length <= 0)
            return 0;
        const TextSize size = measureText(text, length, widthLimit);
        measureLimits.pop_back();
        int32_t bottom = std::min(bitmap.height, clip ? rect.bottom : rect.top + size.height);
        int32_t right = std::min(bitmap.width, rect.right);
        for (int32_t y = std::max(0, rect.top); y < bottom; ++y)
            for (int32_t x = std::max(0, rect.left); x < right; ++x)
                bitmap.pixels[y * bitmap.width + x] = coverage;
        return size.height;
    }

    int32_t charWidth = 10;
    int32_t lineHeight = 20;
    TextSize measured;
    bool fontFound = true;
    uint8_t coverage = 200;

    std::vector<FontCall> fontCalls;
    std::vector<int32_t> measureLimits;
    std::vector<DrawCall> draws;
};

} // namespace platform
