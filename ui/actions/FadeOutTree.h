#pragma once

#include "engine/scene/nodeactions/ActionInterval.h"

namespace engine {

class Array;

// The fade-out counterpart of FadeInTree: each step gives the subtree trunc((1 - t) * 255).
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

} // namespace engine
