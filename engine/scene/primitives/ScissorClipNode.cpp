/*
 * Limits the drawing of a subtree to a screen rectangle by switching the GL scissor test on around
 * Node::visit. The rectangle is computed in setScale, so a change to clipRect takes effect at the
 * next setScale call.
 */
#include "engine/scene/primitives/ScissorClipNode.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/gl/GL.h"
#include "engine/core/math/MatrixStack.h"
#include "engine/core/runtime/EGLViewProtocol.h"

namespace engine::ui {

ScissorClipNode* ScissorClipNode::create() {
    return initAndAutorelease(new ScissorClipNode(), [](ScissorClipNode* node) { return node->init(); });
}

void ScissorClipNode::setScale(float scale) {
    Node::setScale(scale);
    setContentSize(clipRect.size);
    // With scale 2, a clip rectangle at (10, 20) of 100 by 50 becomes (20, 40) of 200 by 100.
    m_effectiveRect = Rect(clipRect.origin.x * m_scaleX, clipRect.origin.y * m_scaleY,
                           clipRect.size.width * m_scaleX, clipRect.size.height * m_scaleY);
}

void ScissorClipNode::visit() {
    pushMatrix();
    gl.enable(GL_SCISSOR_TEST);
    if (EGLViewProtocol* view = engineView())
        view->setScissorInPoints(m_effectiveRect.origin.x, m_effectiveRect.origin.y,
                                 m_effectiveRect.size.width, m_effectiveRect.size.height);
    Node::visit();
    gl.disable(GL_SCISSOR_TEST);
    popMatrix();
}

} // namespace engine::ui
