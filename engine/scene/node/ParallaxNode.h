#pragma once

#include "engine/scene/node/Node.h"

namespace engine {

class Array;

// A node whose children move by fractions of its absolute position, for layered backgrounds. The
// children are placed when the game asks (updateParallax), not when the node is drawn.
class ParallaxNode : public Node {
public:
    ParallaxNode();
    ~ParallaxNode() override;

    static ParallaxNode* create();

    void removeChildWithCleanup(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    // The point objects of the children, in the order they were added; not retained.
    virtual Array* getParallaxArray() const { return m_parallaxArray; }
    // Retained; a null array is refused.
    virtual void setParallaxArray(Array* array);
    // Children come in only with a ratio; this form adds nothing.
    virtual void addChildWithZAndTagUnsigned(Node* child, uint32_t zOrder, int32_t tag);
    // Places the child at the node's position scaled by the ratio plus the offset and adds it with the
    // z-order and its own tag.
    virtual void addChildWithRatio(Node* child, int32_t zOrder, const Point& ratio, const Point& offset);

    // The node's position plus every ancestor's, each scaled by ancestorPositionFactor.
    Point absolutePosition() const;
    // Moves every child to follow the absolute position; nothing when it has not changed since the
    // last update.
    void updateParallax();
    // Makes the next update place every child even without movement.
    void resetLastPosition();

    float ancestorPositionFactor = 1.0f;

private:
    Array* m_parallaxArray = nullptr; // retained, never null
    Point m_lastPosition{-100.0f, -100.0f};
};

} // namespace engine
