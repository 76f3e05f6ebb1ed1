/*
 * Replaces the single fill colour of a colour layer with four corner colours mixed from a start
 * and an end colour along a vector. The start colour is the layer's own colour, while the end
 * colour, both opacities and the vector live here. Each setter ends in updateColor, which
 * recomputes the corners.
 */
#include "engine/scene/node/LayerGradient.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"

#include <cmath>

namespace engine {

LayerGradient* LayerGradient::create() {
    return initAndAutorelease(new LayerGradient(), [](LayerGradient* layer) { return layer->init(); });
}

bool LayerGradient::init() {
    return initWithColors(Color4B{0, 0, 0, 255}, Color4B{0, 0, 0, 255});
}

bool LayerGradient::initWithColorsAndVector(const Color4B& start, const Color4B& end, const Point& vector) {
    // These fields are set before the base init because that calls the virtual updateColor, which
    // already reads them.
    m_endColor = Color3B{end.r, end.g, end.b};
    m_endOpacity = end.a;
    m_startOpacity = start.a;
    m_vector = vector;
    m_compressedInterpolation = true;
    const Size& window = engineWindowSize();
    // The layer's own opacity starts at 255 because the start alpha is kept in m_startOpacity;
    // passing it here too would apply it twice.
    return LayerColor::initWithColorAndSize(Color4B{start.r, start.g, start.b, 255}, window.width,
                                            window.height);
}

bool LayerGradient::initWithColors(const Color4B& start, const Color4B& end) {
    return initWithColorsAndVector(start, end, Point(0.0f, -1.0f));
}

void LayerGradient::updateColor() {
    // The base fills the corners evenly first, which is what remains when the vector has no
    // length.
    LayerColor::updateColor();
    const float h = pointLength(m_vector);
    if (h == 0.0f)
        return;
    const float c = std::sqrt(2.0f);
    Point u = m_vector / h;
    // Scales the vector so that |x| + |y| is the square root of 2. For (0, -1) it becomes (0,
    // -1.414), giving shares of 1 at the top and 0 at the bottom; uncompressed, they are about
    // 0.85 and 0.15.
    if (m_compressedInterpolation)
        u = u * (c / (std::fabs(u.x) + std::fabs(u.y)));

    // The layer's opacity scales both ends: a start opacity of 200 under a displayed opacity of 51
    // gives 200 * 0.2 / 255, about 0.16.
    const float opacity = m_displayedOpacity / 255.0f;
    const Color4F start{m_displayedColor.r / 255.0f, m_displayedColor.g / 255.0f, m_displayedColor.b / 255.0f,
                        m_startOpacity * opacity / 255.0f};
    const Color4F end{m_endColor.r / 255.0f, m_endColor.g / 255.0f, m_endColor.b / 255.0f,
                      m_endOpacity * opacity / 255.0f};
    // The share of the start colour at a corner.
    auto mix = [&](float k) {
        return Color4F{end.r + (start.r - end.r) * k, end.g + (start.g - end.g) * k,
                       end.b + (start.b - end.b) * k, end.a + (start.a - end.a) * k};
    };
    const float twice = 2.0f * c;
    m_squareColors[0] = mix((c + u.x + u.y) / twice);
    m_squareColors[1] = mix((c - u.x + u.y) / twice);
    m_squareColors[2] = mix((c + u.x - u.y) / twice);
    m_squareColors[3] = mix((c - u.x - u.y) / twice);
}

// The start colour is the layer's own colour, so setColor changes it as well.
const Color3B& LayerGradient::getStartColor() const {
    return m_realColor;
}

void LayerGradient::setStartColor(const Color3B& color) {
    setColor(color);
}

const Color3B& LayerGradient::getEndColor() const {
    return m_endColor;
}

void LayerGradient::setEndColor(const Color3B& color) {
    m_endColor = color;
    updateColor();
}

uint8_t LayerGradient::getStartOpacity() const {
    return m_startOpacity;
}

void LayerGradient::setStartOpacity(uint8_t opacity) {
    m_startOpacity = opacity;
    updateColor();
}

uint8_t LayerGradient::getEndOpacity() const {
    return m_endOpacity;
}

void LayerGradient::setEndOpacity(uint8_t opacity) {
    m_endOpacity = opacity;
    updateColor();
}

const Point& LayerGradient::getVector() const {
    return m_vector;
}

void LayerGradient::setVector(const Point& vector) {
    m_vector = vector;
    updateColor();
}

void LayerGradient::setCompressedInterpolation(bool compressed) {
    m_compressedInterpolation = compressed;
    updateColor();
}

bool LayerGradient::isCompressedInterpolation() const {
    return m_compressedInterpolation;
}

} // namespace engine
