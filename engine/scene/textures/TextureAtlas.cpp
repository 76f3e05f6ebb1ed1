/*
 * Keeps an array of quads with matching indices in main memory and draws a run of them with one
 * indexed GL call. Editing methods work on the array alone; the GL buffers catch up in
 * drawNumberOfQuads, guided by m_dirty for changed contents and by m_bufferCapacity for a changed
 * size. initWithTexture must succeed before quads are stored or drawn. Quads from 0 to
 * m_totalQuads - 1 count as in use, and requests that do not fit are ignored without an error.
 */
#include "engine/scene/textures/TextureAtlas.h"

#include "engine/core/base/Create.h"
#include "engine/core/gl/GL.h"
#include "engine/core/gl/GLStateCache.h"
#include "engine/scene/textures/DrawCallCount.h"
#include "engine/scene/textures/Texture2D.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

// Zeroed memory is part of the contract, because resizeCapacity relies on it for added quads. A
// replacement allocator must also return memory that std::free accepts, since freeArrays uses
// that.
void* callocate(size_t count, size_t size) {
    return std::calloc(count, size);
}

} // namespace

TextureAtlas::Allocator TextureAtlas::allocator = callocate;

TextureAtlas::~TextureAtlas() {
    freeArrays();
    if (m_buffers[0] || m_buffers[1])
        gl.deleteBuffers(2, m_buffers);
    if (m_texture)
        m_texture->release();
}

TextureAtlas* TextureAtlas::createWithTexture(Texture2D* texture, uint32_t capacity) {
    return initAndAutorelease(new TextureAtlas(),
                              [&](TextureAtlas* atlas) { return atlas->initWithTexture(texture, capacity); });
}

void TextureAtlas::setTexture(Texture2D* texture) {
    assignRetained(m_texture, texture);
}

// The caller may write through the pointer, so the contents are marked as changed in advance. Ask
// again after a draw, which clears the mark, and after resizeCapacity, which frees the old array.
Quad* TextureAtlas::getQuads() {
    m_dirty = true;
    return m_quads;
}

void TextureAtlas::freeArrays() {
    std::free(m_quads);
    std::free(m_indices);
    // Nulling the pointers makes a second call harmless.
    m_quads = nullptr;
    m_indices = nullptr;
}

bool TextureAtlas::initWithTexture(Texture2D* texture, uint32_t capacity) {
    m_capacity = capacity;
    m_totalQuads = 0;
    assignRetained(m_texture, texture);
    freeArrays();
    m_quads = static_cast<Quad*>(allocator(capacity, sizeof(Quad)));
    m_indices = static_cast<uint16_t*>(allocator(capacity * 6u, sizeof(uint16_t)));
    // An allocation of zero entries may return null, so null counts as failure only for a capacity
    // above zero. On failure the atlas is left empty and without a texture.
    if (capacity > 0 && (!m_quads || !m_indices)) {
        freeArrays();
        m_capacity = 0;
        assignRetained(m_texture, static_cast<Texture2D*>(nullptr));
        return false;
    }
    setupIndices();
    if (!m_buffers[0])
        gl.genBuffers(2, m_buffers);
    // The buffers are given their size and contents at the first draw, once however often the
    // capacity changes before it.
    m_bufferCapacity = kUnsized;
    m_dirty = true;
    return true;
}

// The indices depend only on the capacity, never on the quads: quad 2 always gets 8 9 10, 11 10 9.
// They are rewritten when the array is replaced, not when quads move.
void TextureAtlas::setupIndices() {
    if (!m_indices)
        return;
    writeQuadIndices(m_indices, m_capacity);
}

// Gives both buffers the current capacity and sends the whole arrays, which is why m_dirty can be
// cleared here.
void TextureAtlas::mapBuffers() {
    if (!m_buffers[0])
        return;
    gl.bindBuffer(GL_ARRAY_BUFFER, m_buffers[0]);
    gl.bufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(Quad) * m_capacity), m_quads,
                  GL_DYNAMIC_DRAW);
    gl.bindBuffer(GL_ARRAY_BUFFER, 0);
    gl.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffers[1]);
    gl.bufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(uint16_t) * 6 * m_capacity),
                  m_indices, GL_STATIC_DRAW);
    gl.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    m_bufferCapacity = m_capacity;
    m_dirty = false;
}

void TextureAtlas::updateQuad(const Quad& quad, uint32_t index) {
    if (index >= m_capacity)
        return;
    // Writing past the end extends the used range: with 2 quads in use, index 5 makes it 6, and
    // quads 2 to 4 keep whatever they held.
    m_totalQuads = std::max(m_totalQuads, index + 1);
    m_quads[index] = quad;
    m_dirty = true;
}

void TextureAtlas::insertQuad(const Quad& quad, uint32_t index) {
    // An index equal to m_totalQuads is allowed and appends.
    if (m_totalQuads >= m_capacity || index > m_totalQuads)
        return;
    std::memmove(m_quads + index + 1, m_quads + index, sizeof(Quad) * (m_totalQuads - index));
    ++m_totalQuads;
    m_quads[index] = quad;
    m_dirty = true;
}

void TextureAtlas::removeQuadAtIndex(uint32_t index) {
    removeQuadsAtIndex(index, 1);
}

void TextureAtlas::removeQuadsAtIndex(uint32_t index, uint32_t amount) {
    // The first test ensures that the subtraction cannot wrap, and comparing this way avoids an
    // overflow in index + amount.
    if (index >= m_totalQuads || amount > m_totalQuads - index)
        return;
    const uint32_t after = m_totalQuads - index - amount;
    if (after > 0)
        std::memmove(m_quads + index, m_quads + index + amount, sizeof(Quad) * after);
    m_totalQuads -= amount;
    m_dirty = true;
}

// Moves a block so that it starts at newIndex, while the quads between slide over to fill its
// place. With A B C D E, moving 2 quads from 1 to 2 rotates B C D into D B C and gives A D B C E.
void TextureAtlas::moveQuadsFromIndex(uint32_t oldIndex, uint32_t amount, uint32_t newIndex) {
    if (oldIndex == newIndex)
        return;
    const uint64_t blockEnd = static_cast<uint64_t>(std::max(oldIndex, newIndex)) + amount;
    if (blockEnd > m_totalQuads)
        return;
    if (newIndex > oldIndex)
        std::rotate(m_quads + oldIndex, m_quads + oldIndex + amount, m_quads + newIndex + amount);
    else
        std::rotate(m_quads + newIndex, m_quads + oldIndex, m_quads + oldIndex + amount);
    m_dirty = true;
}

// Shifts the whole tail from oldIndex. The bound is the capacity because the target may lie past
// the quads in use; m_totalQuads itself stays unchanged.
void TextureAtlas::moveQuadsToIndex(uint32_t oldIndex, uint32_t newIndex) {
    if (oldIndex > m_totalQuads)
        return;
    const uint32_t count = m_totalQuads - oldIndex;
    if (static_cast<uint64_t>(newIndex) + count > m_capacity)
        return;
    std::memmove(m_quads + newIndex, m_quads + oldIndex, sizeof(Quad) * count);
}

// A zeroed quad has all four corners at one point, so its triangles cover no pixels.
void TextureAtlas::fillWithEmptyQuadsFromIndex(uint32_t index, uint32_t amount) {
    if (index > m_capacity || amount > m_capacity - index)
        return;
    std::memset(static_cast<void*>(m_quads + index), 0, sizeof(Quad) * amount);
}

bool TextureAtlas::resizeCapacity(uint32_t newCapacity) {
    if (newCapacity == m_capacity)
        return true;
    // Counted by capacity rather than by quads in use, so entries written beyond m_totalQuads
    // survive too.
    const uint32_t kept = std::min(m_capacity, newCapacity);
    m_totalQuads = std::min(m_totalQuads, newCapacity);
    auto* quads = static_cast<Quad*>(allocator(newCapacity, sizeof(Quad)));
    auto* indices = static_cast<uint16_t*>(allocator(static_cast<size_t>(newCapacity) * 6, sizeof(uint16_t)));
    if (newCapacity > 0 && (!quads || !indices)) {
        std::free(quads);
        std::free(indices);
        // When either allocation fails, the old arrays are dropped as well and the atlas becomes
        // empty with a capacity of 0.
        freeArrays();
        m_totalQuads = 0;
        m_capacity = 0;
        return false;
    }
    // calloc zeroed the added entries.
    if (kept > 0)
        std::memcpy(static_cast<void*>(quads), m_quads, sizeof(Quad) * kept);
    freeArrays();
    m_quads = quads;
    m_indices = indices;
    m_capacity = newCapacity;
    setupIndices();
    m_dirty = true;
    return true;
}

void TextureAtlas::drawNumberOfQuads(uint32_t count, uint32_t start) {
    if (count == 0 || start >= m_capacity)
        return;
    // Cannot wrap, as start is already known to be below the capacity. The limit is the capacity,
    // not m_totalQuads.
    count = std::min(count, m_capacity - start);
    glStateBindTexture2D(m_texture ? m_texture->getName() : 0);
    // Runs at the first draw and after a capacity change. It clears m_dirty, so the partial upload
    // below is then skipped.
    if (m_bufferCapacity != m_capacity)
        mapBuffers();
    gl.bindBuffer(GL_ARRAY_BUFFER, m_buffers[0]);
    if (m_dirty) {
        gl.bufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(sizeof(Quad) * start),
                         static_cast<GLsizeiptr>(sizeof(Quad) * count), m_quads + start);
        m_dirty = false;
    }
    glStateEnableVertexAttribs(VertexAttribFlagPosColorTex);
    // With a buffer bound, the pointer arguments are byte offsets into it. Colour bytes are
    // normalised, so 255 reaches the shader as 1.0.
    constexpr GLsizei stride = sizeof(QuadVertex);
    gl.vertexAttribPointer(VertexAttribPosition, 3, GL_FLOAT, GL_FALSE, stride,
                           reinterpret_cast<const void*>(offsetof(QuadVertex, x)));
    gl.vertexAttribPointer(VertexAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                           reinterpret_cast<const void*>(offsetof(QuadVertex, color)));
    gl.vertexAttribPointer(VertexAttribTexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                           reinterpret_cast<const void*>(offsetof(QuadVertex, u)));
    gl.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffers[1]);
    // Only the index offset moves with start, because the indices hold absolute vertex numbers:
    // starting at quad 10 skips 120 bytes.
    gl.drawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 6), GL_UNSIGNED_SHORT,
                    reinterpret_cast<const void*>(sizeof(uint16_t) * 6 * start));
    gl.bindBuffer(GL_ARRAY_BUFFER, 0);
    gl.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    ++drawCallCount;
}

} // namespace engine
