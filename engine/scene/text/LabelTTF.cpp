/*
 * Renders a string into a texture and shows it as a sprite. The factories end in initWithText,
 * which stores font and layout and then hands the text to setText. Each setter that sees a
 * different value stores it and goes on to updateTexture, the font and layout setters by way of
 * layoutChanged. updateTexture takes its input from the stored members alone, so a member must be
 * assigned before the call that renders.
 */
#include "engine/scene/text/LabelTTF.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/gl/ShaderCache.h"
#include "engine/core/math/Rect.h"
#include "engine/scene/textures/Texture2D.h"

#include <new>

namespace engine {

LabelTTF* LabelTTF::create(const std::string& text, const std::string& fontName, float fontSize) {
    return createWithDimensions(text, fontName, fontSize, Size(), kAlignCenter, kAlignTop);
}

LabelTTF* LabelTTF::createWithDimensions(const std::string& text, const std::string& fontName, float fontSize,
                                         const Size& dimensions, int32_t hAlign, int32_t vAlign) {
    return initAndAutorelease(new LabelTTF(), [&](LabelTTF* label) {
        return label->initWithText(text, fontName, fontSize, dimensions, hAlign, vAlign);
    });
}

LabelTTF* LabelTTF::createEmpty() {
    return initAndAutorelease(new LabelTTF(), [](LabelTTF* label) { return label->init(); });
}

bool LabelTTF::init() {
    return initWithText("", "Helvetica", 12.0f, Size(), kAlignLeft, kAlignTop);
}

bool LabelTTF::initWithText(const std::string& text, const std::string& fontName, float fontSize,
                            const Size& dimensions, int32_t hAlign, int32_t vAlign) {
    if (!Sprite::init())
        return false;
    setShaderProgram(ShaderCache::instance()->findProgram(ShaderPositionTextureColor));
    // Font and layout must be in place before setText, which renders with them at once. On a new
    // label an empty text equals the stored one, so setText returns early and no texture is made.
    m_dimensions = dimensions;
    m_hAlignment = hAlign;
    m_vAlignment = vAlign;
    m_fontName = fontName;
    m_fontSize = fontSize;
    setText(text);
    return true;
}

void LabelTTF::setText(const std::string& text) {
    if (text == m_text)
        return;
    m_text = text;
    updateTexture();
}

void LabelTTF::setFontName(const std::string& fontName) {
    if (fontName == m_fontName)
        return;
    m_fontName = fontName;
    layoutChanged();
}

void LabelTTF::setFontSize(float fontSize) {
    if (fontSize == m_fontSize)
        return;
    m_fontSize = fontSize;
    layoutChanged();
}

void LabelTTF::setDimensions(const Size& dimensions) {
    if (dimensions.width == m_dimensions.width && dimensions.height == m_dimensions.height)
        return;
    m_dimensions = dimensions;
    layoutChanged();
}

void LabelTTF::setHorizontalAlignment(int32_t alignment) {
    if (alignment == m_hAlignment)
        return;
    m_hAlignment = alignment;
    layoutChanged();
}

void LabelTTF::setVerticalAlignment(int32_t alignment) {
    if (alignment == m_vAlignment)
        return;
    m_vAlignment = alignment;
    layoutChanged();
}

// With no text the new value is only stored; the next non-empty setText renders with it.
void LabelTTF::layoutChanged() {
    if (!m_text.empty())
        updateTexture();
}

bool LabelTTF::updateTexture() {
    auto* texture = new (std::nothrow) Texture2D();
    if (!texture)
        return false;
    // Size and dimensions are multiplied by the content scale before rendering: at scale 2 a 12
    // font renders at 24 and a 100 by 0 box becomes 200 by 0. A zero stays zero, so it still means
    // fitting the text.
    const float scale = engineContentScaleFactor();
    // A text that renders nothing leaves the texture empty; the label then shows nothing.
    texture->initWithText(m_text.c_str(), m_fontName.c_str(), m_fontSize * scale,
                          Size(m_dimensions.width * scale, m_dimensions.height * scale), m_hAlignment,
                          m_vAlignment);
    const Size size = texture->getContentSize();
    setTexture(texture);
    // Gives up the reference that came with new. This has to follow setTexture, or the texture
    // could be destroyed before the sprite receives it.
    texture->release();
    setTextureRectPlain(Rect(0.0f, 0.0f, size.width, size.height));
    return true;
}

} // namespace engine
