/*
 * Keeps the quads of several particle systems in one texture atlas and draws them in one go.
 * Adding, removing or reordering a child first shifts quads inside the atlas and then recomputes
 * the children's atlas indexes as running sums, so list order and block order stay in step. A
 * child reaches its block through the batch node pointer and atlas index it is given here, and
 * that pointer is cleared when the child leaves or the batch node dies. Drawing reads the atlas
 * alone.
 */
#include "engine/scene/particles/ParticleBatchNode.h"

#include "engine/core/base/Create.h"
#include "engine/core/containers/Array.h"
#include "engine/core/gl/GLProgram.h"
#include "engine/core/gl/GLStateCache.h"
#include "engine/core/gl/ShaderCache.h"
#include "engine/core/math/MatrixStack.h"
#include "engine/scene/particles/ParticleSystemQuad.h"
#include "engine/scene/textures/Texture2D.h"
#include "engine/scene/textures/TextureAtlas.h"

namespace engine {

namespace {

ParticleSystem* systemAt(Array* children, uint32_t index) {
    return static_cast<ParticleSystem*>(children->objectAtIndex(index));
}

} // namespace

ParticleBatchNode::~ParticleBatchNode() {
    // A system that outlives the batch node must not keep pointing at it.
    if (m_children)
        for (Object* child : *m_children)
            static_cast<ParticleSystem*>(child)->setBatchNode(nullptr);
    // Releases whichever atlas is held at this point, so an atlas stored through setTextureAtlas
    // hands its reference over to the node.
    if (m_textureAtlas)
        m_textureAtlas->release();
}

ParticleBatchNode* ParticleBatchNode::create(Texture2D* texture, uint32_t capacity) {
    return initAndAutorelease(new ParticleBatchNode(), [&](ParticleBatchNode* batch) {
        return batch->initWithTexture(texture, capacity);
    });
}

// May run again on the same node: the old atlas is released and replaced, while an existing child
// array is kept. The capacity counts quads for the atlas and also serves as the first size of the
// child array.
bool ParticleBatchNode::initWithTexture(Texture2D* texture, uint32_t capacity) {
    if (m_textureAtlas)
        m_textureAtlas->release();
    m_textureAtlas = new TextureAtlas();
    m_textureAtlas->initWithTexture(texture, capacity);
    if (!m_children) {
        m_children = new Array();
        m_children->initWithCapacity(capacity);
    }
    m_blendFunc = BlendFunc{1, 771};
    setShaderProgram(ShaderCache::instance()->findProgram(ShaderPositionTextureColor));
    return true;
}

Texture2D* ParticleBatchNode::getTexture() const {
    return m_textureAtlas ? m_textureAtlas->getTexture() : nullptr;
}

// Only the exact pair (1, 771) is replaced; any other blend function, such as one taken over from
// the first child, stays. A null texture leaves the blend function alone.
void ParticleBatchNode::setTexture(Texture2D* texture) {
    if (m_textureAtlas)
        m_textureAtlas->setTexture(texture);
    if (texture && !texture->hasPremultipliedAlpha() && m_blendFunc == BlendFunc{1, 771})
        m_blendFunc = BlendFunc{770, 771};
}

// The index counts from the start of the atlas, not of a block: quad 7 of a system whose block
// begins at 100 is 107. The quad stays in the atlas and in its quad count.
void ParticleBatchNode::disableParticle(uint32_t quadIndex) {
    if (!m_textureAtlas || quadIndex >= m_textureAtlas->getCapacity())
        return;
    Quad& quad = m_textureAtlas->getQuads()[quadIndex];
    quad.bottomLeft.x = quad.bottomLeft.y = 0.0f;
    quad.bottomRight.x = quad.bottomRight.y = 0.0f;
    quad.topLeft.x = quad.topLeft.y = 0.0f;
    quad.topRight.x = quad.topRight.y = 0.0f;
}

// Children

void ParticleBatchNode::addChildWithZAndTag(Node* child, int32_t zOrder, int32_t tag) {
    // Only particle systems have a block in the atlas.
    auto* system = dynamic_cast<ParticleSystem*>(child);
    if (!system || !m_textureAtlas)
        return;
    // Has to be asked before the insertion below, while the first child still finds the list
    // empty.
    if (!m_children || m_children->count() == 0)
        m_blendFunc = system->getBlendFunc();
    const uint32_t position = insertChildSorted(system, zOrder, tag);
    uint32_t atlasIndex = 0;
    // The new block begins where the one before it ends: behind systems of 100 and 50 particles a
    // third gets 100 + 50 = 150. A child placed first gets 0.
    if (position > 0) {
        ParticleSystem* previous = systemAt(m_children, position - 1);
        atlasIndex = previous->getAtlasIndex() + previous->getTotalParticles();
    }
    // The block is opened and cleared before the system learns of its batch node, so quads that it
    // copies in are not wiped afterwards.
    insertSystemQuads(system, atlasIndex);
    auto* quadSystem = dynamic_cast<ParticleSystemQuad*>(system);
    // A self-drawing system copies its quads into the block; one made for a batch node shows its
    // texture rectangle there.
    const bool bringsQuads = quadSystem && quadSystem->getQuads() && !quadSystem->getBatchNode();
    system->setBatchNode(this);
    if (quadSystem && !bringsQuads)
        quadSystem->initTexCoordsWithRect(quadSystem->textureRect);
}

uint32_t ParticleBatchNode::insertChildSorted(ParticleSystem* child, int32_t zOrder, int32_t tag) {
    if (!m_children) {
        m_children = new Array();
        m_children->initWithCapacity(4);
    }
    const uint32_t position = positionForZ(zOrder);
    m_children->insertObject(child, position);
    child->setTag(tag);
    child->storeZOrder(zOrder);
    child->setParent(this);
    // A child that joins a running node has missed the node's own entry, so it is entered here.
    if (m_running) {
        child->onEnter();
        child->onEnterTransitionFinished();
    }
    return position;
}

// The comparison is strict, so a new child goes behind those of equal z-order: with 0, 1, 1, 3 in
// the list, z-order 1 gives place 3.
uint32_t ParticleBatchNode::positionForZ(int32_t zOrder) const {
    const uint32_t count = m_children ? m_children->count() : 0;
    for (uint32_t i = 0; i < count; ++i)
        if (static_cast<Node*>(m_children->objectAtIndex(i))->getZOrder() > zOrder)
            return i;
    return count;
}

// Opens a block of the child's size at the index. The child must be in the child list already,
// since the final renumbering walks that list.
void ParticleBatchNode::insertSystemQuads(ParticleSystem* child, uint32_t atlasIndex) {
    child->setAtlasIndex(atlasIndex);
    const uint32_t total = child->getTotalParticles();
    // Added in 64 bits so that a large particle count cannot wrap round and pass the test. With
    // 120 quads in use, a capacity of 150 and a child of 50, the atlas grows to 170 and quads 120
    // to 169 are cleared.
    if (static_cast<uint64_t>(m_textureAtlas->getTotalQuads()) + total > m_textureAtlas->getCapacity()) {
        // A failed resize leaves an empty atlas of no capacity, into which nothing is written.
        if (!m_textureAtlas->resizeCapacity(m_textureAtlas->getTotalQuads() + total)) {
            renumberAtlasIndexes();
            return;
        }
        m_textureAtlas->fillWithEmptyQuadsFromIndex(m_textureAtlas->getCapacity() - total, total);
    }
    // Later blocks move up by the child's size; a block opened at the very end has nothing behind
    // it to move.
    if (atlasIndex < m_textureAtlas->getTotalQuads())
        m_textureAtlas->moveQuadsToIndex(atlasIndex, atlasIndex + total);
    m_textureAtlas->increaseTotalQuadsWith(total);
    // The block still holds a copy of the quads that moved up: cleared, so that no stale particle
    // shows before the system writes its own.
    m_textureAtlas->fillWithEmptyQuadsFromIndex(atlasIndex, total);
    renumberAtlasIndexes();
}

// Totals of 100, 50 and 30 give the indexes 0, 100 and 150. Run it after each change of the child
// list, because the next insertion or removal relies on these numbers.
void ParticleBatchNode::renumberAtlasIndexes() {
    if (!m_children)
        return;
    uint32_t index = 0;
    for (Object* object : *m_children) {
        auto* system = static_cast<ParticleSystem*>(object);
        system->setAtlasIndex(index);
        index += system->getTotalParticles();
    }
}

void ParticleBatchNode::removeChildWithCleanup(Node* child, bool cleanup) {
    // Only a child has a block to give back.
    if (!child || !m_children || !m_children->containsObject(child))
        return;
    auto* system = static_cast<ParticleSystem*>(child);
    // The node's removal may drop the last other reference.
    system->retain();
    Node::removeChildWithCleanup(child, cleanup);
    const uint32_t total = system->getTotalParticles();
    // The system has left the child list but still carries its old atlas index, which is where its
    // block starts.
    m_textureAtlas->removeQuadsAtIndex(system->getAtlasIndex(), total);
    // The later blocks have closed the gap, so the slots past the new end hold leftovers: with 180
    // quads less 50, these are 130 to 179.
    m_textureAtlas->fillWithEmptyQuadsFromIndex(m_textureAtlas->getTotalQuads(), total);
    system->setBatchNode(nullptr);
    renumberAtlasIndexes();
    system->release();
}

void ParticleBatchNode::removeAllChildrenWithCleanup(bool cleanup) {
    // The back pointers are cleared while the list still holds the systems; after the node's
    // removal they may be gone.
    if (m_children)
        for (Object* child : *m_children) {
            if (!child)
                break;
            static_cast<ParticleSystem*>(child)->setBatchNode(nullptr);
        }
    Node::removeAllChildrenWithCleanup(cleanup);
    if (m_textureAtlas)
        m_textureAtlas->removeAllQuads();
}

// Finds the child's present place and the place to insert it at once it has been taken out. With
// z-orders 0, 1, 2, 3, changing the second child to 2 first finds place 3 and lowers it to 2;
// changing the last to 0 gives place 1. Needs a child list.
void ParticleBatchNode::findIndexesForZ(Node* child, int32_t zOrder, uint32_t* newIndex,
                                        uint32_t* oldIndex) const {
    bool foundCurrent = false;
    bool foundNew = false;
    bool lower = false;
    *newIndex = 0;
    *oldIndex = 0;
    const uint32_t count = m_children->count();
    for (uint32_t i = 0; i < count; ++i) {
        auto* node = static_cast<Node*>(m_children->objectAtIndex(i));
        if (!foundNew && node->getZOrder() > zOrder) {
            *newIndex = i;
            foundNew = true;
            if (foundCurrent)
                break;
        }
        if (node == child) {
            *oldIndex = i;
            foundCurrent = true;
            // The child leaves its place, so every later place moves down by one.
            if (!foundNew)
                lower = true;
            if (foundNew)
                break;
        }
    }
    if (!foundNew)
        *newIndex = count;
    if (lower)
        *newIndex -= 1;
}

void ParticleBatchNode::reorderChild(Node* child, int32_t zOrder) {
    if (!child || child->getZOrder() == zOrder)
        return;
    // An only child has no other block to pass, so just its z-order changes.
    if (m_children && m_children->count() > 1 && m_children->containsObject(child)) {
        uint32_t newIndex = 0;
        uint32_t oldIndex = 0;
        findIndexesForZ(child, zOrder, &newIndex, &oldIndex);
        if (oldIndex != newIndex) {
            auto* system = static_cast<ParticleSystem*>(child);
            // Keeps the system alive between leaving the list and returning to it.
            system->retain();
            m_children->removeObjectAtIndex(oldIndex);
            m_children->insertObject(system, newIndex);
            system->release();
            // Read before the renumbering overwrites it. If the first of 100, 50 and 30 moves to
            // the end, its block goes from 0 to 50 + 30 = 80.
            const uint32_t oldAtlasIndex = system->getAtlasIndex();
            renumberAtlasIndexes();
            const uint32_t newAtlasIndex = system->getAtlasIndex();
            m_textureAtlas->moveQuadsFromIndex(oldAtlasIndex, system->getTotalParticles(), newAtlasIndex);
            system->updateWithNoTime();
        }
    }
    // Stored even when the place stays the same, because later insertions compare against it.
    child->storeZOrder(zOrder);
}

// Drawing

void ParticleBatchNode::draw() {
    if (!m_textureAtlas || m_textureAtlas->getTotalQuads() == 0)
        return;
    if (m_shaderProgram) {
        m_shaderProgram->use();
        m_shaderProgram->applyBuiltinUniforms();
    }
    glStateBlendFunc(m_blendFunc.src, m_blendFunc.dst);
    m_textureAtlas->drawQuads();
}

void ParticleBatchNode::visit() {
    // The children are not visited: their quads are in the atlas.
    if (!m_visible)
        return;
    // The quads are in this node's space: a batched system adds its own position in updateQuads.
    // The node's transform therefore has to be in force during the draw, and the pop takes it back
    // for whatever is drawn next.
    pushMatrix();
    transform();
    draw();
    popMatrix();
}

} // namespace engine
