/*
 * Fades and sets opacity over whole node trees, and finds a node's corner in its parent. Both
 * fades run their base class first and then treePass, which walks down from the target with one
 * opacity for the step. Each fade owns its exclusion array from constructor to destructor.
 */
#include "ui/actions/SubtreeFade.h"

#include "engine/core/base/Create.h"
#include "engine/core/containers/Array.h"
#include "engine/scene/node/Node.h"
#include "engine/scene/node/RGBAProtocol.h"

namespace engine {

namespace {

// Depth-first walk. Exclusion is tested on children only, so the starting node gets the opacity
// even if it is listed, and a skipped child takes its whole subtree out of the pass.
void treePass(Node* node, uint8_t opacity, Array* excluded, bool useExclusions) {
    if (auto* rgba = dynamic_cast<RGBAProtocol*>(node))
        rgba->setOpacity(opacity);
    Array* children = node->getChildren();
    for (uint32_t i = 0; children && i < children->count(); ++i) {
        Object* child = children->objectAtIndex(i);
        if (!useExclusions || !excluded->containsObject(child))
            treePass(static_cast<Node*>(child), opacity, excluded, useExclusions);
    }
}

// For example 0.5 gives 127.5 and so 127, while 1.1 gives 280 and wraps to 24. The signed 64-bit
// step keeps small negative fractions defined: -0.1 gives -25, which wraps to 231.
uint8_t treeOpacity(float fraction) {
    // trunc(fraction * 255) taken modulo 256.
    return static_cast<uint8_t>(static_cast<uint32_t>(static_cast<int64_t>(fraction * 255.0f)));
}

} // namespace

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
        treePass(static_cast<Node*>(m_target), treeOpacity(t), m_excluded, m_useExclusions);
}

TimedAction* FadeInTree::reverse() {
    return FadeOutTree::create(m_duration);
}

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
        treePass(static_cast<Node*>(m_target), treeOpacity(1.0f - t), m_excluded, m_useExclusions);
}

TimedAction* FadeOutTree::reverse() {
    return FadeInTree::create(m_duration);
}

// Unlike treePass it knows no exclusions and reaches every descendant.
void setSubtreeOpacity(Node* node, uint8_t opacity) {
    if (auto* rgba = dynamic_cast<RGBAProtocol*>(node))
        rgba->setOpacity(opacity);
    Array* children = node->getChildren();
    for (uint32_t i = 0; children && i < children->count(); ++i)
        setSubtreeOpacity(static_cast<Node*>(children->objectAtIndex(i)), opacity);
}

// With position (100, 50) and anchor (20, 10) the result is (80, 40); a node that ignores its
// anchor gives (100, 50).
Point nodeOriginInParent(Node* node) {
    const Point& position = node->getPosition();
    if (node->isIgnoreAnchorForPosition())
        return position;
    const Point& anchor = node->getAnchorPointInPoints();
    return Point(position.x - anchor.x, position.y - anchor.y);
}

} // namespace engine
