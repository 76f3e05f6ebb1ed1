#pragma once

#include "engine/scene/node/Node.h"
#include "engine/scene/textures/BlendFunc.h"
#include "engine/scene/textures/TextureProtocol.h"

#include <cstdint>
#include <string>

namespace engine {

class Array;
class Sprite;
class Texture2D;
class TextureAtlas;

// A node whose descendants are sprites of one texture, drawn together from one texture atlas with a
// single draw call. Descendant i (depth first, in z order) owns quad i of the atlas. A removed sprite
// leaves a hole in both at first; the holes are closed together in one pass before the batch is next
// drawn, sorted, added to or read (or once they are half of it), so that removing many sprites costs
// as much as one pass over the batch rather than one per sprite.
class SpriteBatchNode : public Node, public TextureProtocol {
public:
    // The atlas capacity of a batch node created with a capacity of 0.
    static constexpr uint32_t defaultCapacity = 29;

    SpriteBatchNode() = default;
    ~SpriteBatchNode() override;

    // Autoreleased even when the init fails.
    static SpriteBatchNode* create(const std::string& fileName, uint32_t capacity);
    static SpriteBatchNode* createWithTexture(Texture2D* texture, uint32_t capacity);

    bool initWithTexture(Texture2D* texture, uint32_t capacity);

    // Node
    bool init() override;
    // Only sprites are taken as children.
    void addChildWithZAndTag(Node* child, int32_t zOrder, int32_t tag) override;
    void removeChildWithCleanup(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int32_t zOrder) override;
    void sortChildren() override;
    void draw() override;
    void visit() override;

    // BlendProtocol, TextureProtocol
    void setBlendFunc(const BlendFunc& blendFunc) override { m_blendFunc = blendFunc; }
    BlendFunc getBlendFunc() const override { return m_blendFunc; }
    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;

    // Adds the sprite and its subtree to the end of the descendants and the atlas. False (and nothing
    // of the subtree added) when the atlas is full and cannot grow.
    bool appendChild(Sprite* sprite);
    void removeSpriteFromAtlas(Sprite* sprite);
    void reorderBatch(bool reorder) { m_reorderChildDirty = reorder; }

    // Both with the holes closed.
    TextureAtlas* getTextureAtlas() const;
    Array* getDescendants() const;

private:
    // Closes the holes removed sprites left: the descendants and their quads after a hole move up, and
    // their atlas indices with them.
    void closeHoles() const;
    // Takes the descendants from index on, and their quads, back out of the batch.
    void takeBackFrom(uint32_t index);
    void updateAtlasIndex(Sprite* sprite, uint32_t* runningIndex);
    void swap(uint32_t oldIndex, uint32_t newIndex);

    TextureAtlas* m_textureAtlas = nullptr; // owned
    BlendFunc m_blendFunc{1, 771};
    Array* m_descendants = nullptr; // owned
    // Entries of the descendants whose sprite was removed (it is no longer at its atlas index here).
    mutable uint32_t m_holes = 0;
};

} // namespace engine
