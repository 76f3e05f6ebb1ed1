#pragma once

#include "engine/scene/node/Node.h"
#include "engine/scene/textures/BlendFunc.h"
#include "engine/scene/textures/TextureProtocol.h"

#include <cstdint>

namespace engine {

class ParticleSystem;
class Texture2D;
class TextureAtlas;

// Draws quad particle systems (ParticleSystemQuad) that share one texture and one blend function
// with a single draw call. Every child reserves one contiguous block of the atlas, as many quads as
// its total particles; the blocks lie in child order (by z-order, equal z-orders in the order they
// were added) without gaps, and a child's atlas index is the sum of the totals of the children
// before it. The children write their quads into their blocks; the batch node draws the whole atlas
// and does not visit them.
//
// Children must be quad systems of the batch node's texture and, once there are children, of the
// first child's blend function; the node does not check this.
class ParticleBatchNode : public Node, public TextureProtocol {
public:
    ParticleBatchNode() = default;
    ~ParticleBatchNode() override;

    static ParticleBatchNode* create(Texture2D* texture, uint32_t capacity);
    bool initWithTexture(Texture2D* texture, uint32_t capacity);

    // Node
    void addChildWithZAndTag(Node* child, int32_t zOrder, int32_t tag) override;
    void removeChildWithCleanup(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int32_t zOrder) override;
    void draw() override;
    void visit() override;

    virtual TextureAtlas* getTextureAtlas() const { return m_textureAtlas; }
    // Stores the pointer; neither retains nor releases.
    virtual void setTextureAtlas(TextureAtlas* atlas) { m_textureAtlas = atlas; }

    // BlendProtocol, TextureProtocol
    void setBlendFunc(const BlendFunc& blendFunc) override { m_blendFunc = blendFunc; }
    BlendFunc getBlendFunc() const override { return m_blendFunc; }
    Texture2D* getTexture() const override;
    // A texture without premultiplied alpha turns the blend function (1, 771) into (770, 771).
    void setTexture(Texture2D* texture) override;

    // Makes the atlas quad cover no area (x and y of its four vertices become 0).
    void disableParticle(uint32_t quadIndex);

private:
    // Inserts the child among the children by z-order; returns its place.
    uint32_t insertChildSorted(ParticleSystem* child, int32_t zOrder, int32_t tag);
    // The place of the first child whose z-order is greater, or the count.
    uint32_t positionForZ(int32_t zOrder) const;
    void findIndexesForZ(Node* child, int32_t zOrder, uint32_t* newIndex, uint32_t* oldIndex) const;
    void insertSystemQuads(ParticleSystem* child, uint32_t atlasIndex);
    void renumberAtlasIndexes();

    TextureAtlas* m_textureAtlas = nullptr; // owned
    BlendFunc m_blendFunc{1, 771};
};

} // namespace engine
