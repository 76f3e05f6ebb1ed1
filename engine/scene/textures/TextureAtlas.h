#pragma once

#include "engine/core/base/Object.h"
#include "engine/scene/textures/Quad.h"

#include <cstdint>

namespace engine {

class Texture2D;

// Textured quads of one texture, kept in client memory and in a vertex and an element buffer, drawn
// a contiguous range at a time with one indexed draw call. Indices are 16-bit, so a capacity above
// 16384 quads cannot be drawn.
class TextureAtlas : public Object {
public:
    TextureAtlas() = default;
    ~TextureAtlas() override;

    static TextureAtlas* createWithTexture(Texture2D* texture, uint32_t capacity);

    virtual uint32_t getTotalQuads() const { return m_totalQuads; }
    virtual uint32_t getCapacity() const { return m_capacity; }
    virtual Texture2D* getTexture() const { return m_texture; }
    // Retains the new texture before releasing the old one.
    virtual void setTexture(Texture2D* texture);
    // The quad array; the caller may change it, so the atlas counts as changed.
    virtual Quad* getQuads();
    // Replaces the array pointer only.
    virtual void setQuads(Quad* quads) { m_quads = quads; }

    bool initWithTexture(Texture2D* texture, uint32_t capacity);

    void setupIndices();
    // Sizes the vertex and element buffers to the capacity and uploads the quads and indices whole.
    // A draw does it when the capacity changed since the last time (or it never ran).
    void mapBuffers();

    void updateQuad(const Quad& quad, uint32_t index);
    void insertQuad(const Quad& quad, uint32_t index);
    void removeQuadAtIndex(uint32_t index);
    void removeQuadsAtIndex(uint32_t index, uint32_t amount);
    void removeAllQuads() { m_totalQuads = 0; }
    // Moves the block of amount quads at oldIndex to newIndex; the quads in between shift to make room.
    void moveQuadsFromIndex(uint32_t oldIndex, uint32_t amount, uint32_t newIndex);
    // Copies the quads from oldIndex to the end so that they start at newIndex.
    void moveQuadsToIndex(uint32_t oldIndex, uint32_t newIndex);
    void fillWithEmptyQuadsFromIndex(uint32_t index, uint32_t amount);
    void increaseTotalQuadsWith(uint32_t amount) { m_totalQuads += amount; }
    // False when the arrays cannot be allocated; every array is then freed and the atlas left empty.
    bool resizeCapacity(uint32_t newCapacity);

    void drawNumberOfQuads(uint32_t count, uint32_t start);
    void drawQuads() { drawNumberOfQuads(m_totalQuads, 0); }

    bool isDirty() const { return m_dirty; }
    void setDirty(bool dirty) { m_dirty = dirty; }
    const uint16_t* getIndices() const { return m_indices; }
    // The quad array without marking the atlas changed.
    const Quad* peekQuads() const { return m_quads; }

    // Where allocation goes; tests replace it to make an allocation fail.
    using Allocator = void* (*)(size_t count, size_t size);
    static Allocator allocator;

private:
    void freeArrays();

    static constexpr uint32_t kUnsized = UINT32_MAX;

    uint16_t* m_indices = nullptr;
    uint32_t m_buffers[2] = {0, 0};
    // The capacity the buffers were last sized for.
    uint32_t m_bufferCapacity = kUnsized;
    bool m_dirty = false;
    uint32_t m_totalQuads = 0;
    uint32_t m_capacity = 0;
    Texture2D* m_texture = nullptr;
    Quad* m_quads = nullptr;
};

} // namespace engine
