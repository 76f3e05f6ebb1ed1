#pragma once

#include "platform/TextRenderer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

// Draws text into one coverage bitmap through a platform text renderer, keeping the font and the
// bitmap between calls. Image::initWithString renders through the shared instance.
class BitmapDC {
public:
    explicit BitmapDC(std::unique_ptr<platform::TextRenderer> renderer);
    ~BitmapDC();
    BitmapDC(const BitmapDC&) = delete;
    BitmapDC& operator=(const BitmapDC&) = delete;

    // The process-wide instance over FreeType: made on the first call, destroyed at exit.
    static BitmapDC* sharedBitmapDC();

    // A name containing ".ttf" or ".TTF" is a font file found through the file utilities; any
    // other name is a face name (the part after the last "/"). size is the em height in pixels.
    // False when the font cannot be made; the default face at that size is then in use.
    bool setFont(const char* fontName, int size);

    // Draws UTF-8 text into a new bitmap. width and height are the requested size (0 or less fits
    // the text) and come back as the bitmap's size. alignCode: low nibble horizontal (1 left,
    // 2 right, 3 centre), next nibble vertical (1 top, 2 bottom, 3 centre). The result is the
    // height of the text, 0 when nothing could be drawn.
    int drawText(const char* text, int& width, int& height, int alignCode);

    // The widest line and the height of all lines, words wrapped at widthLimit when it is > 0.
    platform::TextSize measureText(const char16_t* text, int length, int widthLimit);

    int getBitmapWidth() const { return m_width; }
    int getBitmapHeight() const { return m_height; }
    // The glyph coverage of the last drawing, top row first.
    const std::vector<uint8_t>& getCoverage() const { return m_coverage; }
    // The layout rectangle of the last drawing, offsets applied.
    const platform::TextRect& getLayoutRect() const { return m_layoutRect; }
    // The bitmap as RGBA pixels: white, alpha = coverage (not premultiplied).
    void copyRGBA(unsigned char* out) const;

    platform::TextRenderer* getRenderer() const { return m_renderer.get(); }

private:
    std::unique_ptr<platform::TextRenderer> m_renderer;
    std::vector<uint8_t> m_coverage;
    int m_width = 0;
    int m_height = 0;
    platform::TextRect m_layoutRect;
};

} // namespace engine
