#pragma once

#include "engine/core/math/Rect.h"
#include "engine/core/math/Size.h"
#include "engine/scene/node/NodeRGBA.h"

#include <string>

namespace engine {
class Sprite;
class SpriteBatchNode;
class SpriteFrame;
} // namespace engine

namespace engine::ui {

// One image drawn as a resizable panel: cut into a 3 × 3 grid by the cap insets, the corners keep
// their size, the edges stretch along one axis and the centre along both. The nine pieces are
// sprites of one batch node, so a panel is one draw call. Zero cap insets cut the image in thirds.
class Scale9Sprite : public NodeRGBA {
public:
    Scale9Sprite() = default;
    ~Scale9Sprite() override;

    // From a frame of the sprite-frame cache; logs and gives null when the frame is missing.
    static Scale9Sprite* create(const std::string& spriteFrameName);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* frame);
    // Without an image; it draws nothing until it gets a sprite frame.
    static Scale9Sprite* createEmpty();

    bool init() override;
    // Lays the pieces out again at the next draw.
    void setContentSize(const Size& size) override;
    void visit() override;

    virtual Size getSourceSize() const { return m_sourceSize; }
    virtual Size getPreferredSize() const { return m_preferredSize; }
    // The content size, kept as the preferred size.
    virtual void setPreferredSize(const Size& size);
    virtual Rect getCapInsets() const { return m_capInsets; }
    // Rebuilds the pieces with these insets, keeping the content size.
    virtual void setCapInsets(const Rect& insets);
    virtual float getInsetLeft() const { return m_insetLeft; }
    virtual void setInsetLeft(float inset);
    virtual float getInsetTop() const { return m_insetTop; }
    virtual void setInsetTop(float inset);
    virtual float getInsetRight() const { return m_insetRight; }
    virtual void setInsetRight(float inset);
    virtual float getInsetBottom() const { return m_insetBottom; }
    virtual void setInsetBottom(float inset);
    virtual bool initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, const Rect& capInsets);
    virtual bool initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated,
                                   const Rect& capInsets);
    virtual bool initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets);
    virtual bool initWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets = Rect());
    virtual bool initWithSpriteFrameName(const std::string& name, const Rect& capInsets = Rect());
    // Builds the nine pieces from the rectangle of the batch node's texture (all of it when zero).
    virtual bool updateWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated,
                                     const Rect& capInsets);
    // A new image with zero insets and margins.
    virtual void setSpriteFrame(SpriteFrame* frame);

    void setColor(const Color3B& color) override;
    void setOpacity(uint8_t opacity) override;
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override { return m_opacityModifyRGB; }

    // The pieces, for inspection: 0 centre, 1 top, 2 left, 3 right, 4 bottom, 5 top-right,
    // 6 top-left, 7 bottom-right, 8 bottom-left (their tags in the batch node).
    Sprite* piece(int tag) const;
    SpriteBatchNode* getBatchNode() const { return m_batchNode; }

protected:
    void updatePositions();
    void updateCapInsetsFromMargins();

    Size m_sourceSize;
    Size m_preferredSize;
    Rect m_capInsets;
    float m_insetLeft = 0.0f;
    float m_insetTop = 0.0f;
    float m_insetRight = 0.0f;
    float m_insetBottom = 0.0f;
    bool m_spritesGenerated = false;
    Rect m_spriteRect;
    bool m_spriteFrameRotated = false;
    Rect m_capInsetsInternal;
    bool m_positionsAreDirty = false;
    SpriteBatchNode* m_batchNode = nullptr;
    Sprite* m_pieces[9] = {}; // indexed by tag
    bool m_opacityModifyRGB = false;
    uint8_t m_opacity = 255;
    Color3B m_color = whiteColor3B;
};

} // namespace engine::ui
