/*
 * Fills a disc with a fan of separate triangles whose radius is derived from the content size, so
 * resizing the node resizes the disc. Both build methods differ only in the centre they hand to
 * buildVertices, which writes into the vertex slice the primitive currently has.
 */
#include "engine/scene/primitives/EllipsePrimitive.h"

#include "engine/core/base/Create.h"

#include <cmath>
#include <numbers>

namespace engine::ui {

EllipsePrimitive* EllipsePrimitive::create(const Color4B& color, float diameter) {
    return initAndAutorelease(new EllipsePrimitive(), [&](EllipsePrimitive* disc) {
        return disc->initWithColorAndDiameter(color, diameter);
    });
}

bool EllipsePrimitive::initWithColorAndDiameter(const Color4B& color, float diameter) {
    if (!initWithColor(color))
        return false;
    // The square's diagonal equals the diameter: 10 gives a side of about 7.07, from which
    // getRadius gets back 5.
    const float side = std::sqrt(diameter * diameter * 0.5f);
    setContentSize(Size(side, side));
    return true;
}

float EllipsePrimitive::getRadius() const {
    const float w = m_contentSize.width;
    const float h = m_contentSize.height;
    return std::sqrt(w * w + h * h) / 2.0f;
}

void EllipsePrimitive::buildParentVertices() {
    const Point centre(m_contentSize.width / 2.0f, m_contentSize.height / 2.0f);
    buildVertices(pointApplyAffineTransform(centre, getNodeToParentTransform()));
}

void EllipsePrimitive::buildLocalVertices() {
    buildVertices(Point(m_contentSize.width / 2.0f, m_contentSize.height / 2.0f));
}

void EllipsePrimitive::buildVertices(const Point& centre) {
    if (!m_vertices)
        return;
    const float radius = getRadius();
    // One 32nd of a full turn, so it has to change together with kTriangles or the disc would not
    // close.
    const float step = std::numbers::pi_v<float> / 16.0f;
    auto rim = [&](uint32_t k) {
        // Measured from the positive y axis towards positive x: k = 0 is (0, radius) from the
        // centre, k = 8 is (radius, 0).
        const float angle = static_cast<float>(k) * step;
        return Point(centre.x + radius * std::sin(angle), centre.y + radius * std::cos(angle));
    };
    for (uint32_t k = 1; k <= kTriangles; ++k) {
        const uint32_t first = (k - 1) * 3;
        writeVertex(first, centre);
        writeVertex(first + 1, rim(k));
        writeVertex(first + 2, rim(k - 1));
    }
}

} // namespace engine::ui
