/*
 * Turns particle records into coloured, textured quads and draws them with one indexed GL call, or
 * writes them into a batch node's texture atlas. Unbatched, the system owns a quad array and an
 * index array, each with a GL buffer: updateQuadWithParticle fills the quads, postStep uploads
 * them and draw renders the first m_particleIdx of them. Batched, quads go into the atlas block
 * starting at m_atlasIndex and draw returns at once. Texture coordinates are written separately by
 * initTexCoordsWithRect, so the per-particle step leaves them alone. setBatchNode moves a system
 * between the two states.
 */
#include "engine/scene/particles/ParticleSystemQuad.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/gl/GL.h"
#include "engine/core/gl/GLProgram.h"
#include "engine/core/gl/GLStateCache.h"
#include "engine/core/gl/ShaderCache.h"
#include "engine/scene/particles/ParticleBatchNode.h"
#include "engine/scene/textures/DrawCallCount.h"
#include "engine/scene/textures/Texture2D.h"
#include "engine/scene/textures/TextureAtlas.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

// A colour channel as a byte: truncated, its low 8 bits kept. Values no int holds (and NaN) give 0.
uint8_t channelByte(float value) {
    // Converting an out-of-range float to int is undefined in C++, so the range is tested first.
    // The test is negated so that NaN, which fails both comparisons, also returns 0.
    if (!(value > -2147483648.0f && value < 2147483648.0f))
        return 0;
    // Values beyond a byte wrap instead of saturating: 300 gives 44 and -1 gives 255.
    return static_cast<uint8_t>(static_cast<int32_t>(value) & 0xff);
}

} // namespace

ParticleSystemQuad::~ParticleSystemQuad() {
    // Both arrays come from calloc or realloc, hence free and not delete. They are null while the
    // atlas holds the quads, and free accepts null.
    std::free(m_quads);
    std::free(m_indices);
    deleteBuffers();
}

ParticleSystemQuad* ParticleSystemQuad::create() {
    return initAndAutorelease(new ParticleSystemQuad(),
                              [](ParticleSystemQuad* system) { return system->init(); });
}

// Initialisation

bool ParticleSystemQuad::initWithTotalParticles(uint32_t count) {
    // Passes the stored batch node and rectangle back in, so a system that was given them
    // beforehand keeps them when its pool is made.
    return initWithTotalParticlesInBatch(count, m_batchNode, m_batchNode ? textureRect : Rect());
}

bool ParticleSystemQuad::initWithTotalParticlesInBatch(uint32_t count, ParticleBatchNode* batchNode,
                                                       const Rect& rect) {
    m_batchNode = batchNode;
    textureRect = rect;
    // Comes before the index and buffer setup below, which take their sizes from m_totalParticles.
    if (!ParticleSystem::initWithTotalParticles(count))
        return false;
    // Releases what an earlier initialisation left, so the call can be repeated on the same
    // object.
    std::free(m_quads);
    std::free(m_indices);
    m_quads = nullptr;
    m_indices = nullptr;
    deleteBuffers();
    if (batchNode) {
        Texture2D* texture = batchNode->getTexture();
        // A rectangle of zero width and height stands for the whole texture.
        if (rect.size.width == 0.0f && rect.size.height == 0.0f && texture)
            textureRect.size = Size(static_cast<float>(texture->getPixelsWide()),
                                    static_cast<float>(texture->getPixelsHigh()));
        // The plain setter: the system's block in the atlas is not known yet.
        ParticleSystem::setTexture(texture);
        return true;
    }
    m_quads = static_cast<Quad*>(std::calloc(count, sizeof(Quad)));
    m_indices = static_cast<uint16_t*>(std::calloc(static_cast<size_t>(count) * 6, sizeof(uint16_t)));
    // calloc may return null for a size of 0, so null counts as a failure only when particles were
    // asked for.
    if (count > 0 && (!m_quads || !m_indices))
        return false;
    setupIndices();
    setShaderProgram(ShaderCache::instance()->findProgram(ShaderPositionTextureColor));
    // Made here too, so that a system loaded at its final count can draw.
    setupBuffers();
    return true;
}

bool ParticleSystemQuad::initWithDictionaryInBatch(Dictionary* dictionary, ParticleBatchNode* batchNode,
                                                   const Rect& rect, float unitScale, uint32_t count) {
    // Stored before loading because initWithTotalParticles reads the batch node and the rectangle
    // from these members.
    m_batchNode = batchNode;
    textureRect = rect;
    return initWithDictionary(dictionary, unitScale, count);
}

void ParticleSystemQuad::setupIndices() {
    if (!m_indices)
        return;
    writeQuadIndices(m_indices, m_totalParticles);
}

void ParticleSystemQuad::setupBuffers() {
    deleteBuffers();
    // Buffer 0 holds the vertices, which postStep rewrites, hence the dynamic hint. Buffer 1 holds
    // the indices, which depend on nothing but the pool size.
    gl.genBuffers(2, m_buffersVBO);
    gl.bindBuffer(GL_ARRAY_BUFFER, m_buffersVBO[0]);
    gl.bufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(Quad) * m_totalParticles), m_quads,
                  GL_DYNAMIC_DRAW);
    gl.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffersVBO[1]);
    gl.bufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(uint16_t) * 6 * m_totalParticles),
                  m_indices, GL_STATIC_DRAW);
    // Unbinding matters because GL reads a pointer argument as a buffer offset while a buffer is
    // bound, which would break later code that passes client memory.
    gl.bindBuffer(GL_ARRAY_BUFFER, 0);
    gl.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void ParticleSystemQuad::deleteBuffers() {
    if (m_buffersVBO[0] || m_buffersVBO[1])
        gl.deleteBuffers(2, m_buffersVBO);
    // Zeroed names mark the buffers as absent: draw and postStep test the first one, and a second
    // call here deletes nothing.
    m_buffersVBO[0] = 0;
    m_buffersVBO[1] = 0;
}

void ParticleSystemQuad::setTotalParticles(uint32_t count) {
    // A count that fits the allocated records changes the limit and restarts the system, without
    // remaking arrays or GL buffers.
    if (m_allocatedParticles >= count) {
        m_totalParticles = count;
        resetSystem();
        return;
    }
    // Each array that grows is kept, even when a later one cannot.
    auto* particles = static_cast<ParticleRecord*>(std::realloc(m_particles, sizeof(ParticleRecord) * count));
    // A successful realloc has already released the old block, so the new pointer must be stored
    // even if a later array fails. A failed one leaves the old block valid.
    if (particles)
        m_particles = particles;
    auto* quads = static_cast<Quad*>(std::realloc(m_quads, sizeof(Quad) * count));
    if (quads)
        m_quads = quads;
    auto* indices = static_cast<uint16_t*>(std::realloc(m_indices, sizeof(uint16_t) * 6 * count));
    if (indices)
        m_indices = indices;
    // Both counts are still the old ones here, so after a partial failure the system goes on with
    // its former pool size.
    if (!particles || !quads || !indices)
        return;
    std::memset(static_cast<void*>(m_particles), 0, sizeof(ParticleRecord) * count);
    std::memset(static_cast<void*>(m_quads), 0, sizeof(Quad) * count);
    std::memset(m_indices, 0, sizeof(uint16_t) * 6 * count);
    m_allocatedParticles = count;
    m_totalParticles = count;
    // Clearing the records also wiped their atlas indices, which in a batch must equal the pool
    // index.
    if (m_batchNode)
        for (uint32_t i = 0; i < count; ++i)
            m_particles[i].atlasIndex = i;
    setupIndices();
    setupBuffers();
    resetSystem();
}

// Quads

void ParticleSystemQuad::updateQuadWithParticle(ParticleRecord* particle, const Point& newPosition,
                                                float rotation, float size, float r, float g, float b,
                                                float a) {
    Quad* quad = nullptr;
    if (m_batchNode) {
        TextureAtlas* atlas = m_batchNode->getTextureAtlas();
        // Added in 64 bits: a 32-bit sum could wrap to a small number and pass the capacity test.
        const uint64_t index = static_cast<uint64_t>(m_atlasIndex) + particle->atlasIndex;
        if (!atlas || index >= atlas->getCapacity())
            return;
        quad = atlas->getQuads() + index;
    } else {
        if (!m_quads || m_particleIdx >= m_allocatedParticles)
            return;
        // Unbatched, the slot comes from m_particleIdx and not from the record, so the caller must
        // set it to this particle's index before the call.
        quad = m_quads + m_particleIdx;
    }

    Color4B color;
    // Premultiplies the colour by alpha: red 1 with alpha 0.5 gives 127.5, stored as 127.
    if (m_opacityModifyRGB) {
        color = Color4B{channelByte(r * a * 255.0f), channelByte(g * a * 255.0f), channelByte(b * a * 255.0f),
                        channelByte(a * 255.0f)};
    } else {
        color = Color4B{channelByte(r * 255.0f), channelByte(g * 255.0f), channelByte(b * 255.0f),
                        channelByte(a * 255.0f)};
    }
    quad->bottomLeft.color = color;
    quad->bottomRight.color = color;
    quad->topLeft.color = color;
    quad->topRight.color = color;

    const float h = size * 0.5f;
    const float x = newPosition.x;
    const float y = newPosition.y;
    if (rotation != 0.0f) {
        const float x1 = -h;
        const float y1 = -h;
        const float x2 = h;
        const float y2 = h;
        // The sign is flipped because positive rotation is clockwise while cos and sin turn
        // anticlockwise with y up. For size 10 and rotation 90, the bottom left corner moves from
        // (-5, -5) to (-5, 5) around the centre.
        const float radians = -rotation * 0.017453292f;
        const float cr = std::cos(radians);
        const float sr = std::sin(radians);
        quad->bottomLeft.x = x1 * cr - y1 * sr + x;
        quad->bottomLeft.y = x1 * sr + y1 * cr + y;
        quad->bottomRight.x = x2 * cr - y1 * sr + x;
        quad->bottomRight.y = x2 * sr + y1 * cr + y;
        quad->topRight.x = x2 * cr - y2 * sr + x;
        quad->topRight.y = x2 * sr + y2 * cr + y;
        quad->topLeft.x = x1 * cr - y2 * sr + x;
        quad->topLeft.y = x1 * sr + y2 * cr + y;
    } else {
        quad->bottomLeft.x = x - h;
        quad->bottomLeft.y = y - h;
        quad->bottomRight.x = x + h;
        quad->bottomRight.y = y - h;
        quad->topLeft.x = x - h;
        quad->topLeft.y = y + h;
        quad->topRight.x = x + h;
        quad->topRight.y = y + h;
    }
}

void ParticleSystemQuad::postStep() {
    if (!m_quads || !m_buffersVBO[0])
        return;
    gl.bindBuffer(GL_ARRAY_BUFFER, m_buffersVBO[0]);
    // Uploads the whole pool, not just the live quads, into the storage setupBuffers made;
    // bufferSubData cannot enlarge it.
    gl.bufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(sizeof(Quad) * m_totalParticles), m_quads);
    gl.bindBuffer(GL_ARRAY_BUFFER, 0);
}

void ParticleSystemQuad::initTexCoordsWithRect(const Rect& rect) {
    const float factor = engineContentScaleFactor();
    // Scales the rectangle to texture pixels before dividing by the pixel size. With factor 2,
    // origin x 16, width 32 and a texture 128 pixels wide, left is 32 / 128 = 0.25 and right is
    // 0.25 + 64 / 128 = 0.75.
    const Rect pixels(rect.origin.x * factor, rect.origin.y * factor, rect.size.width * factor,
                      rect.size.height * factor);
    float wide = rect.size.width;
    float high = rect.size.height;
    if (m_texture) {
        wide = static_cast<float>(m_texture->getPixelsWide());
        high = static_cast<float>(m_texture->getPixelsHigh());
    }
    const float left = pixels.origin.x / wide;
    const float right = left + pixels.size.width / wide;
    const float upper = pixels.origin.y / high;
    const float lower = upper + pixels.size.height / high;

    Quad* quads = nullptr;
    uint32_t count = m_totalParticles;
    if (m_batchNode) {
        TextureAtlas* atlas = m_batchNode->getTextureAtlas();
        // This test also keeps the subtraction below from wrapping. With capacity 100, block start
        // 80 and 50 particles, the count is cut to 20.
        if (!atlas || m_atlasIndex >= atlas->getCapacity())
            return;
        // Never past the atlas, whatever the system's count.
        if (count > atlas->getCapacity() - m_atlasIndex)
            count = atlas->getCapacity() - m_atlasIndex;
        quads = atlas->getQuads() + m_atlasIndex;
    } else {
        quads = m_quads;
    }
    if (!quads)
        return;
    for (uint32_t i = 0; i < count; ++i) {
        // The upper edge has the smaller v, so v grows downwards over the quad.
        quads[i].topLeft.u = left;
        quads[i].topLeft.v = upper;
        quads[i].topRight.u = right;
        quads[i].topRight.v = upper;
        quads[i].bottomLeft.u = left;
        quads[i].bottomLeft.v = lower;
        quads[i].bottomRight.u = right;
        quads[i].bottomRight.v = lower;
    }
}

void ParticleSystemQuad::setTexture(Texture2D* texture) {
    if (!texture) {
        ParticleSystem::setTexture(nullptr);
        return;
    }
    if (!m_texture || m_texture->getName() != texture->getName())
        ParticleSystem::setTexture(texture);
    // Runs even when the texture is unchanged, so the call resets the coordinates to the full
    // texture and replaces a rectangle set earlier.
    const Size size = texture->getContentSize();
    initTexCoordsWithRect(Rect(0.0f, 0.0f, size.width, size.height));
}

// Batching

void ParticleSystemQuad::setBatchNode(ParticleBatchNode* batchNode) {
    if (m_batchNode == batchNode)
        return;
    // Kept because the base setter overwrites m_batchNode, and the leaving branch needs the old
    // node's texture. A move from one batch node straight to another takes neither branch.
    ParticleBatchNode* old = m_batchNode;
    ParticleSystem::setBatchNode(batchNode);
    if (batchNode && !old) {
        // Entering a batch node: the current quads go into the system's block.
        TextureAtlas* atlas = batchNode->getTextureAtlas();
        // m_atlasIndex must already point at the system's block here. Quads that would not fit
        // within the atlas are not copied.
        if (m_quads && atlas &&
            static_cast<uint64_t>(m_atlasIndex) + m_totalParticles <= atlas->getCapacity())
            std::memcpy(static_cast<void*>(atlas->getQuads() + m_atlasIndex), m_quads,
                        sizeof(Quad) * m_totalParticles);
        std::free(m_quads);
        std::free(m_indices);
        m_quads = nullptr;
        m_indices = nullptr;
        deleteBuffers();
    } else if (!batchNode && rebuildOnUnbatch) {
        m_quads = static_cast<Quad*>(std::calloc(m_totalParticles, sizeof(Quad)));
        m_indices =
            static_cast<uint16_t*>(std::calloc(static_cast<size_t>(m_totalParticles) * 6, sizeof(uint16_t)));
        if (m_totalParticles > 0 && (!m_quads || !m_indices)) {
            // Drops both arrays, so that updateQuadWithParticle and postStep find no quads and
            // return.
            std::free(m_quads);
            std::free(m_indices);
            m_quads = nullptr;
            m_indices = nullptr;
            return;
        }
        setupIndices();
        // The fresh quads have zero texture coordinates, and this fills them. It has to follow the
        // allocation and the base setter, or the coordinates would not land in the system's own
        // array, and it precedes setupBuffers so that they are in the first upload.
        setTexture(old->getTexture());
        setupBuffers();
    }
}

// Drawing

void ParticleSystemQuad::draw() {
    if (!m_texture || m_batchNode || !m_buffersVBO[0] || !m_shaderProgram)
        return;
    m_shaderProgram->use();
    m_shaderProgram->applyBuiltinUniforms();
    glStateBindTexture2D(m_texture->getName());
    glStateBlendFunc(m_blendFunc.src, m_blendFunc.dst);
    glStateEnableVertexAttribs(VertexAttribFlagPosColorTex);
    constexpr GLsizei stride = sizeof(QuadVertex);
    // Must be bound before the attribute calls: each one records the current array buffer and
    // takes its last argument as a byte offset into it.
    gl.bindBuffer(GL_ARRAY_BUFFER, m_buffersVBO[0]);
    gl.vertexAttribPointer(VertexAttribPosition, 3, GL_FLOAT, GL_FALSE, stride,
                           reinterpret_cast<const void*>(offsetof(QuadVertex, x)));
    // GL_TRUE normalises the colour bytes, so 255 reaches the shader as 1.0.
    gl.vertexAttribPointer(VertexAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                           reinterpret_cast<const void*>(offsetof(QuadVertex, color)));
    gl.vertexAttribPointer(VertexAttribTexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                           reinterpret_cast<const void*>(offsetof(QuadVertex, u)));
    gl.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffersVBO[1]);
    // Six indices make the two triangles of a quad, so 3 quads take 18. The null pointer is offset
    // 0 in the bound index buffer.
    gl.drawElements(GL_TRIANGLES, static_cast<GLsizei>(m_particleIdx * 6), GL_UNSIGNED_SHORT, nullptr);
    gl.bindBuffer(GL_ARRAY_BUFFER, 0);
    gl.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    ++drawCallCount;
}

} // namespace engine
