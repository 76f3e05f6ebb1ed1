/*
 * Fades a node in with its subtree: each update runs the base fade, then hands the target, the
 * step's opacity and the exclusion list to fadeSubtree.
 */
#include "ui/actions/FadeInTree.h"

#include "engine/core/base/Create.h"
#include "engine/core/containers/Array.h"
#include "engine/scene/node/Node.h"
#include "ui/actions/FadeOutTree.h"
#include "ui/actions/SubtreeOpacity.h"

namespace engine {

FadeInTree::FadeInTree() : m_excluded(new Array()) {
    m_excluded->init();
}

FadeInTree::~FadeInTree() {
    m_excluded->release();
}

FadeInTree* FadeInTree::create(float duration) {
    return initAndAutorelease(new FadeInTree(), [&](FadeInTree* a) { return a->initWithDuration(duration); });
}

void FadeInTree::update(float t) {
    FadeIn::update(t);
    if (m_target)
        fadeSubtree(static_cast<Node*>(m_target), subtreeFadeOpacity(t), m_excluded, m_useExclusions);
}

// The reversed fade starts with its own empty exclusion list and exclusions on.
TimedAction* FadeInTree::reverse() {
    return FadeOutTree::create(m_duration);
}

} // namespace engine
