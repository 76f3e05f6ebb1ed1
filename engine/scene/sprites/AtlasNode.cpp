/*
 * Sets up and draws a node whose cells all come from one texture, through a TextureAtlas it holds
 * by reference. Initialisation builds the atlas, derives blending and colour handling from the
 * texture's alpha, and works out how many cells fit. Drawing passes the tint as a shader uniform,
 * so a change of colour or opacity leaves the quads untouched. The colour is kept twice: as set by
 * the caller, and as multiplied by the opacity for drawing.
 */
#include "engine/scene/sprites/AtlasNode.h"

#include "engine/core/gl/GL.h"
#include "engine/core/gl/GLProgram.h"
#include "engine/core/gl/GLStateCache.h"
#include "engine/core/gl/ShaderCache.h"
#include "engine/scene/textures/Texture2D.h"
#include "engine/scene/textures/TextureAtlas.h"

namespace engine {

AtlasNode::~AtlasNode() {
    if (m_textureAtlas)
        m_textureAtlas->release();
}

bool AtlasNode::initWithTexture(Texture2D* texture, uint32_t itemWidth, uint32_t itemHeight,
                                uint32_t itemsToRender) {
    m_itemWidth = itemWidth;
    m_itemHeight = itemHeight;
    m_colorUnmodified = whiteColor3B;
    m_opacityModifyRGB = true;
    m_blendFunc = BlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};

    auto* atlas = new TextureAtlas();
    atlas->initWithTexture(texture, itemsToRender);
    // The atlas must be in place before the three calls below, since they read the texture through
    // it. The setter takes its own reference, so the one from new is dropped afterwards.
    setTextureAtlas(atlas);
    atlas->release();

    updateBlendFunc();
    updateOpacityModifyRGB();
    computeItemsPerRowAndColumn();
    m_quadsToDraw = itemsToRender;

    GLProgram* program = ShaderCache::instance()->findProgram(ShaderPositionTextureUColor);
    setShaderProgram(program);
    m_uniformColor = program ? program->getUniformLocation("u_color") : -1;
    return true;
}

void AtlasNode::setTextureAtlas(TextureAtlas* atlas) {
    assignRetained(m_textureAtlas, atlas);
}

void AtlasNode::computeItemsPerRowAndColumn() {
    m_itemsPerRow = 0;
    m_itemsPerColumn = 0;
    Texture2D* texture = getTexture();
    // Without a cell size or a texture there are no cells.
    if (!texture || m_itemWidth == 0 || m_itemHeight == 0)
        return;
    const Size size =
        m_ignoreContentScaleFactor ? texture->getContentSizeInPixels() : texture->getContentSize();
    if (size.width <= 0.0f || size.height <= 0.0f)
        return;
    // The casts cut off any partial cell: a texture 100 wide with cells 32 wide gives 3 per row.
    m_itemsPerColumn = static_cast<uint32_t>(size.height / static_cast<float>(m_itemHeight));
    m_itemsPerRow = static_cast<uint32_t>(size.width / static_cast<float>(m_itemWidth));
}

void AtlasNode::draw() {
    if (!m_textureAtlas || !m_shaderProgram)
        return;
    m_shaderProgram->use();
    m_shaderProgram->applyBuiltinUniforms();
    glStateBlendFunc(m_blendFunc.src, m_blendFunc.dst);
    const float color[4] = {m_displayedColor.r / 255.0f, m_displayedColor.g / 255.0f,
                            m_displayedColor.b / 255.0f, m_displayedOpacity / 255.0f};
    m_shaderProgram->setUniformVec4Array(m_uniformColor, color, 1);
    m_textureAtlas->drawNumberOfQuads(m_quadsToDraw, 0);
}

// Colour

void AtlasNode::setColor(const Color3B& color) {
    // The colour is kept as given so that later opacity changes start from it and rounding losses
    // do not add up. With opacity 128, a red of 200 is drawn as 200 * 128 / 255 = 100.
    m_colorUnmodified = color;
    Color3B applied = color;
    if (m_opacityModifyRGB) {
        applied.r = static_cast<uint8_t>(color.r * m_displayedOpacity / 255);
        applied.g = static_cast<uint8_t>(color.g * m_displayedOpacity / 255);
        applied.b = static_cast<uint8_t>(color.b * m_displayedOpacity / 255);
    }
    NodeRGBA::setColor(applied);
}

const Color3B& AtlasNode::getColor() const {
    return m_opacityModifyRGB ? m_colorUnmodified : NodeRGBA::getColor();
}

void AtlasNode::setOpacity(uint8_t opacity) {
    // The base call comes first because setColor multiplies by the displayed opacity.
    NodeRGBA::setOpacity(opacity);
    if (m_opacityModifyRGB)
        setColor(m_colorUnmodified);
}

void AtlasNode::setOpacityModifyRGB(bool modify) {
    // The colour is read under the old flag, which decides whether getColor returns the unmodified
    // colour or the base class's, and is then applied again under the new one.
    const Color3B kept = getColor();
    m_opacityModifyRGB = modify;
    setColor(kept);
}

// Texture

Texture2D* AtlasNode::getTexture() const {
    return m_textureAtlas ? m_textureAtlas->getTexture() : nullptr;
}

void AtlasNode::setTexture(Texture2D* texture) {
    if (!m_textureAtlas)
        return;
    m_textureAtlas->setTexture(texture);
    updateBlendFunc();
    updateOpacityModifyRGB();
}

void AtlasNode::updateBlendFunc() {
    Texture2D* texture = getTexture();
    if (texture && !texture->hasPremultipliedAlpha())
        m_blendFunc = BlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
}

void AtlasNode::updateOpacityModifyRGB() {
    Texture2D* texture = getTexture();
    m_opacityModifyRGB = texture && texture->hasPremultipliedAlpha();
}

} // namespace engine
