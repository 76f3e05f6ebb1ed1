#pragma once

#include "engine/core/gl/GL.h"
#include "engine/scene/node/Node.h"
#include "engine/scene/primitives/PrimitiveVertex.h"

#include <cstdint>
#include <vector>

namespace engine::ui {

class PrimitiveNode;

// Draws all its child primitives as one triangle list in one draw call. Each child owns a
// contiguous slice of the batch's vertex memory, the slices in child order, filled with the child's
// triangles in the batch's space; only children that changed are rebuilt, and the buffer is uploaded
// only after something changed. The memory starts at 1024 vertices and grows, when a child does not
// fit, to the capacity plus what is used plus what is needed.
//
// Only primitives are taken as children. The children keep the order they had when added (a
// reorder is applied at once); a child's visibility does not take its triangles out.
class PrimitiveBatchNode : public Node {
public:
    static constexpr uint32_t kInitialCapacity = 1024;

    PrimitiveBatchNode() = default;
    ~PrimitiveBatchNode() override;

    static PrimitiveBatchNode* create();

    bool init() override;
    // The shorter add forms end here. Anything but a primitive is refused.
    void addChildWithZAndTag(Node* child, int32_t zOrder, int32_t tag) override;
    void removeChildWithCleanup(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int32_t zOrder) override;
    void draw() override;
    void visit() override;

    // Uploads what changed and draws the used vertices.
    virtual void render();

    // The blend factors of the batch's one draw; (GL_ONE, GL_ZERO) after init.
    void setBlendFunc(uint32_t source, uint32_t destination) {
        m_blendSource = source;
        m_blendDestination = destination;
    }
    uint32_t getBlendSource() const { return m_blendSource; }
    uint32_t getBlendDestination() const { return m_blendDestination; }

    uint32_t getCapacity() const { return m_capacity; }
    uint32_t getUsedCount() const { return m_used; }
    const PrimitiveVertex* getVertexMemory() const { return m_memory.data(); }

private:
    void ensureCapacity(uint32_t needed);
    // Lays the children's slices one after the other in child order, each to be rebuilt.
    void repointSlices();

    GLuint m_buffer = 0;
    uint32_t m_capacity = 0;
    uint32_t m_used = 0;
    std::vector<PrimitiveVertex> m_memory;
    uint32_t m_blendSource = GL_ONE;
    uint32_t m_blendDestination = GL_ZERO;
    bool m_dirty = true;
};

} // namespace engine::ui
