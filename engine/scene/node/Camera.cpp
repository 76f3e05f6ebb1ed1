/*
 * Stores eye, centre and up vectors and turns them into a look-at matrix only when needed. The
 * setters just raise m_dirty; locate() rebuilds the cached matrix if the flag is set and
 * multiplies it in on each call, so several setter calls before one locate() cost a single
 * rebuild.
 */
#include "engine/scene/node/Camera.h"

#include "engine/core/math/MatrixStack.h"
#include "engine/core/math/Vector3.h"

#include <cfloat>

namespace engine {

Camera::Camera() {
    restore();
}

void Camera::setEyeXYZ(float x, float y, float z) {
    m_eyeX = x;
    m_eyeY = y;
    m_eyeZ = z;
    m_dirty = true;
}

void Camera::setCenterXYZ(float x, float y, float z) {
    m_centerX = x;
    m_centerY = y;
    m_centerZ = z;
    m_dirty = true;
}

void Camera::setUpXYZ(float x, float y, float z) {
    m_upX = x;
    m_upY = y;
    m_upZ = z;
    m_dirty = true;
}

void Camera::getEyeXYZ(float* x, float* y, float* z) const {
    *x = m_eyeX;
    *y = m_eyeY;
    *z = m_eyeZ;
}

void Camera::getCenterXYZ(float* x, float* y, float* z) const {
    *x = m_centerX;
    *y = m_centerY;
    *z = m_centerZ;
}

void Camera::getUpXYZ(float* x, float* y, float* z) const {
    *x = m_upX;
    *y = m_upY;
    *z = m_upZ;
}

void Camera::locate() {
    if (m_dirty) {
        Vector3 eye{m_eyeX, m_eyeY, m_eyeZ};
        Vector3 centre{m_centerX, m_centerY, m_centerZ};
        Vector3 up{m_upX, m_upY, m_upZ};
        matrixLookAt(&m_lookAt, &eye, &centre, &up);
        m_dirty = false;
    }
    multiplyMatrix(&m_lookAt);
}

void Camera::restore() {
    m_eyeX = m_eyeY = 0.0f;
    // The eye must differ from the centre, or a later rebuild that changes only the up vector
    // would have no viewing direction.
    m_eyeZ = FLT_EPSILON;
    m_centerX = m_centerY = m_centerZ = 0.0f;
    m_upX = 0.0f;
    m_upY = 1.0f;
    m_upZ = 0.0f;
    matrixIdentity(&m_lookAt);
    // The matrix was just written directly, so there is nothing to recompute.
    m_dirty = false;
}

} // namespace engine
