#pragma once

#include "engine/core/base/Object.h"
#include "engine/core/math/Matrix4.h"

namespace engine {

// A node's own look-at view, applied around the node's anchor when the node is drawn. It starts at
// the identity view: the eye a float epsilon in front of the centre at the origin, up along y.
class Camera : public Object {
public:
    Camera();

    // Each setter marks the view for recomputation at the next locate.
    void setEyeXYZ(float x, float y, float z);
    void setCenterXYZ(float x, float y, float z);
    void setUpXYZ(float x, float y, float z);
    void getEyeXYZ(float* x, float* y, float* z) const;
    void getCenterXYZ(float* x, float* y, float* z) const;
    void getUpXYZ(float* x, float* y, float* z) const;
    bool isDirty() const { return m_dirty; }

    // Multiplies the look-at matrix onto the current matrix, recomputing it first when dirty.
    void locate();
    // Back to the identity view.
    void restore();

private:
    float m_eyeX = 0.0f;
    float m_eyeY = 0.0f;
    float m_eyeZ = 0.0f;
    float m_centerX = 0.0f;
    float m_centerY = 0.0f;
    float m_centerZ = 0.0f;
    float m_upX = 0.0f;
    float m_upY = 0.0f;
    float m_upZ = 0.0f;
    bool m_dirty = false;
    Matrix4 m_lookAt;
};

} // namespace engine
