#pragma once

#include "engine/core/base/Object.h"
#include "engine/core/math/Point.h"

namespace engine {

class Node;

// One child of a parallax node with the fraction of the node's movement it follows and its offset.
class PointObject : public Object {
public:
    // Autoreleased.
    static PointObject* create(const Point& ratio, const Point& offset);
    bool initWithPoint(const Point& ratio, const Point& offset);

    const Point& getRatio() const { return m_ratio; }
    void setRatio(const Point& ratio) { m_ratio = ratio; }
    const Point& getOffset() const { return m_offset; }
    void setOffset(const Point& offset) { m_offset = offset; }
    // Not retained: the parallax node holds the child.
    Node* getChild() const { return m_child; }
    void setChild(Node* child) { m_child = child; }

private:
    Point m_ratio;
    Point m_offset;
    Node* m_child = nullptr;
};

} // namespace engine
