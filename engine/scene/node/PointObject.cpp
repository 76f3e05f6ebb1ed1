/*
 * Fills the record of one parallax child: creation stores the ratio and offset and leaves the
 * child null, to be attached afterwards through setChild.
 */
#include "engine/scene/node/PointObject.h"

#include "engine/core/base/Create.h"

namespace engine {

PointObject* PointObject::create(const Point& ratio, const Point& offset) {
    return initAndAutorelease(new PointObject(),
                              [&](PointObject* object) { return object->initWithPoint(ratio, offset); });
}

bool PointObject::initWithPoint(const Point& ratio, const Point& offset) {
    m_ratio = ratio;
    m_offset = offset;
    m_child = nullptr;
    return true;
}

} // namespace engine
