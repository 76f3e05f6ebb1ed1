/*
 * Builds a rectangle's six vertices from the content size. The batch and standalone paths share
 * buildVertices and differ just in the transform: to the parent's space or identity.
 */
#include "engine/scene/primitives/RectanglePrimitive.h"

#include "engine/core/base/Create.h"

namespace engine::ui {

RectanglePrimitive* RectanglePrimitive::create(const Color4B& color, float width, float height) {
    return initAndAutorelease(new RectanglePrimitive(), [&](RectanglePrimitive* rectangle) {
        return rectangle->initWithColorAndSize(color, width, height);
    });
}

bool RectanglePrimitive::initWithColorAndSize(const Color4B& color, float width, float height) {
    if (!initWithColor(color))
        return false;
    // The inherited setter also marks the vertices dirty, so a later resize through it rebuilds
    // the rectangle as well.
    setContentSize(Size(width, height));
    return true;
}

void RectanglePrimitive::buildParentVertices() {
    buildVertices(getNodeToParentTransform());
}

void RectanglePrimitive::buildLocalVertices() {
    buildVertices(identityTransform);
}

void RectanglePrimitive::buildVertices(const AffineTransform& transform) {
    if (!m_vertices)
        return;
    const float w = m_contentSize.width;
    const float h = m_contentSize.height;
    const Point corners[6] = {Point(0, 0), Point(w, 0), Point(w, h), Point(0, 0), Point(w, h), Point(0, h)};
    // Six must match vertexCount, by which the memory is sized; writeVertex takes the index as
    // given.
    for (uint32_t i = 0; i < 6; ++i)
        writeVertex(i, pointApplyAffineTransform(corners[i], transform));
}

} // namespace engine::ui
