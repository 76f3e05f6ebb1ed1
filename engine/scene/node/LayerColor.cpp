/*
 * Draws a rectangle as a strip of four vertices, each with its own colour. Setters keep two arrays
 * current, the corners from the content size and the colours from the displayed colour and
 * opacity, and draw only hands them to GL. updateColor is virtual, so a subclass can give the
 * corners different colours.
 */
#include "engine/scene/node/LayerColor.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/gl/GL.h"
#include "engine/core/gl/GLProgram.h"
#include "engine/core/gl/GLStateCache.h"
#include "engine/core/gl/ShaderCache.h"
#include "engine/scene/textures/DrawCallCount.h"

namespace engine {

LayerColor* LayerColor::create(const Color4B& color) {
    return initAndAutorelease(new LayerColor(),
                              [&](LayerColor* layer) { return layer->initWithColor(color); });
}

LayerColor* LayerColor::createWithSize(const Color4B& color, float width, float height) {
    return initAndAutorelease(new LayerColor(), [&](LayerColor* layer) {
        return layer->initWithColorAndSize(color, width, height);
    });
}

LayerColor* LayerColor::createEmpty() {
    return initAndAutorelease(new LayerColor(), [](LayerColor* layer) { return layer->init(); });
}

bool LayerColor::init() {
    return initWithColor(Color4B{0, 0, 0, 0});
}

bool LayerColor::initWithColor(const Color4B& color) {
    const Size& window = engineWindowSize();
    initWithColorAndSize(color, window.width, window.height);
    return true;
}

bool LayerColor::initWithColorAndSize(const Color4B& color, float width, float height) {
    if (!Layer::init())
        return true;
    m_blendFunc = BlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    m_displayedColor = m_realColor = Color3B{color.r, color.g, color.b};
    m_displayedOpacity = m_realOpacity = color.a;
    // Corner 0 stays at the origin; setContentSize below fills only the other three.
    for (Point& vertex : m_squareVertices)
        vertex = Point();
    updateColor();
    setContentSize(Size(width, height));
    setShaderProgram(ShaderCache::instance()->findProgram(ShaderPositionColor));
    return true;
}

void LayerColor::setContentSize(const Size& size) {
    // The corners are written before the base call because Node::setContentSize returns early on
    // an unchanged size. A window-sized layer depends on this: Layer::init has already set that
    // size before the corners are zeroed.
    m_squareVertices[1] = Point(size.width, 0.0f);
    m_squareVertices[2] = Point(0.0f, size.height);
    m_squareVertices[3] = Point(size.width, size.height);
    LayerRGBA::setContentSize(size);
}

void LayerColor::updateColor() {
    // Bytes become fractions: 255 gives 1.0 and 51 gives 0.2.
    const Color4F color{m_displayedColor.r / 255.0f, m_displayedColor.g / 255.0f, m_displayedColor.b / 255.0f,
                        m_displayedOpacity / 255.0f};
    for (Color4F& corner : m_squareColors)
        corner = color;
}

void LayerColor::setColor(const Color3B& color) {
    // The base setter runs first, since updateColor reads the displayed colour it leaves behind.
    LayerRGBA::setColor(color);
    updateColor();
}

void LayerColor::setOpacity(uint8_t opacity) {
    LayerRGBA::setOpacity(opacity);
    updateColor();
}

void LayerColor::draw() {
    if (!m_shaderProgram)
        return;
    m_shaderProgram->use();
    m_shaderProgram->applyBuiltinUniforms();
    glStateEnableVertexAttribs(VertexAttribFlagPosition | VertexAttribFlagColor);
    gl.vertexAttribPointer(VertexAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, m_squareVertices);
    gl.vertexAttribPointer(VertexAttribColor, 4, GL_FLOAT, GL_FALSE, 0, m_squareColors);
    glStateBlendFunc(m_blendFunc.src, m_blendFunc.dst);
    // The strip makes two triangles, corners 0-1-2 and 1-2-3, which together cover the rectangle;
    // another corner order would leave part of it uncovered.
    gl.drawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ++drawCallCount;
}

} // namespace engine
