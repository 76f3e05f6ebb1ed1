/*
 * Draws a text as a row of equal cells, one textured quad per byte, picked from a grid of
 * characters in the texture. initWithText sets up the atlas and the start character and passes the
 * text to setText, which makes room, stores the text and has updateAtlasValues rewrite the quads
 * from it. The quads carry position, texture coordinates and colour together, so a change to any
 * of these shows only once updateAtlasValues has run again.
 */
#include "engine/scene/text/LabelAtlas.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/scene/textures/Texture2D.h"
#include "engine/scene/textures/TextureAtlas.h"

#include <algorithm>

namespace engine {

LabelAtlas* LabelAtlas::create(const std::string& text, Texture2D* texture, uint32_t itemWidth,
                               uint32_t itemHeight, uint32_t startCharacter) {
    return initAndAutorelease(new LabelAtlas(), [&](LabelAtlas* label) {
        return label->initWithText(text, texture, itemWidth, itemHeight, startCharacter);
    });
}

bool LabelAtlas::initWithText(const std::string& text, Texture2D* texture, uint32_t itemWidth,
                              uint32_t itemHeight, uint32_t startCharacter) {
    if (!initWithTexture(texture, itemWidth, itemHeight, static_cast<uint32_t>(text.size())))
        return false;
    // Must be set before setText, which computes the cells from it.
    m_startCharacter = startCharacter;
    setText(text);
    return true;
}

void LabelAtlas::setText(const std::string& text) {
    const auto length = static_cast<uint32_t>(text.size());
    // Grown, never shrunk: a failed growth leaves an atlas without room, which then draws nothing.
    if (m_textureAtlas && length > m_textureAtlas->getCapacity())
        m_textureAtlas->resizeCapacity(length);
    // Stored before the update, because updateAtlasValues reads m_text and not the argument.
    m_text = text;
    updateAtlasValues();
    setContentSize(Size(static_cast<float>(length * m_itemWidth), static_cast<float>(m_itemHeight)));
    m_quadsToDraw = length;
}

void LabelAtlas::updateAtlasValues() {
    if (!m_textureAtlas)
        return;
    const auto length = static_cast<uint32_t>(m_text.size());
    // Limited to the capacity so that, after a failed growth, nothing is written past the end of
    // the quads.
    const uint32_t count = std::min(length, m_textureAtlas->getCapacity());
    if (count == 0)
        return;

    Texture2D* texture = m_textureAtlas->getTexture();
    const float textureWide = texture ? static_cast<float>(texture->getPixelsWide()) : 0.0f;
    const float textureHigh = texture ? static_cast<float>(texture->getPixelsHigh()) : 0.0f;
    // Item sizes are in points and the texture is measured in pixels: an item 16 wide at factor 2
    // covers 32 pixels of the texture.
    const float scale = m_ignoreContentScaleFactor ? 1.0f : engineContentScaleFactor();
    const float cellWide = static_cast<float>(m_itemWidth) * scale;
    const float cellHigh = static_cast<float>(m_itemHeight) * scale;
    // A texture narrower or lower than one cell has no cells to show.
    const bool hasCells =
        m_itemsPerRow > 0 && m_itemsPerColumn > 0 && textureWide > 0.0f && textureHigh > 0.0f;
    const Color4B color{m_displayedColor.r, m_displayedColor.g, m_displayedColor.b, m_displayedOpacity};
    const float itemWide = static_cast<float>(m_itemWidth);
    const float itemHigh = static_cast<float>(m_itemHeight);

    Quad* quads = m_textureAtlas->getQuads();
    for (uint32_t i = 0; i < count; ++i) {
        Quad& quad = quads[i];
        // Cleared first, so that a slot does not keep its earlier glyph when there are no cells.
        quad = Quad{};
        if (!hasCells)
            continue;
        // With start character 48, the byte '7' (55) gives cell 7; with 5 items per row that is
        // row 2 and column 1, so here "row" counts across and "column" counts down. A space (32)
        // wraps to cell 240.
        const auto cell = static_cast<uint8_t>(static_cast<uint8_t>(m_text[i]) - m_startCharacter);
        const uint32_t row = cell % m_itemsPerRow;
        const uint32_t column = cell / m_itemsPerRow;
        const float left = static_cast<float>(row) * cellWide / textureWide;
        const float right = left + cellWide / textureWide;
        const float top = static_cast<float>(column) * cellHigh / textureHigh;
        const float bottom = top + cellHigh / textureHigh;
        const float x0 = static_cast<float>(i) * itemWide;
        const float x1 = static_cast<float>(i + 1) * itemWide;

        // The top of the cell goes to the upper corners: texture coordinates grow downwards while
        // the node's y grows upwards.
        quad.topLeft = QuadVertex{x0, itemHigh, 0.0f, color, left, top};
        quad.bottomLeft = QuadVertex{x0, 0.0f, 0.0f, color, left, bottom};
        quad.topRight = QuadVertex{x1, itemHigh, 0.0f, color, right, top};
        quad.bottomRight = QuadVertex{x1, 0.0f, 0.0f, color, right, bottom};
    }
    m_textureAtlas->setDirty(true);
    // The total is only raised, for example by 2 when going from 3 to 5. After a shorter text the
    // surplus quads stay in the atlas, and setText records the length to show in m_quadsToDraw.
    if (m_textureAtlas->getTotalQuads() < count)
        m_textureAtlas->increaseTotalQuadsWith(count - m_textureAtlas->getTotalQuads());
}

} // namespace engine
