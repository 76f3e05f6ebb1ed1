/*
 * Does the arithmetic and the tree walking behind the colour and opacity cascade. The inherited
 * functions look one level up for a starting value; the cascade functions look one level down and
 * call the child's update method, which goes on from there by its own flag. Nodes are matched to
 * the protocol by dynamic_cast, so plain nodes can sit in the same tree.
 */
#include "engine/scene/node/RGBAProtocol.h"

#include "engine/core/containers/Array.h"
#include "engine/scene/node/Node.h"

namespace engine {

namespace {

// A parent of 255 leaves the value unchanged; 200 under 128 is 100.39, cut to 100.
uint8_t multiplyChannel(uint8_t real, uint8_t parent) {
    return static_cast<uint8_t>(static_cast<double>(real) * static_cast<double>(parent) / 255.0);
}

} // namespace

Color3B RGBAProtocol::inheritedColor(const Node* node) {
    // A null parent also casts to null, so a root gets the neutral white.
    auto* parent = dynamic_cast<const RGBAProtocol*>(node->getParent());
    if (parent && parent->isCascadeColorEnabled())
        return parent->getDisplayedColor();
    return whiteColor3B;
}

uint8_t RGBAProtocol::inheritedOpacity(const Node* node) {
    auto* parent = dynamic_cast<const RGBAProtocol*>(node->getParent());
    if (parent && parent->isCascadeOpacityEnabled())
        return parent->getDisplayedOpacity();
    return 255;
}

void RGBAProtocol::cascadeColorToChildren(const Node* node, const Color3B& displayed) {
    Array* children = node->getChildren();
    if (!children)
        return;
    // A child outside the protocol ends the cascade there: its own children are not visited.
    for (uint32_t i = 0; i < children->count(); ++i)
        if (auto* child = dynamic_cast<RGBAProtocol*>(children->objectAtIndex(i)))
            child->updateDisplayedColor(displayed);
}

void RGBAProtocol::cascadeOpacityToChildren(const Node* node, uint8_t displayed) {
    Array* children = node->getChildren();
    if (!children)
        return;
    for (uint32_t i = 0; i < children->count(); ++i)
        if (auto* child = dynamic_cast<RGBAProtocol*>(children->objectAtIndex(i)))
            child->updateDisplayedOpacity(displayed);
}

Color3B RGBAProtocol::multiplyColor(const Color3B& real, const Color3B& parent) {
    return Color3B{multiplyChannel(real.r, parent.r), multiplyChannel(real.g, parent.g),
                   multiplyChannel(real.b, parent.b)};
}

uint8_t RGBAProtocol::multiplyOpacity(uint8_t real, uint8_t parent) {
    return multiplyChannel(real, parent);
}

} // namespace engine
