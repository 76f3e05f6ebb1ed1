#pragma once

#include "engine/core/base/Object.h"
#include "engine/core/math/Rect.h"

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>

namespace engine {

// One character of a bitmap font: where its image lies in the page texture (pixels) and how it is
// placed relative to the pen.
struct BMFontGlyph {
    uint32_t charId = 0;
    Rect rect;
    int16_t xOffset = 0;
    int16_t yOffset = 0;
    int16_t xAdvance = 0;
};

struct BMFontPadding {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// A parsed ".fnt" file (text format): the glyphs, the kerning pairs, the line height and the page
// texture's path. Only one page is used.
class BMFontConfiguration : public Object {
public:
    BMFontConfiguration() = default;
    ~BMFontConfiguration() override;

    // Autoreleased; null when the file cannot be read.
    static BMFontConfiguration* create(const std::string& fntFile);

    // Reads the file into this configuration; the character set, or null when the file cannot be
    // read.
    std::set<uint32_t>* readFontFile(const std::string& fntFile);

    // Null when the font has no glyph for the code.
    const BMFontGlyph* glyph(uint32_t charId) const;
    // The kerning table's key of a pair of characters.
    static uint32_t kerningKey(int32_t first, int32_t second) {
        return (static_cast<uint32_t>(first) << 16) | (static_cast<uint32_t>(second) & 0xFFFFu);
    }
    // 0 when the pair has no kerning.
    int32_t kerningAmount(uint32_t key) const;
    bool hasKerning() const { return !m_kerning.empty(); }

    int32_t getCommonHeight() const { return m_commonHeight; }
    const BMFontPadding& getPadding() const { return m_padding; }
    // The page texture's path, found beside the ".fnt" file; empty when the file named none or the
    // data-name resolver refuses its name (it would lead out of the data and writable folders).
    const std::string& getPageFile() const { return m_pageFile; }
    // Null until a file was read.
    const std::set<uint32_t>* getCharacterSet() const { return m_characterSet; }

private:
    void parseLine(const std::string& line, const std::string& fntFullPath);

    std::unordered_map<uint32_t, BMFontGlyph> m_glyphs;
    int32_t m_commonHeight = 0;
    BMFontPadding m_padding;
    std::string m_pageFile;
    std::unordered_map<uint32_t, int32_t> m_kerning;
    std::set<uint32_t>* m_characterSet = nullptr; // owned
};

// The process-wide cache of configurations keyed by the ".fnt" name as given: the cached one, or a
// new one stored in the cache; null when the file cannot be parsed.
BMFontConfiguration* fontConfigurationForFile(const std::string& fntFile);
// Empties and drops the cache; labels keep the configurations they use.
void purgeFontConfigurations();

} // namespace engine
