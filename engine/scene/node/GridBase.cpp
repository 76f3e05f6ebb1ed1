/*
 * Wraps a node's drawing in a grab: beforeDraw saves the projection and starts the grabber,
 * afterDraw undoes both and hands the bound texture to blit. The two calls must come in pairs,
 * because one member holds the saved projection. Node::visit makes them through beginGridVisit and
 * endGridVisit.
 */
#include "engine/scene/node/GridBase.h"

#include "engine/core/base/EngineHooks.h"
#include "engine/core/gl/GL.h"
#include "engine/core/gl/GLStateCache.h"
#include "engine/core/math/MatrixStack.h"
#include "engine/scene/node/Camera.h"
#include "engine/scene/node/GridGrabber.h"
#include "engine/scene/node/Node.h"
#include "engine/scene/textures/Texture2D.h"

namespace engine {

GridBase::~GridBase() {
    if (m_texture)
        m_texture->release();
    if (m_grabber)
        m_grabber->release();
}

void GridBase::setTexture(Texture2D* texture) {
    assignRetained(m_texture, texture);
}

void GridBase::setGrabber(GridGrabber* grabber) {
    assignRetained(m_grabber, grabber);
}

void GridBase::beforeDraw() {
    m_directorProjection = engineProjection();
    set2DProjection();
    if (m_grabber)
        m_grabber->beforeRender(m_texture);
}

void GridBase::afterDraw(Node* target) {
    if (m_grabber)
        m_grabber->afterRender(m_texture);
    engineSetProjection(m_directorProjection);
    // Node::transform leaves the camera out while the grid is active, so it is applied here
    // instead, about the anchor point: move there, locate, move back.
    if (target->getCamera()->isDirty()) {
        const Point& anchor = target->getAnchorPointInPoints();
        translateMatrix(anchor.x, anchor.y, 0.0f);
        target->getCamera()->locate();
        translateMatrix(-anchor.x, -anchor.y, 0.0f);
    }
    glStateBindTexture2D(m_texture ? m_texture->getName() : 0);
    blit();
}

void GridBase::set2DProjection() {
    const Size points = engineWindowSize();
    const float scale = engineContentScaleFactor();
    // Points become pixels: a width of 480 points at scale 2 gives a viewport 960 wide.
    const float width = points.width * scale;
    const float height = points.height * scale;
    gl.viewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    Matrix4 ortho;
    selectMatrixStack(MatrixModeProjection);
    loadIdentityMatrix();
    matrixOrthographic(&ortho, 0.0f, width, 0.0f, height, -1.0f, 1.0f);
    multiplyMatrix(&ortho);
    selectMatrixStack(MatrixModeModelView);
    loadIdentityMatrix();
}

} // namespace engine
