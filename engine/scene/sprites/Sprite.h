#pragma once

#include "engine/core/math/AffineTransform.h"
#include "engine/core/math/Point.h"
#include "engine/core/math/Rect.h"
#include "engine/core/math/Size.h"
#include "engine/scene/node/NodeRGBA.h"
#include "engine/scene/textures/BlendFunc.h"
#include "engine/scene/textures/Quad.h"
#include "engine/scene/textures/TextureProtocol.h"

#include <cstdint>
#include <string>

namespace engine {

class SpriteBatchNode;
class SpriteFrame;
class Texture2D;
class TextureAtlas;

// The texture-cache key of the 2×2 white texture that a sprite without a texture shows.
inline constexpr const char* whiteTextureKey = "cc_2x2_white_image";

// A node that shows one rectangle of a texture as a coloured, textured quad. It draws itself with
// one draw call, or, once a batch node adopts it, writes its quad into the batch node's atlas and
// is drawn with all the batch's sprites at once.
class Sprite : public NodeRGBA, public TextureProtocol {
public:
    // The atlas index of a sprite that has no quad in an atlas.
    static constexpr uint32_t noAtlasIndex = 0xFFFFFFFFu;

    Sprite() = default;
    ~Sprite() override;

    static Sprite* create();
    static Sprite* createWithFile(const std::string& fileName);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTextureRect(Texture2D* texture, const Rect& rect);
    static Sprite* createWithFrame(SpriteFrame* frame);
    static Sprite* createWithFrameName(const std::string& frameName);

    // Node
    bool init() override;
    void setVertexZ(float vertexZ) override;
    void setVisible(bool visible) override;
    void addChildWithZAndTag(Node* child, int32_t zOrder, int32_t tag) override;
    void removeChildWithCleanup(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int32_t zOrder) override;
    void sortChildren() override;
    void draw() override;
    void updateTransform() override;

    // colour
    void setColor(const Color3B& color) override;
    void setOpacity(uint8_t opacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override { return m_opacityModifyRGB; }

    // Sprite
    // texture may be null (the white texture stands in); rect in points.
    virtual bool initWithTextureRectRotated(Texture2D* texture, const Rect& rect, bool rotated);
    virtual bool initWithTextureRect(Texture2D* texture, const Rect& rect);
    virtual bool initWithTexture(Texture2D* texture);
    virtual bool initWithFrame(SpriteFrame* frame);
    // False when the sprite-frame cache has no frame of that name.
    virtual bool initWithFrameName(const std::string& frameName);
    // False when the texture cannot be loaded.
    virtual bool initWithFileRect(const std::string& fileName, const Rect& rect);
    virtual bool initWithFile(const std::string& fileName);
    virtual SpriteBatchNode* getBatchNode() const { return m_batchNode; }
    virtual void setBatchNode(SpriteBatchNode* batchNode);
    // rect in points; untrimmedSize becomes the content size.
    virtual void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    virtual void setTextureRectPlain(const Rect& rect);
    virtual void setVertexRect(const Rect& rect);
    virtual void setDisplayFrame(SpriteFrame* frame);
    virtual bool isFrameDisplayed(SpriteFrame* frame);
    // A new autoreleased frame of what the sprite shows.
    virtual SpriteFrame* displayFrame();
    // Shows frame `index` of the cached animation of that name; an unknown name or an index past the
    // animation's frames changes nothing.
    virtual void setDisplayFrameWithAnimationName(const std::string& animationName, uint32_t index);
    virtual bool isDirty() const { return m_dirty; }
    virtual void setDirty(bool dirty) { m_dirty = dirty; }
    virtual void setTextureCoords(const Rect& rect);
    virtual void updateBlendFunc();
    virtual void setReorderChildDirtyRecursively();
    virtual void setDirtyRecursively(bool dirty);

    // BlendProtocol, TextureProtocol
    void setBlendFunc(const BlendFunc& blendFunc) override { m_blendFunc = blendFunc; }
    BlendFunc getBlendFunc() const override { return m_blendFunc; }
    Texture2D* getTexture() const override { return m_texture; }
    void setTexture(Texture2D* texture) override;

    void setFlipX(bool flipX);
    void setFlipY(bool flipY);
    bool isFlipX() const { return m_flipX; }
    bool isFlipY() const { return m_flipY; }
    void updateColor();

    const Quad& getQuad() const { return m_quad; }
    uint32_t getAtlasIndex() const { return m_atlasIndex; }
    void setAtlasIndex(uint32_t index) { m_atlasIndex = index; }
    TextureAtlas* getTextureAtlas() const { return m_textureAtlas; }
    void setTextureAtlas(TextureAtlas* atlas) { m_textureAtlas = atlas; }
    const Rect& getTextureRect() const { return m_rect; }
    bool isTextureRectRotated() const { return m_rectRotated; }
    const Point& getOffsetPosition() const { return m_offsetPosition; }
    const AffineTransform& getTransformToBatch() const { return m_transformToBatch; }
    bool shouldBeHidden() const { return m_shouldBeHidden; }

protected:
    // A batched sprite writes its quad again at the batch's next update.
    void onTransformDirty() override;

private:
    void markDirtyForBatch();
    void setQuadPositionsFromOffset();

    TextureAtlas* m_textureAtlas = nullptr; // not retained
    uint32_t m_atlasIndex = noAtlasIndex;
    SpriteBatchNode* m_batchNode = nullptr; // not retained
    bool m_dirty = false;
    bool m_recursiveDirty = false;
    bool m_hasChildren = false;
    bool m_shouldBeHidden = false;
    AffineTransform m_transformToBatch = identityTransform;
    BlendFunc m_blendFunc{1, 771};
    Texture2D* m_texture = nullptr;
    Rect m_rect;
    bool m_rectRotated = false;
    Point m_offsetPosition;
    Point m_unflippedOffsetPositionFromCenter;
    Quad m_quad;
    bool m_opacityModifyRGB = false;
    bool m_flipX = false;
    bool m_flipY = false;
};

} // namespace engine
