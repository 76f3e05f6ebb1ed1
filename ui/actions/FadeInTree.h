#pragma once

#include "engine/scene/nodeactions/ActionInterval.h"

namespace engine {

class Array;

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

} // namespace engine
