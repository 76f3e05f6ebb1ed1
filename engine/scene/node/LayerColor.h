#pragma once

#include "engine/scene/node/LayerRGBA.h"
#include "engine/scene/textures/BlendProtocol.h"
#include "engine/scene/textures/Color4B.h"
#include "engine/scene/textures/Color4F.h"

namespace engine {

// A layer that fills its content rectangle with its colour and opacity. Colour changes cascaded
// from a parent show only after the layer's own next colour or opacity change.
class LayerColor : public LayerRGBA, public BlendProtocol {
public:
    LayerColor() = default;

    static LayerColor* create(const Color4B& color);
    static LayerColor* createWithSize(const Color4B& color, float width, float height);
    // Transparent black over the window.
    static LayerColor* createEmpty();

    // Transparent black over the window.
    bool init() override;
    void setContentSize(const Size& size) override;
    void draw() override;
    void setColor(const Color3B& color) override;
    void setOpacity(uint8_t opacity) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { m_blendFunc = blendFunc; }
    BlendFunc getBlendFunc() const override { return m_blendFunc; }

    // Over the window.
    virtual bool initWithColor(const Color4B& color);
    virtual bool initWithColorAndSize(const Color4B& color, float width, float height);
    // Fills the corner colours from the displayed colour and opacity.
    virtual void updateColor();

    // The corners (0, 0), (width, 0), (0, height), (width, height) and their colours, as drawn.
    const Point* getSquareVertices() const { return m_squareVertices; }
    const Color4F* getSquareColors() const { return m_squareColors; }

protected:
    Point m_squareVertices[4];
    Color4F m_squareColors[4];
    BlendFunc m_blendFunc{1, 771}; // GL_ONE, GL_ONE_MINUS_SRC_ALPHA until init
};

} // namespace engine
