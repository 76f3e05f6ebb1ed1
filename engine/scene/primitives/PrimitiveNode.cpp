/*
 * Holds a coloured shape's state and draws it from its own GL buffer when no batch has it. Setters
 * that move, size or colour the shape just raise m_dirty; draw then has the subclass rebuild
 * through buildLocalVertices, uploads the result and issues the triangles. m_vertices points
 * either into m_ownVertices or into a batch's memory, and m_batch tells which. A node that draws
 * alone needs initWithColor first and createOwnBuffer after it, since draw returns early without a
 * program or a buffer.
 */
#include "engine/scene/primitives/PrimitiveNode.h"

#include "engine/core/gl/GLProgram.h"
#include "engine/core/gl/GLStateCache.h"
#include "engine/core/gl/ShaderCache.h"
#include "engine/scene/textures/DrawCallCount.h"

namespace engine::ui {

PrimitiveNode::~PrimitiveNode() {
    releaseOwnBuffer();
}

bool PrimitiveNode::initWithColor(const Color4B& color) {
    if (!Node::init())
        return false;
    m_color = color;
    m_dirty = true;
    // This drops the pointer to any vertex memory, so createOwnBuffer has to come after the init,
    // not before it.
    m_vertices = nullptr;
    m_batch = nullptr;
    m_blendSource = GL_ONE;
    m_blendDestination = GL_ZERO;
    setShaderProgram(ShaderCache::instance()->findProgram(ShaderPositionColor));
    return true;
}

void PrimitiveNode::setScaleX(float scaleX) {
    Node::setScaleX(scaleX);
    m_dirty = true;
}

void PrimitiveNode::setScaleY(float scaleY) {
    Node::setScaleY(scaleY);
    m_dirty = true;
}

void PrimitiveNode::setScale(float scale) {
    Node::setScale(scale);
    m_dirty = true;
}

void PrimitiveNode::setPosition(const Point& position) {
    Node::setPosition(position);
    m_dirty = true;
}

void PrimitiveNode::setSkewX(float degrees) {
    Node::setSkewX(degrees);
    m_dirty = true;
}

void PrimitiveNode::setSkewY(float degrees) {
    Node::setSkewY(degrees);
    m_dirty = true;
}

void PrimitiveNode::setAnchorPoint(const Point& anchor) {
    Node::setAnchorPoint(anchor);
    m_dirty = true;
}

void PrimitiveNode::setContentSize(const Size& size) {
    Node::setContentSize(size);
    m_dirty = true;
}

void PrimitiveNode::setVisible(bool visible) {
    Node::setVisible(visible);
    m_dirty = true;
}

void PrimitiveNode::setRotation(float degrees) {
    Node::setRotation(degrees);
    m_dirty = true;
}

void PrimitiveNode::setRotationX(float degrees) {
    Node::setRotationX(degrees);
    m_dirty = true;
}

void PrimitiveNode::setRotationY(float degrees) {
    Node::setRotationY(degrees);
    m_dirty = true;
}

// The alpha from initWithColor stays in force; setOpacity scales it separately.
void PrimitiveNode::setColor(const Color3B& color) {
    m_color.r = color.r;
    m_color.g = color.g;
    m_color.b = color.b;
    m_dirty = true;
}

void PrimitiveNode::setOpacity(uint8_t opacity) {
    m_opacity = opacity;
    m_dirty = true;
}

// No rebuild is needed: the factors are not part of the vertices and draw reads them each time.
void PrimitiveNode::setBlendFunc(uint32_t source, uint32_t destination) {
    m_blendSource = source;
    m_blendDestination = destination;
}

void PrimitiveNode::writeVertex(uint32_t index, const Point& position) {
    // The product is computed as int, so 255 * 255 does not overflow, and the division truncates:
    // alpha 128 at opacity 128 gives 16384 / 255 = 64.
    const auto alpha = static_cast<uint8_t>(m_color.a * m_opacity / 255);
    m_vertices[index] = PrimitiveVertex{position.x, position.y, m_color.r, m_color.g, m_color.b, alpha};
}

void PrimitiveNode::leaveBatch() {
    m_batch = nullptr;
    m_vertices = m_ownBuffer ? m_ownVertices.data() : nullptr;
    // The node's own memory may still hold vertices from before the batch, so they are rebuilt
    // even if nothing has moved.
    m_dirty = true;
}

void PrimitiveNode::createOwnBuffer() {
    if (m_batch)
        return;
    releaseOwnBuffer();
    // The memory is sized by vertexCount at this moment; a subclass whose count grows needs
    // createOwnBuffer again before its next build.
    m_ownVertices.assign(vertexCount(), PrimitiveVertex{});
    m_vertices = m_ownVertices.data();
    gl.genBuffers(1, &m_ownBuffer);
    gl.bindBuffer(GL_ARRAY_BUFFER, m_ownBuffer);
    gl.bufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_ownVertices.size() * sizeof(PrimitiveVertex)),
                  m_ownVertices.data(), GL_STREAM_DRAW);
    describePrimitiveVertexAttributes();
    gl.bindBuffer(GL_ARRAY_BUFFER, 0);
    m_dirty = true;
}

void PrimitiveNode::releaseOwnBuffer() {
    if (m_ownBuffer)
        gl.deleteBuffers(1, &m_ownBuffer);
    m_ownBuffer = 0;
    // While batched, m_vertices points into the batch's slice and must survive; otherwise it
    // points into the memory freed below.
    if (!m_batch)
        m_vertices = nullptr;
    m_ownVertices.clear();
    m_ownVertices.shrink_to_fit();
}

void PrimitiveNode::draw() {
    // A batched primitive is drawn by its batch; one without a buffer of its own has nothing to draw.
    if (m_batch || !m_ownBuffer || !m_shaderProgram)
        return;
    const uint32_t count = vertexCount();
    if (m_dirty)
        buildLocalVertices();
    glStateBlendFunc(m_blendSource, m_blendDestination);
    m_shaderProgram->use();
    m_shaderProgram->applyBuiltinUniforms();
    gl.bindBuffer(GL_ARRAY_BUFFER, m_ownBuffer);
    // The buffer is uploaded only when the shape changed since the last draw.
    if (m_dirty) {
        gl.bufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(PrimitiveVertex)), m_vertices,
                      GL_STREAM_DRAW);
        m_dirty = false;
    }
    // GL ties each attribute pointer to the array buffer bound at the time of the call, so this
    // must come before the unbinding; the draw call then still reads from m_ownBuffer.
    describePrimitiveVertexAttributes();
    gl.bindBuffer(GL_ARRAY_BUFFER, 0);
    gl.drawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(count));
    ++drawCallCount;
}

} // namespace engine::ui
