/*
 * Keeps two parallel lists, the descendant sprites and their quads in the texture atlas, so that a
 * whole sprite tree goes out in one draw call. Adding a child appends its subtree to the end of
 * both lists; removal only marks entries as holes, which closeHoles packs away later. On visit the
 * batch sorts the tree, renumbers the sprites in drawing order, lets the children refresh their
 * quads and then draws the atlas. Code that uses an index into either list must close the holes
 * first, because only then does entry i own quad i.
 */
#include "engine/scene/sprites/SpriteBatchNode.h"

#include "engine/core/base/Create.h"
#include "engine/core/containers/Array.h"
#include "engine/core/gl/GL.h"
#include "engine/core/gl/GLProgram.h"
#include "engine/core/gl/GLStateCache.h"
#include "engine/core/gl/ShaderCache.h"
#include "engine/core/math/MatrixStack.h"
#include "engine/scene/node/GridBase.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/textures/Texture2D.h"
#include "engine/scene/textures/TextureAtlas.h"
#include "engine/scene/textures/TextureCache.h"

#include <utility>
#include <vector>

namespace engine {

// The atlas and the descendants were made with new in initWithTexture, so the one reference
// released on each is the batch's own.
SpriteBatchNode::~SpriteBatchNode() {
    if (m_textureAtlas)
        m_textureAtlas->release();
    if (m_descendants) {
        // A sprite that outlives the batch must not keep pointing at it.
        for (Object* object : *m_descendants)
            static_cast<Sprite*>(object)->setBatchNode(nullptr);
        m_descendants->release();
    }
}

SpriteBatchNode* SpriteBatchNode::create(const std::string& fileName, uint32_t capacity) {
    return initAndAutorelease(new SpriteBatchNode(), [&](SpriteBatchNode* batch) {
        return batch->initWithTexture(TextureCache::instance()->loadTexture(fileName), capacity);
    });
}

SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture2D* texture, uint32_t capacity) {
    return initAndAutorelease(new SpriteBatchNode(), [&](SpriteBatchNode* batch) {
        return batch->initWithTexture(texture, capacity);
    });
}

// No image is loaded into the texture here; setTexture can supply another later. Capacity 0 makes
// initWithTexture use its default of 29.
bool SpriteBatchNode::init() {
    auto* texture = new Texture2D();
    texture->autorelease();
    return initWithTexture(texture, 0);
}

bool SpriteBatchNode::initWithTexture(Texture2D* texture, uint32_t capacity) {
    m_blendFunc = BlendFunc{1, 771};
    if (capacity == 0)
        capacity = defaultCapacity;
    if (m_textureAtlas)
        m_textureAtlas->release();
    m_textureAtlas = new TextureAtlas();
    m_textureAtlas->initWithTexture(texture, capacity);
    // Textures whose colours are not already multiplied by alpha need the other blend function. A
    // null texture keeps the one set at the top.
    if (texture && !texture->hasPremultipliedAlpha())
        m_blendFunc = BlendFunc{770, 771};
    if (!m_children) {
        m_children = new Array();
        m_children->initWithCapacity(capacity);
    }
    if (!m_descendants) {
        m_descendants = new Array();
        m_descendants->initWithCapacity(capacity);
    }
    setShaderProgram(ShaderCache::instance()->findProgram(ShaderPositionTextureColor));
    return true;
}

// Closing holes moves entries and quads even though the method is const, so an index or quad
// pointer taken before this call may no longer match afterwards.
TextureAtlas* SpriteBatchNode::getTextureAtlas() const {
    closeHoles();
    return m_textureAtlas;
}

Array* SpriteBatchNode::getDescendants() const {
    closeHoles();
    return m_descendants;
}

void SpriteBatchNode::closeHoles() const {
    if (m_holes == 0 || !m_descendants || !m_textureAtlas)
        return;
    // Reset before the pass, which packs both arrays in place. With A, B, C, D and B removed, C
    // moves to 1 and D to 2, kept ends at 3, and the last entry and quad are cut off.
    m_holes = 0;
    Object** items = m_descendants->begin();
    const uint32_t count = m_descendants->count();
    const uint32_t quads = m_textureAtlas->getTotalQuads();
    Quad* atlas = m_textureAtlas->getQuads();
    uint32_t kept = 0;
    for (uint32_t i = 0; i < count; ++i) {
        auto* sprite = static_cast<Sprite*>(items[i]);
        // A removed sprite can still be examined here because the descendants hold their reference
        // to it until this pass. The index test also catches a sprite that is in this batch again
        // but at another place.
        if (sprite->getBatchNode() != this || sprite->getAtlasIndex() != i) {
            sprite->release(); // the descendants' reference
            continue;
        }
        if (kept != i) {
            items[kept] = sprite;
            // The atlas can hold fewer quads than there are descendants, so a quad is copied only
            // if it exists.
            if (i < quads)
                atlas[kept] = atlas[i];
            sprite->setAtlasIndex(kept);
        }
        ++kept;
    }
    // The references of the entries past the kept ones were released or moved up above.
    while (m_descendants->count() > kept)
        m_descendants->removeLastObject(false);
    if (quads > kept)
        m_textureAtlas->removeQuadsAtIndex(kept, quads - kept);
}

Texture2D* SpriteBatchNode::getTexture() const {
    return m_textureAtlas ? m_textureAtlas->getTexture() : nullptr;
}

void SpriteBatchNode::setTexture(Texture2D* texture) {
    if (m_textureAtlas)
        m_textureAtlas->setTexture(texture);
    if (texture && !texture->hasPremultipliedAlpha())
        m_blendFunc = BlendFunc{770, 771};
}

bool SpriteBatchNode::appendChild(Sprite* sprite) {
    if (!sprite || !m_textureAtlas || !m_descendants)
        return false;
    // Without holes the descendant count is also the next free quad index, which the new sprite
    // takes below.
    closeHoles();
    // The sprite lands at the end whatever its z order, so the next sortChildren has to renumber
    // the tree.
    m_reorderChildDirty = true;
    const uint32_t capacity = m_textureAtlas->getCapacity();
    if (m_textureAtlas->getTotalQuads() >= capacity) {
        // The atlas frees its arrays when it cannot grow: nothing may be written into it then. Try to
        // get the old capacity back, with every present sprite's quad to be written again.
        if (!m_textureAtlas->resizeCapacity((capacity + 1) * 4 / 3)) {
            if (m_textureAtlas->resizeCapacity(capacity)) {
                m_textureAtlas->increaseTotalQuadsWith(m_descendants->count());
                for (Object* object : *m_descendants)
                    static_cast<Sprite*>(object)->setDirtyRecursively(true);
            }
            return false;
        }
    }
    const uint32_t index = m_descendants->count();
    sprite->setBatchNode(this);
    sprite->setDirty(true);
    m_descendants->addObject(sprite);
    sprite->setAtlasIndex(index);
    m_textureAtlas->insertQuad(sprite->getQuad(), index);
    // Each child sprite is appended after its parent, so the subtree fills one unbroken range from
    // index on. That is what lets takeBackFrom undo a failure half way by cutting off the end.
    if (Array* children = sprite->getChildren())
        for (Object* child : *children)
            if (auto* childSprite = dynamic_cast<Sprite*>(child))
                if (!appendChild(childSprite)) {
                    takeBackFrom(index);
                    return false;
                }
    return true;
}

void SpriteBatchNode::takeBackFrom(uint32_t index) {
    // The subtree was appended last, so it is everything from index on; a failed growth may have
    // left the atlas shorter than the descendants.
    const uint32_t quads = m_textureAtlas->getTotalQuads();
    if (quads > index)
        m_textureAtlas->removeQuadsAtIndex(index, quads - index);
    while (m_descendants->count() > index) {
        // The batch pointer is cleared while the descendants still hold the sprite, since removing
        // the entry may drop the last reference.
        static_cast<Sprite*>(m_descendants->objectAtIndex(m_descendants->count() - 1))->setBatchNode(nullptr);
        m_descendants->removeLastObject();
    }
}

void SpriteBatchNode::removeSpriteFromAtlas(Sprite* sprite) {
    if (!sprite || !m_descendants)
        return;
    // The descendants keep the atlas's order (holes do not move the others), so the atlas index
    // finds the sprite without a search.
    const uint32_t count = m_descendants->count();
    uint32_t index = sprite->getAtlasIndex();
    // The stored index is trusted only if that entry really is this sprite. Otherwise the list is
    // searched when the sprite belongs to this batch, and count stands for "not found", so that no
    // hole is counted.
    if (index >= count || m_descendants->objectAtIndex(index) != sprite)
        index = sprite->getBatchNode() == this ? m_descendants->indexOfObject(sprite) : count;
    // Its place stays a hole (the sprite no longer in this batch at that index) until the holes close.
    sprite->setBatchNode(nullptr);
    if (index < count)
        ++m_holes;
    if (Array* children = sprite->getChildren())
        for (Object* child : *children)
            if (auto* childSprite = dynamic_cast<Sprite*>(child))
                removeSpriteFromAtlas(childSprite);
    // Packs once more than half the entries are holes: with 10 descendants, at the sixth. The list
    // then cannot stay mostly dead between draws.
    if (m_holes > count / 2)
        closeHoles();
}

void SpriteBatchNode::addChildWithZAndTag(Node* child, int32_t zOrder, int32_t tag) {
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (!sprite)
        return;
    // Appended first so that a sprite the atlas has no room for stays out of the tree.
    if (!appendChild(sprite))
        return;
    Node::addChildWithZAndTag(child, zOrder, tag);
}

void SpriteBatchNode::removeChildWithCleanup(Node* child, bool cleanup) {
    // Every child has this batch as its parent: no search of the children needed to know.
    if (!child || !m_children || child->getParent() != this)
        return;
    // Taken out of the atlas while it is still a child, because closing the holes may release the
    // descendants' reference. The cast holds because addChildWithZAndTag admits nothing but
    // sprites.
    removeSpriteFromAtlas(static_cast<Sprite*>(child));
    detachChild(child, cleanup);
}

void SpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup) {
    if (m_descendants)
        for (Object* object : *m_descendants)
            static_cast<Sprite*>(object)->setBatchNode(nullptr);
    Node::removeAllChildrenWithCleanup(cleanup);
    if (m_descendants)
        m_descendants->removeAllObjects();
    m_holes = 0;
    if (m_textureAtlas)
        m_textureAtlas->removeAllQuads();
}

void SpriteBatchNode::reorderChild(Node* child, int32_t zOrder) {
    if (!child || child->getZOrder() == zOrder)
        return;
    Node::reorderChild(child, zOrder);
}

void SpriteBatchNode::sortChildren() {
    // The renumbering below swaps entries and quads by index, so it needs both lists free of
    // holes.
    closeHoles();
    if (!m_reorderChildDirty)
        return;
    Node::sortChildren();
    if (m_children && m_children->count() > 0) {
        // Every level is sorted before any index is given out, since updateAtlasIndex expects
        // children in ascending z order.
        for (Object* child : *m_children)
            static_cast<Node*>(child)->sortChildren();
        uint32_t runningIndex = 0;
        for (Object* child : *m_children)
            updateAtlasIndex(static_cast<Sprite*>(child), &runningIndex);
    }
    m_reorderChildDirty = false;
}

// Numbers the subtree in drawing order: children with negative z, then the sprite itself, then the
// rest. A sprite P with children at z -1 and 2 gives 0 to the first child, 1 to P and 2 to the
// second.
void SpriteBatchNode::updateAtlasIndex(Sprite* sprite, uint32_t* runningIndex) {
    auto place = [&] {
        const uint32_t old = sprite->getAtlasIndex();
        sprite->setAtlasIndex(*runningIndex);
        sprite->setArrivalOrder(0);
        if (old != *runningIndex)
            swap(old, *runningIndex);
        ++*runningIndex;
    };
    Array* children = sprite->getChildren();
    if (!children || children->count() == 0) {
        place();
        return;
    }
    bool placed = false;
    // The children are sorted, so a first child at z 0 or above means that none goes behind the
    // sprite. The cast is to Node because this child need not be a sprite.
    if (static_cast<Node*>(children->objectAtIndex(0))->getZOrder() >= 0) {
        place();
        placed = true;
    }
    for (Object* object : *children) {
        auto* child = dynamic_cast<Sprite*>(object);
        if (!child)
            continue;
        if (!placed && child->getZOrder() >= 0) {
            place();
            placed = true;
        }
        updateAtlasIndex(child, runningIndex);
    }
    // Reached unplaced when no child sprite has z 0 or above: the sprite comes after all of them.
    if (!placed)
        place();
}

void SpriteBatchNode::swap(uint32_t oldIndex, uint32_t newIndex) {
    const uint32_t count = m_descendants->count();
    // The arrays are written through raw pointers below, so both indices must exist in both.
    if (oldIndex >= count || newIndex >= count || newIndex >= m_textureAtlas->getTotalQuads() ||
        oldIndex >= m_textureAtlas->getTotalQuads())
        return;
    Object** items = m_descendants->begin();
    Quad* quads = m_textureAtlas->getQuads();
    std::swap(items[oldIndex], items[newIndex]);
    std::swap(quads[oldIndex], quads[newIndex]);
    // Only the displaced sprite is told its new index; place has already set the other one's. The
    // displaced sprite gets its final index when the walk reaches it.
    static_cast<Sprite*>(items[oldIndex])->setAtlasIndex(oldIndex);
}

void SpriteBatchNode::visit() {
    if (!m_visible)
        return;
    pushMatrix();
    GridBase* grid = beginGridVisit(true);
    // Sorting comes before draw so that the children write their quads at their final indices. The
    // children are not visited themselves; draw calls their updateTransform instead.
    sortChildren();
    transform();
    draw();
    endGridVisit(grid);
    popMatrix();
    m_arrivalOrder = 0;
}

void SpriteBatchNode::draw() {
    // Quads of removed sprites still count in the atlas total and would be drawn if the holes
    // stayed open.
    closeHoles();
    if (!m_textureAtlas || m_textureAtlas->getTotalQuads() == 0)
        return;
    if (m_shaderProgram) {
        // The program must be current before its uniforms are set, as OpenGL applies them to the
        // program in use.
        m_shaderProgram->use();
        m_shaderProgram->applyBuiltinUniforms();
    }
    // Sprites write their changed quads into the atlas here, so this has to precede drawQuads.
    if (m_children)
        for (Object* child : *m_children)
            static_cast<Node*>(child)->updateTransform();
    glStateBlendFunc(m_blendFunc.src, m_blendFunc.dst);
    m_textureAtlas->drawQuads();
}

} // namespace engine
