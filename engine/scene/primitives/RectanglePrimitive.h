#pragma once

#include "engine/scene/primitives/PrimitiveNode.h"

namespace engine::ui {

// A filled rectangle over the content size: the triangles (0, 0), (w, 0), (w, h) and (0, 0), (w, h),
// (0, h).
class RectanglePrimitive : public PrimitiveNode {
public:
    static RectanglePrimitive* create(const Color4B& color, float width, float height);

    void buildParentVertices() override;
    void buildLocalVertices() override;
    uint32_t vertexCount() const override { return 6; }

    virtual bool initWithColorAndSize(const Color4B& color, float width, float height);

private:
    void buildVertices(const AffineTransform& transform);
};

} // namespace engine::ui
