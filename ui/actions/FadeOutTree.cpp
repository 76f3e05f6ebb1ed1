/*
 * Fades a node out with its subtree: each update runs the base fade, then passes fadeSubtree the
 * opacity for 1 - t, so the subtree dims as t grows.
 */
#include "ui/actions/FadeOutTree.h"

#include "engine/core/base/Create.h"
#include "engine/core/containers/Array.h"
#include "engine/scene/node/Node.h"
#include "ui/actions/FadeInTree.h"
#include "ui/actions/SubtreeOpacity.h"

namespace engine {

FadeOutTree::FadeOutTree() : m_excluded(new Array()) {
    m_excluded->init();
}

FadeOutTree::~FadeOutTree() {
    m_excluded->release();
}

FadeOutTree* FadeOutTree::create(float duration) {
    return initAndAutorelease(new FadeOutTree(),
                              [&](FadeOutTree* a) { return a->initWithDuration(duration); });
}

void FadeOutTree::update(float t) {
    FadeOut::update(t);
    if (m_target)
        fadeSubtree(static_cast<Node*>(m_target), subtreeFadeOpacity(1.0f - t), m_excluded, m_useExclusions);
}

// Only the duration carries over; children excluded here must be listed again on the new fade.
TimedAction* FadeOutTree::reverse() {
    return FadeInTree::create(m_duration);
}

} // namespace engine
