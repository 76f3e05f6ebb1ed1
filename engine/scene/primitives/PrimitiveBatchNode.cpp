/*
 * Gathers the triangles of its child primitives in one vertex array and draws them with a single
 * call. Children hold raw pointers into that array, so every operation that moves memory or
 * changes the child order also has to correct those pointers. Two levels of dirty flags carry the
 * changes: a child's flag makes draw rebuild its slice, and the batch's own flag makes render
 * upload the used part again. Adding, removing and reordering take effect in the array at once,
 * while the GL buffer follows at the next draw.
 */
#include "engine/scene/primitives/PrimitiveBatchNode.h"

#include "engine/core/base/Create.h"
#include "engine/core/containers/Array.h"
#include "engine/core/gl/GLProgram.h"
#include "engine/core/gl/GLStateCache.h"
#include "engine/core/gl/ShaderCache.h"
#include "engine/core/math/MatrixStack.h"
#include "engine/scene/primitives/PrimitiveNode.h"
#include "engine/scene/textures/DrawCallCount.h"

#include <cstring>

namespace engine::ui {

namespace {

// Children of a batch are all primitives: addChildWithZAndTag refuses anything else.
PrimitiveNode* childAt(const Array* children, uint32_t index) {
    return static_cast<PrimitiveNode*>(static_cast<Node*>(children->objectAtIndex(index)));
}

} // namespace

PrimitiveBatchNode* PrimitiveBatchNode::create() {
    return initAndAutorelease(new PrimitiveBatchNode(),
                              [](PrimitiveBatchNode* batch) { return batch->init(); });
}

PrimitiveBatchNode::~PrimitiveBatchNode() {
    // Children that live on elsewhere must not point into the memory that goes with the batch.
    if (m_children)
        for (uint32_t i = 0; i < m_children->count(); ++i)
            childAt(m_children, i)->leaveBatch();
    // Still zero when init stopped before creating the buffer.
    if (m_buffer)
        gl.deleteBuffers(1, &m_buffer);
}

bool PrimitiveBatchNode::init() {
    if (!Node::init())
        return false;
    m_blendSource = GL_ONE;
    m_blendDestination = GL_ZERO;
    m_capacity = 0;
    m_used = 0;
    setShaderProgram(ShaderCache::instance()->findProgram(ShaderPositionColor));
    ensureCapacity(kInitialCapacity);
    gl.genBuffers(1, &m_buffer);
    gl.bindBuffer(GL_ARRAY_BUFFER, m_buffer);
    // Nothing is used yet, so this uploads zero bytes; the vertices arrive with the first render
    // that has some.
    gl.bufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_used * sizeof(PrimitiveVertex)), m_memory.data(),
                  GL_STREAM_DRAW);
    describePrimitiveVertexAttributes();
    gl.bindBuffer(GL_ARRAY_BUFFER, 0);
    m_dirty = true;
    return true;
}

// Moves only the pointers, not the vertices, so a slice may hold another child's triangles until
// the next draw rebuilds it. That is why each repointed child is marked dirty.
void PrimitiveBatchNode::repointSlices() {
    if (!m_children)
        return;
    uint32_t start = 0;
    for (uint32_t i = 0; i < m_children->count(); ++i) {
        PrimitiveNode* child = childAt(m_children, i);
        if (child->m_batch != this)
            continue; // the child being added, which has no slice yet
        child->m_vertices = m_memory.data() + start;
        child->m_dirty = true;
        start += child->vertexCount();
    }
}

void PrimitiveBatchNode::ensureCapacity(uint32_t needed) {
    if (m_capacity >= m_used + needed)
        return;
    // With ten discs of 96 vertices in the first 1024, an eleventh needs 1056, so the capacity
    // becomes 1024 + 960 + 96 = 2080.
    m_capacity = m_capacity + m_used + needed;
    m_memory.resize(m_capacity);
    // Resizing may move the array, which would leave the children's pointers dangling.
    repointSlices();
}

void PrimitiveBatchNode::addChildWithZAndTag(Node* child, int32_t zOrder, int32_t tag) {
    auto* primitive = dynamic_cast<PrimitiveNode*>(child);
    // A null child fails the cast and is refused too, as is a primitive that already belongs to a
    // batch, since it can have only one slice.
    if (!primitive || primitive->m_batch)
        return;
    Node::addChildWithZAndTag(child, zOrder, tag);
    const uint32_t count = primitive->vertexCount();
    // Has to come before any slice address is taken below, because growing can move the memory.
    // The new child has no batch yet, so repointSlices passes over it.
    ensureCapacity(count);
    // Sorted now, so that the index read next is the child's final place and its slice can go
    // there.
    sortChildren();

    const uint32_t index = m_children->indexOfObject(child);
    const uint32_t children = m_children->count();
    // The slice begins where the next sibling's begins, else where the previous one's ends, else
    // at the start of the memory.
    PrimitiveVertex* start = m_memory.data();
    if (index + 1 < children && childAt(m_children, index + 1)->m_vertices)
        start = childAt(m_children, index + 1)->m_vertices;
    else if (index > 0)
        start = childAt(m_children, index - 1)->m_vertices + childAt(m_children, index - 1)->vertexCount();
    PrimitiveVertex* usedEnd = m_memory.data() + m_used;
    // Opens a gap by shifting the tail up; the ranges can overlap, hence memmove. Putting 96
    // vertices between two slices of 96 moves vertices 96..191 to 192..287. A child added last
    // needs no gap.
    if (index + 1 < children && start < usedEnd)
        std::memmove(start + count, start, static_cast<size_t>(usedEnd - start) * sizeof(PrimitiveVertex));

    primitive->m_vertices = start;
    primitive->m_batch = this;
    // The slice still holds leftover vertices, so it is filled right away.
    primitive->buildParentVertices();
    primitive->m_dirty = false;
    m_used += count;
    for (uint32_t i = index + 1; i < children; ++i) {
        PrimitiveNode* later = childAt(m_children, i);
        later->m_vertices += count;
        later->m_dirty = true;
    }
    m_dirty = true;
}

void PrimitiveBatchNode::removeChildWithCleanup(Node* child, bool cleanup) {
    if (!m_children || !child || !m_children->containsObject(child))
        return;
    auto* primitive = static_cast<PrimitiveNode*>(child);
    const uint32_t index = m_children->indexOfObject(child);
    const uint32_t count = primitive->vertexCount();
    // Taken before leaveBatch, while the child's pointer still leads to its slice.
    PrimitiveVertex* sliceEnd = primitive->m_vertices + count;
    PrimitiveVertex* usedEnd = m_memory.data() + m_used;
    std::memmove(primitive->m_vertices, sliceEnd,
                 static_cast<size_t>(usedEnd - sliceEnd) * sizeof(PrimitiveVertex));
    m_used -= count;
    // Before the node's removal, which may release the child.
    primitive->leaveBatch();
    Node::removeChildWithCleanup(child, cleanup);
    // After the removal the next sibling stands at the old index, so the loop starts there. Its
    // vertices have already moved down by count, and the pointers follow.
    for (uint32_t i = index; i < m_children->count(); ++i) {
        PrimitiveNode* later = childAt(m_children, i);
        later->m_vertices -= count;
        later->m_dirty = true;
    }
    m_dirty = true;
}

void PrimitiveBatchNode::removeAllChildrenWithCleanup(bool cleanup) {
    if (m_children)
        for (uint32_t i = 0; i < m_children->count(); ++i)
            childAt(m_children, i)->leaveBatch();
    // Only the used count drops; the memory and its capacity are kept for later children.
    m_used = 0;
    m_dirty = true;
    Node::removeAllChildrenWithCleanup(cleanup);
}

void PrimitiveBatchNode::reorderChild(Node* child, int32_t zOrder) {
    // The slices follow the child order, so a new order takes effect here rather than at a later
    // sort that would leave the slices behind.
    Node::reorderChild(child, zOrder);
    sortChildren();
    repointSlices();
    m_dirty = true;
}

void PrimitiveBatchNode::draw() {
    if (m_children)
        for (uint32_t i = 0; i < m_children->count(); ++i) {
            PrimitiveNode* child = childAt(m_children, i);
            if (!child->m_dirty)
                continue;
            child->buildParentVertices();
            child->m_dirty = false;
            m_dirty = true;
        }
    // Without a program the slices are still rebuilt, and the batch stays dirty, so the upload
    // happens once a program is there.
    if (!m_shaderProgram)
        return;
    glStateBlendFunc(m_blendSource, m_blendDestination);
    m_shaderProgram->use();
    m_shaderProgram->applyBuiltinUniforms();
    render();
}

void PrimitiveBatchNode::render() {
    if (m_used == 0)
        return; // nothing to draw
    gl.bindBuffer(GL_ARRAY_BUFFER, m_buffer);
    // One upload after a change; an unchanged batch draws from what the buffer holds.
    if (m_dirty) {
        gl.bufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_used * sizeof(PrimitiveVertex)),
                      m_memory.data(), GL_STREAM_DRAW);
        m_dirty = false;
    }
    // Describes the attributes while the buffer is bound, as GL ties each attribute pointer to the
    // buffer bound at that moment. Unbinding before the draw is therefore fine, and it leaves
    // client-memory draws such as drawPoly working.
    describePrimitiveVertexAttributes();
    gl.bindBuffer(GL_ARRAY_BUFFER, 0);
    gl.drawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(m_used));
    ++drawCallCount;
}

void PrimitiveBatchNode::visit() {
    if (!m_visible)
        return;
    pushMatrix();
    GridBase* grid = beginGridVisit(false);
    // Comes before draw, because the slices are in the batch's space and need its matrix.
    transform();
    draw();
    // A batched primitive's own draw does nothing; its children, if any, draw as usual.
    if (m_children)
        for (uint32_t i = 0; i < m_children->count(); ++i)
            childAt(m_children, i)->visit();
    // Nothing is left to sort here, as adding and reordering sort at once.
    m_reorderChildDirty = false;
    endGridVisit(grid);
    popMatrix();
}

} // namespace engine::ui
