#pragma once

#include "engine/scene/node/NodeRGBA.h"
#include "engine/scene/textures/BlendFunc.h"
#include "engine/scene/textures/Color3B.h"
#include "engine/scene/textures/TextureProtocol.h"

#include <cstdint>

namespace engine {

class Texture2D;
class TextureAtlas;

// Draws a run of equal-sized cells of one texture (a character map) as the quads of a texture
// atlas, all in one draw call, tinted through the colour uniform of its shader.
class AtlasNode : public NodeRGBA, public TextureProtocol {
public:
    AtlasNode() = default;
    ~AtlasNode() override;

    void draw() override;

    virtual TextureAtlas* getTextureAtlas() const { return m_textureAtlas; }
    // Retains the new atlas before releasing the old one.
    virtual void setTextureAtlas(TextureAtlas* atlas);
    virtual uint32_t getQuadsToDraw() const { return m_quadsToDraw; }
    virtual void setQuadsToDraw(uint32_t quads) { m_quadsToDraw = quads; }
    // Fills the atlas's quads; nothing here.
    virtual void updateAtlasValues() {}

    // colour: while opacity modifies RGB the colour is kept as set and drawn multiplied by the opacity.
    void setColor(const Color3B& color) override;
    const Color3B& getColor() const override;
    void setOpacity(uint8_t opacity) override;
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override { return m_opacityModifyRGB; }

    // BlendProtocol, TextureProtocol
    void setBlendFunc(const BlendFunc& blendFunc) override { m_blendFunc = blendFunc; }
    BlendFunc getBlendFunc() const override { return m_blendFunc; }
    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;

    bool initWithTexture(Texture2D* texture, uint32_t itemWidth, uint32_t itemHeight, uint32_t itemsToRender);
    // Cells per row and column of the texture; 0 when the texture is narrower (lower) than one cell.
    void computeItemsPerRowAndColumn();

    uint32_t getItemsPerRow() const { return m_itemsPerRow; }
    uint32_t getItemsPerColumn() const { return m_itemsPerColumn; }
    uint32_t getItemWidth() const { return m_itemWidth; }
    uint32_t getItemHeight() const { return m_itemHeight; }

protected:
    // Blend function and opacity-modifies-RGB flag from the texture's premultiplication.
    void updateBlendFunc();
    void updateOpacityModifyRGB();

    uint32_t m_itemsPerRow = 0;
    uint32_t m_itemsPerColumn = 0;
    uint32_t m_itemWidth = 0;
    uint32_t m_itemHeight = 0;
    Color3B m_colorUnmodified = whiteColor3B;
    TextureAtlas* m_textureAtlas = nullptr;
    bool m_opacityModifyRGB = false;
    BlendFunc m_blendFunc;
    uint32_t m_quadsToDraw = 0;
    int32_t m_uniformColor = 0;
    // Cell sizes count in texture pixels instead of points.
    bool m_ignoreContentScaleFactor = false;
};

} // namespace engine
