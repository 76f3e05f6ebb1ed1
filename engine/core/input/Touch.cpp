/*
 * Records a touch's start, previous and current points in view coordinates and converts them only
 * when a GL location is asked for.
 */
#include "engine/core/input/Touch.h"

#include "engine/core/base/EngineHooks.h"

namespace engine {

namespace {
Point toGL(const Point& point) {
    // Without an installed converter the view point is returned unchanged.
    const auto& convert = engineHooks().convertViewToGL;
    return convert ? convert(point) : point;
}
} // namespace

void Touch::setTouchInfo(int32_t id, float x, float y) {
    m_id = id;
    // Save the old point before overwriting it, or the previous and current points would always be
    // equal.
    m_previousPoint = m_point;
    m_point = Point(x, y);
    if (!m_startCaptured) {
        m_startPoint = m_point;
        m_startCaptured = true;
    }
}

Point Touch::getLocation() const {
    return toGL(m_point);
}

Point Touch::getPreviousLocation() const {
    return toGL(m_previousPoint);
}

Point Touch::getStartLocation() const {
    return toGL(m_startPoint);
}

} // namespace engine
