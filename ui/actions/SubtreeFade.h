#pragma once

#include "engine/core/math/Point.h"
#include "engine/scene/nodeactions/ActionInterval.h"

#include <cstdint>

namespace engine {

class Array;
class Node;

// Fades that take a node's whole subtree along, leaving out the subtrees of listed children: each
// step gives the target the base fade's opacity, then every node of the subtree with a colour
// interface the opacity trunc(t * 255) (fading in) or trunc((1 - t) * 255) (fading out). A copy is
// a plain fade of the base class.
class FadeInTree : public FadeIn {
public:
    FadeInTree();
    ~FadeInTree() override;
    static FadeInTree* create(float duration);
    void update(float t) override;
    TimedAction* reverse() override;
    // Children whose subtrees the fade leaves alone, while exclusions are on (the default).
    Array* excludedChildren() const { return m_excluded; }
    void setUseExclusions(bool use) { m_useExclusions = use; }

private:
    Array* m_excluded;
    bool m_useExclusions = true;
};

class FadeOutTree : public FadeOut {
public:
    FadeOutTree();
    ~FadeOutTree() override;
    static FadeOutTree* create(float duration);
    void update(float t) override;
    TimedAction* reverse() override;
    Array* excludedChildren() const { return m_excluded; }
    void setUseExclusions(bool use) { m_useExclusions = use; }

private:
    Array* m_excluded;
    bool m_useExclusions = true;
};

// Sets the opacity of the node and of every node below it that has a colour interface; nodes
// without one are passed through.
void setSubtreeOpacity(Node* node, uint8_t opacity);
// The node's lower-left corner in its parent's space.
Point nodeOriginInParent(Node* node);

} // namespace engine
