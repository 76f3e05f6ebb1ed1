#pragma once

#include "engine/scene/textures/Color3B.h"

#include <cstdint>

namespace engine {

class Node;

// Colour and opacity of a node. The real values are what was set on the node; the displayed ones are
// what it draws with: the real ones multiplied by the parent's displayed ones while the cascade is
// enabled on both.
class RGBAProtocol {
public:
    virtual ~RGBAProtocol() = default;
    virtual void setColor(const Color3B& color) = 0;
    // The real colour.
    virtual const Color3B& getColor() const = 0;
    virtual const Color3B& getDisplayedColor() const = 0;
    virtual uint8_t getDisplayedOpacity() const = 0;
    // The real opacity.
    virtual uint8_t getOpacity() const = 0;
    virtual void setOpacity(uint8_t opacity) = 0;
    virtual void setOpacityModifyRGB(bool modify) = 0;
    virtual bool isOpacityModifyRGB() const = 0;
    virtual bool isCascadeColorEnabled() const = 0;
    virtual void setCascadeColorEnabled(bool enabled) = 0;
    virtual void updateDisplayedColor(const Color3B& parentColor) = 0;
    virtual bool isCascadeOpacityEnabled() const = 0;
    virtual void setCascadeOpacityEnabled(bool enabled) = 0;
    virtual void updateDisplayedOpacity(uint8_t parentOpacity) = 0;

protected:
    // The colour a node's cascade starts from: the parent's displayed colour when the parent is
    // colour-capable and cascades its colour, else white.
    static Color3B inheritedColor(const Node* node);
    static uint8_t inheritedOpacity(const Node* node);
    // Hands the displayed value to every colour-capable child; other children are skipped.
    static void cascadeColorToChildren(const Node* node, const Color3B& displayed);
    static void cascadeOpacityToChildren(const Node* node, uint8_t displayed);
    // trunc(real × parent / 255) per channel, in double precision.
    static Color3B multiplyColor(const Color3B& real, const Color3B& parent);
    static uint8_t multiplyOpacity(uint8_t real, uint8_t parent);
};

} // namespace engine
