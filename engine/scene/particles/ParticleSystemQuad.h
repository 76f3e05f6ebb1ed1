#pragma once

#include "engine/core/math/Rect.h"
#include "engine/scene/particles/ParticleSystem.h"
#include "engine/scene/textures/Quad.h"

#include <cstdint>

namespace engine {

// The particle system that shows every live particle as one textured, coloured, rotated square.
// Drawing itself, it keeps its own quads and indices and two GL buffers (made at initialisation, again
// when setTotalParticles grows the pool, and when it leaves a batch node with rebuildOnUnbatch set). In a
// ParticleBatchNode it owns none of them: its quads live in its block of the batch node's atlas, and the
// batch node draws them.
class ParticleSystemQuad : public ParticleSystem {
public:
    ParticleSystemQuad() = default;
    ~ParticleSystemQuad() override;

    // 150 particles, no batch node; null when initialisation fails.
    static ParticleSystemQuad* create();

    // Node
    void draw() override;

    // ParticleSystem
    void setBatchNode(ParticleBatchNode* batchNode) override;
    // A smaller count only changes the count and resets the system; a larger one grows the arrays.
    void setTotalParticles(uint32_t count) override;
    bool initWithTotalParticles(uint32_t count) override;
    void updateQuadWithParticle(ParticleRecord* particle, const Point& newPosition, float rotation,
                                float size, float r, float g, float b, float a) override;
    // Uploads the quads into the vertex buffer.
    void postStep() override;
    // Sets the texture when it is a different GL texture, then always shows the whole texture.
    void setTexture(Texture2D* texture) override;

    // With an empty rectangle and a batch node, the rectangle becomes the batch texture's pixel size.
    virtual bool initWithTotalParticlesInBatch(uint32_t count, ParticleBatchNode* batchNode,
                                               const Rect& rect);
    virtual bool initWithDictionaryInBatch(Dictionary* dictionary, ParticleBatchNode* batchNode,
                                           const Rect& rect, float unitScale, uint32_t count);

    // Texture coordinates of every quad of the system from a rectangle in points.
    void initTexCoordsWithRect(const Rect& rect);

    // The part of the texture that the particles show, in points.
    Rect textureRect;
    // Whether leaving a batch node makes the system draw itself again (own quads and buffers).
    bool rebuildOnUnbatch = false;

    const Quad* getQuads() const { return m_quads; }
    bool hasBuffers() const { return m_buffersVBO[0] != 0; }

protected:
    void setupIndices();
    void setupBuffers();
    void deleteBuffers();

    Quad* m_quads = nullptr;           // owned; null while batched
    uint16_t* m_indices = nullptr;     // owned; null while batched
    uint32_t m_buffersVBO[2] = {0, 0}; // vertices, indices
};

} // namespace engine
