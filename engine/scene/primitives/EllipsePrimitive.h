#pragma once

#include "engine/scene/primitives/PrimitiveNode.h"

namespace engine::ui {

// A filled disc of 32 triangles around the content centre, with the radius of half the content's
// diagonal. Its content size is the square inside the disc (side d / √2 for the diameter d). In the
// parent's space the centre follows the node's transform but the radius is not scaled.
class EllipsePrimitive : public PrimitiveNode {
public:
    static constexpr uint32_t kTriangles = 32;

    static EllipsePrimitive* create(const Color4B& color, float diameter);

    void buildParentVertices() override;
    void buildLocalVertices() override;
    uint32_t vertexCount() const override { return kTriangles * 3; }

    virtual bool initWithColorAndDiameter(const Color4B& color, float diameter);

    float getRadius() const;

private:
    void buildVertices(const Point& centre);
};

} // namespace engine::ui
