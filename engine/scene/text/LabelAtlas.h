#pragma once

#include "engine/scene/sprites/AtlasNode.h"
#include "engine/scene/text/LabelProtocol.h"

#include <cstdint>
#include <string>

namespace engine {

class Texture2D;

// A text drawn from a character map: byte c of the text shows cell (c − start character) of the
// texture, counted row by row from the top left; bytes below the start character wrap around as
// unsigned bytes. The atlas grows with the longest text shown and never shrinks.
class LabelAtlas : public AtlasNode, public LabelProtocol {
public:
    LabelAtlas() = default;

    // Cells of itemWidth × itemHeight points; null when it fails.
    static LabelAtlas* create(const std::string& text, Texture2D* texture, uint32_t itemWidth,
                              uint32_t itemHeight, uint32_t startCharacter);

    bool initWithText(const std::string& text, Texture2D* texture, uint32_t itemWidth, uint32_t itemHeight,
                      uint32_t startCharacter);

    // The content size becomes (length × item width, item height).
    void setText(const std::string& text) override;
    const std::string& getText() const override { return m_text; }

    // One quad per byte of the text. A texture without a whole cell gives empty quads: nothing shows.
    void updateAtlasValues() override;

private:
    std::string m_text;
    uint32_t m_startCharacter = 0;
};

} // namespace engine
