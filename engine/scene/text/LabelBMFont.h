#pragma once

#include "engine/core/math/Point.h"
#include "engine/scene/node/RGBANode.h"
#include "engine/scene/sprites/SpriteBatchNode.h"
#include "engine/scene/text/LabelProtocol.h"
#include "engine/scene/textures/Color3B.h"

#include <cstdint>
#include <string>

namespace engine {

class BMFontConfiguration;
class Sprite;

// A text drawn with a bitmap font: one glyph sprite per shown character, all children of this batch
// node, laid out with the font's advances, offsets and kerning, broken into lines at a maximum width
// and aligned left, centre or right. Glyph sprites are tagged with their character's index in the
// laid-out text and are reused (hidden, not removed) across text changes.
class LabelBMFont : public RGBANode<SpriteBatchNode>, public LabelProtocol {
public:
    static constexpr int32_t alignmentLeft = 0;
    static constexpr int32_t alignmentCenter = 1;
    static constexpr int32_t alignmentRight = 2;

    LabelBMFont() { m_cascadeColorEnabled = m_cascadeOpacityEnabled = true; }
    ~LabelBMFont() override;

    // Autoreleased; null when the font file cannot be read or its page texture cannot be loaded.
    static LabelBMFont* create(const std::string& text, const std::string& fntFile);
    static LabelBMFont* createWithWidth(const std::string& text, const std::string& fntFile, float width,
                                        int32_t alignment);
    static LabelBMFont* createWithOffset(const std::string& text, const std::string& fntFile, float width,
                                         int32_t alignment, const Point& imageOffset);
    // An empty label without a font.
    static LabelBMFont* createEmpty();

    // width ≤ 0: no line breaking. The offset is added to every glyph rect (points).
    bool initWithText(const std::string& text, const std::string& fntFile, float width, int32_t alignment,
                      const Point& imageOffset);

    // Node
    bool init() override;
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScale(float scale) override;
    void setAnchorPoint(const Point& anchor) override;

    // With update set the text is the one the label shows from now on (and the one getText returns),
    // laid out at once; without, it only replaces the laid-out text. An ill-formed UTF-8 text shows
    // as an empty one.
    virtual void setStringUTF16(const std::u16string& text, bool update);
    virtual void setTextUTF8(const std::string& text, bool update);
    // Lays the text out again: glyphs, line breaks at the width, alignment.
    virtual void updateLabel();
    virtual void setAlignment(int32_t alignment);
    virtual void setWidth(float width);
    virtual void setLineBreakWithoutSpace(bool breakWithoutSpace);

    // Changes the font and lays the text out with it; an empty name, the current one, or a font whose
    // file or page cannot be read changes nothing.
    void setFntFile(const std::string& fntFile);
    const std::string& getFntFile() const { return m_fntFile; }

    // The kerning of the pair in pixels; 0 when the font has none for it.
    int32_t kerningAmount(uint32_t first, uint32_t second) const;
    // A glyph sprite's left and right edges in this label's space, scale included.
    float letterLeftX(const Sprite* sprite) const;
    float letterRightX(const Sprite* sprite) const;

    // The text as laid out, with the inserted line breaks.
    const std::u16string& getLaidOutText() const { return m_text; }
    int32_t getAlignment() const { return m_alignment; }
    float getWidth() const { return m_width; }
    bool isLineBreakWithoutSpace() const { return m_lineBreakWithoutSpace; }
    BMFontConfiguration* getConfiguration() const { return m_configuration; }

    // LabelProtocol
    void setText(const std::string& text) override { setTextUTF8(text, true); }
    const std::string& getText() const override { return m_initialTextUTF8; }

    // RGBAProtocol. The label's colour and opacity always reach its glyphs. The cascade flags are kept
    // and decide whether setColor and setOpacity take the parent's into account, but the getters
    // always answer false, so a glyph asking for its parent's colour gets white.
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override { return m_opacityModifyRGB; }
    bool isCascadeColorEnabled() const override { return false; }
    void updateDisplayedColor(const Color3B& parentColor) override;
    bool isCascadeOpacityEnabled() const override { return false; }
    void updateDisplayedOpacity(uint8_t parentOpacity) override;

protected:
    void createFontChars();

private:
    void breakLines();
    void alignLines();
    Sprite* glyphSprite(int32_t tag) const;

    std::u16string m_text;
    std::string m_fntFile;
    std::u16string m_initialText;
    std::string m_initialTextUTF8;
    int32_t m_alignment = alignmentCenter;
    float m_width = -1.0f;
    BMFontConfiguration* m_configuration = nullptr; // retained
    bool m_lineBreakWithoutSpace = false;
    Point m_imageOffset;
    Sprite* m_reusedGlyph = nullptr; // owned; not a child
    bool m_opacityModifyRGB = false;
};

} // namespace engine
