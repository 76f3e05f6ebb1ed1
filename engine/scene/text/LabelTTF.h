#pragma once

#include "engine/core/math/Size.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/LabelProtocol.h"

#include <cstdint>
#include <string>

namespace engine {

// A sprite whose texture is its text rendered by the system's font renderer: a font (a face name
// or a ".ttf" file), a size, optional dimensions and alignments. Every real change of text, font or
// layout renders a new texture; changes of font or layout on an empty label render nothing.
class LabelTTF : public Sprite, public LabelProtocol {
public:
    // Horizontal alignments.
    static constexpr int32_t kAlignLeft = 0;
    static constexpr int32_t kAlignCenter = 1;
    static constexpr int32_t kAlignRight = 2;
    // Vertical alignments.
    static constexpr int32_t kAlignTop = 0;
    static constexpr int32_t kAlignMiddle = 1;
    static constexpr int32_t kAlignBottom = 2;

    LabelTTF() = default;

    // Sized to the text, centred, top-aligned.
    static LabelTTF* create(const std::string& text, const std::string& fontName, float fontSize);
    // Zero dimensions fit the text. Null when the label cannot be made.
    static LabelTTF* createWithDimensions(const std::string& text, const std::string& fontName,
                                          float fontSize, const Size& dimensions, int32_t hAlign,
                                          int32_t vAlign);
    // Empty text in "Helvetica" 12, left and top aligned.
    static LabelTTF* createEmpty();

    bool init() override;
    bool initWithText(const std::string& text, const std::string& fontName, float fontSize,
                      const Size& dimensions, int32_t hAlign, int32_t vAlign);

    // An equal text changes nothing; any other, the empty one too, renders.
    void setText(const std::string& text) override;
    const std::string& getText() const override { return m_text; }

    void setFontName(const std::string& fontName);
    const std::string& getFontName() const { return m_fontName; }
    void setFontSize(float fontSize);
    float getFontSize() const { return m_fontSize; }
    void setDimensions(const Size& dimensions);
    const Size& getDimensions() const { return m_dimensions; }
    void setHorizontalAlignment(int32_t alignment);
    int32_t getHorizontalAlignment() const { return m_hAlignment; }
    void setVerticalAlignment(int32_t alignment);
    int32_t getVerticalAlignment() const { return m_vAlignment; }

    // Renders the text into a new texture that the label then shows whole. False when no texture
    // can be made; a text that renders nothing gives an empty texture.
    bool updateTexture();

private:
    // Re-renders after a font or layout change, unless there is no text to show.
    void layoutChanged();

    Size m_dimensions;
    int32_t m_hAlignment = kAlignCenter;
    int32_t m_vAlignment = kAlignTop;
    std::string m_fontName;
    float m_fontSize = 0.0f;
    std::string m_text;
};

} // namespace engine
