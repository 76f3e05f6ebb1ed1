/*
 * Turns UTF-8 text into a bitmap of one coverage byte per pixel. setFont picks the face, drawText
 * converts and measures the text, places its rectangle in the requested size and lets the renderer
 * fill the buffer, and copyRGBA expands that buffer into pixels. The font, the buffer and the
 * layout rectangle stay in the object between calls, so setFont belongs before the drawText that
 * should use it.
 */
#include "engine/scene/textures/BitmapDC.h"

#include "engine/core/files/FileUtils.h"
#include "engine/core/files/Unicode.h"
#include "engine/scene/textures/Image.h"
#include "platform/FreeTypeTextRenderer.h"

#include <string>

namespace engine {

namespace {

std::string afterLastSlash(const std::string& name) {
    size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

} // namespace

BitmapDC::BitmapDC(std::unique_ptr<platform::TextRenderer> renderer) : m_renderer(std::move(renderer)) {}

BitmapDC::~BitmapDC() = default;

BitmapDC* BitmapDC::sharedBitmapDC() {
    static std::unique_ptr<BitmapDC> shared =
        std::make_unique<BitmapDC>(std::make_unique<platform::FreeTypeTextRenderer>());
    return shared.get();
}

bool BitmapDC::setFont(const char* fontName, int size) {
    const std::string name = fontName ? fontName : "";
    std::string fontFile;
    std::string faceName = afterLastSlash(name);
    // For "fonts/Title.ttf" the file is the full path found for the whole name and the face is
    // "Title". Without the extension fontFile stays empty and only the face name is passed on.
    if (name.find(".ttf") != std::string::npos || name.find(".TTF") != std::string::npos) {
        fontFile = FileUtils::instance()->fullPathForFilename(name);
        size_t dot = faceName.rfind('.');
        if (dot != std::string::npos)
            faceName.erase(dot);
    }
    return m_renderer->setFont(faceName, fontFile, size);
}

// Null or empty text measures as a default TextSize, and a negative limit is passed on as 0, which
// means no wrapping.
platform::TextSize BitmapDC::measureText(const char16_t* text, int length, int widthLimit) {
    if (!text || length <= 0)
        return {};
    return m_renderer->measureText(text, length, widthLimit > 0 ? widthLimit : 0);
}

int BitmapDC::drawText(const char* text, int& width, int& height, int alignCode) {
    if (!text)
        return 0;
    int length = 0;
    std::unique_ptr<char16_t[]> utf16(utf8ToUtf16(text, &length));
    if (!utf16)
        return 0; // not UTF-8

    // An alignCode of 0x32 gives hAlign 2 and vAlign 3: right-aligned and vertically centred.
    const int hAlign = alignCode & 0x0F;
    const int vAlign = (alignCode >> 4) & 0x0F;
    const platform::TextAlign lineAlign = hAlign == 2   ? platform::TextAlign::Right
                                          : hAlign == 3 ? platform::TextAlign::Centre
                                                        : platform::TextAlign::Left;
    const int widthLimit = width > 0 ? width : 0;
    const platform::TextSize measured = measureText(utf16.get(), length, widthLimit);

    platform::TextRect rect{0, 0, measured.width, measured.height};
    int offsetX = 0;
    int offsetY = 0;
    bool clip = false;
    // Without a requested width both sides come from the measured text, and a requested height is
    // ignored.
    if (width <= 0) {
        width = measured.width;
        height = measured.height;
    } else {
        // Spare width becomes the offset: text 120 wide in 200 moves by 80 when right-aligned and
        // by 40 when centred.
        if (hAlign != 1 && measured.width < width)
            offsetX = hAlign == 2 ? width - measured.width : (width - measured.width) / 2;
        if (height <= 0) {
            height = measured.height;
        } else if (height < measured.height) {
            // Text taller than the bitmap keeps its top and is cut at the bottom, whatever the
            // vertical alignment.
            rect.bottom = height;
            clip = true;
        } else if (vAlign == 2) {
            offsetY = height - measured.height;
        } else if (vAlign == 3) {
            offsetY = (height - measured.height) / 2;
        }
    }
    rect.left += offsetX;
    rect.right += offsetX;
    rect.top += offsetY;
    rect.bottom += offsetY;
    m_layoutRect = rect;

    // The old bitmap is dropped before the size check, so a refused size leaves an empty one and
    // copyRGBA then writes nothing. The layout rectangle is already stored by then.
    m_coverage.clear();
    m_width = 0;
    m_height = 0;
    const auto maxSide = int64_t(Image::getMaxSide());
    if (width <= 0 || height <= 0 || width > maxSide || height > maxSide)
        return 0;
    m_coverage.assign(size_t(width) * size_t(height), 0);
    m_width = width;
    m_height = height;
    const platform::CoverageBitmap bitmap{m_coverage.data(), width, height};
    // The limit is the one used for measuring, so that lines break where the rectangle expects
    // them.
    return m_renderer->drawText(utf16.get(), length, widthLimit, rect, lineAlign, clip, bitmap);
}

// The caller's buffer must hold four bytes per coverage byte: 160 for a 10 by 4 bitmap.
void BitmapDC::copyRGBA(unsigned char* out) const {
    for (uint8_t coverage : m_coverage) {
        out[0] = 255;
        out[1] = 255;
        out[2] = 255;
        out[3] = coverage;
        out += 4;
    }
}

} // namespace engine
