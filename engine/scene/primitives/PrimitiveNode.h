#pragma once

#include "engine/core/gl/GL.h"
#include "engine/scene/node/Node.h"
#include "engine/scene/primitives/PrimitiveVertex.h"
#include "engine/scene/textures/Color3B.h"
#include "engine/scene/textures/Color4B.h"

#include <cstdint>
#include <vector>

namespace engine::ui {

class PrimitiveBatchNode;

// A shape of coloured triangles without a texture. In a PrimitiveBatchNode it writes its triangles,
// in the batch's space, into its slice of the batch's vertex memory and the batch draws them all at
// once; alone (after createOwnBuffer) it draws itself from a buffer of its own, in its own space.
// Every change that moves or resizes the shape marks the vertices for a rebuild before the next
// draw. A batched primitive stays in the batch's triangles while it is invisible.
class PrimitiveNode : public Node {
public:
    PrimitiveNode() = default;
    ~PrimitiveNode() override;

    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScale(float scale) override;
    void setPosition(const Point& position) override;
    void setSkewX(float degrees) override;
    void setSkewY(float degrees) override;
    void setAnchorPoint(const Point& anchor) override;
    void setContentSize(const Size& size) override;
    void setVisible(bool visible) override;
    void setRotation(float degrees) override;
    void setRotationX(float degrees) override;
    void setRotationY(float degrees) override;
    // Only when it is not batched.
    void draw() override;

    // The colour of every vertex.
    virtual bool initWithColor(const Color4B& color);
    // Writes vertexCount vertices into the slice, through the transform to the parent.
    virtual void buildParentVertices() {}
    // Writes vertexCount vertices into the slice, in the node's own space.
    virtual void buildLocalVertices() {}
    virtual uint32_t vertexCount() const { return 0; }

    // Gives the primitive memory and a GL buffer of its own to draw alone. Nothing while batched.
    void createOwnBuffer();
    void releaseOwnBuffer();

    const Color4B& getColor() const { return m_color; }
    // The colour of the vertices (their alpha is the colour's alpha times the opacity).
    void setColor(const Color3B& color);
    // 0 to 255; scales the alpha of every vertex.
    void setOpacity(uint8_t opacity);
    uint8_t getOpacity() const { return m_opacity; }
    // The blend factors used when the primitive draws by itself (a batch has its own).
    void setBlendFunc(uint32_t source, uint32_t destination);
    uint32_t getBlendSource() const { return m_blendSource; }
    uint32_t getBlendDestination() const { return m_blendDestination; }
    // The slice the vertices are written to; null when there is none.
    const PrimitiveVertex* getVertices() const { return m_vertices; }
    bool isDirty() const { return m_dirty; }
    PrimitiveBatchNode* getBatch() const { return m_batch; }

protected:
    // Everything that moves the shape ends here too (scale of both axes, stretch).
    void onTransformDirty() override { m_dirty = true; }
    void writeVertex(uint32_t index, const Point& position);
    // Out of its batch: back to its own memory when it has one, rebuilt before the next draw.
    void leaveBatch();

    Color4B m_color;
    uint8_t m_opacity = 255;
    PrimitiveVertex* m_vertices = nullptr;
    bool m_dirty = true;
    PrimitiveBatchNode* m_batch = nullptr; // not retained
    uint32_t m_blendSource = GL_ONE;
    uint32_t m_blendDestination = GL_ZERO;
    GLuint m_ownBuffer = 0;
    std::vector<PrimitiveVertex> m_ownVertices;

private:
    friend class PrimitiveBatchNode;
};

} // namespace engine::ui
