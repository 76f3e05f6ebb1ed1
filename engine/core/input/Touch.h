#pragma once

#include "engine/core/base/Object.h"
#include "engine/core/math/Point.h"

#include <cstdint>

namespace engine {

// One finger or the mouse's left button, from its begin to its end. Points are in design points
// with y downward (view coordinates); the plain getters convert them to GL coordinates.
class Touch : public Object {
public:
    Touch() = default;

    int32_t getID() const { return m_id; }
    // The slot number; the point becomes the current point and the old one the previous point. The
    // first point also becomes the start point.
    void setTouchInfo(int32_t id, float x, float y);

    Point getLocationInView() const { return m_point; }
    Point getPreviousLocationInView() const { return m_previousPoint; }
    Point getStartLocationInView() const { return m_startPoint; }
    Point getLocation() const;
    Point getPreviousLocation() const;
    Point getStartLocation() const;

    float value = 1.0f;
    // Set when the touch ends: 1 for a single tap, 2 for a double tap and so on (the view's tap counting).
    int32_t tapCount = 0;

private:
    int32_t m_id = 0;
    bool m_startCaptured = false;
    Point m_startPoint;
    Point m_point;
    Point m_previousPoint;
};

} // namespace engine
