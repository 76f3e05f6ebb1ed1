#pragma once

#include "engine/scene/node/LayerColor.h"

namespace engine {

// A colour layer filled with a gradient from its own colour (the start colour) to an end colour
// along a direction. With compressed interpolation a diagonal direction reaches the full start and
// end colours at the corners. A zero direction shows the plain layer colour.
class LayerGradient : public LayerColor {
public:
    LayerGradient() = default;

    static LayerGradient* create();

    // Opaque black to opaque black.
    bool init() override;
    void updateColor() override;

    virtual bool initWithColorsAndVector(const Color4B& start, const Color4B& end, const Point& vector);
    // Downward: the start colour at the top edge, the end colour at the bottom edge.
    virtual bool initWithColors(const Color4B& start, const Color4B& end);
    virtual const Color3B& getStartColor() const;
    virtual void setStartColor(const Color3B& color);
    virtual const Color3B& getEndColor() const;
    virtual void setEndColor(const Color3B& color);
    virtual uint8_t getStartOpacity() const;
    virtual void setStartOpacity(uint8_t opacity);
    virtual uint8_t getEndOpacity() const;
    virtual void setEndOpacity(uint8_t opacity);
    virtual const Point& getVector() const;
    virtual void setVector(const Point& vector);
    virtual void setCompressedInterpolation(bool compressed);
    virtual bool isCompressedInterpolation() const;

protected:
    Color3B m_endColor;
    uint8_t m_startOpacity = 255;
    uint8_t m_endOpacity = 255;
    Point m_vector{0.0f, -1.0f};
    bool m_compressedInterpolation = true;
};

} // namespace engine
