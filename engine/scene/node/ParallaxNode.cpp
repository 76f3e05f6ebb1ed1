/*
 * Moves children at their own rates by keeping, beside the child list, an array of entries that
 * pair a child with its ratio and offset. addChildWithRatio fills both, and the removal methods
 * drop the entry before the base class removes the child, so updateParallax no longer moves it.
 * updateParallax repositions the children only when the summed position differs from the last one
 * used.
 */
#include "engine/scene/node/ParallaxNode.h"

#include "engine/core/base/Create.h"
#include "engine/core/containers/Array.h"
#include "engine/scene/node/PointObject.h"

namespace engine {

ParallaxNode::ParallaxNode() {
    m_parallaxArray = new Array();
    m_parallaxArray->initWithCapacity(5);
}

ParallaxNode::~ParallaxNode() {
    if (m_parallaxArray)
        m_parallaxArray->release();
}

ParallaxNode* ParallaxNode::create() {
    return initAndAutorelease(new ParallaxNode(), [](ParallaxNode* node) { return node->init(); });
}

void ParallaxNode::setParallaxArray(Array* array) {
    // Null is ignored because the other methods use the array unchecked.
    if (array)
        assignRetained(m_parallaxArray, array);
}

void ParallaxNode::addChildWithZAndTagUnsigned(Node*, uint32_t, int32_t) {}

void ParallaxNode::addChildWithRatio(Node* child, int32_t zOrder, const Point& ratio, const Point& offset) {
    if (!child)
        return;
    PointObject* object = PointObject::create(ratio, offset);
    object->setChild(child);
    m_parallaxArray->addObject(object);
    child->setPosition(Point(m_position.x * ratio.x + offset.x, m_position.y * ratio.y + offset.y));
    Node::addChildWithZAndTag(child, zOrder, child->getTag());
}

void ParallaxNode::removeChildWithCleanup(Node* child, bool cleanup) {
    for (uint32_t i = 0; i < m_parallaxArray->count(); ++i) {
        auto* object = static_cast<PointObject*>(m_parallaxArray->objectAtIndex(i));
        if (object->getChild() == child) {
            m_parallaxArray->removeObjectAtIndex(i);
            break;
        }
    }
    Node::removeChildWithCleanup(child, cleanup);
}

void ParallaxNode::removeAllChildrenWithCleanup(bool cleanup) {
    m_parallaxArray->removeAllObjects();
    Node::removeAllChildrenWithCleanup(cleanup);
}

// A plain sum of positions, the ancestors' weighted by ancestorPositionFactor; rotation and scale
// play no part.
Point ParallaxNode::absolutePosition() const {
    Point position = m_position;
    for (const Node* ancestor = m_parent; ancestor; ancestor = ancestor->getParent()) {
        const Point& p = ancestor->getPosition();
        position.x += p.x * ancestorPositionFactor;
        position.y += p.y * ancestorPositionFactor;
    }
    return position;
}

void ParallaxNode::updateParallax() {
    const Point p = absolutePosition();
    if (p.equals(m_lastPosition))
        return;
    for (Object* item : *m_parallaxArray) {
        auto* object = static_cast<PointObject*>(item);
        const Point& ratio = object->getRatio();
        const Point& offset = object->getOffset();
        // Subtracting p cancels the movement inherited from the parents: with p.x 100, ratio 0.5
        // and offset 10 the child gets -40, which lands at 60 under a node at 100.
        object->getChild()->setPosition(
            Point(p.x * ratio.x - p.x + offset.x, p.y * ratio.y - p.y + offset.y));
    }
    m_lastPosition = p;
}

void ParallaxNode::resetLastPosition() {
    // Makes the next updateParallax reposition the children, unless the absolute position equals
    // this very point.
    m_lastPosition = Point(-999.0f, -999.0f);
}

} // namespace engine
